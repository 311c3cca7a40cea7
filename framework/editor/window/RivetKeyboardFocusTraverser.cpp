/*
 * Both directions of the Tab order go through one step function, which gives nextFocusParameter
 * the current parameter index and a test of whether a control can take the focus now. The search
 * works in parameter indices; focusOrderList is read here only to turn a position into such an
 * index. The control list is held by reference, so it must outlive the traverser.
 */
#include "framework/editor/window/RivetKeyboardFocusTraverser.h"

#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"

namespace juce
{
RivetKeyboardFocusTraverser::RivetKeyboardFocusTraverser(Component& e,
                                                         const std::vector<std::shared_ptr<RivetControl>>& c,
                                                         bool advanced)
    : editor(e),
      controls(c),
      includeAdvanced(advanced)
{
}

Component* RivetKeyboardFocusTraverser::getDefaultComponent(Component*)
{
    return editor.getWantsKeyboardFocus() && editor.isEnabled() ? &editor : nullptr;
}

bool RivetKeyboardFocusTraverser::canFocusPosition(int position) const
{
    return canFocusParameter(focusOrderList().at(size_t(position)));
}

bool RivetKeyboardFocusTraverser::canFocusParameter(int parameterIndex) const
{
    // The pane test comes before the lookup of the control, so a closed pane's parameter is
    // refused whatever state its control is in.
    const RivetParameterDescription& d = parameterDescriptions().at(size_t(parameterIndex));
    if (!includeAdvanced && RivetPanel::isAdvancedPane(d.panel))
        return false;
    const RivetControl& control = *controls.at(size_t(parameterIndex));
    // isEnabled is false for a disabled parent as well.
    return control.isEnabled() && control.isVisible() && control.isShowing() && control.getWantsKeyboardFocus()
           && !(control.painter != nullptr && control.painter->data.staging.modalDimmed);
}

Component* RivetKeyboardFocusTraverser::step(Component* current, bool forward)
{
    const auto* control = dynamic_cast<RivetControl*>(current);
    // A null `current` also ends here as -1, since dynamic_cast of null gives null; -1 tells the
    // search that it starts from no control.
    const int from = control != nullptr ? int(control->parameterIndex) : -1;
    const std::optional<int> next = nextFocusParameter(from, forward, [this](int p) { return canFocusParameter(p); });
    return next.has_value() ? controls.at(size_t(*next)).get() : nullptr;
}

Component* RivetKeyboardFocusTraverser::getNextComponent(Component* current) { return step(current, true); }

Component* RivetKeyboardFocusTraverser::getPreviousComponent(Component* current) { return step(current, false); }
} // namespace juce
