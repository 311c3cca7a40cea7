#include "framework/processor/RivetPresetFiles.h"

#include "platform/boundedread/TNWBoundedRead.h"
#include "platform/filewrite/TNWWholeFileWrite.h"

#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using nlohmann::json;

namespace RivetPresetFiles
{
namespace
{
/// Ends the reading of one file; caught by readPresetSource.
struct ReadingError
{};

/// The file's older product member, copied to the current one on reading.
constexpr const char* olderProductCode = "0002";

juce::String toJuce(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

/// What reading a preset file gave: its bytes (empty for a missing file or a folder), or why it was
/// not read at all.
struct FileText
{
    std::string bytes;
    /// The file is there but was not read: a named pipe or a device, larger than the bound,
    /// unreadable. Empty otherwise.
    std::string problem;
};

/// Reads the file without ever blocking, only a regular file and only within maxFileBytes.
FileText readText(const juce::File& file)
{
    using tnw::platform::BoundedReadStatus;
    const std::string path = file.getFullPathName().toStdString();
    tnw::platform::BoundedRead read = tnw::platform::readBoundedFile(path, maxFileBytes);
    FileText text;
    if (read.status == BoundedReadStatus::ok)
        text.bytes = std::move(read.bytes);
    else if (read.status != BoundedReadStatus::missing && !file.isDirectory())
        text.problem = std::move(read.problem);
    return text;
}

/// Thrown by parseStrict for a text nested deeper than maxNesting.
struct TooDeep
{};

/// Strict JSON: no comments; a leading UTF-8 byte-order mark is skipped by the parser. A text
/// nested deeper than maxNesting is refused before parsing.
json parseStrict(const std::string& text)
{
    if (!tnw::platform::jsonNestingWithin(text, maxNesting))
        throw TooDeep{};
    return json::parse(text, nullptr, true, false);
}

/// "favorite" of null, [] or {} counts as absent.
bool countsAsAbsent(const json& value)
{
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

/// A channel count of a "channels" pair: a number truncated toward zero (limited to the int
/// range), a boolean as 0 or 1; anything else is a reading error.
int channelCountOf(const json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer() && !value.is_number_unsigned())
    {
        const auto v = value.get<std::int64_t>();
        return static_cast<int>(
            std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (value.is_number_unsigned())
        return static_cast<int>(std::min<std::uint64_t>(value.get<std::uint64_t>(),
                                                        static_cast<std::uint64_t>(std::numeric_limits<int>::max())));
    if (value.is_number_float())
    {
        const double v = std::trunc(value.get<double>());
        if (!(v > std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        if (!(v < std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        return static_cast<int>(v);
    }
    throw ReadingError{};
}

/// Whether the preset is meant for the current channel configuration: true without a filter, with
/// a filter that yields no pair, or with a pair equal to (inputs, outputs).
bool passesChannelFilter(const json& preset, int inputs, int outputs)
{
    const auto channels = preset.find("channels");
    if (channels == preset.end() || channels->is_null())
        return true;
    bool anyPair = false;
    for (const json& element : *channels)
    {
        if (element.size() != 2)
            continue;
        if (!element.is_array())
            throw ReadingError{};
        const int in = channelCountOf(element[0]);
        const int out = channelCountOf(element[1]);
        if (in == inputs && out == outputs)
            return true;
        anyPair = true;
    }
    return !anyPair;
}

/// Appends what the product object P yields.
void readProductObject(PresetSourceKind kind, const json& product, int inputs, int outputs,
                       std::vector<RivetPresetRecord>& records, std::vector<RivetPresetSection>& sections,
                       std::vector<juce::String>& defaultCandidates)
{
    if (!product.is_object())
        return;

    if (const auto favorite = product.find("favorite"); favorite != product.end() && !countsAsAbsent(*favorite))
    {
        if (!favorite->is_string())
            throw ReadingError{};
        defaultCandidates.push_back(toJuce(favorite->get_ref<const std::string&>()));
    }

    const auto sectionList = product.find("sections");
    if (sectionList == product.end())
        return;

    // Iterating a JSON value visits an array's elements, an object's member values, nothing for
    // null and the value itself for any other type: "its elements" for every shape of input.
    for (const json& section : *sectionList)
    {
        if (section.is_null())
            continue;
        if (!section.is_object())
            throw ReadingError{};

        juce::String sectionName;
        if (const auto n = section.find("section"); n != section.end() && n->is_string())
            sectionName = toJuce(n->get_ref<const std::string&>());

        const std::size_t firstRecord = records.size();
        if (const auto presets = section.find("presets"); presets != section.end())
        {
            for (const json& preset : *presets)
            {
                const auto name = preset.find("name");
                if (name == preset.end() || !name->is_string())
                    throw ReadingError{};

                RivetPresetRecord record;
                record.name = toJuce(name->get_ref<const std::string&>());
                if (const auto note = preset.find("note"); note != preset.end() && !note->is_null())
                {
                    if (!note->is_string())
                        throw ReadingError{};
                    record.note = toJuce(note->get_ref<const std::string&>());
                }
                if (const auto uuid = preset.find("uuid"); uuid != preset.end())
                {
                    if (!uuid->is_string())
                        throw ReadingError{};
                    record.uuid = toJuce(uuid->get_ref<const std::string&>());
                }

                if (!passesChannelFilter(preset, inputs, outputs))
                    continue;

                if (const auto values = preset.find("values"); values != preset.end() && values->is_object())
                {
                    for (int i = 0; i < parameterCount; ++i)
                    {
                        const auto value = values->find(std::to_string(i));
                        if (value == values->end() || !value->is_number())
                            continue;
                        // Not limited here: a value outside the range stays outside 0..1 until a
                        // recall limits it. A time constant of 0 or below has no logarithm: the
                        // NaN it would give is no value at all.
                        const float normalised = normalisedFromPlain(i, value->get<float>());
                        if (!std::isnan(normalised))
                            record.values[static_cast<std::size_t>(i)] = normalised;
                    }
                }

                record.sectionIndex = static_cast<std::uint32_t>(sections.size());
                record.sourceKind = kind;
                records.push_back(std::move(record));
            }
        }

        if (records.size() > firstRecord)
        {
            RivetPresetSection entry;
            entry.name = sectionName;
            entry.firstPreset = static_cast<std::int32_t>(firstRecord);
            entry.presetCount = static_cast<std::int32_t>(records.size() - firstRecord);
            entry.endPreset = entry.firstPreset + entry.presetCount;
            entry.sourceKind = kind;
            sections.push_back(entry);
        }
    }
}

/// The first element of `array` whose member `key` is the string `value`, or end.
json::iterator findByMember(json& array, const char* key, const std::string& value)
{
    for (auto it = array.begin(); it != array.end(); ++it)
    {
        if (!it->is_object())
            continue;
        const auto member = it->find(key);
        if (member != it->end() && member->is_string() && member->get_ref<const std::string&>() == value)
            return it;
    }
    return array.end();
}

/// The "sections" member of a document that is an object whose product object is an object with
/// "sections"; null otherwise.
json* sectionsOf(json& document)
{
    if (!document.is_object())
        return nullptr;
    const auto product = document.find(productCode());
    if (product == document.end() || !product->is_object())
        return nullptr;
    const auto sections = product->find("sections");
    return sections == product->end() ? nullptr : &*sections;
}

[[noreturn]] void fail(const char* what, const juce::File& file, const juce::String& reason = {})
{
    throw std::runtime_error(std::string(what) + file.getFullPathName().toStdString()
                             + (reason.isEmpty() ? std::string() : "\n" + reason.toStdString()));
}
} // namespace

juce::File bundleFolderOf(const juce::File& executable)
{
    const juce::File folder = executable.getParentDirectory();
    const juce::File parent = folder.getParentDirectory();
    if (folder.getFullPathName().endsWith("Contents/MacOS") || parent.getFileName() == "Contents")
        return parent.getParentDirectory();
    return folder;
}

juce::File resolveSourcePath(const juce::String& path)
{
    if (path.startsWithChar('~') || juce::File::isAbsolutePath(path))
        return juce::File(path);
    return bundleFolderOf(juce::File::getSpecialLocation(juce::File::currentExecutableFile)).getChildFile(path);
}

WriteOutcome replaceFileText(const juce::File& file, const juce::String& text)
{
    // UTF-8 without byte-order mark, each line feed as CR LF (one already preceded by CR stays).
    const std::string utf8 = text.toStdString();
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 16);
    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            bytes += '\r';
        bytes += utf8[i];
    }
    const tnw::platform::WholeFileWrite result =
        tnw::platform::writeWholeFile(file.getFullPathName().toStdString(), bytes);
    if (result)
        return true;
    return WriteOutcome(false, toJuce(result.reason()), toJuce(result.detail()));
}

juce::String serialise(const json& document)
{
    const std::string text = document.dump(4, ' ', false);
    return toJuce(text);
}

void readPresetSource(PresetSourceKind kind, const juce::String& path, int inputChannels, int outputChannels,
                      std::vector<RivetPresetRecord>& records, std::vector<RivetPresetSection>& sections,
                      std::vector<juce::String>& defaultCandidates, const FileWriter& writer, juce::String* problem)
{
    const juce::File file = resolveSourcePath(path);
    const auto report = [&](const std::string& why) {
        if (problem != nullptr)
            *problem = file.getFullPathName() + " " + toJuce(why);
    };
    const FileText read = readText(file);
    if (!read.problem.empty())
    {
        report(read.problem);
        return;
    }
    // The factory file ships in every bundle: missing, it is a program moved away from its
    // bundle's folder (or a damaged installation), which the user is told about.
    if (kind == presetSourceFactory && read.bytes.empty() && !file.exists())
    {
        report("is missing");
        return;
    }
    const std::string& text = read.bytes;
    if (text.empty())
        return;

    try
    {
        json document = parseStrict(text);
        if (!document.is_object())
            return;

        if (document.contains(olderProductCode) && !document.contains(productCode()))
        {
            document[productCode()] = document[olderProductCode];
            // Only the user file is ever written; the factory file is migrated in memory. When the
            // rewrite fails, the migrated document in memory still yields the presets.
            const WriteOutcome migrated =
                kind == presetSourceUser && writer ? writer(file, serialise(document)) : WriteOutcome(false);
            if (kind == presetSourceUser && !migrated)
                juce::Logger::writeToLog("Halden Compressor 3: the user preset file " + file.getFullPathName()
                                         + " could not be rewritten under its current product member"
                                         + (migrated.detail.isNotEmpty() ? ": " + migrated.detail : juce::String())
                                         + "; its presets are read from the older member.");
            if (migrated)
            {
                const FileText written = readText(file);
                if (!written.bytes.empty())
                {
                    json fromDisk = parseStrict(written.bytes);
                    if (fromDisk.is_object() && fromDisk.contains(productCode()))
                        document = std::move(fromDisk);
                }
            }
        }

        const auto product = document.find(productCode());
        if (product == document.end())
            return;
        readProductObject(kind, *product, inputChannels, outputChannels, records, sections, defaultCandidates);
    }
    catch (const ReadingError&)
    {
    }
    catch (const TooDeep&)
    {
        report("nests deeper than " + std::to_string(maxNesting) + " levels");
    }
    catch (const json::parse_error&)
    {
        report("is not valid JSON");
    }
    catch (const json::exception&)
    {
    }
}

bool changeUserFile(const juce::File& file, MissingUserFile missing, bool emptyIsNull,
                    const std::function<bool(json& document)>& change, const FileWriter& writer)
{
    bool created = false;
    if (!file.existsAsFile())
    {
        if (missing == MissingUserFile::doNothing)
            return false;
        if (missing == MissingUserFile::create)
        {
            // Created empty, with its folders, through the same writer as every write. Something
            // else in its place (a folder, a named pipe) is left to the read below to report.
            if (!file.exists())
            {
                const tnw::platform::WholeFileWrite made =
                    tnw::platform::writeWholeFile(file.getFullPathName().toStdString(), {}, true);
                if (!made)
                    fail("Could not write the user preset file: ", file, toJuce(made.reason()));
                created = file.existsAsFile();
            }
        }
    }

    try
    {
        const FileText read = readText(file);
        // A file that was not read is never taken for an empty one: writing then would lose its
        // presets.
        if (!read.problem.empty())
            fail("Could not read the user preset file: ", file);
        const std::string& text = read.bytes;

        json document;
        try
        {
            if (!(text.empty() && emptyIsNull))
                document = parseStrict(text);
            if (!change(document))
            {
                if (created)
                    file.deleteFile();
                return false;
            }
        }
        catch (const json::exception&)
        {
            fail("The user preset file is not valid: ", file);
        }
        catch (const TooDeep&)
        {
            fail("The user preset file is not valid: ", file);
        }

        juce::String serialised;
        try
        {
            serialised = serialise(document);
        }
        catch (const json::exception&)
        {
            fail("The user preset file is not valid: ", file);
        }

        const WriteOutcome written = writer ? writer(file, serialised) : WriteOutcome(false);
        if (!written)
        {
            juce::Logger::writeToLog(
                "Halden Compressor 3: the user preset file " + file.getFullPathName() + " was not written"
                + (written.detail.isNotEmpty() ? ": " + written.detail : juce::String()) + "; it keeps what it held.");
            fail("Could not write the user preset file: ", file, written.reason);
        }
        return true;
    }
    catch (...)
    {
        if (created)
            file.deleteFile();
        throw;
    }
}

void writePresetInto(json& document, const juce::String& name, const juce::String& note, const juce::String& url,
                     const juce::String& uuid, const std::array<float, parameterCount>& values)
{
    if (sectionsOf(document) == nullptr)
    {
        // operator[] makes a null document or a null product member an object on the way and
        // throws for any other type, before anything is changed.
        json& product = document[productCode()];
        json userSection = json::object();
        userSection["section"] = "User";
        userSection["about"] = "User presets. Hooray!\n";
        userSection["presets"] = json::array();
        product["sections"] = json::array({std::move(userSection)});
    }

    json& sections = document[productCode()]["sections"];
    if (sections.is_array() && sections.empty())
        sections.push_back(nullptr);
    json& presets = sections[0]["presets"];
    if (!presets.is_null() && !presets.is_array())
        throw json::type_error::create(308, "the first section's presets are not an array", &presets);

    json preset = json::object();
    preset["name"] = name.toStdString();
    preset["note"] = note.toStdString();
    preset["url"] = url.toStdString();
    preset["uuid"] = uuid.toStdString();
    json valueObject = json::object();
    for (int i = 0; i < parameterCount; ++i)
        valueObject[std::to_string(i)] = static_cast<double>(values[static_cast<std::size_t>(i)]);
    preset["values"] = std::move(valueObject);

    if (presets.is_array())
    {
        const auto existing = findByMember(presets, "name", name.toStdString());
        if (existing != presets.end())
        {
            *existing = std::move(preset);
            return;
        }
    }
    presets.push_back(std::move(preset));
}

bool editPresetIn(json& document, const juce::String& uuid, const juce::String& name, const juce::String& note)
{
    json* sections = sectionsOf(document);
    if (sections == nullptr || !sections->is_array() || sections->empty())
        return false;
    json& first = (*sections)[0];
    if (!first.is_object())
        return false;
    const auto presets = first.find("presets");
    if (presets == first.end() || !presets->is_array())
        return false;
    const auto preset = findByMember(*presets, "uuid", uuid.toStdString());
    if (preset == presets->end())
        return false;
    (*preset)["name"] = name.toStdString();
    (*preset)["note"] = note.toStdString();
    return true;
}

void deletePresetFrom(json& document, const juce::String& uuid)
{
    json* sections = sectionsOf(document);
    if (sections == nullptr)
        return;
    const std::string key = uuid.toStdString();
    for (json& section : *sections)
    {
        if (!section.is_object())
            continue;
        const auto presets = section.find("presets");
        if (presets == section.end() || !presets->is_array())
            continue;
        for (auto it = presets->begin(); it != presets->end();)
        {
            const bool matches = it->is_object() && it->contains("uuid") && (*it)["uuid"].is_string()
                                 && (*it)["uuid"].get_ref<const std::string&>() == key;
            it = matches ? presets->erase(it) : it + 1;
        }
    }
}

void movePresetIn(json& document, const juce::String& uuid, int position)
{
    json* sections = sectionsOf(document);
    if (sections == nullptr)
        return;
    const std::string key = uuid.toStdString();

    // A "presets" member that is not an array is an error; check every section before moving any.
    for (const json& section : *sections)
        if (section.is_object())
            if (const auto presets = section.find("presets"); presets != section.end() && !presets->is_array())
                throw json::type_error::create(308, "a section's presets are not an array", &*presets);

    for (json& section : *sections)
    {
        if (!section.is_object() || !section.contains("presets"))
            continue;
        json& presets = section["presets"];
        const auto found = findByMember(presets, "uuid", key);
        if (found == presets.end())
            continue;
        json preset = std::move(*found);
        presets.erase(found);
        // The caller checked the position against one section; another section holding the same
        // uuid may be shorter.
        const auto size = static_cast<std::ptrdiff_t>(presets.size());
        const auto at = std::clamp<std::ptrdiff_t>(position, 0, size);
        presets.insert(presets.begin() + at, std::move(preset));
    }
}

void setFavoriteIn(json& document, const juce::String& uuid)
{
    document[productCode()]["favorite"] = uuid.toStdString();
}
} // namespace RivetPresetFiles
