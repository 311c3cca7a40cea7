// RivetParameterPoller: what the editor's timer reads of the processor's parameters each tick, and
// how a parameter's value reaches the other controls. It polls every parameter's change since the
// last tick and hands each to the editor's fan-out; it applies a new host configuration's
// enablement and visibility to the controls; and it carries out the description table's rules that
// make one parameter's value show, hide or disable other controls and the sketch's elements.
//
// Threads: message thread (the editor's timer and its actions).
#pragma once

#include "framework/controls/RivetControl.h"
#include "framework/editor/window/RivetEditorActivityCounts.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/sketch/RivetSketchPublic.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class RivetParameterPoller
{
public:
    using Controls = std::vector<std::shared_ptr<juce::RivetControl>>;
    /// The editor's fan-out of one value change of parameter `index` (normalised `value`, previous
    /// `previous`).
    using FanOut = std::function<void(unsigned index, float value, float previous)>;

    /// `controls` is the editor's list, indexed by parameter (it may be empty or hold nulls).
    RivetParameterPoller(RivetAudioProcessor& processor, const Controls& controls, juce::RivetSketchPublic& sketch,
                         RivetEditorActivityCounts& counts, FanOut fanOut);

    /// Every parameter's value change since the last tick fanned out; true when a changed parameter
    /// links others (their enablement is then applied again).
    bool pollValues();
    /// Every parameter's current value fanned out, in description-table order (as unchanged).
    void fanOutCurrentValues();
    /// A new host configuration `record`: enablement and visibility of the controls, the hidden
    /// parameters; true when the set of hidden parameters changed.
    bool applyHostRecord(const RivetAudioProcessor::AudioParamsForUI& record);
    /// Every control's enablement by the host configuration applied again.
    void applyEnablement();
    /// The host configuration's enablement of the control's own parameter (active and enabled flags).
    static void applyLayoutEnablement(juce::RivetControl& control, const RivetAudioParameter& parameter);
    /// What parameter `index` at normalised `value` does to the controls and elements that depend on
    /// it: the show and hide lists, the disable map, the enablement chains, the sketch's elements.
    void applyDependencies(unsigned index, float value);

    /// The host configuration last applied.
    HostInfoCopy hostInfo;
    /// The parameters the host configuration hides.
    std::set<unsigned> hiddenParameters;

private:
    RivetAudioProcessor& processor;
    const Controls& controls;
    juce::RivetSketchPublic& sketch;
    RivetEditorActivityCounts& counts;
    FanOut fanOut;
};
