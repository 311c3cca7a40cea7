#include "platform/prefs/TNWPlatformPreferences.h"

#include "platform/boundedread/TNWBoundedRead.h"
#include "platform/filewrite/TNWWholeFileWrite.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace tnw::platform
{
namespace
{
using Stored = std::variant<int, double, std::string>;

constexpr PrefTypeID numberTypeID = 22;
constexpr PrefTypeID stringTypeID = 7;
} // namespace

struct PrefValue
{
    explicit PrefValue(Stored v) : stored(std::move(v)) {}
    mutable std::atomic<long> references{1};
    const Stored stored;
};

namespace
{
PrefValueRef makeValue(Stored v) { return new PrefValue(std::move(v)); }

bool validUTF8(const std::string& text)
{
    try
    {
        (void)nlohmann::json(text).dump();
        return true;
    }
    catch (const nlohmann::json::type_error&)
    {
        return false;
    }
}

std::optional<Stored> storedOf(const nlohmann::json& v)
{
    if (v.is_number_integer())
    {
        if (v.is_number_unsigned())
        {
            const auto u = v.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<int>::max()))
                return Stored(int(u));
            return Stored(double(u));
        }
        const auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return Stored(int(i));
        return Stored(double(i));
    }
    if (v.is_number_float())
        return Stored(v.get<double>());
    if (v.is_string())
        return Stored(v.get<std::string>());
    return std::nullopt;
}

nlohmann::json jsonOf(const Stored& s)
{
    if (const int* i = std::get_if<int>(&s))
        return *i;
    if (const double* d = std::get_if<double>(&s))
        return *d;
    return std::get<std::string>(s);
}

using Values = std::map<std::string, Stored>;

/// Far above any real preferences file (a few hundred bytes), far below what would stall a reader.
constexpr std::size_t maxFileBytes = std::size_t(1) << 20;
/// A preferences file is one flat object; anything nested this deep is not one of ours.
constexpr unsigned maxNesting = 64;

/// What a preferences file holds. A non-empty `problem` says why the file could not be read at
/// all (or was not, being out of bounds): its values are unknown, so it must not be written over.
/// A non-empty `damage` says that it held no JSON object and where a copy of it was kept: it is
/// then an empty store, replaced at the next synchronise.
struct FileContents
{
    Values values;
    std::string problem;
    std::string damage;
};

/// The values of `file`; empty for a missing or empty file. A text that is not a JSON object is
/// copied beside the file as "<file>.damaged" first (through the whole-file writer), so that the
/// defaults written over it lose nothing; a file whose copy cannot be made is kept as it is, as one
/// that cannot be read. Members of other types are left out.
FileContents readFile(const std::string& file)
{
    FileContents contents;
    const BoundedRead read = readBoundedFile(file, maxFileBytes);
    if (read.status == BoundedReadStatus::missing)
        return contents;
    if (read.status != BoundedReadStatus::ok)
    {
        contents.problem = file + " " + read.problem;
        return contents;
    }
    if (read.bytes.empty())
        return contents;
    if (!jsonNestingWithin(read.bytes, maxNesting))
    {
        contents.problem = file + " nests deeper than " + std::to_string(maxNesting) + " levels";
        return contents;
    }
    const nlohmann::json document = nlohmann::json::parse(read.bytes, nullptr, false, false);
    if (!document.is_object())
    {
        const std::string kept = file + ".damaged";
        const WholeFileWrite copy = writeWholeFile(kept, read.bytes);
        if (!copy)
            contents.problem = file + " is not valid JSON, and no copy of it could be kept (" + copy.detail() + ")";
        else
            contents.damage =
                file + " is not valid JSON: it is kept as " + kept + ", and the preferences start from their defaults";
        return contents;
    }
    for (const auto& [key, value] : document.items())
        if (auto s = storedOf(value))
            contents.values.emplace(key, std::move(*s));
    return contents;
}

/// Writes `values` whole in place of `file` (see TNWWholeFileWrite.h).
WholeFileWrite replaceFile(const std::string& file, const Values& values)
{
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values)
        document[key] = jsonOf(value);
    const std::string bytes = document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return writeWholeFile(file, bytes);
}

bool makeDirectories(const std::string& directory)
{
    if (directory.empty())
        return false;
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1))
    {
        const std::string part = directory.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/tmp";
}

/// `domain` with every character that cannot stand in a file name replaced by '_'.
std::string legalFileName(const std::string& domain)
{
    std::string name = domain;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:*?\"<>|", c) != nullptr)
            c = '_';
    return name;
}
} // namespace

PrefTypeID prefNumberTypeID() noexcept { return numberTypeID; }

PrefTypeID prefStringTypeID() noexcept { return stringTypeID; }

PrefTypeID prefGetTypeID(PrefValueRef value) noexcept
{
    return std::holds_alternative<std::string>(value->stored) ? stringTypeID : numberTypeID;
}

PrefValueRef prefCreateNumber(int value) { return makeValue(Stored(value)); }

PrefValueRef prefCreateNumber(double value) { return makeValue(Stored(value)); }

PrefValueRef prefCreateString(const std::string& text)
{
    if (!validUTF8(text))
        return nullptr;
    return makeValue(Stored(text));
}

void prefRetain(PrefValueRef value) noexcept { value->references.fetch_add(1, std::memory_order_relaxed); }

void prefRelease(PrefValueRef value) noexcept
{
    if (value->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete value;
}

bool prefNumberGetInt(PrefValueRef value, int& out) noexcept
{
    if (const int* i = std::get_if<int>(&value->stored))
    {
        out = *i;
        return true;
    }
    const double* d = std::get_if<double>(&value->stored);
    if (d == nullptr)
        return false;
    if (std::isnan(*d))
    {
        out = 0;
        return false;
    }
    const double t = std::trunc(*d);
    if (t <= double(std::numeric_limits<int>::min()))
        out = std::numeric_limits<int>::min();
    else if (t >= double(std::numeric_limits<int>::max()))
        out = std::numeric_limits<int>::max();
    else
        out = int(t);
    return double(out) == *d;
}

bool prefStringGetCString(PrefValueRef value, char* buffer, std::size_t size) noexcept
{
    const std::string* s = std::get_if<std::string>(&value->stored);
    if (s == nullptr || s->size() + 1 > size)
        return false;
    std::memcpy(buffer, s->c_str(), s->size() + 1);
    return true;
}

std::string prefFileForDomain(const std::string& domain)
{
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        config = xdg;
    else
        config = homeDirectory() + "/.config";
    return config + "/Tarnwell/" + legalFileName(domain) + ".settings";
}

struct PreferenceStore::State
{
    std::mutex mutex;
    std::string file;
    bool loaded = false;
    Values values;
    /// Writes since the last successful synchronise; an empty entry is a removal.
    std::map<std::string, std::optional<Stored>> pending;
    /// Why the file is not taken in (and kept as it is); empty while it is used.
    std::string problem;
    /// The damaged file this store found and kept a copy of (see FileContents).
    std::string damage;
    /// The last write that failed, until one succeeds.
    WholeFileWrite writeFailure;

    void loadOnce()
    {
        if (!loaded)
        {
            // Temporary files left by a process killed while it wrote this file.
            removeLeftoverTemporaries(file);
            FileContents contents = readFile(file);
            values = std::move(contents.values);
            noteProblem(contents.problem);
            noteDamage(contents.damage);
            loaded = true;
        }
    }

    /// Keeps the latest problem and says it once on standard error when it is new.
    void noteProblem(const std::string& latest)
    {
        if (!latest.empty() && latest != problem)
            std::fprintf(stderr, "Tarnwell preferences: %s; it is kept as it is and the settings are not saved.\n",
                         latest.c_str());
        problem = latest;
    }

    /// Keeps the damage found (for the rest of the run) and says it once on standard error.
    void noteDamage(const std::string& found)
    {
        if (found.empty() || found == damage)
            return;
        std::fprintf(stderr, "Tarnwell preferences: %s.\n", found.c_str());
        damage = found;
    }

    /// Keeps the result of a write and says a failure once on standard error when it is new.
    void noteWrite(const WholeFileWrite& result)
    {
        if (!result && result.detail() != writeFailure.detail())
            std::fprintf(stderr,
                         "Tarnwell preferences: %s could not be written: %s The file keeps what it held, and the "
                         "changes are kept in memory until a write succeeds.\n",
                         file.c_str(), result.detail().c_str());
        writeFailure = result;
    }
};

PreferenceStore::PreferenceStore(std::string file) : state(std::make_unique<State>()) { state->file = std::move(file); }

PreferenceStore::~PreferenceStore() = default;

std::string PreferenceStore::problem()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loadOnce();
    return state->problem;
}

std::string PreferenceStore::damage()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loadOnce();
    return state->damage;
}

WholeFileWrite PreferenceStore::lastWriteFailure()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->writeFailure;
}

PrefValueRef PreferenceStore::copyValue(const std::string& key)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loadOnce();
    const auto found = state->values.find(key);
    return found == state->values.end() ? nullptr : makeValue(found->second);
}

void PreferenceStore::setValue(const std::string& key, PrefValueRef value)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loadOnce();
    if (value == nullptr)
    {
        state->values.erase(key);
        state->pending[key] = std::nullopt;
    }
    else
    {
        state->values.insert_or_assign(key, value->stored);
        state->pending[key] = value->stored;
    }
}

bool PreferenceStore::synchronize()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    const std::string& file = state->file;
    const std::size_t slash = file.rfind('/');
    makeDirectories(slash == std::string::npos ? std::string() : file.substr(0, slash));

    // The advisory lock serialises synchronising processes; a lock that cannot be had (a read-only
    // folder) still lets the store take in the file as it is.
    const int lockFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (lockFd >= 0)
        while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR)
        {
        }

    if (!state->loaded)
        removeLeftoverTemporaries(file);
    FileContents contents = readFile(file);
    state->noteProblem(contents.problem);
    state->noteDamage(contents.damage);
    bool written = state->pending.empty();
    if (!contents.problem.empty())
    {
        // The file is never written over, and the writes made meanwhile stay in memory only: they
        // were made without its values (the defaults the preferences write for missing keys), so
        // they must not replace them once the file can be read again.
        state->pending.clear();
    }
    else
    {
        Values& merged = contents.values;
        for (const auto& [key, value] : state->pending)
        {
            if (value)
                merged.insert_or_assign(key, *value);
            else
                merged.erase(key);
        }
        if (!written)
        {
            const WholeFileWrite result = replaceFile(file, merged);
            state->noteWrite(result);
            written = result.written();
        }
        if (written)
            state->pending.clear();
        state->values = std::move(merged);
        state->loaded = true;
    }

    if (lockFd >= 0)
    {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
    }
    return written;
}

namespace
{
PreferenceStore& storeFor(const std::string& domain)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::unique_ptr<PreferenceStore>> stores;
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& store = stores[domain];
    if (store == nullptr)
        store = std::make_unique<PreferenceStore>(prefFileForDomain(domain));
    return *store;
}
} // namespace

PrefValueRef prefCopyAppValue(const std::string& key, const std::string& domain)
{
    return storeFor(domain).copyValue(key);
}

void prefSetAppValue(const std::string& key, PrefValueRef value, const std::string& domain)
{
    storeFor(domain).setValue(key, value);
}

bool prefAppSynchronize(const std::string& domain) { return storeFor(domain).synchronize(); }

std::string prefDomainProblem(const std::string& domain) { return storeFor(domain).problem(); }

std::string prefDomainDamage(const std::string& domain) { return storeFor(domain).damage(); }

WholeFileWrite prefDomainWriteFailure(const std::string& domain) { return storeFor(domain).lastWriteFailure(); }
} // namespace tnw::platform
