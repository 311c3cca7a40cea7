// Preference storage: the thin layer through which the editor's preferences read and write their
// values in the platform preferences store. It knows no keys; the preferences do. Two scopes:
// maker-wide values (domain makePreferenceDomain("")) and product values
// (makePreferenceDomain("0002")).
//
// Reading: make a PrefType with the domain and key, call getInt or getString, and use the result
// only when `found` is true. Writing: setInt or setString, then synchronizePreferences.
//
// Threads: no state of its own; any thread (the store guards itself).
#pragma once

#include "platform/prefs/TNWPlatformPreferences.h"

#include <string>

using PrefValueRef = tnw::platform::PrefValueRef;
using PrefTypeID = tnw::platform::PrefTypeID;

/// The maker's preference domain, followed by "." and `suffix` when the suffix is not empty.
std::string makePreferenceDomain(const std::string& suffix);

/// True, handing the caller one reference to the value in `out`, only when `key` exists in
/// `domain` with the type `expectedType`; a value of another type is released and false returned.
bool copyPreferenceValue(const std::string& domain, const std::string& key, PrefTypeID expectedType, PrefValueRef& out);
/// Stores `value` under `key` in `domain` (in memory until synchronised).
void setPreferenceValue(const std::string& domain, const std::string& key, PrefValueRef value);
/// Writes the domain's pending changes and takes in other processes' changes; the result is not
/// looked at.
void synchronizePreferences(std::string domain);
/// Releases `value` unless it is null.
void releaseIfNotNull(PrefValueRef value);
/// Why the store of `domain` does not use its file (path and reason), or empty while it does: the
/// preferences then run on what is in memory and the file is kept as it is.
std::string preferenceStoreProblem(const std::string& domain);
/// The damaged file the store of `domain` found in its file's place (not valid JSON) and where it
/// kept a copy of it, or empty.
std::string preferenceStoreDamage(const std::string& domain);
/// The last write of `domain`'s file that failed (the file kept what it held), until one
/// succeeds; written() while none failed.
tnw::platform::WholeFileWrite preferenceWriteFailure(const std::string& domain);

/// One stored preference.
struct PrefType
{
    PrefType(std::string preferenceDomain, std::string preferenceKey)
        : key(std::move(preferenceKey)),
          domain(std::move(preferenceDomain))
    {
    }

    /// The stored number as an int (a double truncated toward zero, limited to the int range);
    /// `found` only when a number exists and converts exactly. 0 when none.
    int getInt();
    /// The stored string, copied through a zero-filled buffer of 8192 bytes: a text that needs more
    /// than 8191 bytes gives the empty text with `found` true. Empty and `found` false when none.
    std::string getString();
    /// Stores `value`; `found` becomes true.
    void setInt(int value);
    /// Stores `text` (UTF-8); `found` becomes true. A text that is not valid UTF-8 is not stored.
    void setString(const std::string& text);

    std::string key;
    std::string domain;
    bool found = false;
};
