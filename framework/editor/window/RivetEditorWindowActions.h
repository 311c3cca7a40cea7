// RivetEditorWindowActions: what the editor's collaborators ask of the editor window itself - the
// language and theme in effect, the window's size and its advanced pane, and the MIDI learn mode
// with its map. The editor implements it; the menu dispatcher, the preference and task actions and
// the modal surfaces take it beside the views they work on, so none of them needs the whole editor.
//
// Threads: message thread.
#pragma once

#include "framework/editor/menus/RivetMidiMapRemoval.h"
#include "framework/processor/RivetMidiMap.h"

#include <vector>

class RivetEditorWindowActions
{
public:
    /// The language in effect (languageIndexFor of the Language preference and the host's code).
    virtual int getLanguageIndex() const = 0;
    /// The theme number of the DarkMode preference (2 follows the system).
    virtual int themeNumber() const = 0;

    /// Whether the advanced pane is open.
    virtual bool isAdvancedPaneOpen() const = 0;
    /// Sets the window size for the pane state and scale; true when the host kept the size.
    virtual bool applyScale(bool advanced, float scale) = 0;
    /// Opens or closes the advanced pane; `force` applies even an unchanged state.
    virtual void setAdvancedPaneOpen(bool open, bool force) = 0;
    /// A size preset in percent: the UIScale preference follows only when the host kept the size.
    virtual void setWindowSizePreset(float percent) = 0;

    /// Whether MIDI learn is on.
    virtual bool isMidiLearnOn() const = 0;
    /// Turns MIDI learn on or off, with everything that shows it.
    virtual void toggleMidiLearn() = 0;
    /// The MIDI map as the editor last read it from the plug-in state.
    virtual const RivetMidiMap& getMidiMap() const = 0;
    /// Removes `keys` from the MIDI map (RivetMidiMapRemoval::clear); the editor's map becomes the result.
    virtual void midiClearMap(const std::vector<RivetMidiMapRemoval::Key>& keys) = 0;

protected:
    ~RivetEditorWindowActions() = default;
};
