// RivetPreferenceActions: the preferences the editor's menus set - language, theme, value
// granularity, keyboard focus mode, and the metering, scroll input, tooltips and hover-marker
// switches. Each action writes its preference at once and brings every view that holds a copy of it
// in line: the sketch, the two layouts, the HUD, the controls, the toolbars and task buttons, the
// look and feel, and the renderer's background.
//
// Threads: message thread.
#pragma once

class RivetAudioProcessorEditor;

class RivetPreferenceActions
{
public:
    /// The preferences of `editor`, which owns the actions.
    explicit RivetPreferenceActions(RivetAudioProcessorEditor& editor) : editor(editor) {}

    void setLanguage(int language);
    void setDarkMode(int mode);
    void setGranularity(int granularity);
    void setKeyboardFocusMode(int mode);
    void toggleMetering();
    void toggleScrollInput();
    void toggleTooltips();
    void toggleHoverMarkers();

private:
    RivetAudioProcessorEditor& editor;
};
