// The host-visible parameter of each product parameter index, with the interface the editor polls
// and the link data through which one parameter can steer others.
//
// A parameter stores its plain value, always snapped to the display precision, and converts on
// every read and write with the product's fixed mapping (TNWParameterRules.h). It raises a change
// flag for the editor's poll, keeps the value before the latest change for the audio thread,
// counts open change gestures per source so that the host sees one gesture at a time, and tells
// which plain values the current channel configuration does not allow. The product's table links
// no parameters, so the link machinery is present but inert in this product.
//
// Threads: getValue, setValue and setValueInternal on any thread (the host automates on the audio
// thread), lock-free and allocation-free: every value member is an atomic changed by a single
// store or exchange, and each cached pair is one 64-bit atomic word; a link that moves a
// processor's parameter leaves JUCE's listeners to the processor's message-thread timer. Gestures,
// the excluded-value set and the link maps belong to the message thread. The value and unit texts
// are RivetParameterText's.
#pragma once

#include "product/defs/TNWParameterTable.h"

#include "framework/processor/RivetAtomicFloatPair.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

class RivetMetaParameter;

/// What the editor sees of a parameter.
class RivetAudioParameterUI
{
public:
    virtual ~RivetAudioParameterUI() = default;

    /// Takes and clears `changed`. When it was set: `current` = the normalised value now,
    /// `previous` = the normalised value the previous poll saw; returns true. Otherwise returns
    /// false and leaves both untouched. Message thread.
    virtual bool pollValueChange(float& current, float& previous) = 0;
    /// The normalised value now.
    virtual float getCurrentValue() const = 0;

    /// Set by every setValueInternal, also when the value did not change.
    std::atomic<bool> changed{false};
};

/// Link kind 3 hands a link to the DSP: the DSP host passes it to its active DSP object's
/// onLinkedParameterChange hook, holding that object for the duration of the call.
class RivetLinkedParameterHost
{
public:
    virtual ~RivetLinkedParameterHost() = default;
    virtual void forwardLinkedParameterChange(RivetMetaParameter& target, RivetMetaParameter& source) = 0;
};

/// The link data of a parameter.
class RivetMetaParameter
{
public:
    enum LinkKind : std::int32_t
    {
        linkNone = 0,
        linkValueSource = 1, ///< linked parameters take this one's value while a gate is open
        linkGate = 2,        ///< opens (non-zero) or closes (zero) the link of a value source
        linkToDSP = 3        ///< the DSP decides
    };

    RivetMetaParameter(std::int32_t parameterIndex, bool invertedLink) : index(parameterIndex), inverted(invertedLink)
    {
    }
    virtual ~RivetMetaParameter() = default;

    virtual void setValueNotifying(bool notifyHost, float normalised) = 0;
    /// Reaction to a change of parameter `sourceIndex`, which links this one.
    virtual void linkedParameterChanged(int sourceIndex) = 0;

    std::int32_t index;
    /// A linked value is taken as 1 - value.
    bool inverted;
    std::int32_t linkKind = linkNone;
    /// The parameters this one notifies, by index.
    std::map<int, RivetMetaParameter*> links;
    /// The parameters that notify this one, by index.
    std::map<int, RivetMetaParameter*> linkedFrom;
    /// setValue is ignored while false (a closed gate holds this parameter).
    std::atomic<bool> active{true};
    /// {normalised value of the latest setValue, plain value before it}.
    RivetAtomicFloatPair lastChange;
    /// Set by the processor that owns the parameter: a link that moves this parameter leaves
    /// JUCE's listeners to the processor's message-thread timer (through the flag below) instead
    /// of telling them on whatever thread the link ran, which may be the audio thread (a block's
    /// MIDI, a host's automation). A parameter on its own tells them at once.
    bool announcedByOwner = false;
    /// JUCE's listeners have yet to hear this parameter's value; the owner's timer tells them
    /// and clears the flag.
    std::atomic<bool> hostAnnouncementPending{false};
    /// Filled by the processor when it prepares; used by link kind 3 only.
    std::weak_ptr<RivetLinkedParameterHost> dspHost;
};

/// Who opens a change gesture on a parameter: each source's open gestures are counted apart, and
/// the host hears one gesture while any source has one open.
enum RivetGestureSource : int
{
    gestureFromPointer = 0,  ///< drags, the scroll wheel and the sketch
    gestureFromKeys = 1,     ///< keys and toggles
    gestureFromValueSet = 2, ///< setValueNotifying, MIDI and the values of files dropped on the sketch
};
class RivetAudioParameter : public juce::AudioProcessorParameterWithID,
                            public RivetAudioParameterUI,
                            public RivetMetaParameter
{
public:
    /// The parameter of `parameterIndex` (0 to 23) at the description's default: identifier the
    /// decimal index, the display name, no label, generic category, the description's version hint.
    /// Throws std::out_of_range "array::at" for another index.
    explicit RivetAudioParameter(int parameterIndex);
    /// The same, but starting at and defaulting to plain value `plainDefault` (the processor takes
    /// it from the default preset).
    RivetAudioParameter(int parameterIndex, float plainDefault);

    // juce::AudioProcessorParameter
    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    // RivetAudioParameterUI
    bool pollValueChange(float& current, float& previous) override;
    float getCurrentValue() const override;

    // RivetMetaParameter
    void linkedParameterChanged(int sourceIndex) override;
    void setValueNotifying(bool notifyHost, float normalised) override;

    /// Stores the snapped plain value of `normalised` without the enabled/active test and without
    /// links; returns the plain value before the call. Any thread, lock-free.
    float setValueInternal(float normalised) noexcept;

    /// The plain value now, on the display precision. Any thread.
    float plainValue() const noexcept { return currentValue.load(); }
    /// The plain value before the latest change. Any thread.
    float previousPlainValue() const noexcept { return previousValue.load(); }

    // What the audio thread takes (the processor's block runner, polling every parameter).
    /// The plain value now, snapped to the display precision through a one-entry cache.
    float audioValue() noexcept;
    /// The plain value before the latest change, snapped the same way; from here on the value now
    /// counts as the one before, so that a momentary press between two polls goes out once.
    float takeAudioPreviousValue() noexcept;
    /// The audio thread's snapping cache: {plain input, snapped result}.
    RivetFloatPair audioSnapCache() const noexcept { return snapCache.load(); }
    /// Has every setValueInternal count `count` up (release), so that the audio thread skips
    /// polling while nothing was written. Once, before the parameter is shared.
    void countWritesIn(std::atomic<std::uint32_t>& count) noexcept { writeCount = &count; }

    /// Opens a change gesture of `source` (a RivetGestureSource); the host hears a begin only when
    /// no source had one open.
    void beginChangeGestureFrom(int source);
    /// Closes one gesture of `source`; the host hears the end when the last open one closes.
    /// Nothing happens when no gesture is open, and a count never goes below 0.
    void endChangeGestureFrom(int source);
    /// The open gestures of `source`; std::out_of_range "map::at:  key not found" for a source the
    /// parameter does not track (the three RivetGestureSource values are tracked from construction).
    int gestureCount(int source) const;

    /// Ends a gesture of `source` when the guarded block is left by an exception (a block left
    /// normally closes its gesture itself).
    class endChangeGestureCleanup
    {
    public:
        endChangeGestureCleanup(RivetAudioParameter& p, int gestureSource)
            : parameter(p),
              source(gestureSource),
              exceptionsAtEntry(std::uncaught_exceptions())
        {
        }
        ~endChangeGestureCleanup()
        {
            if (std::uncaught_exceptions() > exceptionsAtEntry)
                parameter.endChangeGestureFrom(source);
        }
        endChangeGestureCleanup(const endChangeGestureCleanup&) = delete;
        endChangeGestureCleanup& operator=(const endChangeGestureCleanup&) = delete;

    private:
        RivetAudioParameter& parameter;
        int source;
        int exceptionsAtEntry;
    };

    /// False for a plain value whose rounded integer is an excluded choice, for one of
    /// `excludedValues` (exact comparison, +0 and -0 equal), and outside the plain range.
    bool isValueAllowed(float plain) const;
    /// Kind 0: snapToDisplayPrecision(index, x); 1: x; 2: normalisedFromPlain(index, x).
    float convertValue(int kind, float x) const noexcept;

    /// Open change gestures per source.
    std::map<int, int> gestureCounts{{gestureFromPointer, 0}, {gestureFromKeys, 0}, {gestureFromValueSet, 0}};
    /// Set by the audio thread when MIDI changed the value; cleared by the message-thread announcement.
    std::atomic<bool> midiChangePending{false};
    /// The description's value count truncated, when at least 2; else 1.
    std::int32_t numSteps;
    /// Bit k set: plain value k is not allowed. Copied from the description's disabled choices.
    std::vector<bool> excludedIntegers;
    bool hasExcludedIntegers;
    /// Plain default; changes with the default preset (message thread), read by hosts anywhere.
    std::atomic<float> defaultValue;
    /// Plain values not allowed in the current channel configuration (message thread).
    std::unordered_set<float> excludedValues;
    bool automatable;
    /// setValue is ignored while false (a layout rule forces the value).
    std::atomic<bool> enabled{true};
    /// A layout rule hides the control.
    std::atomic<bool> layoutUnavailable{false};
    /// Plain value the editor saw at its latest poll.
    std::atomic<float> lastPolledValue;
    /// {plain, normalised}: getValue's one-entry conversion cache.
    mutable RivetAtomicFloatPair valueCache;

private:
    float normalisedThroughCache(float plain) const noexcept;
    float snappedThroughCache(float plain) noexcept;
    int openGestures() const noexcept;

    /// Plain, always on the display precision.
    std::atomic<float> currentValue;
    /// Plain value before the latest change.
    std::atomic<float> previousValue;
    /// Counted up (release) after every setValueInternal, when set (countWritesIn).
    std::atomic<std::uint32_t>* writeCount = nullptr;
    /// {plain input, snapped result}: the audio thread's one-entry snapping cache.
    RivetAtomicFloatPair snapCache;
};
