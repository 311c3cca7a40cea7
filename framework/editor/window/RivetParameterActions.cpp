/*
 * Writes parameter values and lock states on behalf of menus and clicks. Values go straight to the
 * processor's parameters as normalised numbers, or through the preset controller when a whole
 * preset is recalled. Locks have two holders, the plugin state and the controls: a change is
 * stored first, then applyParameterLocks hands it to the controls and stores the outcome again if
 * they differ. The parameter table, the processor's parameters, the lock states and the control
 * list share one index, so they must stay in the same order.
 */
#include "framework/editor/window/RivetParameterActions.h"

#include "product/data/MeterElements.h"
#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/core/RivetFileAlert.h"

using namespace juce;

namespace
{
// The table holds the default in plain units while a parameter takes 0 to 1, hence the conversion.
// Setting the value tells nobody by itself; the message to the listeners must follow it. An index
// outside the table throws.
void setToDefault(RivetAudioProcessor& processor, int index)
{
    const float plain = parameterDescriptions().at(size_t(index)).defaultValue;
    RivetAudioParameter& parameter = *processor.parameters.at(size_t(index));
    const float v = normalisedFromPlain(index, plain);
    parameter.setValue(v);
    parameter.sendValueChangedMessageToListeners(v);
}

const RivetParameterDescription& describe(uint32_t index) { return parameterDescriptions().at(size_t(index)); }

// A parameter counts as linked when at least one of its three group numbers is not 0.
bool hasLinkKey(const RivetParameterDescription& d)
{
    return d.clickLinkGroup != 0 || d.clickLinkShiftGroup != 0 || d.clickLinkCommandGroup != 0;
}
} // namespace

RivetParameterActions::RivetParameterActions(RivetAudioProcessor& processor, const Controls& controls,
                                             std::shared_ptr<RivetPresetController> presetController)
    : processor(processor),
      controls(controls),
      presetController(std::move(presetController))
{
}

void RivetParameterActions::resetToDefault(const PopupInfo& info)
{
    // A valid element wins over a parameter index in the same info: all of its control parameters
    // are reset and the single index is not looked at.
    if (info.elementId.isValid())
    {
        for (const int index : meterElements().at(info.elementId.get()).controlParameters)
            setToDefault(processor, index);
        return;
    }
    if (info.parameterIndex.isValid())
        setToDefault(processor, info.parameterIndex.get());
}

void RivetParameterActions::toggleParameterLock(int index)
{
    const RivetParameterDescription& d = parameterDescriptions().at(size_t(index));
    if (index == param::masterOnOff || d.momentary == 1)
        return;
    // The states are fetched as a copy, so the flip takes effect only once it is stored. The lock
    // is flipped before the controls are asked; applyParameterLocks corrects the store if one
    // refuses.
    RivetPluginState::LockStates locks = processor.pluginState.getParameterLockStates();
    locks.at(size_t(index)) = !locks.at(size_t(index));
    processor.pluginState.setParameterLockStates(locks);
    applyParameterLocks(locks);
}

void RivetParameterActions::resetAllToDefaults()
{
    // The defaults are the default preset's values: without any preset (a program moved away from
    // its bundle's folder, whose factory file it cannot find) the values stay, and the user is
    // told why and where the file should be; the locks are cleared all the same.
    if (presetController != nullptr && presetController->presets.empty())
        RivetFileAlert::show("Reset All to Defaults",
                             "The factory presets could not be read, so there are no defaults to reset to.\n"
                                 + presetController->factoryFile().getFullPathName());
    else if (presetController != nullptr)
        presetController->recallPreset(presetController->defaultPresetIndex, 1, true);
    // Runs in all three cases, including without a preset controller. The cleared states are read
    // back and applied so that the controls' markers go out too.
    processor.pluginState.setParameterLockStates({});
    applyParameterLocks(processor.pluginState.getParameterLockStates());
}

void RivetParameterActions::reloadCurrentPreset()
{
    if (presetController == nullptr)
        return;
    // The recorded preset may be gone (a deleted user preset): then there is nothing to reload.
    if (!presetController->findPresetByKey(presetController->getLastPresetRecorded()).isValid())
        return;
    presetController->recallPresetByKey(presetController->getLastPresetRecorded().toStdString());
}

void RivetParameterActions::applyParameterLocks(RivetPluginState::LockStates locks)
{
    // The control decides which parameters take a lock (never 0 nor a momentary one); what its
    // marker shows afterwards is what gets stored, so the stored locks always match the screen.
    RivetPluginState::LockStates shown = locks;
    // For example, if lock 5 is requested and its control refuses, the marker reads false, shown
    // differs from locks in that entry, and the corrected set is stored. When all agree there is
    // no second write.
    for (size_t i = 0; i < locks.size(); ++i)
    {
        if (i < controls.size() && controls[i] != nullptr)
        {
            controls[i]->setLocked(locks[i]);
            shown[i] = controls[i]->painter->data.staging.locked;
        }
        else
        {
            // Without a control to ask, as when the list is still empty, the same rule is applied
            // from the table.
            const RivetParameterDescription& d = parameterDescriptions().at(i);
            if (i == 0 || d.momentary == 1)
                shown[i] = false;
        }
    }
    if (shown != locks)
        processor.pluginState.setParameterLockStates(shown);
}

void RivetParameterActions::resetMeters()
{
    RivetAudioParameter& reset = *processor.parameters.at(param::resetMeters);
    reset.setValue(1.0f);
    reset.sendValueChangedMessageToListeners(1.0f);
    // Going back to 0 releases the button, so the next press is a change from 0 to 1 again.
    reset.setValue(0.0f);
    reset.sendValueChangedMessageToListeners(0.0f);
}

// Both sides must share clickLinkGroup; the keys then narrow the choice. Say the source has link
// group 3, shift group 1 and command group 2, and another control has 3, 2 and 2: Shift alone
// skips it, Command alone reaches it, and both keys together reach all of link group 3. The result
// is true once the source qualifies, even if no other control matched.
bool RivetParameterActions::linkValues(const RivetControl& source, bool shift, bool command)
{
    if (source.parameterIndex >= parameterDescriptions().size())
        return false;
    const auto& own = describe(source.parameterIndex);
    if (!hasLinkKey(own) || own.momentary == 1)
        return false;
    // This is the normalised value, so linked parameters with different ranges end at the same
    // position, not at the same plain number.
    const float value = processor.parameters.at(source.parameterIndex)->getValue();
    for (auto& control : controls)
    {
        if (control == nullptr || control->parameterIndex == source.parameterIndex
            || control->parameterIndex >= processor.parameters.size())
            continue;
        const auto& other = describe(control->parameterIndex);
        if (!hasLinkKey(other) || other.momentary == 1 || other.clickLinkGroup != own.clickLinkGroup)
            continue;
        const bool linked = command ? (shift || other.clickLinkCommandGroup == own.clickLinkCommandGroup)
                                    : other.clickLinkShiftGroup == own.clickLinkShiftGroup;
        if (!linked)
            continue;
        auto* parameter = dynamic_cast<RivetAudioParameter*>(processor.parameters.at(control->parameterIndex));
        if (parameter == nullptr)
            continue;
        parameter->beginChangeGestureFrom(gestureFromPointer);
        parameter->endChangeGestureFrom(gestureFromPointer);
        parameter->setValueNotifyingHost(value);
    }
    return true;
}
