// RivetControlFactory: makes the editor's controls. One control per parameter, of the kind its
// description names, at its product rectangle, placed into its panel's group in focus order; then
// the preferences each control holds a copy of. It also holds the one rule for whether a click gives
// a control the keyboard focus, applied wherever the focus setting or MIDI learn changes.
//
// Threads: message thread.
#pragma once

#include "product/data/RivetParameterDescription.h"

#include "framework/controls/RivetControl.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/sketch/RivetSketchPublic.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class RivetControlFactory
{
public:
    using Controls = std::vector<std::shared_ptr<juce::RivetControl>>;

    /// The groups a control is placed into, by its description's panel.
    struct Groups
    {
        juce::RivetMetaComponent& main;
        juce::RivetMetaComponent& sidebar;
        juce::RivetMetaComponent& footer;
        juce::RivetMetaComponent& advanced;
    };

    /// Connects a control's popup signal to whoever tracks the popups (the editor).
    using PopupConnector = std::function<void(juce::RivetControl&)>;

    /// Controls of `processor`'s parameters; a control over the sketch joins `sketch`; every popup
    /// signal a control raises is connected through `connectPopups`.
    RivetControlFactory(RivetAudioProcessor& processor, juce::RivetSketchPublic& sketch, PopupConnector connectPopups,
                        Groups groups);

    /// One control per parameter at its product rectangle, placed into its group in focus order;
    /// indexed by parameter (null where a parameter has no control). A range's two sliders take
    /// their parameters' places.
    Controls build();
    /// The preferences each control holds a copy of (focus mode, scrolling, tooltips, granularity,
    /// language and theme); also registers the controls with the sketch.
    void applyPreferences(const Controls& controls, const RivetUserPrefs& preferences,
                          juce::RivetControl::LanguageAndTheme languageAndTheme);
    /// Keyboard focus mode `mode` (1: Double-Click) to every control, with its click focus.
    static void applyFocusMode(const Controls& controls, int mode);
    /// Whether a click gives `control` the keyboard focus, from its focus mode and MIDI learn flag:
    /// never under the Double-Click setting, and never for HQ Mode while learning.
    static void applyClickFocus(juce::RivetControl& control);

private:
    struct ControlPlacement
    {
        std::shared_ptr<juce::RivetComponent> component;
        const RivetParameterDescription* description;
    };
    using PlacementsByFocusOrder = std::map<int32_t, ControlPlacement>;
    /// The control `d.controlType` names for parameter `index`; null for a type without a control.
    std::shared_ptr<juce::RivetControl> makeControl(unsigned index, const RivetParameterDescription& d);
    /// Each control into its panel's group, in focus order, with bounds relative to the group.
    void placeControls(const PlacementsByFocusOrder& byFocusOrder);

    RivetAudioProcessor& processor;
    juce::RivetSketchPublic& sketch;
    PopupConnector connectPopups;
    Groups groups;
};
