/*
 * Turns the host's normalised values into snapped plain ones and back, and passes each change on
 * to the editor, the audio thread and linked parameters. Once constructed, a parameter stores
 * values through setValueInternal; setValue puts the enabled and active tests in front of it and
 * the link notifications behind it, and setValueNotifying wraps setValue in a gesture. Readers
 * take the atomics through one-entry caches, so repeated reads of an unchanged value skip the
 * conversion. A linked parameter reads its source's lastChange, so that pair has to be stored
 * before the links are told.
 */
#include "framework/processor/RivetAudioParameter.h"

#include "product/data/RivetCheckedTables.h"
#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetParameterText.h"

#include <cmath>
#include <limits>

namespace
{
const RivetParameterDescription& descriptionAt(int index) { return parameterDescriptions().at(index); }

juce::AudioProcessorParameterWithIDAttributes attributesOf(const RivetParameterDescription& d)
{
    // The label stays empty because getText appends the unit itself. Stepping 2 marks a parameter
    // the host may not automate; the constructor derives `automatable` from the same test, which
    // also silences its gestures.
    return juce::AudioProcessorParameterWithIDAttributes()
        .withLabel({})
        .withCategory(juce::AudioProcessorParameter::genericParameter)
        .withAutomatable(d.stepping != 2);
}

/// Rounded (halves away from zero) to an index below `count`, or -1 when it is none.
long long roundedPosition(float v, std::size_t count) noexcept
{
    const float r = std::round(v);
    // The negated comparison also turns NaN away, before the cast to an integer could see it. With
    // a count of 3, 2.4 gives 2, while 2.5 rounds to 3 and gives -1.
    if (!(r >= 0.0f) || r >= float(count))
        return -1;
    return static_cast<long long>(r);
}
} // namespace

RivetAudioParameter::RivetAudioParameter(int parameterIndex)
    : RivetAudioParameter(parameterIndex, descriptionAt(parameterIndex).defaultValue)
{
}

RivetAudioParameter::RivetAudioParameter(int parameterIndex, float plainDefault)
    : juce::AudioProcessorParameterWithID(
        juce::ParameterID(juce::String(parameterIndex), descriptionAt(parameterIndex).versionHint),
        juce::String::fromUTF8(descriptionAt(parameterIndex).name), attributesOf(descriptionAt(parameterIndex))),
      RivetMetaParameter(parameterIndex, descriptionAt(parameterIndex).invertSource == 1),
      numSteps(descriptionAt(parameterIndex).valueCount >= 2.0f ? std::int32_t(descriptionAt(parameterIndex).valueCount)
                                                                : 1),
      excludedIntegers(descriptionAt(parameterIndex).disabledChoices),
      hasExcludedIntegers(!excludedIntegers.empty()),
      defaultValue(plainDefault),
      automatable(descriptionAt(parameterIndex).stepping != 2)
{
    // The parameter starts on its display grid, where every value it takes lies: a default the
    // processor maps from the default preset's normalised value (15.000001 for 15 %) starts where a
    // recall of that preset puts it (15), so no reader sees it differ from a default it equals.
    const float d = defaultValue.load();
    const float start = snapToDisplayPrecision(index, d);
    currentValue = start;
    previousValue = start;
    lastPolledValue = start;
    snapCache.store({d, start});
    // Seeding the cache with the starting pair lets the first getValue find its answer without a
    // conversion.
    const float n = normalisedFromPlain(index, start);
    valueCache.store({start, n});
    lastChange.store({n, n});
}

// The plain value is the cache key. Threads may overwrite each other's entry, but as a pair
// travels in one atomic word, a reader gets a matching plain and normalised value or computes its
// own; a lost entry costs only another conversion.
float RivetAudioParameter::normalisedThroughCache(float plain) const noexcept
{
    const RivetFloatPair cached = valueCache.load();
    if (cached.first == plain)
        return cached.second;
    const float n = normalisedFromPlain(index, plain);
    valueCache.store({plain, n});
    return n;
}

float RivetAudioParameter::getValue() const { return normalisedThroughCache(currentValue.load()); }

float RivetAudioParameter::snappedThroughCache(float plain) noexcept
{
    const RivetFloatPair cached = snapCache.load();
    if (cached.first == plain)
        return cached.second;
    const float snapped = snapToDisplayPrecision(index, plain);
    snapCache.store({plain, snapped});
    return snapped;
}

float RivetAudioParameter::audioValue() noexcept { return snappedThroughCache(currentValue.load()); }

float RivetAudioParameter::takeAudioPreviousValue() noexcept
{
    // Storing the current value as the previous one consumes the change. If the value goes 0, 1, 0
    // between two polls, the first poll gets 1 here and the next gets 0.
    return snappedThroughCache(previousValue.exchange(currentValue.load()));
}

float RivetAudioParameter::setValueInternal(float normalised) noexcept
{
    const float p = snapToDisplayPrecision(index, plainFromNormalised(index, normalised));
    const float old = currentValue.exchange(p);
    // Compared after snapping, so a write that lands on the same display step keeps the remembered
    // previous value; otherwise a repeated write would wipe out a change the audio thread has yet
    // to take.
    if (p != old)
    {
        previousValue = old;
        // The editor's next poll therefore reports the value before the latest change: after 10,
        // 20, 30 without a poll between, it gets 20 as previous.
        lastPolledValue = old;
    }
    // Raised after the value is stored, so a poll that sees the flag also finds the new value. The
    // write counter follows last, with release order, for the same reason.
    changed = true;
    if (writeCount != nullptr)
        writeCount->fetch_add(1, std::memory_order_release);
    return old;
}

void RivetAudioParameter::setValue(float newValue)
{
    if (!enabled.load() || !active.load())
        return;
    // A NaN from a host or a state has no place on the scale: the value stays as it is.
    if (std::isnan(newValue))
        return;
    const float before = setValueInternal(newValue);
    if (!links.empty())
    {
        // Stored before the loop because linkedParameterChanged reads it from this parameter. The
        // first half is the value as passed in, not snapped.
        lastChange.store({newValue, before});
        for (const auto& [linkedIndex, linked] : links)
            linked->linkedParameterChanged(index);
    }
}

float RivetAudioParameter::getDefaultValue() const
{
    const float n = normalisedFromPlain(index, defaultValue.load());
    // A default outside the scale can occur, since updateParameterDefaults does not limit what it
    // maps. Results that are not finite become 0, and 1.2 becomes 1.
    if (!std::isfinite(n) || !(n > 0.0f))
        return 0.0f;
    return n >= 1.0f ? 1.0f : n;
}

int RivetAudioParameter::getNumSteps() const { return numSteps; }

bool RivetAudioParameter::isDiscrete() const { return descriptionAt(index).stepping == 1; }

juce::String RivetAudioParameter::getText(float normalisedValue, int) const
{
    float v = snapToDisplayPrecision(index, plainFromNormalised(index, normalisedValue));
    // Negative zero compares equal to zero, so this assignment drops its sign and the text cannot
    // come out as "-0".
    if (v == 0.0f)
        v = 0.0f;
    juce::String text = RivetParameterText::valueToText(index, false, 0, true, v).text;
    const juce::String unit = RivetParameterText::unitText(index, true, v);
    if (unit.isNotEmpty())
        text << " " << unit;
    if (hasExcludedIntegers)
    {
        // A choice that is not allowed is still shown, in parentheses that enclose its unit too.
        const long long k = roundedPosition(v, excludedIntegers.size());
        if (k >= 0 && excludedIntegers[std::size_t(k)])
            text = "(" + text + ")";
    }
    return text;
}

float RivetAudioParameter::getValueForText(const juce::String& text) const
{
    // JUCE reads the leading number with the C locale's decimal point whatever the host's locale;
    // no number reads as 0.
    const float plain = float(text.getDoubleValue());
    const float n = normalisedFromPlain(index, plain);
    // Hosts hand the result straight back to setValue; keep it on the normalised scale (the
    // logarithmic indices give -inf for "0").
    if (!(n > 0.0f))
        return 0.0f;
    return n >= 1.0f ? 1.0f : n;
}

bool RivetAudioParameter::isAutomatable() const { return automatable; }

bool RivetAudioParameter::isMetaParameter() const { return !links.empty(); }

bool RivetAudioParameter::pollValueChange(float& current, float& previous)
{
    // The flag is cleared before the value is read. A write that arrives in between raises it
    // again, so the next poll picks it up instead of losing it.
    if (!changed.exchange(false))
        return false;
    const float previousPlain = lastPolledValue.exchange(currentValue.load());
    previous = normalisedThroughCache(previousPlain);
    current = getValue();
    return true;
}

float RivetAudioParameter::getCurrentValue() const { return getValue(); }

void RivetAudioParameter::setValueNotifying(bool notifyHost, float normalised)
{
    if (!enabled.load() || !active.load())
    {
        setValue(normalised);
        if (notifyHost)
            sendValueChangedMessageToListeners(normalised);
        return;
    }
    beginChangeGestureFrom(gestureFromValueSet);
    {
        // Acts only when setValue or a listener throws; on the normal path the call after this
        // block closes the gesture, so it is closed exactly once either way.
        endChangeGestureCleanup cleanup(*this, gestureFromValueSet);
        setValue(normalised);
        if (notifyHost)
            sendValueChangedMessageToListeners(normalised);
    }
    endChangeGestureFrom(gestureFromValueSet);
}

int RivetAudioParameter::openGestures() const noexcept
{
    int sum = 0;
    for (const auto& [source, count] : gestureCounts)
        sum += count;
    return sum;
}

void RivetAudioParameter::beginChangeGestureFrom(int source)
{
    // Taken before the count goes up. When setValueNotifying runs during a pointer drag, the total
    // goes 1, 2, 1 and the host hears neither a second begin nor an early end.
    const bool first = openGestures() <= 0;
    ++gestureCounts[source];
    if (first && automatable)
        beginChangeGesture();
}

void RivetAudioParameter::endChangeGestureFrom(int source)
{
    // Without this test a stray close would send the host an end that had no begin.
    if (openGestures() <= 0)
        return;
    int& count = gestureCounts[source];
    // A source with nothing open stays at 0, so its extra close cannot use up another source's
    // gesture.
    count = count > 1 ? count - 1 : 0;
    if (openGestures() <= 0 && automatable)
        endChangeGesture();
}

int RivetAudioParameter::gestureCount(int source) const { return checkedMapAt(gestureCounts, source); }

bool RivetAudioParameter::isValueAllowed(float plain) const
{
    if (hasExcludedIntegers)
    {
        const long long k = roundedPosition(plain, excludedIntegers.size());
        if (k >= 0 && excludedIntegers[std::size_t(k)])
            return false;
    }
    if (excludedValues.count(plain) != 0)
        return false;
    // Both ends are allowed. NaN fails these comparisons and is refused, having passed the two
    // exclusion tests above.
    return plain >= plainFromNormalised(index, 0.0f) && plain <= plainFromNormalised(index, 1.0f);
}

float RivetAudioParameter::convertValue(int kind, float x) const noexcept
{
    switch (kind)
    {
    case 0:
        return snapToDisplayPrecision(index, x);
    case 2:
        return normalisedFromPlain(index, x);
    default:
        return x;
    }
}

void RivetAudioParameter::linkedParameterChanged(int sourceIndex)
{
    const auto found = linkedFrom.find(sourceIndex);
    if (found == linkedFrom.end())
        return;
    RivetMetaParameter& source = *found->second;
    // The map is ordered by index, so with several sources of one kind the lowest index wins.
    const auto firstOfKind = [this](std::int32_t kind) -> RivetMetaParameter* {
        for (const auto& [i, p] : linkedFrom)
            if (p->linkKind == kind)
                return p;
        return nullptr;
    };
    // Works on the normalised scale: an inverted link turns 0.25 into 0.75.
    const auto linkedValue = [this](float x) { return RivetMetaParameter::inverted ? 1.0f - x : x; };

    switch (source.linkKind)
    {
    case linkValueSource:
    {
        const RivetMetaParameter* gate = firstOfKind(linkGate);
        if (gate == nullptr || gate->lastChange.load().first == 0.0f)
            return;
        // Goes past setValue because an open gate has set `active` to false here, and setValue
        // would drop the value. This parameter's own links are not notified on this path.
        setValueInternal(linkedValue(source.lastChange.load().first));
        return;
    }
    case linkGate:
    {
        // Only a gate whose stored value moved in its latest setValue acts.
        const auto* gate = dynamic_cast<const RivetAudioParameter*>(&source);
        const RivetFloatPair gateChange = source.lastChange.load();
        if (gate == nullptr || gate->currentValue.load() == gateChange.second)
            return;
        const RivetMetaParameter* valueSource = firstOfKind(linkValueSource);
        if (valueSource == nullptr)
            return;
        const float x = linkedValue(valueSource->lastChange.load().first);
        if (gateChange.first != 0.0f)
        {
            // The value source's latest value is taken over first, then `active` shuts out direct
            // writes while the gate stays open.
            setValueInternal(x);
            active = false;
        }
        else
        {
            setValue(x);
            // JUCE's listeners run where they are told, taking their lock: a processor's parameter
            // has them told on its message thread (this may be the audio thread).
            if (announcedByOwner)
                hostAnnouncementPending.store(true, std::memory_order_release);
            else
                sendValueChangedMessageToListeners(x);
            active = true;
        }
        return;
    }
    case linkToDSP:
        // Locking the weak pointer keeps the host alive for the call. Before the first successful
        // preparation there is none, and the change is not forwarded.
        if (const auto host = dspHost.lock())
            host->forwardLinkedParameterChange(*this, source);
        return;
    default:
        return;
    }
}
