// Direct access to the preference store for the editor tests: clearing the keys the editor's
// preferences use, writing raw values of any kind, and reading back what the code under test wrote.
// CTest points HOME and XDG_CONFIG_HOME into the build tree, so nothing touches a user's files.
#pragma once

#include "platform/prefs/TNWPlatformPreferences.h"

#include "framework/processor/RivetPreferences.h"

#include <string>
#include <sys/stat.h>
#include <variant>

namespace EditorStore
{
using namespace tnw::platform;

inline const std::string maker() { return makePreferenceDomain(""); }
inline const std::string product() { return makePreferenceDomain("0002"); }

inline const char* const allKeys[] = {"AlwaysOpenAdvPane", "DarkMode",    "Metering",       "DoubleClickKeyEntry",
                                      "Scrolling",         "Tooltips",    "UIScale",        "Language",
                                      "HoverMarkers",      "Granularity", "GPUAcceleration"};

/// Removes every preference key from both domains.
inline void clearAll()
{
    for (const char* key : allKeys)
    {
        prefSetAppValue(key, nullptr, maker());
        prefSetAppValue(key, nullptr, product());
    }
}

inline void putInt(const std::string& domain, const std::string& key, int v)
{
    const PrefValueRef value = prefCreateNumber(v);
    prefSetAppValue(key, value, domain);
    prefRelease(value);
}

inline void putDouble(const std::string& domain, const std::string& key, double v)
{
    const PrefValueRef value = prefCreateNumber(v);
    prefSetAppValue(key, value, domain);
    prefRelease(value);
}

inline void putString(const std::string& domain, const std::string& key, const std::string& v)
{
    const PrefValueRef value = prefCreateString(v);
    prefSetAppValue(key, value, domain);
    prefRelease(value);
}

/// Stores a valid value under every key in its own domain and synchronises both domains.
inline void populateValid()
{
    for (const char* key : allKeys)
    {
        const std::string k = key;
        if (k == "Language")
            putString(maker(), k, "English");
        else if (k == "UIScale" || k == "AlwaysOpenAdvPane")
            putInt(product(), k, k == "UIScale" ? 120 : 1);
        else
            putInt(maker(), k, 0);
    }
    prefAppSynchronize(maker());
    prefAppSynchronize(product());
}

/// Identifies one version of a domain's file: a synchronise that had something to write replaces the
/// file (a new inode); one with nothing to write leaves it.
struct FileVersion
{
    explicit FileVersion(const std::string& domain)
    {
        struct stat s
        {};
        if (::stat(prefFileForDomain(domain).c_str(), &s) == 0)
            inode = s.st_ino;
    }
    bool operator==(const FileVersion& o) const { return inode == o.inode; }
    ino_t inode = 0;
};

/// What is stored: nothing, an int, or a string ("<other>" for a number that is not an int).
inline std::variant<std::monostate, int, std::string> read(const std::string& domain, const std::string& key)
{
    const PrefValueRef value = prefCopyAppValue(key, domain);
    if (value == nullptr)
        return std::monostate{};
    std::variant<std::monostate, int, std::string> result = std::string("<other>");
    if (prefGetTypeID(value) == prefStringTypeID())
    {
        std::string buffer(16384, '\0');
        result = prefStringGetCString(value, buffer.data(), buffer.size()) ? std::string(buffer.c_str())
                                                                           : std::string("<too long>");
    }
    else if (int v = 0; prefNumberGetInt(value, v))
        result = v;
    prefRelease(value);
    return result;
}
} // namespace EditorStore
