// The two preset files: where they are, how one file becomes section entries and preset records,
// and how the write operations change the user file.
//
// A preset file holds one JSON value. Its top-level object's product member (productCode(), "KT3X")
// holds an optional "favorite" uuid and "sections", each with a name and its "presets"; a preset has
// a "name", an optional "note", "uuid" and "channels" filter, and plain "values" by decimal parameter
// index. The factory file ships inside the plug-in bundle and is only read; the user file is
// created on the first save and always replaced as a whole through a hidden temporary file beside
// it, so a failed write leaves the previous file as it was.
//
// Threads: message thread; not realtime-safe (file I/O, allocation).
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "product/defs/TNWParameterTable.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/// Which file a record or section came from.
enum PresetSourceKind : std::int32_t
{
    presetSourceFactory = 0,
    presetSourceUser = 1
};

/// One accepted preset of a file.
struct RivetPresetRecord
{
    std::uint32_t sectionIndex = 0; ///< index its section entry gets (see readPresetSource)
    juce::String name;
    juce::String note;
    juce::String uuid;
    std::array<TNWChecked<float>, parameterCount>
        values; ///< normalised, not limited to 0..1; empty where the preset holds none
    std::int32_t sourceKind = presetSourceFactory;
};

/// One section that yielded at least one record.
struct RivetPresetSection
{
    juce::String name;
    bool expanded = false;
    std::int32_t firstPreset = 0; ///< index of its first record in the record list
    std::int32_t presetCount = 0; ///< at least 1
    std::int32_t endPreset = 0;   ///< firstPreset + presetCount
    std::int32_t sourceKind = presetSourceFactory;
};

/// A file to read: its kind and its path as written in the source list.
using PresetSource = std::pair<PresetSourceKind, juce::String>;

namespace RivetPresetFiles
{
/// The user file; "~" is the user's home folder (HOME).
inline constexpr const char* userFilePath = "~/Music/Tarnwell/TnwUserPresets.json";
/// The factory file, relative to the plug-in bundle folder.
inline constexpr const char* factoryFilePath = "Contents/Resources/RvPresets.json";

/// The bundle folder of the module file `executable`: with D its folder, D's grandparent when D ends
/// in "Contents/MacOS" (AU) or D's parent is named "Contents" (VST3: X.vst3/Contents/x86_64-linux),
/// else D itself (an LV2 bundle folder, the Standalone's folder).
juce::File bundleFolderOf(const juce::File& executable);

/// The file a source path names: a path starting with "~" or an absolute path as it stands, any
/// other path relative to the bundle folder of the loaded module.
juce::File resolveSourcePath(const juce::String& path);

/// What replacing a file gave: written, or not and why.
struct WriteOutcome
{
    /// A plain yes or no (a writer that gives no reason).
    WriteOutcome(bool wasWritten) : written(wasWritten) {}
    WriteOutcome(bool wasWritten, juce::String why, juce::String forLog)
        : written(wasWritten),
          reason(std::move(why)),
          detail(std::move(forLog))
    {
    }
    explicit operator bool() const noexcept { return written; }

    bool written = false;
    /// One sentence for the user, an interface text ("The disk is full."); may be empty.
    juce::String reason;
    /// The reason with the system's own words, for the log; may be empty.
    juce::String detail;
};

/// Replaces a file's whole content with text. Returns what it gave; a file not written keeps what
/// it held.
using FileWriter = std::function<WriteOutcome(const juce::File& file, const juce::String& text)>;

/// The writer used outside tests: the text as UTF-8 without byte-order mark, every line feed
/// written as CR LF, through the whole-file writer (platform/filewrite/TNWWholeFileWrite.h): a
/// hidden temporary file in the same folder, every write checked, flushed to the disk and its size
/// checked, then renamed over `file`. A temporary that could not be written whole never replaces
/// the file.
WriteOutcome replaceFileText(const juce::File& file, const juce::String& text);

/// The pretty-printed document: four spaces per level, object members in ascending byte order,
/// characters outside ASCII as UTF-8. Line feeds are plain "\n" here; the writer makes them CR LF.
juce::String serialise(const nlohmann::json& document);

/// Neither file is read beyond this size (far above any real one: a preset takes about 1.2 KB).
inline constexpr std::size_t maxFileBytes = std::size_t(4) << 20;
/// Nor a text nested deeper than this (the format's own depth is 8).
inline constexpr unsigned maxNesting = 64;

/// Reads one source and appends what it yields. `inputChannels` and `outputChannels` are the
/// processor's current main bus channel counts for the "channels" filter. A reading error ends
/// this file only: the records and section entries appended before it stay (the records of the
/// section being read stay without a section entry). A user file that still carries only the
/// older product member "0002" is rewritten with `writer` under the current member; the factory
/// file is migrated in memory only. Never throws for the file's content. Only a regular file is
/// read, opened without blocking, and only up to maxFileBytes and maxNesting. A file that is
/// there but yields nothing for that reason, or because it is not JSON, is left as it is and
/// `problem` (when given) is set to its path and the reason; so is a factory file that is missing
/// (a program moved away from its bundle's folder), where a missing user file is the normal state
/// before the first save.
void readPresetSource(PresetSourceKind kind, const juce::String& path, int inputChannels, int outputChannels,
                      std::vector<RivetPresetRecord>& records, std::vector<RivetPresetSection>& sections,
                      std::vector<juce::String>& defaultCandidates, const FileWriter& writer,
                      juce::String* problem = nullptr);

/// How a write operation treats a user file that does not exist.
enum class MissingUserFile
{
    create,    ///< create it (and its folders) empty first: save, make default
    doNothing, ///< do nothing at all: delete, move
    readEmpty  ///< read it as empty text: edit
};

/// The steps every write operation takes on the user file `file`: resolve it, read and parse it
/// (empty text as a null document when `emptyIsNull`), let `change` change the document (it
/// returns false when there is nothing to write), serialise it and replace the file with
/// `writer`. Returns true when the file was written, false when nothing was done.
///
/// Throws std::runtime_error, before anything is written, when the file cannot be read (also: a
/// named pipe or a device in its place, over maxFileBytes), is not JSON (also: nested deeper than
/// maxNesting) or has an unexpected shape on the operation's path ("The user preset file is not valid: "
/// or "Could not read the user preset file: " followed by the path), and when it cannot be created
/// or replaced ("Could not write the user preset file: " followed by the path, then a line with
/// the writer's reason when it gave one: "The disk is full."). The file then keeps its previous
/// content (a file this call created is removed again).
bool changeUserFile(const juce::File& file, MissingUserFile missing, bool emptyIsNull,
                    const std::function<bool(nlohmann::json& document)>& change, const FileWriter& writer);

// Document changes of the write operations. Each throws a JSON error (nlohmann::json::exception)
// for a document whose shape on the operation's path is unexpected, before changing anything that
// would be written. Lookups compare the "name" or "uuid" member's bytes exactly; an element
// without that member (or with a non-string one) never matches.

/// Replaces the first preset of the first section whose "name" is `name` as a whole, or appends a
/// new one; creates the product object, a "User" section and its "presets" array where missing.
/// Each value is written as the 32-bit value widened to double.
void writePresetInto(nlohmann::json& document, const juce::String& name, const juce::String& note,
                     const juce::String& url, const juce::String& uuid,
                     const std::array<float, parameterCount>& values);

/// Sets "name" and "note" of the first preset of the first section whose "uuid" is `uuid`.
/// Returns false (nothing changed) when the first section holds no such preset.
bool editPresetIn(nlohmann::json& document, const juce::String& uuid, const juce::String& name,
                  const juce::String& note);

/// Removes every preset whose "uuid" is `uuid` from every section.
void deletePresetFrom(nlohmann::json& document, const juce::String& uuid);

/// In every section, takes out the first preset whose "uuid" is `uuid` and inserts it again at
/// `position` of the array left after the removal, limited to 0 and that array's size.
void movePresetIn(nlohmann::json& document, const juce::String& uuid, int position);

/// Sets the product object's "favorite" to `uuid`.
void setFavoriteIn(nlohmann::json& document, const juce::String& uuid);
} // namespace RivetPresetFiles
