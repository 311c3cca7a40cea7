// RivetPresetController: the presets of one plug-in instance in memory. It reads the user and the
// factory preset file into section entries and preset records, knows which preset is current and
// which is the default, tells whether the parameters still match the current preset, recalls
// presets into the parameters (one undoable step, locked parameters skipped) and carries out the
// save, update, replace, edit, delete, reorder and make-default operations on the user file.
//
// It reaches its processor only through what it uses: the parameter list (positions 0 to 23), the
// main input and output bus channel counts and the plug-in state ("LastPresetRecorded", the
// parameter locks). The processor owns it through a shared pointer.
//
// Indices into `presets` and `sections` are valid until the next `load`; callers keep a preset
// across loads by its uuid.
//
// Threads: message thread only; not realtime-safe. Signals run their slots synchronously on it.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/checked/TNWChecked.h"

#include "framework/processor/RivetPluginState.h"
#include "framework/processor/RivetPresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class RivetPresetController : public RivetSignals::Trackable
{
public:
    /// Plain values by parameter index, on each parameter's display precision.
    using Values = std::array<float, parameterCount>;

    /// Empty lists; no sources until addDefaultSources. The processor and its plug-in state must
    /// outlive the controller.
    RivetPresetController(juce::AudioProcessor& processor, RivetPluginState& pluginState);
    ~RivetPresetController() override;

    RivetPresetController(const RivetPresetController&) = delete;
    RivetPresetController& operator=(const RivetPresetController&) = delete;

    /// The default preset changed.
    RivetSignals::Signal<void()> presetsChanged;
    /// New value of `modified`.
    RivetSignals::Signal<void(bool)> modifiedChanged;
    /// Name of the current preset; true when a recall caused it.
    RivetSignals::Signal<void(const juce::String&, bool)> presetNameChanged;
    /// Uuid of the current preset.
    RivetSignals::Signal<void(const juce::String&)> presetUuidChanged;
    /// An undoable recall begins: the uuid of the preset that was current.
    RivetSignals::Signal<void(juce::String)> presetChangeStarted;
    /// Index of the preset just recalled.
    RivetSignals::Signal<void(unsigned)> presetRecalled;
    /// A recall opened this collapsed section.
    RivetSignals::Signal<void(unsigned)> sectionExpanded;
    /// An undoable recall ended: the uuid of the new current preset.
    RivetSignals::Signal<void(juce::String)> presetChangeFinished;
    /// A load has rebuilt the lists.
    RivetSignals::Signal<void()> presetsLoaded;

    juce::AudioProcessor* processor;
    std::uint32_t defaultPresetIndex = 0;
    std::uint32_t currentPresetIndex = 0;
    bool hasCurrentPreset = true;
    bool modified = false;
    std::vector<RivetPresetSection> sections;
    std::vector<RivetPresetRecord> presets;
    std::vector<PresetSource> sources;
    /// Files of the last load that are there but were not read, or not JSON, and a factory file
    /// that is missing: path and reason.
    std::vector<juce::String> loadProblems;

    /// Replaces the user file's content. Tests put a failing writer here; the plug-in keeps the
    /// default.
    RivetPresetFiles::FileWriter fileWriter = RivetPresetFiles::replaceFileText;

    /// Appends the user file and then the factory file to `sources`, then loads.
    void addDefaultSources();

    /// Rebuilds the lists from all sources, picks the default preset and selects the current one
    /// (the recorded one when it still exists, else the default, without applying values). Never
    /// throws for a file's content; copes with a processor that has no parameters yet.
    void load();

    /// Makes presets[index] current; with `applyValues` sets its values into the unlocked
    /// parameters (limited to 0..1); `undoable` 1 makes the recall one undo step. False when
    /// nothing was done: no presets, an index not below their number, or the current preset
    /// recalled again while not modified.
    bool recallPreset(unsigned index, int undoable, bool applyValues);

    /// recallPreset (index of the first preset with `uuid`, 1, true). Throws std::runtime_error
    /// "TNWChecked: value not valid" for an unknown uuid.
    bool recallPresetByKey(const std::string& uuid);

    /// Selects the preset `uuid` without applying values and sets `modified`; used when a preset
    /// step is undone or redone. Nothing for an unknown uuid.
    void setCurrentPreset(const juce::String& uuid, bool modified);
    /// Selects the default preset without applying values and computes `modified` against it, as a
    /// load does when the preset it should select is gone: used when a step whose preset was
    /// deleted since is undone or redone, so that no other preset is named over its values.
    void selectDefaultForMissingPreset();

    /// Index of the first preset whose uuid is `uuid`; empty when none.
    TNWChecked<unsigned> findPresetByKey(const juce::String& uuid) const;
    /// That preset's name; "None" for an unknown uuid or an empty name. Always valid.
    TNWChecked<juce::String> getPresetName(const juce::String& uuid) const;
    /// That preset's note. Throws std::runtime_error "TNWChecked: value not valid" for an unknown uuid.
    TNWChecked<juce::String> getPresetNote(const juce::String& uuid) const;
    /// Name of the first preset whose uuid is the plug-in state's "LastPresetRecorded"; empty when none.
    juce::String getCurrentPresetName() const;
    /// "LastPresetRecorded", or productIdentifier() when it is empty.
    juce::String getLastPresetRecorded() const;

    /// Whether normalised value `normalisedValue` of parameter `index` differs from the current
    /// preset's value on the display precision. Parameter 0 (Master On/Off) never counts, nor does a
    /// parameter the preset holds no value for.
    bool differsFromCurrentPreset(int index, float normalisedValue) const;
    /// Recomputes `modified` (locked parameters count) and emits modifiedChanged when it flips.
    /// With both arguments valid, that change alone can make the preset modified.
    void updateModified(TNWChecked<unsigned> changedIndex, TNWChecked<float> changedValue);

    // The write operations change the user file and reload. A failure to read, parse or write the
    // user file throws std::runtime_error before any reload: the file, the lists, `modified` and
    // the default stay as they were.

    /// Saves a new user preset under a new random uuid (lower-case, version 4) and returns it.
    juce::String saveNewPreset(const juce::String& name, const juce::String& note, const juce::String& url,
                               Values values);
    /// writePreset under an existing uuid.
    void replacePreset(const juce::String& uuid, const juce::String& name, const juce::String& note,
                       const juce::String& url, Values values);
    /// Rewrites a user preset's values and url under its own name, note and uuid; nothing for a
    /// factory preset or an unknown uuid.
    void updatePreset(const juce::String& uuid, const juce::String& url, Values values);
    /// Writes the preset into the first user section (replacing the first one of that name), reloads
    /// and recalls it as one undo step.
    void writePreset(const juce::String& name, const juce::String& note, const juce::String& url,
                     const juce::String& uuid, Values values);
    /// Renames and re-notes a preset of the first user section. Throws "TNWChecked: value not valid"
    /// for an unknown uuid.
    void editPreset(const juce::String& uuid, const juce::String& name, const juce::String& note);
    /// Removes every entry with the uuid of presets[index] from the user file and reloads.
    void deletePreset(unsigned index);
    /// Moves that preset to `position` inside its section of the user file and reloads.
    void movePreset(unsigned index, int position);
    /// Makes presets[index] the user file's default and reloads; emits presetsChanged.
    void makeDefaultPreset(unsigned index);

    /// The factory file of the sources (the bundle's, unless a caller set another).
    juce::File factoryFile() const;

private:
    juce::File userFile() const;
    /// RivetPresetFiles::changeUserFile on the user file with `fileWriter`.
    bool changeUserFile(RivetPresetFiles::MissingUserFile missing, bool emptyIsNull,
                        const std::function<bool(nlohmann::json&)>& change);
    /// The parameter at list position `position`, or null.
    juce::AudioProcessorParameter* parameterAt(int position) const;

    RivetPluginState& pluginState;
    std::vector<juce::String> defaultCandidates;
};
