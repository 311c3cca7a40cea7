// The shipped factory preset file: readable as a whole, well-formed identifiers, values on each
// parameter's grid, and a default preset equal to the parameter table's defaults.
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetPresetFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <string>

using nlohmann::json;

namespace
{
const juce::File factoryFile{HALDEN_FACTORY_PRESETS};

// Reads and parses the file anew on each call, so no test sees another's document. Malformed JSON
// throws, which fails the calling test.
json factoryDocument() { return json::parse(factoryFile.loadFileAsString().toStdString()); }

/// Presets never carry these: a recall must not switch the plug-in off, rebuild the DSP for HQ mode
/// or clear the meters.
bool leftOut(int index) { return index == 0 || index == 16 || index == 21; }
} // namespace

TEST(FactoryPresetFile, ReadsCompletelyWithoutAReadingError)
{
    // A missing file would load as an empty string and make the parser throw; this ends the test
    // with a clearer failure.
    ASSERT_TRUE(factoryFile.existsAsFile());
    const json document = factoryDocument();
    ASSERT_TRUE(document.contains(productCode()));

    // Counted straight from the JSON, independently of the preset reader, so that a preset the
    // reader drops shows as a difference.
    std::size_t presetCount = 0;
    for (const json& section : document[productCode()]["sections"])
        presetCount += section["presets"].size();

    std::vector<RivetPresetRecord> records;
    std::vector<RivetPresetSection> sections;
    std::vector<juce::String> candidates;
    const auto neverWrite = [](const juce::File&, const juce::String&) { return false; };
    // Each pairing must yield the full counts, so no preset may be dropped for one of them.
    for (const auto& [inputs, outputs] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 2}})
    {
        // Emptied so that each pass is counted alone; the checks after the loop see what the last
        // pass, 2 and 2, left.
        records.clear();
        sections.clear();
        candidates.clear();
        RivetPresetFiles::readPresetSource(presetSourceFactory, factoryFile.getFullPathName(), inputs, outputs, records,
                                           sections, candidates, neverWrite);
        EXPECT_EQ(records.size(), presetCount);
        EXPECT_EQ(sections.size(), document[productCode()]["sections"].size());
        // Ends the test otherwise, since candidates[0] is read below.
        ASSERT_EQ(candidates.size(), 1u);
    }
    EXPECT_GE(sections.size(), 2u);
    EXPECT_LE(sections.size(), 4u);

    // The favorite names a preset of the file.
    const auto favorite = std::find_if(records.begin(), records.end(),
                                       [&](const RivetPresetRecord& r) { return r.uuid == candidates[0]; });
    EXPECT_NE(favorite, records.end());

    std::set<juce::String> names;
    for (const RivetPresetRecord& r : records)
    {
        // insert reports false for a name already present, so names must be unique across
        // sections, not just within one.
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_FALSE(r.note.isEmpty()) << r.name;
    }
}

TEST(FactoryPresetFile, UuidsAreUniqueVersionFourAndNotTheProductIdentifier)
{
    // Lower-case hex only, with 4 opening the third group (the version) and 8, 9, a or b the
    // fourth (the variant): 3f2a9c1e-2b4d-4e8f-9a6b-0c1d2e3f4a5b fits through its 4e8f and 9a6b.
    // regex_match needs the whole string to fit, so extra characters fail too.
    const std::regex version4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (const json& section : factoryDocument()[productCode()]["sections"])
        for (const json& preset : section["presets"])
        {
            const std::string uuid = preset["uuid"].get<std::string>();
            EXPECT_TRUE(std::regex_match(uuid, version4)) << uuid;
            EXPECT_NE(uuid, productIdentifier());
            EXPECT_TRUE(seen.insert(uuid).second) << uuid;
        }
}

TEST(FactoryPresetFile, ValuesLieOnTheirGridWithinTheRange)
{
    for (const json& section : factoryDocument()[productCode()]["sections"])
        for (const json& preset : section["presets"])
        {
            const std::string name = preset["name"].get<std::string>();
            const json& values = preset["values"];
            // Walks the parameter table, not the keys present, so that a value missing from a
            // preset is found.
            for (int i = 0; i < parameterCount; ++i)
            {
                const std::string key = std::to_string(i);
                if (leftOut(i))
                {
                    EXPECT_FALSE(values.contains(key)) << name << " " << i;
                    continue;
                }
                // The contains check has to come first: operator[] on a const json must not be
                // given an absent key.
                ASSERT_TRUE(values.contains(key) && values[key].is_number()) << name << " " << i;
                const float plain = values[key].get<float>();
                const TNWParameterSpec& spec = parameterSpecs[static_cast<std::size_t>(i)];
                EXPECT_GE(plain, spec.minValue) << name << " " << i;
                EXPECT_LE(plain, spec.maxValue) << name << " " << i;
                // Compared without tolerance: a value that snapping moves at all is off its grid.
                EXPECT_EQ(snapToDisplayPrecision(spec, plain), plain) << name << " " << i;
            }
        }
}

TEST(FactoryPresetFile, TheDefaultPresetHoldsTheTableDefaults)
{
    const json product = factoryDocument()[productCode()];
    const std::string favorite = product["favorite"].get<std::string>();
    // Without this count the test would pass when no preset matches the favorite; a duplicated
    // uuid would make it 2.
    int found = 0;
    for (const json& section : product["sections"])
        for (const json& preset : section["presets"])
        {
            if (preset["uuid"] != favorite)
                continue;
            ++found;
            for (int i = 0; i < parameterCount; ++i)
            {
                if (leftOut(i))
                    continue;
                // Exact equality works because the JSON number is narrowed to float first: 0.1 in
                // the file becomes the same value as 0.1f.
                EXPECT_EQ(preset["values"][std::to_string(i)].get<float>(),
                          parameterSpecs[static_cast<std::size_t>(i)].defaultValue)
                    << i;
            }
        }
    EXPECT_EQ(found, 1);
}
