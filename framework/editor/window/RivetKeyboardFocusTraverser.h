// Tab and Shift-Tab in the editor: the focus moves between the parameter controls in the product's
// fixed focus order, passing over controls that cannot take the focus now and, while the advanced
// pane is closed, the advanced pane's controls. The editor makes one whenever JUCE asks it for a
// traverser, with the pane's state at that moment. Message thread.
#pragma once

#include "framework/controls/RivetControl.h"

#include <memory>
#include <vector>

namespace juce
{
class RivetKeyboardFocusTraverser : public KeyboardFocusTraverser
{
public:
    /// `controls`: one per parameter, in parameter-index order; `includeAdvanced`: the advanced pane
    /// is open.
    RivetKeyboardFocusTraverser(Component& editor, const std::vector<std::shared_ptr<RivetControl>>& controls,
                                bool includeAdvanced);

    /// The editor when it wants the keyboard focus and is enabled, else none.
    Component* getDefaultComponent(Component* parentComponent) override;
    /// From a control, the next control of the focus order that can take the focus (none after a
    /// whole round); from anything else, the control at position 0 when it can, else none.
    Component* getNextComponent(Component* current) override;
    /// The same backwards; from anything else, position 23 only.
    Component* getPreviousComponent(Component* current) override;

    /// Whether the control at focus position `position` may take the focus: in a pane that is
    /// open, enabled with its parents, showing, wanting the focus and not dimmed by a modal surface.
    bool canFocusPosition(int position) const;

private:
    bool canFocusParameter(int parameterIndex) const;
    Component* step(Component* current, bool forward);

    Component& editor;
    const std::vector<std::shared_ptr<RivetControl>>& controls;
    const bool includeAdvanced;
};
} // namespace juce
