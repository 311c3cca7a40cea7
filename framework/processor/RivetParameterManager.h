// RivetParameterManager: listens to the processor's parameter notifications, fans every change out
// through a signal, keeps linked parameters within their constraints while one of them is dragged,
// turns each user gesture (or group of overlapping gestures) into one undoable action, records a
// preset recall as one undoable step, and holds the two comparison slots "A" and "B".
//
// Threads: message thread only. JUCE's VST3 and LV2 wrappers apply host automation with
// setValueNotifyingHost inside the audio callback, so a change notification can arrive on the
// audio thread: the manager remembers the thread that constructed it (the message thread) and
// returns at once from a notification on any other thread, touching nothing. The editor learns of
// such changes by polling the parameters.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/checked/TNWChecked.h"

#include "framework/processor/RivetUndoManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

class RivetPresetController;

/// One state of the 24 parameters, with the preset selection it belongs to.
class ParameterSnapshot
{
public:
    ParameterSnapshot(juce::AudioProcessor& processor, std::weak_ptr<RivetPresetController> presetController);

    /// Appends {i, parameter i's normalised value} for i = 0 to 23; records `presetKey` and the
    /// controller's modified flag (true without a controller).
    void capture(const juce::String& presetKey);

    /// Sets each entry's parameter (setValue and the value-changed message, no gesture), then
    /// restores the preset selection: setCurrentPreset with a preset key (the default preset,
    /// modified as the values make it, when that preset was deleted since), else the modified flag.
    void apply();

    juce::AudioProcessor* processor;
    std::vector<std::pair<std::int32_t, float>> entries; ///< {parameter index, normalised value}, in recorded order
    juce::String presetKey;                              ///< empty for gesture snapshots
    bool modified = true;
    std::weak_ptr<RivetPresetController> presetController;
};

/// A change between two snapshots: perform applies `after`, undo applies `before`.
class ChangeAction : public RivetUndoableAction
{
public:
    ChangeAction(juce::AudioProcessor& processor, const std::weak_ptr<RivetPresetController>& presetController);

    bool perform() override;
    bool undo() override;

    ParameterSnapshot before;
    ParameterSnapshot after;
    juce::AudioProcessor* processor;
};

class RivetParameterManager : public juce::AudioProcessorListener, public RivetSignals::Trackable
{
public:
    /// Registers with `processor`; both `processor` and `undoManager` must outlive the manager.
    RivetParameterManager(juce::AudioProcessor& processor, RivetUndoManager& undoManager);
    ~RivetParameterManager() override;

    RivetParameterManager(const RivetParameterManager&) = delete;
    RivetParameterManager& operator=(const RivetParameterManager&) = delete;

    /// Every change of a parameter 0 to 23 notified on the message thread: index, normalised value.
    RivetSignals::Signal<void(int, float)> parameterValueChanged;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    /// Given by the processor once the controller exists.
    void setPresetController(std::weak_ptr<RivetPresetController> controller);

    /// Flips between A (0) and B (1) and returns the new state. With `copy` the current values go
    /// into both slots and nothing is applied; otherwise they go into the slot shown before the
    /// flip and the other slot, when one was stored, is applied. Not an undo step.
    std::int32_t toggleAB(const juce::String& presetKey, bool copy);

    /// Captures the current values into slot `slotName` with `presetKey`, replacing its snapshot.
    void storeSnapshot(const juce::String& slotName, const juce::String& presetKey);

    /// The comparison, the slot shown and the stored A and B snapshots, as an element "Comparison"
    /// (the Standalone keeps it between runs; a host's state does not hold it).
    std::unique_ptr<juce::XmlElement> comparisonToXml() const;
    /// Replaces the comparison with the one `comparison` holds, without applying a value. A slot
    /// other than "A" and "B", an index outside 0..23 and a value that is not a number in 0..1 are
    /// left out; a "Shown" other than 1 shows A.
    void comparisonFromXml(const juce::XmlElement& comparison);

    /// A preset recall begins: a new undo group, and a pending action (replacing an unfinished
    /// one) whose before snapshot holds the current values with `previousKey`.
    void beginPresetChange(juce::String previousKey);
    /// The recall ended: the pending action's after snapshot takes the values with `newKey` and the
    /// action goes to the undo manager, also when no value changed. A step that is no preset recall
    /// (a pasted preset URL) ends with an empty key.
    void endPresetChange(juce::String newKey);

    /// The parameters a gesture on `index` moves along: its lower range partner, else its upper
    /// range partner, else its exclusive group. Empty for every index of this product.
    static std::vector<TNWChecked<int>> linkedIndices(int index);

    juce::AudioProcessor* processor;
    RivetUndoManager* undoManager;
    /// The action being recorded (a gesture or a preset change), or none.
    std::unique_ptr<ChangeAction> pendingAction;
    /// The A/B slots "A" and "B".
    std::map<juce::String, std::shared_ptr<ParameterSnapshot>> snapshots;
    /// Indices whose open gesture moves linked parameters.
    std::unordered_set<int> linkedGestures;
    std::weak_ptr<RivetPresetController> presetController;
    /// 0 while A is shown, 1 while B is shown.
    std::int32_t abState = 0;

private:
    bool onOwnThread() const { return std::this_thread::get_id() == ownThread; }
    bool modifiedFlag() const;
    juce::AudioProcessorParameter* parameterAt(int index) const;
    float normalisedValueOf(int index) const;
    /// Sets the after entry of `index` to its current value.
    void recordAfter(int index);
    void propagateConstraints(int index, float normalised);

    std::thread::id ownThread;
};
