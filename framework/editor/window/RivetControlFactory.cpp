/*
 * Turns the parameter table into the editor's controls and puts them into the window's groups.
 * `build` makes a control for each table entry whose kind it knows, collects the ones to be placed
 * by focus order and then hands them to `placeControls`, which moves them into their groups. The
 * list it returns, indexed by parameter, is what `applyPreferences` and `applyFocusMode` later
 * work on. Both share the click-focus rule, which reads its inputs back from the control's own
 * atomics.
 */
#include "framework/editor/window/RivetControlFactory.h"

#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetRangeControl.h"
#include "framework/controls/RivetSketchControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"
#include "framework/editor/menus/RivetMidiLearnMode.h"

using namespace juce;

RivetControlFactory::RivetControlFactory(RivetAudioProcessor& p, RivetSketchPublic& s, PopupConnector c, Groups g)
    : processor(p),
      sketch(s),
      connectPopups(std::move(c)),
      groups(g)
{
}

// The result has one slot per parameter, and a slot stays null when `makeControl` knows no control
// for its kind, so callers must test each entry. Blank controls are in the list although no group
// shows them.
RivetControlFactory::Controls RivetControlFactory::build()
{
    const auto& table = parameterDescriptions();
    Controls controls(parameterCount, nullptr);
    PlacementsByFocusOrder byFocusOrder;
    for (unsigned h = 0; h < unsigned(parameterCount); ++h)
    {
        const RivetParameterDescription& d = table.at(h);
        // The casts cut any fraction from each value separately: an x of 10.7 with a width of 20.6
        // becomes 10 and 20, so the right edge lands at 30.
        const Rectangle<int> bounds(int(d.bounds.getX()), int(d.bounds.getY()), int(d.bounds.getWidth()),
                                    int(d.bounds.getHeight()));
        // The upper half of a range is taken from the next index, so the two parameters must be
        // neighbours in the table. The bound keeps `h + 1` inside it; a slider at the last index
        // becomes a plain slider.
        const bool range = d.rangeUpperPartner >= 0 && h + 1 < unsigned(parameterCount);
        if (d.controlType == RivetControlType::slider && range)
        {
            auto rangeControl = std::make_shared<RivetRangeControl>(processor.parameters.at(h), h,
                                                                    processor.parameters.at(h + 1), h + 1);
            rangeControl->setBounds(bounds);
            for (const auto& s : {rangeControl->lowSlider, rangeControl->highSlider})
                connectPopups(*s);
            // The two sliders take their parameters' places; the range control is the child.
            controls[h] = rangeControl->lowSlider;
            controls[h + 1] = rangeControl->highSlider;
            byFocusOrder.emplace(d.focusOrder, ControlPlacement{rangeControl, &d});
            // Skips the upper parameter, which already has its slider: a range at 4 fills slots 4
            // and 5, and the loop goes on at 6.
            ++h;
            continue;
        }
        const std::shared_ptr<RivetControl> control = makeControl(h, d);
        if (control == nullptr)
            continue; // no control of this kind in the product
        control->setBounds(bounds);
        if (d.controlType != RivetControlType::blank && d.controlType != RivetControlType::sketch)
            connectPopups(*control);
        controls[h] = control;
        // A blank control is not placed in a group, nor one whose focus order is already taken.
        if (d.controlType != RivetControlType::blank)
            byFocusOrder.emplace(d.focusOrder, ControlPlacement{control, &control->description});
    }
    placeControls(byFocusOrder);
    return controls;
}

std::shared_ptr<RivetControl> RivetControlFactory::makeControl(unsigned index, const RivetParameterDescription& d)
{
    RivetAudioParameter* parameter = processor.parameters.at(index);
    switch (d.controlType)
    {
    case RivetControlType::slider:
        return std::make_shared<RivetSlider>(parameter, index);
    case RivetControlType::button:
    case RivetControlType::pressStepper:
    case RivetControlType::arrowStepper:
    case RivetControlType::slowArrowStepper:
        return std::make_shared<RivetIndexedControl>(parameter, index);
    case RivetControlType::number:
        return std::make_shared<RivetNumberControl>(parameter, index);
    case RivetControlType::toggle:
    case RivetControlType::toggleVariant:
        return std::make_shared<RivetToggle>(parameter, index, d.valueRects);
    case RivetControlType::blank:
        return std::make_shared<RivetBlankControl>(parameter, index, RivetBlankControl::optionsFor(d));
    case RivetControlType::sketch:
    {
        // A control over the sketch: the sketch's elements take its keys.
        auto sketchControl = std::make_shared<RivetSketchControl>(parameter, index, &sketch);
        sketch.sketchControls.push_back(sketchControl);
        // JUCE keeps only a pointer to a key listener, so the sketch's forwarder must stay alive
        // as long as this control can receive keys.
        sketchControl->addKeyListener(&sketch.keyForwarder);
        return sketchControl;
    }
    default:
        return nullptr;
    }
}

void RivetControlFactory::placeControls(const PlacementsByFocusOrder& byFocusOrder)
{
    std::vector<RivetMetaComponent*> extraContainers; // kept for other products; empty here
    for (auto& [order, placement] : byFocusOrder)
    {
        const auto& control = placement.component;
        const int panel = placement.description->panel;
        // A lambda, so that the lookup runs only for an extra panel; done up front, `at` on the
        // empty list would throw for every control.
        const auto extra = [&] { return extraContainers.at(size_t(placement.description->panelNumber)); };
        // A panel value that matches none of the named ones falls through to the advanced group.
        RivetMetaComponent* group = panel == RivetPanel::mainPanel    ? &groups.main
                                    : panel == RivetPanel::sidebar    ? &groups.sidebar
                                    : panel == RivetPanel::footer     ? &groups.footer
                                    : panel == RivetPanel::extraPanel ? extra()
                                                                      : &groups.advanced;
        // Table bounds share the groups' coordinate space, while a child's bounds are relative to
        // its parent: x 300 in a group at x 250 becomes 50. The groups must therefore have their
        // positions before `build` runs.
        control->setBounds(control->getBounds() - group->getPosition());
        // JUCE's child list does not own components. This entry matters most for a range control,
        // which the list from `build` does not contain, only its two sliders.
        group->children.push_back(control);
        control->setVisible(true);
        group->addChildComponent(control.get());
    }
}

void RivetControlFactory::applyPreferences(const Controls& controls, const RivetUserPrefs& preferences,
                                           RivetControl::LanguageAndTheme languageAndTheme)
{
    const int focusMode = int(preferences.doubleClickKeyEntry.value);
    const bool scrolling = preferences.scrolling.value != 0;
    const bool tooltips = preferences.tooltips.value != 0;
    // Any stored value other than 1 counts as 0.
    const int granularity = preferences.granularity.value == 1 ? 1 : 0;
    const bool hoverMarkers = preferences.hoverMarkers.value != 0;
    for (auto& c : controls)
    {
        if (c == nullptr)
            continue;
        const int kind = c->description.controlType;
        // Stored before `applyClickFocus`, which loads the mode back from the control; the other
        // way round it would decide by the old mode.
        c->keyboardFocusMode.store(focusMode);
        applyClickFocus(*c);
        // The preference can only switch scrolling off; a kind that does not take the wheel stays
        // without it.
        c->scrollEnabled.store(scrolling && RivetControlType::takesScrollWheel(kind));
        c->tooltipsEnabled.store(tooltips);
        c->granularity.store(granularity);
        c->applyLanguageAndTheme(languageAndTheme, hoverMarkers);
        sketch.controls[c->parameterIndex] = c;
    }
}

void RivetControlFactory::applyFocusMode(const Controls& controls, int mode)
{
    for (auto& c : controls)
        if (c != nullptr)
        {
            c->keyboardFocusMode.store(mode);
            applyClickFocus(*c);
        }
}

// The result depends on the focus mode, the MIDI-learn flag and the parameter, and JUCE keeps just
// the resulting flag, so this must run again after either of the first two changes.
void RivetControlFactory::applyClickFocus(RivetControl& control)
{
    control.setMouseClickGrabsKeyboardFocus(RivetMidiLearnMode::clickGrabsFocus(
        control.keyboardFocusMode.load(), control.midiLearnActive.load(), control.parameterIndex));
}
