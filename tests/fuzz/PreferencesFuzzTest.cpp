// The preferences files on mutated contents, under AddressSanitizer and UndefinedBehaviorSanitizer:
// seeded with the two files the editor's preferences write into an empty store, each case written
// over both, then read by a fresh store (every key in both conversions) and by the editor's
// preferences, which repair what they find. Nothing may crash or read out of bounds; every
// preference ends valid (the window size within its steps); a file the store could not take in is
// left byte for byte, any other ends as a JSON object, and one that was not a JSON object was kept
// as a copy beside it first.
#include "platform/prefs/TNWPlatformPreferences.h"

#include "framework/editor/core/RivetUserPrefs.h"

#include "tests/support/FileTraps.h"
#include "tests/support/FuzzMutator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tnw::platform;

namespace
{
void write(const std::string& path, const std::string& bytes)
{
    std::filesystem::remove_all(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const char* const keys[] = {"AlwaysOpenAdvPane", "DarkMode",    "Metering",        "DoubleClickKeyEntry",
                            "Scrolling",         "Tooltips",    "UIScale",         "Language",
                            "HoverMarkers",      "Granularity", "GPUAcceleration", "Diagnostic"};

/// Every key through both readings a preference makes.
void readEveryKey(const std::string& domain)
{
    for (const char* key : keys)
    {
        PrefType number(domain, key);
        (void)number.getInt();
        PrefType text(domain, key);
        (void)text.getString();
    }
}
} // namespace

TEST(PreferencesFuzz, MutatedFilesAreReadAndRepairedSafely)
{
    // A folder of this process (the store's files are fixed per domain), in memory where the
    // system has such a folder: every repair synchronises the file to disk.
    const std::filesystem::path base =
        ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    const std::string config = base / ("preferences-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string maker = makePreferenceDomain(""), product = makePreferenceDomain("0002");
    const std::string makerFile = prefFileForDomain(maker), productFile = prefFileForDomain(product);

    // The seeds: what the preferences write into an empty store, then with every value changed.
    std::vector<std::string> seeds;
    {
        RivetUserPrefs prefs;
        seeds.push_back(tnwtest::fileBytes(makerFile));
        seeds.push_back(tnwtest::fileBytes(productFile));
        prefs.darkMode.set(darkModeOn);
        prefs.language.set(RivetLanguage::Japanese);
        prefs.uiScale.set(140);
        prefs.alwaysOpenAdvPane.set(advPaneOpen);
        seeds.push_back(tnwtest::fileBytes(makerFile));
        seeds.push_back(tnwtest::fileBytes(productFile));
    }
    ASSERT_FALSE(seeds[0].empty());

    tnwtest::fuzz::Mutator mutator(4107);
    constexpr int cases = 2500;
    int kept = 0, copied = 0;
    for (int n = 0; n < cases; ++n)
    {
        const std::string makerText = mutator.mutate(seeds[std::size_t(mutator.below(int(seeds.size())))], true);
        const std::string productText = mutator.mutate(seeds[std::size_t(mutator.below(int(seeds.size())))], true);
        write(makerFile, makerText);
        write(productFile, productText);

        {
            PreferenceStore fresh(makerFile);
            for (const char* key : keys)
                if (const PrefValueRef value = fresh.copyValue(key))
                {
                    int i = 0;
                    (void)prefNumberGetInt(value, i);
                    char buffer[64];
                    (void)prefStringGetCString(value, buffer, sizeof buffer);
                    prefRelease(value);
                }
        }
        readEveryKey(maker);
        readEveryKey(product);

        const RivetUserPrefs prefs;
        ASSERT_GE(prefs.uiScale.value, 80) << "case " << n;
        ASSERT_LE(prefs.uiScale.value, 200) << "case " << n;
        ASSERT_LE(unsigned(prefs.darkMode.value), 2u) << "case " << n;
        ASSERT_LE(unsigned(prefs.language.value), 12u) << "case " << n;
        ASSERT_LE(unsigned(prefs.alwaysOpenAdvPane.value), 1u) << "case " << n;

        for (const auto& [file, text, domain] :
             {std::tuple{makerFile, makerText, maker}, std::tuple{productFile, productText, product}})
        {
            const std::string after = tnwtest::fileBytes(file);
            if (!preferenceStoreProblem(domain).empty())
            {
                ++kept;
                ASSERT_EQ(after, text) << "case " << n;
            }
            else
            {
                ASSERT_TRUE(nlohmann::json::parse(after, nullptr, false).is_object()) << "case " << n;
                // A text that was not a JSON object was replaced only after a copy of it was kept.
                if (!text.empty() && !nlohmann::json::parse(text, nullptr, false, false).is_object())
                {
                    ++copied;
                    ASSERT_EQ(tnwtest::fileBytes(file + ".damaged"), text) << "case " << n;
                }
            }
        }
    }
    std::filesystem::remove_all(config);
    EXPECT_GT(kept, 0);
    EXPECT_GT(copied, 0);
}
