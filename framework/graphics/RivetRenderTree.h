// The render tree: once per editor frame the message thread turns the visible Skia-drawn components
// into RenderTreeNodes; the render thread brings each node's surface and texture up to date, runs
// painters only where something changed, and composites the textures (translucent or forced
// subtrees through offscreen layers).
#pragma once

#include "RivetGPU.h"
#include "RivetSkiaComponent.h"

#include <TNWChecked.h>

#include <vector>

namespace juce
{

/// Message thread: appends the nodes of the visible Skia-drawn components below `parent` (those inside
/// ordinary JUCE components join the same list). An empty clip starts as the parent's bounds.
void buildRenderTree(std::vector<RenderTreeNode>& out, Component* parent, TNWChecked<Rectangle<float>>& clip);

/// Message thread: the node of one component with the nodes of the Skia-drawn components below it.
/// Positions are in the coordinates of the nearest juce::AudioProcessorEditor above it, or of the
/// top-level component when there is none.
RenderTreeNode makeRenderNode(RivetSkiaComponent* component, Rectangle<float> clip);

/// A deep copy of a node list (the Scaffolds are shared).
std::vector<RenderTreeNode> copyRenderTree(const std::vector<RenderTreeNode>& nodes);

/// Render thread, one frame of the compositor: copies the node list, applies every node, prepares every
/// node's tree, composites every node's tree, drops the copy. The caller has pushed its target and set
/// blending to (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), since the textures hold premultiplied colour.
/// A null renderer only applies the nodes.
void compositeSnapshot(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes);

} // namespace juce
