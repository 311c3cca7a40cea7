/*
 * Turns parameter notifications into undoable steps, keeps linked parameters within their
 * constraints during a gesture, and holds the two snapshots of the A/B comparison. The begin of a
 * gesture records values in the pending action's before side and its end records them in the after
 * side; once both hold equally many entries, the action goes to the undo manager or is dropped as
 * unchanged. A preset change uses the same pending action but captures the parameter set on both
 * sides. Applying a snapshot notifies listeners, which leads back into this manager's own
 * callbacks.
 */
#include "framework/processor/RivetParameterManager.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetPresetController.h"

#include <algorithm>

namespace
{
/// The value `target` must take under the constraint that description `d` places on it when its
/// own parameter is at `source`; `unconstrained` when `d` names no constraint. An exclusive group
/// switches the others off when its member is switched to 1; a range partner keeps below (lower
/// partner) or above (upper partner) the factor times the source.
float constrained(const RivetParameterDescription& d, float source, float target, float unconstrained)
{
    // The first link found decides, in the order group, lower partner, upper partner. A group
    // source at any value other than exactly 1 leaves the target as it is.
    if (!d.exclusiveGroup.empty())
        return source == 1.0f ? 0.0f : target;
    // With a factor of 0.5 and a source of 1000 the limit is 500: a lower partner at 800 drops to
    // 500 and one at 300 stays, while an upper partner at 300 would rise to 500.
    if (d.rangeLowerPartner != -1)
        return std::min(target, d.rangeFactor * source);
    if (d.rangeUpperPartner != -1)
        return std::max(target, d.rangeFactor * source);
    return unconstrained;
}

/// Gestures closer than this to the creation of the newest applied step join that step.
constexpr double groupingSeconds = 0.5;
} // namespace

// ---- ParameterSnapshot -----------------------------------------------------------------------

ParameterSnapshot::ParameterSnapshot(juce::AudioProcessor& p, std::weak_ptr<RivetPresetController> controller)
    : processor(&p),
      presetController(std::move(controller))
{
}

void ParameterSnapshot::capture(const juce::String& key)
{
    const auto& parameters = processor->getParameters();
    // Entries are appended without clearing, so capture expects a snapshot that is still empty.
    // The values are normalised ones.
    for (int i = 0; i < parameterCount && i < parameters.size(); ++i)
        entries.emplace_back(i, parameters[i]->getValue());
    presetKey = key;
    const auto controller = presetController.lock();
    // With no controller left to ask, the state counts as modified, the same answer modifiedFlag
    // gives.
    modified = controller ? controller->modified : true;
}

void ParameterSnapshot::apply()
{
    const auto& parameters = processor->getParameters();
    for (const auto& [index, value] : entries)
    {
        // An index the processor does not have is skipped, and the remaining entries still apply.
        if (index < 0 || index >= parameters.size())
            continue;
        juce::AudioProcessorParameter* parameter = parameters[index];
        // setValue alone does not tell listeners. It comes before the notification so that a
        // listener reading the parameter back finds the new value.
        parameter->setValue(value);
        parameter->sendValueChangedMessageToListeners(value);
    }

    // The preset state is restored after the values, so that it has the last word over whatever
    // the value notifications changed.
    const auto controller = presetController.lock();
    if (!controller)
        return;
    // Steps recorded from gestures carry no preset key; undoing or redoing them leaves the current
    // preset selected and restores only the modified flag.
    if (presetKey.isNotEmpty())
    {
        // The preset may have been deleted since: then the default stands in, as after a load.
        if (controller->findPresetByKey(presetKey).isValid())
            controller->setCurrentPreset(presetKey, modified);
        else
            controller->selectDefaultForMissingPreset();
    }
    else if (controller->modified != modified)
    {
        controller->modified = modified;
        controller->modifiedChanged.emit(modified);
    }
}

// ---- ChangeAction ----------------------------------------------------------------------------

ChangeAction::ChangeAction(juce::AudioProcessor& p, const std::weak_ptr<RivetPresetController>& controller)
    : before(p, controller),
      after(p, controller),
      processor(&p)
{
}

bool ChangeAction::perform()
{
    // Both directions write absolute stored values rather than differences, so the result does not
    // depend on what the recorded parameters hold at that moment.
    after.apply();
    return true;
}

bool ChangeAction::undo()
{
    before.apply();
    return true;
}

// ---- RivetParameterManager -------------------------------------------------------------------

RivetParameterManager::RivetParameterManager(juce::AudioProcessor& p, RivetUndoManager& undo)
    : processor(&p),
      undoManager(&undo),
      linkedGestures(11),
      ownThread(std::this_thread::get_id())
{
    processor->addListener(this);
}

// The processor holds a plain pointer to its listener, so the registration has to end here, and
// the processor must outlive this manager.
RivetParameterManager::~RivetParameterManager() { processor->removeListener(this); }

void RivetParameterManager::setPresetController(std::weak_ptr<RivetPresetController> controller)
{
    presetController = std::move(controller);
}

bool RivetParameterManager::modifiedFlag() const
{
    const auto controller = presetController.lock();
    return controller ? controller->modified : true;
}

juce::AudioProcessorParameter* RivetParameterManager::parameterAt(int index) const
{
    const auto& parameters = processor->getParameters();
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

float RivetParameterManager::normalisedValueOf(int index) const
{
    const juce::AudioProcessorParameter* parameter = parameterAt(index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

void RivetParameterManager::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float newValue)
{
    // The pending action and linkedGestures have no lock, so a notification that arrives on
    // another thread is dropped before it reaches them.
    if (!onOwnThread() || !isParameterIndex(index))
        return;
    parameterValueChanged.emit(index, newValue);
    // Constraints run only while a gesture on this linked parameter is open. Values set by undo, a
    // preset or the comparison outside such a gesture are therefore taken as stored, without being
    // adjusted against each other halfway through.
    if (linkedGestures.count(index) != 0)
        propagateConstraints(index, newValue);
}

void RivetParameterManager::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (!onOwnThread() || !isParameterIndex(index))
        return;

    // Overlapping gestures share one action; only the first one creates it and notes the modified
    // flag, before its edit can change that flag.
    if (!pendingAction)
    {
        pendingAction = std::make_unique<ChangeAction>(*processor, presetController);
        pendingAction->before.modified = modifiedFlag();
    }
    pendingAction->before.entries.emplace_back(index, normalisedValueOf(index));
    // Constraints may move the linked parameters although they get no gesture of their own, so
    // their old values are recorded too; otherwise undo would bring back only the parameter the
    // user touched.
    for (const TNWChecked<int>& k : linkedIndices(index))
    {
        if (!k.isValid() || !isParameterIndex(k.get()))
            continue;
        pendingAction->before.entries.emplace_back(k.get(), normalisedValueOf(k.get()));
        linkedGestures.insert(index);
    }
}

void RivetParameterManager::recordAfter(int index)
{
    auto& entries = pendingAction->after.entries;
    const float value = normalisedValueOf(index);
    const auto existing = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == index; });
    if (existing != entries.end())
        existing->second = value;
    else
        entries.emplace_back(index, value);
}

void RivetParameterManager::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (!onOwnThread() || !isParameterIndex(index) || !pendingAction)
        return;
    // An end whose begin is not recorded in this action is ignored, since its after value would
    // have no before value to return to.
    const auto& beforeEntries = pendingAction->before.entries;
    if (std::none_of(beforeEntries.begin(), beforeEntries.end(), [&](const auto& e) { return e.first == index; }))
        return;

    // With gestures open on parameters 3 and 7, both unlinked, the before side has two entries.
    // The end of 3 makes one after entry and the action stays pending; the end of 7 makes two and
    // completes it.
    recordAfter(index);
    if (linkedGestures.count(index) != 0)
    {
        for (const TNWChecked<int>& k : linkedIndices(index))
            if (k.isValid() && isParameterIndex(k.get()))
                recordAfter(k.get());
        linkedGestures.erase(index);
    }

    // Other gestures are still open.
    if (pendingAction->after.entries.size() != pendingAction->before.entries.size())
        return;

    // A gesture that leaves its value where it was adds no undo step.
    if (pendingAction->before.entries == pendingAction->after.entries
        && pendingAction->before.presetKey == pendingAction->after.presetKey)
    {
        pendingAction.reset();
        return;
    }

    // Read only now, so that redo restores the flag as it stands after the edit.
    pendingAction->after.modified = modifiedFlag();
    if (pendingAction->before.presetKey.isEmpty())
    {
        // The difference is scaled by 0.001 to seconds: 300 gives 0.3 and joins the newest step,
        // 700 gives 0.7 and starts a new group. With nothing applied there is no step to join, so
        // a new group starts as well.
        const bool joinsNewestStep =
            undoManager->getAppliedCount() > 0
            && static_cast<double>(undoManager->now() - undoManager->newestAppliedCreationTime()) * 0.001
                   < groupingSeconds;
        if (!joinsNewestStep)
            undoManager->startNewGroup = true;
    }
    undoManager->addAction(std::move(pendingAction), false);
}

std::int32_t RivetParameterManager::toggleAB(const juce::String& presetKey, bool copy)
{
    const std::int32_t shown = abState;
    abState = shown == 0 ? 1 : 0;
    // Copying gives both slots the current values, so the shown slot changes while the parameters
    // stay as they are.
    if (copy)
    {
        storeSnapshot("A", presetKey);
        storeSnapshot("B", presetKey);
        return abState;
    }
    // The values being left must be stored before the other slot is applied, or they would be
    // overwritten. From state 0 they go to "A" and "B" is applied; if "B" was never stored, the
    // parameters stay put and the call still returns 1.
    storeSnapshot(shown == 0 ? "A" : "B", presetKey);
    // Held while it applies: the application re-enters this manager through the notifications.
    if (const auto other = snapshots.find(shown == 0 ? "B" : "A"); other != snapshots.end())
    {
        const std::shared_ptr<ParameterSnapshot> snapshot = other->second;
        snapshot->apply();
    }
    return abState;
}

void RivetParameterManager::storeSnapshot(const juce::String& slotName, const juce::String& presetKey)
{
    auto snapshot = std::make_shared<ParameterSnapshot>(*processor, presetController);
    snapshot->capture(presetKey);
    // The slot gets a new object instead of having its old one edited, so a snapshot that toggleAB
    // is still applying keeps its entries.
    snapshots[slotName] = std::move(snapshot);
}

std::unique_ptr<juce::XmlElement> RivetParameterManager::comparisonToXml() const
{
    auto comparison = std::make_unique<juce::XmlElement>("Comparison");
    comparison->setAttribute("Shown", int(abState));
    for (const auto& [name, snapshot] : snapshots)
    {
        juce::XmlElement* slot = comparison->createNewChildElement("Slot");
        slot->setAttribute("Name", name);
        slot->setAttribute("PresetKey", snapshot->presetKey);
        slot->setAttribute("Modified", snapshot->modified ? 1 : 0);
        // An XML attribute name cannot begin with a digit, hence the underscore: parameter 12 is
        // written as "_12".
        for (const auto& [index, value] : snapshot->entries)
            slot->setAttribute("_" + juce::String(index), double(value));
    }
    return comparison;
}

void RivetParameterManager::comparisonFromXml(const juce::XmlElement& comparison)
{
    // Any value other than 1, a missing attribute included, selects slot A. Nothing is applied
    // here; the restored snapshots take effect at a later toggle.
    abState = comparison.getIntAttribute("Shown") == 1 ? 1 : 0;
    snapshots.clear();
    for (const juce::XmlElement* slot : comparison.getChildWithTagNameIterator("Slot"))
    {
        const juce::String name = slot->getStringAttribute("Name");
        if (name != "A" && name != "B")
            continue;
        auto snapshot = std::make_shared<ParameterSnapshot>(*processor, presetController);
        snapshot->presetKey = slot->getStringAttribute("PresetKey");
        snapshot->modified = slot->getIntAttribute("Modified") != 0;
        for (int index = 0; index < parameterCount; ++index)
        {
            const juce::String text = slot->getStringAttribute("_" + juce::String(index)).trim();
            // A missing or non-numeric attribute makes no entry, so applying the snapshot leaves
            // that parameter at its current value. The text "nan" is rejected here by its letters.
            if (text.isEmpty() || !text.containsOnly("0123456789.eE+-"))
                continue;
            const double value = text.getDoubleValue();
            // Values outside the normalised range are dropped rather than clamped: 1.5 makes no
            // entry.
            if (value >= 0.0 && value <= 1.0)
                snapshot->entries.emplace_back(index, float(value));
        }
        snapshots[name] = std::move(snapshot);
    }
}

void RivetParameterManager::beginPresetChange(juce::String previousKey)
{
    undoManager->startNewGroup = true;
    // This replaces a pending action that a gesture may have left open. The call has to come
    // before the preset's values are set, because the capture reads the parameters as they are
    // now.
    pendingAction = std::make_unique<ChangeAction>(*processor, presetController);
    pendingAction->before.capture(previousKey);
}

void RivetParameterManager::endPresetChange(juce::String newKey)
{
    if (!pendingAction)
        return;
    // Call this once the new values are in place. Unlike at the end of a gesture, the two sides
    // are not compared, so loading the same preset again still makes a step.
    pendingAction->after.capture(newKey);
    undoManager->addAction(std::move(pendingAction), false);
}

std::vector<TNWChecked<int>> RivetParameterManager::linkedIndices(int index)
{
    if (!isParameterIndex(index))
        return {};
    const RivetParameterDescription& d = parameterDescriptions().at(static_cast<std::size_t>(index));
    if (d.rangeLowerPartner != -1)
        return {TNWChecked<int>(d.rangeLowerPartner)};
    if (d.rangeUpperPartner != -1)
        return {TNWChecked<int>(d.rangeUpperPartner)};
    // Without partners or a group the list stays empty; a gesture on such a parameter never enters
    // linkedGestures, and its changes skip constraint propagation.
    std::vector<TNWChecked<int>> group;
    for (const std::int32_t k : d.exclusiveGroup)
        group.emplace_back(static_cast<int>(k));
    return group;
}

void RivetParameterManager::propagateConstraints(int i, float normalised)
{
    // Inert in this product (its descriptions name no links), kept for products whose do.
    const auto& descriptions = parameterDescriptions();
    const RivetParameterDescription& di = descriptions.at(static_cast<std::size_t>(i));
    // Both sides are compared as plain values snapped to display precision, so that rounding in
    // the conversion from normalised values is not mistaken for a broken constraint.
    const float c = snapToDisplayPrecision(i, plainFromNormalised(i, normalised));

    for (const TNWChecked<int>& linked : linkedIndices(i))
    {
        if (!linked.isValid() || !isParameterIndex(linked.get()))
            continue;
        const int k = linked.get();
        juce::AudioProcessorParameter* pk = parameterAt(k);
        juce::AudioProcessorParameter* pi = parameterAt(i);
        if (pk == nullptr || pi == nullptr)
            continue;
        const RivetParameterDescription& dk = descriptions.at(static_cast<std::size_t>(k));
        const float l = snapToDisplayPrecision(k, plainFromNormalised(k, pk->getValue()));

        // Forward: k follows i's constraint.
        float t = snapToDisplayPrecision(k, constrained(di, c, l, l));
        // If k is the lower partner at 500 with factor 1 and i moves to 400, t is 400 and k
        // follows. If i moves to 600, t stays 500 and the backward check comes next.
        if (t != l)
        {
            const float n = normalisedFromPlain(k, t);
            pk->setValue(n);
            pk->sendValueChangedMessageToListeners(n);
            // Once k has moved to satisfy i, i keeps its value and the backward check is skipped
            // for this link.
            continue;
        }

        // Backward: i gives way to k's constraint, roles exchanged.
        t = snapToDisplayPrecision(i, constrained(dk, l, c, 0.0f));
        if (t != c)
        {
            const float n = normalisedFromPlain(i, t);
            pi->setValue(n);
            // The gesture on i is still open, so this notification can re-enter
            // propagateConstraints with the corrected value; the nesting ends when neither
            // direction changes anything.
            pi->sendValueChangedMessageToListeners(n);
        }
    }
}
