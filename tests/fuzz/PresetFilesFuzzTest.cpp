// The preset files' reader and writers on mutated files, under AddressSanitizer and
// UndefinedBehaviorSanitizer: seeded with the factory file and user files the writers made, each
// case written as the user file and read (the older product member's rewrite included), then
// changed by one write operation. Nothing may crash or read out of bounds; the reader's lists stay
// consistent; a write operation either succeeds or throws its runtime error and leaves the file as
// it was.
#include "framework/processor/RivetPresetFiles.h"

#include "tests/support/FuzzMutator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace
{
std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.existsAsFile() || !file.loadFileAsData(block))
        return {};
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

void write(const juce::File& file, const std::string& bytes)
{
    file.deleteRecursively();
    file.getParentDirectory().createDirectory();
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

/// The seeds: the factory file, and user files as the writers leave them (one section, two and
/// several presets, a favourite, a preset with a channel filter and an older product member).
std::vector<std::string> seeds(const juce::File& scratch)
{
    std::vector<std::string> list;
    std::ifstream factory(HALDEN_FACTORY_PRESETS, std::ios::binary);
    std::stringstream text;
    text << factory.rdbuf();
    list.push_back(text.str());

    const juce::File user = scratch.getChildFile("seed.json");
    user.deleteFile();
    std::array<float, parameterCount> values{};
    for (int i = 0; i < parameterCount; ++i)
        values[std::size_t(i)] = float(i) * 1.5f - 6.0f;
    for (int n = 0; n < 5; ++n)
    {
        RivetPresetFiles::changeUserFile(
            user, RivetPresetFiles::MissingUserFile::create, true,
            [&](json& d) {
                RivetPresetFiles::writePresetInto(d, "Preset " + juce::String(n), "note \xc3\xa9", "https://x/p?in=3",
                                                  "0a1b2c3d-0000-4000-8000-00000000000" + juce::String(n), values);
                return true;
            },
            RivetPresetFiles::replaceFileText);
        list.push_back(bytesOf(user));
    }
    RivetPresetFiles::changeUserFile(
        user, RivetPresetFiles::MissingUserFile::create, true,
        [](json& d) {
            RivetPresetFiles::setFavoriteIn(d, "0a1b2c3d-0000-4000-8000-000000000002");
            return true;
        },
        RivetPresetFiles::replaceFileText);
    list.push_back(bytesOf(user));
    list.push_back(R"({"0002": {"favorite": "u", "sections": [{"section": "Old", "presets": [
        {"name": "A", "uuid": "u", "channels": [[1, 2], [2, 2]], "values": {"1": -3, "7": 2.5}}]}]}})");
    return list;
}

/// One write operation, chosen by `kind`, on the user file.
void change(const juce::File& user, int kind)
{
    using RivetPresetFiles::MissingUserFile;
    std::array<float, parameterCount> values{};
    switch (kind)
    {
    case 0:
        RivetPresetFiles::changeUserFile(
            user, MissingUserFile::create, true,
            [&](json& d) {
                RivetPresetFiles::writePresetInto(d, "Preset 1", "", "", "u", values);
                return true;
            },
            RivetPresetFiles::replaceFileText);
        break;
    case 1:
        RivetPresetFiles::changeUserFile(
            user, MissingUserFile::readEmpty, false,
            [](json& d) {
                return RivetPresetFiles::editPresetIn(d, "0a1b2c3d-0000-4000-8000-000000000001", "Renamed", "n");
            },
            RivetPresetFiles::replaceFileText);
        break;
    case 2:
        RivetPresetFiles::changeUserFile(
            user, MissingUserFile::doNothing, true,
            [](json& d) {
                RivetPresetFiles::deletePresetFrom(d, "0a1b2c3d-0000-4000-8000-000000000002");
                return true;
            },
            RivetPresetFiles::replaceFileText);
        break;
    case 3:
        RivetPresetFiles::changeUserFile(
            user, MissingUserFile::doNothing, true,
            [](json& d) {
                RivetPresetFiles::movePresetIn(d, "0a1b2c3d-0000-4000-8000-000000000000", 3);
                return true;
            },
            RivetPresetFiles::replaceFileText);
        break;
    default:
        RivetPresetFiles::changeUserFile(
            user, MissingUserFile::create, true,
            [](json& d) {
                RivetPresetFiles::setFavoriteIn(d, "f");
                return true;
            },
            RivetPresetFiles::replaceFileText);
        break;
    }
}
} // namespace

TEST(PresetFilesFuzz, MutatedFilesAreReadAndChangedSafely)
{
    // In memory where the system has such a folder: every write synchronises the file to disk.
    const juce::File memory("/dev/shm");
    const juce::File base = memory.isDirectory() && memory.hasWriteAccess()
                                ? memory
                                : juce::File::getSpecialLocation(juce::File::tempDirectory);
    const juce::File scratch = base.getChildFile("preset-files-fuzz-" + juce::String(::getpid()));
    scratch.createDirectory();
    const juce::File user = scratch.getChildFile("Music/Tarnwell/TnwUserPresets.json");
    const std::vector<std::string> seedList = seeds(scratch);
    tnwtest::fuzz::Mutator mutator(4141);
    constexpr int cases = 2000;
    int read = 0, changed = 0, refused = 0;
    for (int n = 0; n < cases; ++n)
    {
        const std::string& seed = seedList[std::size_t(mutator.below(int(seedList.size())))];
        const std::string text = mutator.mutate(seed, true);
        write(user, text);

        std::vector<RivetPresetRecord> records;
        std::vector<RivetPresetSection> sections;
        std::vector<juce::String> candidates;
        juce::String problem;
        const auto kind = n % 2 == 0 ? presetSourceUser : presetSourceFactory;
        RivetPresetFiles::readPresetSource(kind, user.getFullPathName(), 1 + n % 2, 2, records, sections, candidates,
                                           RivetPresetFiles::replaceFileText, &problem);
        read += records.empty() ? 0 : 1;
        for (const RivetPresetSection& s : sections)
        {
            ASSERT_GE(s.presetCount, 1) << "case " << n;
            ASSERT_EQ(s.endPreset, s.firstPreset + s.presetCount) << "case " << n;
            ASSERT_LE(std::size_t(s.endPreset), records.size()) << "case " << n;
        }
        for (const RivetPresetRecord& r : records)
        {
            ASSERT_LE(r.sectionIndex, sections.size()) << "case " << n;
            for (const auto& v : r.values)
                ASSERT_TRUE(!v.isValid() || !std::isnan(v.get())) << "case " << n;
        }

        const std::string before = bytesOf(user);
        try
        {
            change(user, n % 5);
            ++changed;
            // What a write leaves behind is a file the reader takes again.
            const json written = json::parse(bytesOf(user), nullptr, false);
            ASSERT_FALSE(written.is_discarded()) << "case " << n;
        }
        catch (const std::runtime_error&)
        {
            ++refused;
            ASSERT_EQ(bytesOf(user), before) << "case " << n;
        }
    }
    scratch.deleteRecursively();
    // The mutations leave enough files readable, and enough broken, to reach both ways.
    EXPECT_GT(read, cases / 10);
    EXPECT_GT(changed, cases / 10);
    EXPECT_GT(refused, cases / 10);
}
