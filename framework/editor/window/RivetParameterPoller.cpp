/*
 * Carries parameter and host changes to the controls and the sketch. Value changes are polled and
 * passed to the fanOut callback given at construction, while host records and the parameters' own
 * flags set enablement and visibility directly. Reasons for disabling are kept apart in each
 * control's disabledBy, with one slot per causing parameter: applyLayoutEnablement writes the
 * control's own slot and applyDependencies the slot of the parameter that changed. Clearing one
 * reason therefore leaves the others standing, and updateDisabledState is called only when a slot
 * flips.
 */
#include "framework/editor/window/RivetParameterPoller.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include <algorithm>

using namespace juce;

RivetParameterPoller::RivetParameterPoller(RivetAudioProcessor& p, const Controls& c, RivetSketchPublic& s,
                                           RivetEditorActivityCounts& n, FanOut f)
    : processor(p),
      controls(c),
      sketch(s),
      counts(n),
      fanOut(std::move(f))
{
}

// The answer covers the whole pass: true if at least one changed parameter has link targets. The
// test comes after fanOut, so a link found early does not keep later changes from being passed on.
bool RivetParameterPoller::pollValues()
{
    bool linkedValueChanged = false;
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
    {
        float value = 0.0f, previous = 0.0f;
        if (processor.parameterUIs[i] != nullptr && processor.parameterUIs[i]->pollValueChange(value, previous))
        {
            ++counts.valueChangesPolled;
            fanOut(i, value, previous);
            linkedValueChanged = linkedValueChanged || !parameterDescriptions().at(i).linkTargets.empty();
        }
    }
    return linkedValueChanged;
}

// Passes each value as both new and previous, so a receiver sees no difference between them. It
// does not touch the pollers, so a change waiting there is still reported by pollValues.
void RivetParameterPoller::fanOutCurrentValues()
{
    for (const RivetParameterDescription& d : parameterDescriptions())
    {
        RivetAudioParameter* parameter = processor.parameters.at(size_t(d.index));
        const float value = parameter->getValue();
        fanOut(unsigned(d.index), value, value);
    }
}

bool RivetParameterPoller::applyHostRecord(const RivetAudioProcessor::AudioParamsForUI& record)
{
    // The first record always, later ones only when a field changed.
    if (!hostInfo.take(record))
        return false;
    ++counts.hostRecordsApplied;
    // Collected afresh for each record and compared as a set, so control order does not matter. If
    // parameters 4 and 9 were hidden and still are, the answer is false; if only 4 remains, it is
    // true.
    std::set<unsigned> hidden;
    for (auto& c : controls)
    {
        if (c == nullptr)
            continue;
        const RivetAudioParameter& parameter = *processor.parameters.at(c->parameterIndex);
        applyLayoutEnablement(*c, parameter);
        c->setVisible(c->visibilityRequested); // hides itself while the host configuration hides it
        if (parameter.layoutUnavailable.load())
            hidden.insert(c->parameterIndex);
    }
    if (hidden == hiddenParameters)
        return false;
    hiddenParameters = hidden;
    return true;
}

void RivetParameterPoller::applyEnablement()
{
    for (auto& c : controls)
        if (c != nullptr)
            applyLayoutEnablement(*c, *processor.parameters.at(c->parameterIndex));
}

// An inactive parameter counts as disabled whatever its enabled flag says. When the control
// already matches, the early returns leave it untouched. For example, an active parameter whose
// enabled flag drops to false turns parameterActive off, sets the control's own slot, and triggers
// one update because the slot went from false to true.
void RivetParameterPoller::applyLayoutEnablement(RivetControl& c, const RivetAudioParameter& p)
{
    const unsigned own = c.parameterIndex;
    const bool before = c.disabledBy[own].load();
    if (p.active.load())
    {
        const bool enabled = p.enabled.load();
        if (enabled == c.parameterActive.load())
            return;
        c.parameterActive.store(enabled);
        c.setEnabled(enabled);
        c.disabledBy[own].store(!enabled);
    }
    else
    {
        if (!c.parameterActive.load())
            return;
        c.parameterActive.store(false);
        c.setEnabled(false);
        c.disabledBy[own].store(true);
    }
    if (c.disabledBy[own].load() != before)
        c.updateDisabledState();
}

void RivetParameterPoller::applyDependencies(unsigned index, float value)
{
    const auto& table = parameterDescriptions();
    const RivetParameterDescription& d = table.at(index);
    // Gives null for every index while there are no controls. Once the list is filled it must
    // cover each index the table names, or at() throws.
    const auto controlAt = [this](int32_t i) -> RivetControl* {
        return controls.empty() ? nullptr : controls.at(size_t(i)).get();
    };

    // Show and hide lists by the choice position (an index in both ends visible).
    if (!d.visibleParametersByValue.empty() && !d.hiddenParametersByValue.empty())
    {
        // A negative position becomes a huge size_t and fails both range checks, so neither list
        // is applied.
        const auto u = size_t(int(normalisedToPlainRounded(int(index), value)));
        if (u < d.visibleParametersByValue.size() && u < d.hiddenParametersByValue.size())
        {
            for (int32_t t : d.hiddenParametersByValue[u])
                if (RivetControl* c = controlAt(t))
                    c->setVisible(false);
            for (int32_t t : d.visibleParametersByValue[u])
                if (RivetControl* c = controlAt(t))
                    c->setVisible(true);
        }
    }

    // Disable map: which of the targets this value disables (exact key).
    if (!d.disabledParametersByValue.empty())
    {
        const auto found = d.disabledParametersByValue.find(normalisedToPlainRounded(int(index), value));
        // Walks all dependents, not just those listed for this value, so targets disabled by an
        // earlier value are released. With dependents 7 and 8 and only 7 listed, 7 is disabled and
        // 8 freed; a value without an entry frees both.
        for (int32_t t : d.dependentParameters)
        {
            const bool off = found != d.disabledParametersByValue.end()
                             && std::find(found->second.begin(), found->second.end(), t) != found->second.end();
            if (RivetControl* c = controlAt(t); c != nullptr && c->disabledBy[index].exchange(off) != off)
                c->updateDisabledState();
        }
    }

    // Enablement chains: a target that follows its sources is disabled while a source is.
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
        for (int32_t t : table.at(i).dependentParameters)
            if (table.at(size_t(t)).dependencyMode == 1)
            {
                RivetControl* target = controlAt(t);
                RivetControl* source = controlAt(int32_t(i));
                if (target == nullptr || source == nullptr)
                    continue;
                const bool sourceEnabled = !source->disabled.load();
                if (target->followedParameters.at(int(i)).exchange(sourceEnabled) != sourceEnabled)
                    target->updateDisabledState();
            }

    // The sketch's elements that depend on this value.
    if (!d.disabledElementsByValue.empty())
    {
        const auto found = d.disabledElementsByValue.find(normalisedToPlainRounded(int(index), value));
        // Needs no controls, so the sketch is kept up to date even while the control list is
        // empty.
        for (int32_t element : d.dependentElements)
        {
            const bool off = found != d.disabledElementsByValue.end()
                             && std::find(found->second.begin(), found->second.end(), element) != found->second.end();
            sketch.setElementDisabledBy(element, int32_t(index), off);
        }
    }
}
