// Platform preferences store: the narrow set of calls the framework's preference storage makes.
// Per-user, persistent values under a key within a domain (a reverse-DNS name), read and written
// in memory and made persistent by synchronising the domain.
//
// Values are reference-counted, immutable objects of two types: a number (holding an int or a
// double) and a UTF-8 string. A create or copy call hands the caller one reference, which the
// caller releases.
//
// Storage: one file per domain, "<config>/Tarnwell/<domain>.settings", where <config> is
// $XDG_CONFIG_HOME when it is set to an absolute path, otherwise $HOME/.config; the domain is made
// a legal file name. The file is a JSON object of key -> value (numbers keep whether they are
// integers, strings are kept byte for byte). A missing or empty file is an empty store. One whose
// text is not a JSON object (garbage, a file cut short) is copied beside itself as
// "<file>.damaged", said once on standard error and in damage(), and is then an empty store,
// replaced at the next synchronise. A file that cannot be read (unreadable, not a regular file,
// over 1 MiB, nested over 64 levels), or a damaged one whose copy cannot be made, is never written
// over: the store runs on what is in memory (the defaults the preferences write), keeps the writes
// made meanwhile in memory only, says why once on standard error and in problem(), and takes the
// file in again at the first synchronise that can read it. Only a regular file is read, and it is
// opened without blocking.
//
// Writing goes through the whole-file writer (TNWWholeFileWrite.h): a write that fails (a full
// disk) leaves the file as it was, keeps the changes pending for the next synchronise, and is said
// once on standard error and kept in lastWriteFailure() until a write succeeds. The first use of a
// domain's store removes the temporary files a killed process left beside its file.
//
// Threads: any thread. One store object per domain is shared by the whole process and guarded by
// a mutex. Synchronising takes an inter-process lock (an advisory lock on "<file>.lock"), re-reads
// the file, lays this object's writes since its last synchronise over it and writes the result to
// a temporary file that replaces the old one, so two processes that write different keys keep both.
#pragma once

#include "platform/filewrite/TNWWholeFileWrite.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tnw::platform
{
struct PrefValue;
using PrefValueRef = const PrefValue*;
using PrefTypeID = unsigned long;

/// Type identifiers of the two value types.
PrefTypeID prefNumberTypeID() noexcept;
PrefTypeID prefStringTypeID() noexcept;
/// The type identifier of `value` (not null).
PrefTypeID prefGetTypeID(PrefValueRef value) noexcept;

/// A number holding an int, or a double.
PrefValueRef prefCreateNumber(int value);
PrefValueRef prefCreateNumber(double value);
/// A string from UTF-8 `text`; null when the text is not valid UTF-8.
PrefValueRef prefCreateString(const std::string& text);
void prefRetain(PrefValueRef value) noexcept;
void prefRelease(PrefValueRef value) noexcept;

/// A number as an int: a double is truncated toward zero and saturated to the int range (NaN
/// gives 0). Returns true when the conversion was exact. False for a string.
bool prefNumberGetInt(PrefValueRef value, int& out) noexcept;
/// Copies a string's bytes and a terminating zero into `buffer` of `size` bytes; false, and the
/// buffer untouched, when the text needs more room or the value is not a string.
bool prefStringGetCString(PrefValueRef value, char* buffer, std::size_t size) noexcept;

/// The value of `key` in `domain` (one reference for the caller), or null when there is none.
PrefValueRef prefCopyAppValue(const std::string& key, const std::string& domain);
/// Stores `value` under `key` in `domain` in memory; a null value removes the key.
void prefSetAppValue(const std::string& key, PrefValueRef value, const std::string& domain);
/// Writes this process's changes of `domain` to its file and takes in other processes' changes.
/// False when the file could not be written (it keeps what it held, and the changes stay pending
/// for the next call) or could not be read (it is kept as it is, and the changes stay in memory
/// only).
bool prefAppSynchronize(const std::string& domain);

/// The file of `domain`.
std::string prefFileForDomain(const std::string& domain);

/// Why `domain`'s file is not used (its path and the reason), or empty while it is.
std::string prefDomainProblem(const std::string& domain);
/// The damaged file found in `domain`'s place and where its copy was kept, or empty.
std::string prefDomainDamage(const std::string& domain);
/// The last write of `domain`'s file that failed, until one succeeds (written() while none did).
WholeFileWrite prefDomainWriteFailure(const std::string& domain);

/// One domain's store on one file. The calls above share one per domain; a test or a tool may
/// make further ones to stand for another process.
class PreferenceStore
{
public:
    explicit PreferenceStore(std::string file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    PrefValueRef copyValue(const std::string& key);
    void setValue(const std::string& key, PrefValueRef value);
    bool synchronize();
    /// Why the file is not taken in (its path and the reason); empty while it is.
    std::string problem();
    /// The damaged file this store found and where its copy was kept; empty when none.
    std::string damage();
    /// The last write that failed, until one succeeds.
    WholeFileWrite lastWriteFailure();

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace tnw::platform
