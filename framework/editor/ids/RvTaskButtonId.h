// Identifiers of the toolbar items and task buttons. They key the item layout table and travel as
// the button identifier of the buttons' click signals, so they stay plain ints on the wire.
#pragma once

enum RvTaskButtonId : int
{
    taskAdvancedControls = 0,   ///< "Advanced Controls": opens and closes the advanced pane
    taskShowPluginOptions = 2,  ///< "Show Plugin Options": the editor's context menu
    taskGetCurrentSettings = 3, ///< "Get Current Settings": the current settings URL
    taskUndo = 4,               ///< "Undo"
    taskRedo = 5,               ///< "Redo"
    taskPrevPreset = 6,         ///< "Prev Preset"
    taskPresets = 7,            ///< "Presets": the preset name and browser
    taskNextPreset = 8,         ///< "Next Preset"
    taskToggleA = 9,            ///< "Toggle A/B", the A item
    taskCopyAB = 10,            ///< the A/B copy button (no name)
    taskToggleB = 11,           ///< "Toggle A/B", the B item
    taskPreferences = 12,       ///< "Preferences"
    taskDiagnostics = 13,       ///< "Diagnostics"
    taskManual = 14,            ///< "Manual"
    taskLanguage = 15,          ///< "Language"
    taskSettingsURL = 16,       ///< "Settings URL"
    taskZoomIn = 17,            ///< "Zoom", larger
    taskZoomOut = 18,           ///< "Zoom", smaller
    taskMidiLearn = 19          ///< "MIDI Learn"
};
