// The render tree: once per editor frame the message thread turns the visible Skia-drawn components
// into RenderTreeNodes; the render thread brings each node's surface and texture up to date, runs
// painters only where something changed, and composites the textures (translucent or forced
// subtrees through offscreen layers).
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "framework/graphics/RivetGPU.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <vector>

namespace juce
{

/// Message thread: appends the nodes of the visible Skia-drawn components below `parent` (those inside
/// ordinary JUCE components join the same list). An empty clip starts as the parent's bounds.
void buildRenderTree(std::vector<RenderTreeNode>& out, Component* parent, TNWChecked<Rectangle<float>>& clip);

/// Message thread: makes `tree` what buildRenderTree would build into an empty list, writing into the
/// nodes it holds: a tree whose shape did not change allocates nothing. True when any node changed
/// (RenderTreeNode's ==), so that an unchanged component tree is found without building a second one.
bool updateRenderTree(std::vector<RenderTreeNode>& tree, Component* parent, TNWChecked<Rectangle<float>>& clip);

/// Message thread: the node of one component with the nodes of the Skia-drawn components below it.
/// Positions are in the coordinates of the nearest juce::AudioProcessorEditor above it, or of the
/// top-level component when there is none.
RenderTreeNode makeRenderNode(RivetSkiaComponent* component, Rectangle<float> clip);

/// A deep copy of a node list (the Scaffolds are shared).
std::vector<RenderTreeNode> copyRenderTree(const std::vector<RenderTreeNode>& nodes);

/// Message thread: true when some node's Scaffold is dirty, that is its painter has to run in the
/// next frame. With an equal tree (RenderTreeNode's ==) and no dirty node, a frame shows nothing new.
bool anyPainterDirty(const std::vector<RenderTreeNode>& nodes);

/// Render thread, one frame of the compositor: copies the node list, applies every node, prepares every
/// node's tree, composites every node's tree, drops the copy. The caller has pushed its target and set
/// blending to (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), since the textures hold premultiplied colour.
/// A null renderer only applies the nodes.
void compositeSnapshot(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes);

/// Render thread, the first half of compositeSnapshot on a copy the caller keeps: applies every node
/// and prepares every node's tree (painters run where something changed). True when some node's
/// texture, layer or child list changed, so that compositing would show something new.
bool prepareSnapshot(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes);

/// The second half: composites every node's tree (as often as the caller's scissor rectangles ask).
void compositePrepared(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes);

/// Between the halves, before anything is drawn into the target: draws again every layer whose
/// subtree changed (inner layers first) where the renderer's frame areas fall on it, so that
/// compositing then only draws the layers' textures. Under software OpenGL every switch of the
/// render target hands what was drawn before it to the rasteriser's threads as a batch of its own;
/// layers drawn in the middle of the window's drawing split it in two.
void redrawChangedLayers(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes);

/// Render thread, after prepareSnapshot: appends, for every node that would show something new, the
/// window area (device pixels, top-left origin) it covered when last composited together with the
/// one it covers now, so that compositing only those areas shows what compositing everything would
/// (a layer that holds a change is drawn again whole into its own pixels, then composited in those
/// areas). False when that cannot be told (a node without a texture of its own whose child list
/// changed): the caller composites everything.
bool changedCompositeAreas(const std::vector<RenderTreeNode>& nodes, std::vector<Rectangle<int>>& areas);

} // namespace juce
