// The Standalone's settings file ("~/.config/Halden Compressor 3.settings"): JUCE's settings of a
// standalone plug-in (the audio device, the window's place) and the plug-in's whole session, in
// JUCE's XML form of a settings file (<PROPERTIES> of <VALUE name=... val=...>, a value that is
// itself XML held as a child element), read and written here rather than by JUCE's PropertiesFile,
// which opens a named pipe for reading and waits on it for good, and writes through a stream that
// ignores a short write, so that a full disk left a cut file in the good one's place.
//
// Reading: only a regular file of at most maxFileBytes, opened without blocking. A file that
// cannot be read (no permission, a named pipe, a folder, too large) is kept as it is and never
// written over in this run: the program runs on its defaults and says so. A file that is not a
// settings file, or whose plug-in state the state checks refuse (RivetStateGuards), is damaged: a
// copy is kept beside it as "<name>.damaged" (through the whole-file writer; when even that fails
// it is treated as unreadable), the program starts from its defaults and says so, and the first
// save replaces it. Temporary files a killed run left beside it are removed first.
//
// Writing: the whole file through the whole-file writer (platform/filewrite/TNWWholeFileWrite.h):
// a failed write leaves the file byte for byte and keeps the changes to be written later.
//
// The messages for the user are English texts of several lines, each line an interface text
// (possibly a text, ": " and a path), translated line by line where they are shown.
//
// Threads: message thread.
#pragma once

#include "platform/filewrite/TNWWholeFileWrite.h"

#include <juce_core/juce_core.h>

#include <cstddef>

class StandaloneSettings : public juce::PropertySet
{
public:
    /// JUCE's key for the plug-in's state in the settings.
    static constexpr const char* stateKey = "filterState";
    /// No settings file is read beyond this (far above a real one: a few kilobytes).
    static constexpr std::size_t maxFileBytes = std::size_t(4) << 20;

    enum class Reading
    {
        notYet,
        missing,   ///< no file: the defaults, written at the first save
        read,      ///< taken in
        damaged,   ///< not taken in; a copy is kept and the file is replaced at the first save
        unreadable ///< not taken in and never written over
    };

    explicit StandaloneSettings(juce::File settingsFile);

    /// Reads the file as the header says; fills `reading`, `report` and `logText`.
    void load();

    /// Writes the settings whole when they changed since the last write and the file may be
    /// written; what the write gave (written() also when there was nothing to write).
    tnw::platform::WholeFileWrite save();

    bool needsToBeSaved() const noexcept { return dirty; }
    /// False while the file that is there could not be read: it is never written over.
    bool mayWrite() const noexcept { return reading != Reading::unreadable; }
    /// When the settings last changed (juce::Time::getMillisecondCounterHiRes), 0 before any change.
    double lastChangeMs() const noexcept { return lastChange; }

    /// The message for the user about a write that failed (English lines).
    juce::String writeFailureMessage(const tnw::platform::WholeFileWrite& failure) const;

    const juce::File file;
    Reading reading = Reading::notYet;
    /// For the user when the file was not taken in (English lines); empty otherwise.
    juce::String report;
    /// The same for the log, in one line with the system's own words; empty otherwise.
    juce::String logText;

protected:
    void propertyChanged() override;

private:
    /// The settings in JUCE's XML form of a settings file.
    juce::String serialise();
    /// Takes in the values of `text`; the reason when it is not a settings file, empty otherwise.
    juce::String takeIn(const std::string& text);

    bool dirty = false;
    double lastChange = 0.0;
};
