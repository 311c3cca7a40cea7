/*
 * Reads and writes typed preferences through value references that have to be released. Each
 * reference a PrefType method gets, by copying or creating a value, is released in that same
 * method. `found` is rewritten by each call, so it describes only the latest one.
 */
#include "framework/processor/RivetPreferences.h"

#include <array>
#include <utility>

namespace
{
// The maker's reverse-DNS name on the reserved host that belongs to no one.
constexpr const char* makerDomain = "example.tarnwell";
// Includes the terminating zero that getString needs to end its text.
constexpr std::size_t stringBufferSize = 8192;
} // namespace

std::string makePreferenceDomain(const std::string& suffix)
{
    // A suffix of "0002" gives "example.tarnwell.0002"; no suffix gives the bare name, without a
    // trailing dot.
    return suffix.empty() ? std::string(makerDomain) : std::string(makerDomain) + "." + suffix;
}

bool copyPreferenceValue(const std::string& domain, const std::string& key, PrefTypeID expectedType, PrefValueRef& out)
{
    const PrefValueRef value = tnw::platform::prefCopyAppValue(key, domain);
    if (value == nullptr)
        return false;
    if (tnw::platform::prefGetTypeID(value) != expectedType)
    {
        // A false result hands the caller no reference, so the mismatched value has to be released
        // here or it would leak.
        tnw::platform::prefRelease(value);
        return false;
    }
    // `out` is touched only on success, so a caller's null stays null on failure.
    out = value;
    return true;
}

void setPreferenceValue(const std::string& domain, const std::string& key, PrefValueRef value)
{
    tnw::platform::prefSetAppValue(key, value, domain);
}

void synchronizePreferences(std::string domain) { (void)tnw::platform::prefAppSynchronize(domain); }

void releaseIfNotNull(PrefValueRef value)
{
    if (value != nullptr)
        tnw::platform::prefRelease(value);
}

std::string preferenceStoreProblem(const std::string& domain) { return tnw::platform::prefDomainProblem(domain); }

std::string preferenceStoreDamage(const std::string& domain) { return tnw::platform::prefDomainDamage(domain); }

tnw::platform::WholeFileWrite preferenceWriteFailure(const std::string& domain)
{
    return tnw::platform::prefDomainWriteFailure(domain);
}

int PrefType::getInt()
{
    PrefValueRef value = nullptr;
    if (!copyPreferenceValue(domain, key, tnw::platform::prefNumberTypeID(), value))
    {
        found = false;
        return 0;
    }
    int result = 0;
    // A number may exist and still leave `found` false when its conversion is not exact, so
    // callers must test `found` and not the result.
    found = tnw::platform::prefNumberGetInt(value, result);
    releaseIfNotNull(value);
    return result;
}

std::string PrefType::getString()
{
    PrefValueRef value = nullptr;
    found = copyPreferenceValue(domain, key, tnw::platform::prefStringTypeID(), value);
    if (!found)
        return {};
    // The zero fill matters because the copy's result is ignored: if nothing is written, the
    // buffer still reads as an empty text.
    std::array<char, stringBufferSize> buffer{};
    (void)tnw::platform::prefStringGetCString(value, buffer.data(), buffer.size());
    releaseIfNotNull(value);
    return std::string(buffer.data());
}

void PrefType::setInt(int value)
{
    const PrefValueRef number = tnw::platform::prefCreateNumber(value);
    setPreferenceValue(domain, key, number);
    // The reference made above belongs to this method, so it is released once the store call has
    // returned.
    releaseIfNotNull(number);
    found = true;
}

void PrefType::setString(const std::string& text)
{
    // A text the store cannot hold (not UTF-8) leaves the stored value as it was.
    if (const PrefValueRef string = tnw::platform::prefCreateString(text))
    {
        setPreferenceValue(domain, key, string);
        releaseIfNotNull(string);
    }
    // Set even when the text was refused, so after a write `found` does not tell whether the value
    // was stored.
    found = true;
}
