// The support folder on this platform: XDG_DATA_HOME when absolute, else HOME's .local/share, the
// rest of the path kept, other paths unchanged.
#include "platform/paths/TNWSupportPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
/// Sets (or, with nullopt, removes) an environment variable for the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : key(name)
    {
        // The old value is copied into a string before the variable is changed, because setenv or
        // unsetenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was unset before is removed again; setting it to an empty string would
        // leave a different state.
        if (previous)
            setenv(key, previous->c_str(), 1);
        else
            unsetenv(key);
    }

private:
    // Keeps the pointer, not a copy, so the name must outlive this object. String literals do.
    const char* key;
    std::optional<std::string> previous;
};
} // namespace

TEST(SupportPaths, MapsTheSupportFolderOntoTheUsersDataFolder)
{
    const std::string translations = "/Library/Application Support/Tarnwell/v3.15.0/0002_i18n.gz";
    struct Case
    {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    // A trailing slash must not be doubled, an empty XDG_DATA_HOME counts as unset, and without
    // either variable the result is empty.
    const Case cases[] = {
        {"/data", "/home/u", "/data/Tarnwell/v3.15.0/0002_i18n.gz"},
        {"/data/", "/home/u", "/data/Tarnwell/v3.15.0/0002_i18n.gz"},
        {"relative/data", "/home/u", "/home/u/.local/share/Tarnwell/v3.15.0/0002_i18n.gz"},
        {"", "/home/u", "/home/u/.local/share/Tarnwell/v3.15.0/0002_i18n.gz"},
        {std::nullopt, "/home/u/", "/home/u/.local/share/Tarnwell/v3.15.0/0002_i18n.gz"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases)
    {
        // Both variables are restored at the end of each pass, so no case sees another's settings.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(resolveSupportPath(translations), c.expected) << c.xdg.value_or("(unset)");
    }
    ScopedEnv xdg("XDG_DATA_HOME", "/data");
    EXPECT_EQ(resolveSupportPath("/Library/Application Support/Tarnwell/.assets/.textv.1"),
              "/data/Tarnwell/.assets/.textv.1");
    EXPECT_EQ(resolveSupportPath("/usr/share/fonts/x.ttf"), "/usr/share/fonts/x.ttf");
    // The shared prefix alone is not enough: another application's folder stays where it is.
    EXPECT_EQ(resolveSupportPath("/Library/Application Support/Other/x"), "/Library/Application Support/Other/x");
    EXPECT_EQ(resolveSupportPath(""), "");
}
