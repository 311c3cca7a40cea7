/*
 * Keeps a flat list of preset records in step with the user and factory files and drives the
 * processor's parameters from it. A save, edit, move or deletion follows one path: change the JSON
 * through changeUserFile, then call load, which rebuilds the lists and selects a preset again.
 * Selection goes through recallPreset, which reports by signals, while updateModified compares the
 * live values with the selected record. Because a load makes indices stale, the steps around it
 * carry a uuid and look the index up again.
 */
#include "framework/processor/RivetPresetController.h"

#include "platform/filewrite/TNWWholeFileWrite.h"

#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace
{
// This class only reads the attribute; selecting a preset here does not by itself record it. The
// next load restores whatever uuid the plug-in state holds at that time.
constexpr const char* lastPresetAttribute = "LastPresetRecorded";
}

RivetPresetController::RivetPresetController(juce::AudioProcessor& owner, RivetPluginState& state)
    : processor(&owner),
      pluginState(state)
{
}

// The lists go first, then the signals (which drop their connections), then the Trackable base.
RivetPresetController::~RivetPresetController() = default;

void RivetPresetController::addDefaultSources()
{
    // The user source must come first: records and favorites are gathered in this order, so the
    // user file wins both the choice of default and a uuid that both files hold. Call this once,
    // since a second call would append both sources again and list their presets twice.
    sources.emplace_back(presetSourceUser, RivetPresetFiles::userFilePath);
    sources.emplace_back(presetSourceFactory, RivetPresetFiles::factoryFilePath);
    // Temporary files left beside the user file by a process killed while it saved.
    tnw::platform::removeLeftoverTemporaries(userFile().getFullPathName().toStdString());
    load();
}

juce::File RivetPresetController::factoryFile() const
{
    // Before addDefaultSources there is no entry to find, and the standard path below answers
    // instead.
    for (const PresetSource& source : sources)
        if (source.first == presetSourceFactory)
            return RivetPresetFiles::resolveSourcePath(source.second);
    return RivetPresetFiles::resolveSourcePath(RivetPresetFiles::factoryFilePath);
}

juce::File RivetPresetController::userFile() const
{
    for (const PresetSource& source : sources)
        if (source.first == presetSourceUser)
            return RivetPresetFiles::resolveSourcePath(source.second);
    return RivetPresetFiles::resolveSourcePath(RivetPresetFiles::userFilePath);
}

juce::AudioProcessorParameter* RivetPresetController::parameterAt(int position) const
{
    // Null past the end lets a recall run against a processor with fewer parameters than a preset
    // has values.
    const auto& parameters = processor->getParameters();
    return position >= 0 && position < parameters.size() ? parameters[position] : nullptr;
}

void RivetPresetController::load()
{
    // Copied before the clear because the collapsed or expanded state lives only in memory. It is
    // matched by section name further down, as section indices can shift when the files change.
    const std::vector<RivetPresetSection> previousSections = sections;
    sections.clear();
    presets.clear();
    defaultCandidates.clear();

    const int inputs = processor->getMainBusNumInputChannels();
    const int outputs = processor->getMainBusNumOutputChannels();
    std::vector<juce::String> problems;
    for (const PresetSource& source : sources)
    {
        juce::String problem;
        RivetPresetFiles::readPresetSource(source.first, source.second, inputs, outputs, presets, sections,
                                           defaultCandidates, fileWriter, &problem);
        // The comparison is with the previous load's list, which is replaced only after the loop.
        // A problem present in two loads in a row is therefore printed once; if it goes away for
        // one load and then returns, it is printed again.
        if (problem.isEmpty())
            continue;
        // Said once on standard error while it lasts; the diagnostics report lists it.
        if (std::find(loadProblems.begin(), loadProblems.end(), problem) == loadProblems.end())
            std::fprintf(stderr, "Tarnwell presets: %s; its presets are not listed.\n", problem.toRawUTF8());
        problems.push_back(problem);
    }
    loadProblems = std::move(problems);

    if (!previousSections.empty())
        for (RivetPresetSection& section : sections)
        {
            const auto kept = std::find_if(previousSections.begin(), previousSections.end(),
                                           [&](const RivetPresetSection& s) { return s.name == section.name; });
            if (kept != previousSections.end())
                section.expanded = kept->expanded;
        }

    // The user's choice wins: the first favorite, in source order (the user file first), that names
    // an existing preset, factory or user. The factory file's own favorite is the default only while
    // the user file names none that exists.
    bool defaultFound = false;
    for (const juce::String& candidate : defaultCandidates)
    {
        const TNWChecked<unsigned> found = findPresetByKey(candidate);
        if (!found.isValid())
            continue;
        defaultPresetIndex = found.get();
        defaultFound = true;
        break;
    }
    // With three user presets at 0 to 2 and the factory presets after them, the fallback is index
    // 3. Without any factory preset it is 0, which is also the value for an empty list, so users
    // of the index check the list size first.
    if (!defaultFound)
    {
        const auto firstFactory = std::find_if(presets.begin(), presets.end(), [](const RivetPresetRecord& r) {
            return r.sourceKind == presetSourceFactory;
        });
        defaultPresetIndex =
            firstFactory != presets.end() ? static_cast<std::uint32_t>(firstFactory - presets.begin()) : 0u;
    }

    // The old index may now name another preset. If it stayed current, a target with the same
    // number would be refused by recallPreset as already selected, and no name or uuid would be
    // announced.
    hasCurrentPreset = false;

    unsigned target = defaultPresetIndex;
    bool restored = false;
    const juce::String recorded = pluginState.element.getStringAttribute(lastPresetAttribute);
    if (recorded.isNotEmpty())
        if (const TNWChecked<unsigned> found = findPresetByKey(recorded); found.isValid())
        {
            target = found.get();
            restored = true;
        }

    if (!presets.empty() && presets[target].sectionIndex < sections.size())
    {
        // Values are left alone, so a reload never moves the parameters. A restored preset also
        // keeps the `modified` it had; only a fall back to the default compares the parameters
        // afresh.
        recallPreset(target, 0, false);
        sections[presets[target].sectionIndex].expanded = true;
        if (!restored)
            updateModified({}, {});
    }

    // Comes last, so that slots find the lists, the default and the selection complete. The
    // signals of the recall above have already run by then.
    presetsLoaded.emit();
}

bool RivetPresetController::recallPreset(unsigned index, int undoable, bool applyValues)
{
    // Indices go stale at every load: one not below the number of records is refused like an
    // empty list.
    if (presets.empty() || index >= presets.size())
        return false;

    const bool wasCurrent = hasCurrentPreset;
    const unsigned previous = currentPresetIndex;
    // Recalling the current preset again is useful only to undo changes to it, hence the test of
    // `modified`.
    if (wasCurrent && previous == index && !modified)
        return false;

    currentPresetIndex = index;
    hasCurrentPreset = true;

    // Copies: a slot may reload and so replace the lists while this recall still runs.
    const RivetPresetRecord record = presets[index];

    if (record.sectionIndex < sections.size() && !sections[record.sectionIndex].expanded)
    {
        sections[record.sectionIndex].expanded = true;
        sectionExpanded.emit(record.sectionIndex);
    }

    // An undo step needs a preset to go back to, so the first selection after a load cleared the
    // current one never opens a step. The started and finished signals bracket the parameter
    // changes.
    const bool undoStep = wasCurrent && undoable == 1;
    if (undoStep)
        presetChangeStarted.emit(previous < presets.size() ? presets[previous].uuid : juce::String());

    if (applyValues)
    {
        // Taken once as a copy, so the same locks hold for the whole recall even if a parameter
        // change sets off other code.
        const RivetPluginState::LockStates locks = pluginState.getParameterLockStates();
        for (int i = 0; i < parameterCount; ++i)
        {
            const auto& value = record.values[static_cast<std::size_t>(i)];
            if (locks[static_cast<std::size_t>(i)] || !value.isValid())
                continue;
            // The file reader keeps values outside the range as they are, so the limit is applied
            // here: a stored 1.2 is sent as 1.0.
            const float limited = std::clamp(value.get(), 0.0f, 1.0f);
            if (juce::AudioProcessorParameter* parameter = parameterAt(i))
                parameter->setValueNotifyingHost(limited);
        }
        // Set after the loop, so it overrules any updateModified call made by a listener while
        // some parameters still had their old values. The signal goes out even if the flag was
        // false already.
        modified = false;
        modifiedChanged.emit(false);
    }

    presetNameChanged.emit(record.name, true);
    presetUuidChanged.emit(record.uuid);
    presetRecalled.emit(index);

    if (undoStep)
        presetChangeFinished.emit(record.uuid);
    return true;
}

bool RivetPresetController::recallPresetByKey(const std::string& uuid)
{
    // get() throws for an unknown uuid before anything is selected or announced.
    const unsigned index = findPresetByKey(juce::String::fromUTF8(uuid.data(), static_cast<int>(uuid.size()))).get();
    return recallPreset(index, 1, true);
}

void RivetPresetController::setCurrentPreset(const juce::String& uuid, bool newModified)
{
    const TNWChecked<unsigned> found = findPresetByKey(uuid);
    if (!found.isValid())
        return;
    // The result is ignored on purpose of the lines below: the recall does nothing if the preset
    // is current and unmodified, yet the flag, name and uuid still have to be announced.
    recallPreset(found.get(), 0, false);
    const RivetPresetRecord& record = presets[found.get()];
    // Name and uuid are copied before the first signal, since a slot may reload and replace the
    // record they come from.
    const juce::String name = record.name;
    const juce::String key = record.uuid;
    modified = newModified;
    modifiedChanged.emit(newModified);
    presetNameChanged.emit(name, false);
    presetUuidChanged.emit(key);
}

void RivetPresetController::selectDefaultForMissingPreset()
{
    if (defaultPresetIndex >= presets.size())
        return;
    const unsigned target = defaultPresetIndex;
    recallPreset(target, 0, false);
    // Without a changed parameter to start from, this scans the whole parameter list against the
    // default.
    updateModified({}, {});
    // Also when the recall did nothing (the default was current already): what showed the step's
    // own preset shows the default again.
    const RivetPresetRecord& record = presets[target];
    presetNameChanged.emit(record.name, false);
    presetUuidChanged.emit(record.uuid);
}

TNWChecked<unsigned> RivetPresetController::findPresetByKey(const juce::String& uuid) const
{
    // The first match wins, so a user preset hides a factory preset with the same uuid. An empty
    // uuid would match a record whose file entry has none, which is why load tests the recorded
    // uuid for emptiness first.
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].uuid == uuid)
            return static_cast<unsigned>(i);
    return {};
}

TNWChecked<juce::String> RivetPresetController::getPresetName(const juce::String& uuid) const
{
    const TNWChecked<unsigned> found = findPresetByKey(uuid);
    if (!found.isValid() || presets[found.get()].name.isEmpty())
        return juce::String("None");
    return presets[found.get()].name;
}

TNWChecked<juce::String> RivetPresetController::getPresetNote(const juce::String& uuid) const
{
    return presets[findPresetByKey(uuid).get()].note;
}

juce::String RivetPresetController::getCurrentPresetName() const
{
    // Follows the uuid in the plug-in state, not currentPresetIndex, so the two can name different
    // presets until the state is updated.
    const TNWChecked<unsigned> found = findPresetByKey(pluginState.element.getStringAttribute(lastPresetAttribute));
    return found.isValid() ? presets[found.get()].name : juce::String();
}

juce::String RivetPresetController::getLastPresetRecorded() const
{
    const juce::String recorded = pluginState.element.getStringAttribute(lastPresetAttribute);
    return recorded.isNotEmpty() ? recorded : juce::String(productIdentifier());
}

bool RivetPresetController::differsFromCurrentPreset(int index, float normalisedValue) const
{
    if (index <= param::masterOnOff || index >= parameterCount || presets.empty() || !hasCurrentPreset
        || currentPresetIndex >= presets.size())
        return false;
    const TNWChecked<float>& stored = presets[currentPresetIndex].values[static_cast<std::size_t>(index)];
    if (!stored.isValid())
        return false;
    // Both sides go through the same conversion and rounding, so a difference too small for the
    // display does not mark the preset as modified.
    const float current = snapToDisplayPrecision(index, plainFromNormalised(index, normalisedValue));
    const float preset = snapToDisplayPrecision(index, plainFromNormalised(index, stored.get()));
    return current != preset;
}

void RivetPresetController::updateModified(TNWChecked<unsigned> changedIndex, TNWChecked<float> changedValue)
{
    bool result = false;
    // One differing value settles the answer without a scan. If the changed value matches, another
    // parameter may still differ, so the rest are checked.
    if (changedIndex.isValid() && changedValue.isValid()
        && differsFromCurrentPreset(static_cast<int>(changedIndex.get()), changedValue.get()))
    {
        result = true;
    }
    else
    {
        const auto& parameters = processor->getParameters();
        for (int position = 0; position < std::min(parameters.size(), parameterCount) && !result; ++position)
        {
            juce::AudioProcessorParameter* parameter = parameters[position];
            const int index = parameter->getParameterIndex();
            // With both arguments valid, this parameter was already compared through
            // `changedValue`, so the value it reports itself is not consulted.
            if (changedIndex.isValid() && static_cast<unsigned>(index) == changedIndex.get())
                continue;
            result = differsFromCurrentPreset(index, parameter->getValue());
        }
    }

    const bool previous = modified;
    modified = result;
    if (result != previous)
        modifiedChanged.emit(result);
}

juce::String RivetPresetController::saveNewPreset(const juce::String& name, const juce::String& note,
                                                  const juce::String& url, Values values)
{
    // The uuid is new even if the name is taken. The entry of that name in the first user section
    // is then overwritten along with its old uuid, and a state that recorded the old one falls
    // back to the default at its next load.
    const juce::String uuid = juce::Uuid().toDashedString();
    writePreset(name, note, url, uuid, values);
    return uuid;
}

void RivetPresetController::replacePreset(const juce::String& uuid, const juce::String& name, const juce::String& note,
                                          const juce::String& url, Values values)
{
    writePreset(name, note, url, uuid, values);
}

void RivetPresetController::updatePreset(const juce::String& uuid, const juce::String& url, Values values)
{
    const TNWChecked<unsigned> found = findPresetByKey(uuid);
    if (!found.isValid() || presets[found.get()].sourceKind != presetSourceUser)
        return;
    // A copy is needed: writePreset takes these strings by reference and looks up the uuid after
    // load has cleared `presets`.
    const RivetPresetRecord record = presets[found.get()];
    writePreset(record.name, record.note, url, record.uuid, values);
}

void RivetPresetController::writePreset(const juce::String& name, const juce::String& note, const juce::String& url,
                                        const juce::String& uuid, Values values)
{
    // A missing or empty file starts as a null document, which writePresetInto turns into an
    // object with a "User" section.
    changeUserFile(RivetPresetFiles::MissingUserFile::create, true, [&](nlohmann::json& document) {
        RivetPresetFiles::writePresetInto(document, name, note, url, uuid, values);
        return true;
    });
    load();
    // load has just selected the recorded preset or the default, and that is what the undo step
    // returns to. If it selected A and B was written, the signals are started with A, then
    // finished with B.
    if (const TNWChecked<unsigned> found = findPresetByKey(uuid); found.isValid())
        recallPreset(found.get(), 1, true);
    modifiedChanged.emit(false);
}

void RivetPresetController::editPreset(const juce::String& uuid, const juce::String& name, const juce::String& note)
{
    const juce::String currentName = getPresetName(uuid).get();
    const juce::String currentNote = getPresetNote(uuid).get();
    if (currentName == name && currentNote == note)
        return;

    // Editing never creates the file: with these arguments a missing or empty one reaches the
    // parser as empty text and ends in an exception. False means the first user section holds no
    // such uuid, as for a factory preset, and then nothing is reloaded.
    const bool written =
        changeUserFile(RivetPresetFiles::MissingUserFile::readEmpty, false, [&](nlohmann::json& document) {
            return RivetPresetFiles::editPresetIn(document, uuid, name, note);
        });
    if (!written)
        return;
    // Announced once the file holds the new name, so a failed write announces nothing.
    if (getLastPresetRecorded() == uuid)
        presetNameChanged.emit(name, false);
    load();
}

void RivetPresetController::deletePreset(unsigned index)
{
    if (index >= presets.size())
        return;
    const juce::String uuid = presets[index].uuid;
    // If the deleted preset was the recorded one, load no longer finds its uuid, selects the
    // default and computes `modified` against it. A missing user file gives false and no reload.
    if (changeUserFile(RivetPresetFiles::MissingUserFile::doNothing, true, [&](nlohmann::json& document) {
            RivetPresetFiles::deletePresetFrom(document, uuid);
            return true;
        }))
        load();
}

void RivetPresetController::movePreset(unsigned index, int position)
{
    if (index >= presets.size())
        return;
    const juce::String uuid = presets[index].uuid;
    // The position counts entries after the preset has been taken out: moving A to 2 in A, B, C, D
    // gives B, C, A, D. It counts entries in the file, including those load leaves out for their
    // channel counts.
    if (changeUserFile(RivetPresetFiles::MissingUserFile::doNothing, true, [&](nlohmann::json& document) {
            RivetPresetFiles::movePresetIn(document, uuid, position);
            return true;
        }))
        load();
}

void RivetPresetController::makeDefaultPreset(unsigned index)
{
    if (index >= presets.size() || index == defaultPresetIndex)
        return;
    const juce::String uuid = presets[index].uuid;
    // The favorite may name a factory preset too; the factory file itself is not touched. load
    // then finds this uuid first among the candidates.
    changeUserFile(RivetPresetFiles::MissingUserFile::create, true, [&](nlohmann::json& document) {
        RivetPresetFiles::setFavoriteIn(document, uuid);
        return true;
    });
    // Only once the file holds it: a failed write leaves the default as it was.
    defaultPresetIndex = index;
    load();
    presetsChanged.emit();
}

bool RivetPresetController::changeUserFile(RivetPresetFiles::MissingUserFile missing, bool emptyIsNull,
                                           const std::function<bool(nlohmann::json&)>& change)
{
    // The write operations share this call, so replacing `fileWriter` affects them all. A failure
    // leaves by exception, which keeps callers from reaching their load.
    return RivetPresetFiles::changeUserFile(userFile(), missing, emptyIsNull, change, fileWriter);
}
