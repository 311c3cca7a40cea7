#include "platform/prefs/TNWPlatformPreferences.h"

#include "platform/boundedread/TNWBoundedRead.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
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
PrefValueRef makeValue(Stored v)
{
    return new PrefValue(std::move(v));
}

bool validUTF8(const std::string& text)
{
    try
    {
        (void) nlohmann::json(text).dump();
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
struct FileContents
{
    Values values;
    std::string problem;
};

/// The values of `file`; empty for a missing or empty file and for a text that is not a JSON
/// object. Members of other types are left out.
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
    // A text that is not a JSON object holds no values to keep: an empty store, replaced at the next
    // synchronise, as a missing file.
    const nlohmann::json document = nlohmann::json::parse(read.bytes, nullptr, false, false);
    if (!document.is_object())
        return contents;
    for (const auto& [key, value] : document.items())
        if (auto s = storedOf(value))
            contents.values.emplace(key, std::move(*s));
    return contents;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

/// Writes `values` to a temporary file beside `file` and renames it over `file`.
bool replaceFile(const std::string& file, const Values& values)
{
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values)
        document[key] = jsonOf(value);
    const std::string bytes = document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string temporary = file + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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

PrefTypeID prefNumberTypeID() noexcept
{
    return numberTypeID;
}

PrefTypeID prefStringTypeID() noexcept
{
    return stringTypeID;
}

PrefTypeID prefGetTypeID(PrefValueRef value) noexcept
{
    return std::holds_alternative<std::string>(value->stored) ? stringTypeID : numberTypeID;
}

PrefValueRef prefCreateNumber(int value)
{
    return makeValue(Stored(value));
}

PrefValueRef prefCreateNumber(double value)
{
    return makeValue(Stored(value));
}

PrefValueRef prefCreateString(const std::string& text)
{
    if (!validUTF8(text))
        return nullptr;
    return makeValue(Stored(text));
}

void prefRetain(PrefValueRef value) noexcept
{
    value->references.fetch_add(1, std::memory_order_relaxed);
}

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

    void loadOnce()
    {
        if (!loaded)
        {
            FileContents contents = readFile(file);
            values = std::move(contents.values);
            noteProblem(contents.problem);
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
};

PreferenceStore::PreferenceStore(std::string file) : state(std::make_unique<State>())
{
    state->file = std::move(file);
}

PreferenceStore::~PreferenceStore() = default;

std::string PreferenceStore::problem()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loadOnce();
    return state->problem;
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

    FileContents contents = readFile(file);
    state->noteProblem(contents.problem);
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
        written = written || replaceFile(file, merged);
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

bool prefAppSynchronize(const std::string& domain)
{
    return storeFor(domain).synchronize();
}

std::string prefDomainProblem(const std::string& domain)
{
    return storeFor(domain).problem();
}
} // namespace tnw::platform
