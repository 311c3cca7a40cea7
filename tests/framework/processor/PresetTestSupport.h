// Shared by the preset tests: a scratch folder that is also HOME for the test's duration, so the
// user preset file ("~/Music/Tarnwell/TnwUserPresets.json") lands inside it, and small file helpers.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace PresetTestSupport
{
/// A fresh temporary folder, set as HOME while the object lives; the previous HOME comes back and
/// the folder is deleted at the end.
class ScratchHome
{
public:
    ScratchHome()
        // A random name: ctest runs the tests of one executable in parallel processes.
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("rivet_presets_" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        if (const char* old = std::getenv("HOME"))
        {
            previousHome = old;
            hadHome = true;
        }
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        if (hadHome)
            ::setenv("HOME", previousHome.c_str(), 1);
        else
            ::unsetenv("HOME");
        folder.deleteRecursively();
    }

    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    /// The user preset file inside the scratch home.
    juce::File userFile() const { return folder.getChildFile("Music/Tarnwell/TnwUserPresets.json"); }

    juce::File folder;

private:
    std::string previousHome;
    bool hadHome = false;
};

/// Writes `bytes` exactly (no line-end conversion), creating folders.
inline void writeBytes(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    // replaceWithData deletes the file for empty data; an empty file must exist.
    file.deleteFile();
    if (bytes.empty())
        file.create();
    else
        file.replaceWithData(bytes.data(), bytes.size());
}

/// The file's exact bytes; empty for a missing file.
inline std::string readBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block))
        return {};
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

/// The message of the std::runtime_error that `f` throws, or "no exception".
inline std::string errorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "no exception";
}

/// A writer that refuses every write, as a full disk would.
inline bool refuseWrite(const juce::File&, const juce::String&) { return false; }

/// `text` with every "\n" written as "\r\n", as the preset writer stores it.
inline std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
} // namespace PresetTestSupport
