/*
 * Loads the user's preferences when RivetUserPrefs is constructed, repairs stored values that are
 * out of range and writes later changes back. The constructor runs init on its members, which
 * reads the record, enters the preference in the registry and synchronizes its domain. A change
 * goes through set, which updates memory first, then the record, then reports a failed write. The
 * preference classes supply fromStored, the one place where a raw stored number or string is
 * turned into a valid value.
 */
#include "framework/editor/core/RivetUserPrefs.h"

#include "product/data/RivetCheckedTables.h"
#include "product/data/RivetLanguageLists.h"
#include "product/defs/TNWUnits.h"

#include "framework/editor/core/RivetFileAlert.h"
#include "framework/editor/core/RivetWindowSize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace
{
// Indexed by the language's number, so the order must follow the enum. LanguagePref::fromStored
// matches saved text against these names: after a rename, the old saved text reads as the default.
constexpr const char* languageNames[] = {"English", "Korean",  "Japanese", "Portuguese",        "French",
                                         "Italian", "Spanish", "Arabic",   "ChineseSimplified", "ChineseTraditional",
                                         "Asemic",  "Hebrew",  "None"};

// With highest 2, stored 0 to 2 are kept, while 3 or -1 (4294967295 as unsigned) gives the
// fallback.
template <typename T>
T keepIfAtMost(int stored, unsigned int highest, T fallback)
{
    // Compared as unsigned: a negative stored number is out of range everywhere.
    return unsigned(stored) <= highest ? T(stored) : fallback;
}
} // namespace

namespace
{
/// Tells the user, once for each reason, that a preference they set could not be written: the
/// file keeps what it held and the change holds until the plug-in closes (the store tries again
/// at the next change). A write that succeeds again ends the reason.
void reportWriteFailure(const std::string& domain)
{
    // Static and keyed by domain, so preferences sharing a domain share the entry: a second one
    // failing for the same reason raises no further alert.
    static std::map<std::string, std::string> reported; // domain to the failure last shown
    const tnw::platform::WholeFileWrite failure = preferenceWriteFailure(domain);
    if (failure.written())
    {
        reported.erase(domain);
        return;
    }
    std::string& shown = reported[domain];
    if (shown == failure.detail())
        return;
    // Recorded before the alert is shown, so the same failure arriving meanwhile already counts as
    // reported.
    shown = failure.detail();
    const juce::String file = juce::String::fromUTF8(tnw::platform::prefFileForDomain(domain).c_str());
    RivetFileAlert::show("Preferences", "Could not write the preferences file: " + file + "\n"
                                            + juce::String::fromUTF8(failure.reason().c_str()) + "\n"
                                            + "The change holds until the plug-in is closed.");
}
} // namespace

template <typename T, typename Stored>
std::string Pref<T, Stored>::domain() const
{
    // Reads scope, which init must therefore set before it builds the record.
    return makePreferenceDomain(scope == prefScopeProduct ? "0002" : "");
}

template <typename T, typename Stored>
void Pref<T, Stored>::write(T v)
{
    // Sets the record only; init and set synchronize the domain afterwards.
    PrefType record(domain(), key());
    if constexpr (std::is_same_v<Stored, std::string>)
        record.setString(toStored(v));
    else
        record.setInt(toStored(v));
}

template <typename T, typename Stored>
void Pref<T, Stored>::read(PrefType& record, bool allowFallback, Prefs id)
{
    Stored stored{};
    if constexpr (std::is_same_v<Stored, std::string>)
        stored = record.getString();
    else
        stored = record.getInt();

    if (record.found)
    {
        // Converting there and back reveals a repair: a stored dark mode of 7 becomes the default,
        // no longer equals 7 and is written.
        value = fromStored(stored);
        // A valid stored value is never rewritten; a repaired one goes to the preference's own domain.
        if (toStored(value) != stored)
            write(value);
        return;
    }
    // A valid maker-wide value is kept in memory only, so this lookup repeats at each start until
    // set writes a product record.
    if (allowFallback && id == prefAlwaysOpenAdvPane && scope == prefScopeProduct)
    {
        // Older versions kept the advanced pane maker-wide: read that value once, copy it only if
        // it needs repair.
        const std::string makerDomain = makePreferenceDomain("");
        PrefType maker(makerDomain, key());
        // Passing false stops the recursion after one step. If the maker record is missing too,
        // the nested call takes the default and writes it to this preference's own domain, not the
        // maker's.
        read(maker, false, id);
        synchronizePreferences(makerDomain);
        return;
    }
    // Writing the default means the next start finds a record.
    value = defaultValue();
    write(value);
}

// Scope comes first because domain() depends on it, and synchronizing comes last to cover a write
// made by read. The registry keeps a raw pointer, so the preference must stay at its address while
// the registry is in use.
template <typename T, typename Stored>
void Pref<T, Stored>::init(PrefScope prefScope, Prefs id, std::map<Prefs, PrefBase*>& registry)
{
    scope = prefScope;
    PrefType record(domain(), key());
    read(record, true, id);
    registry[id] = this;
    synchronizePreferences(domain());
}

// The value is not checked here, as fromStored runs only on reading; callers must pass one in
// range. The failure is asked for after synchronizing, and the new value stays in memory either
// way.
template <typename T, typename Stored>
void Pref<T, Stored>::set(T v)
{
    value = v;
    write(v);
    synchronizePreferences(domain());
    reportWriteFailure(domain());
}

// The member bodies are in this source file, so a Pref of a further type needs its own line here
// to link.
template class Pref<AlwaysOpenAdvPane, int>;
template class Pref<DarkMode, int>;
template class Pref<RivetLanguage::Language, std::string>;
template class Pref<Metering, int>;
template class Pref<DoubleClickKeyEntry, int>;
template class Pref<GPUAcceleration, int>;
template class Pref<Scrolling, int>;
template class Pref<Tooltips, int>;
template class Pref<Granularity, int>;
template class Pref<int, int>;
template class Pref<HoverMarkers, int>;

// The default branch serves prefHoverMarkers. A new Id needs its own case, or it would share that
// preference's record.
template <typename T, Prefs Id>
std::string EnabledPref<T, Id>::key() const
{
    switch (Id)
    {
    case prefMetering:
        return "Metering";
    case prefScrolling:
        return "Scrolling";
    case prefTooltips:
        return "Tooltips";
    default:
        return "HoverMarkers";
    }
}

// Records are found by key(), so this wording can change without losing saved values.
template <typename T, Prefs Id>
std::string EnabledPref<T, Id>::displayName() const
{
    switch (Id)
    {
    case prefMetering:
        return "Enable Metering";
    case prefScrolling:
        return "Enable Scroll Input";
    case prefTooltips:
        return "Enable Tooltips";
    default:
        return "Enable Hover Markers";
    }
}

template class EnabledPref<Metering, prefMetering>;
template class EnabledPref<Scrolling, prefScrolling>;
template class EnabledPref<Tooltips, prefTooltips>;
template class EnabledPref<HoverMarkers, prefHoverMarkers>;

std::string AlwaysOpenAdvPanePref::valueName(AlwaysOpenAdvPane v) const
{
    return v == advPaneClosed ? "Closed in New Instances" : "Open in New Instances";
}

AlwaysOpenAdvPane AlwaysOpenAdvPanePref::fromStored(const int& s) const { return keepIfAtMost(s, 1, defaultValue()); }

std::string DarkModePref::valueName(DarkMode v) const
{
    if (v == darkModeOff)
        return "Off";
    return v == darkModeAuto ? "Auto" : "On";
}

DarkMode DarkModePref::fromStored(const int& s) const { return keepIfAtMost(s, 2, defaultValue()); }

std::string LanguagePref::valueName(RivetLanguage::Language v) const
{
    // The unsigned comparison also turns negative numbers away, giving an empty name.
    return unsigned(v) < std::size(languageNames) ? languageNames[unsigned(v)] : "";
}

RivetLanguage::Language LanguagePref::fromStored(const std::string& s) const
{
    // Only languages listed by allLanguages() can be restored, and the spelling must match
    // exactly.
    for (int language : allLanguages())
        if (s == valueName(RivetLanguage::Language(language)))
            return RivetLanguage::Language(language);
    return defaultValue();
}

DoubleClickKeyEntry DoubleClickKeyEntryPref::fromStored(const int& s) const
{
    return keepIfAtMost(s, 1, defaultValue());
}

GPUAcceleration GPUAccelerationPref::fromStored(const int& s) const { return keepIfAtMost(s, 1, defaultValue()); }

Granularity GranularityPref::fromStored(const int& s) const { return keepIfAtMost(s, 1, defaultValue()); }

std::string UIScalePref::valueName(int v) const
{
    // Five exact percentages have names. With percentPerWhole at 100, 93 becomes 0.93, then 9.3,
    // rounded to 9, and reads "Custom (0.9x)".
    std::string name;
    switch (v)
    {
    case 80:
        name = "Small";
        break;
    case 100:
        name = "Standard";
        break;
    case 120:
        name = "Large";
        break;
    case 140:
        name = "Extra Large";
        break;
    case 200:
        name = "XXL";
        break;
    default:
        name = "Custom";
        break;
    }
    // Rounded to a tenth in single precision, written with one decimal and a '.' in any locale.
    const float scale = std::round(float(v) / float(tnw_units::percentPerWhole) / 0.1f) * 0.1f;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof(text), scale, std::chars_format::fixed, 1).ptr;
    return name + " (" + std::string(text, end) + "x)";
}

// Out-of-range values move to the nearest end instead of the default, and values between steps are
// kept. This relies on the step table being in ascending order.
int UIScalePref::fromStored(const int& s) const
{
    // A scale beyond the steps makes a window too small to use or larger than any screen.
    return std::clamp(s, std::begin(windowSizeStepPercents)[0], *(std::end(windowSizeStepPercents) - 1));
}

// The scope given here decides which domain holds the saved value, so changing one leaves existing
// records behind; only the advanced pane has a fallback, from product to maker. The Prefs id must
// be the preference's own, since at() finds it by that id.
RivetUserPrefs::RivetUserPrefs()
{
    alwaysOpenAdvPane.init(prefScopeProduct, prefAlwaysOpenAdvPane, registry);
    darkMode.init(prefScopeMaker, prefDarkMode, registry);
    doubleClickKeyEntry.init(prefScopeMaker, prefDoubleClickKeyEntry, registry);
    gpuAcceleration.init(prefScopeMaker, prefGPUAcceleration, registry);
    language.init(prefScopeMaker, prefLanguage, registry);
    metering.init(prefScopeMaker, prefMetering, registry);
    scrolling.init(prefScopeMaker, prefScrolling, registry);
    tooltips.init(prefScopeMaker, prefTooltips, registry);
    uiScale.init(prefScopeProduct, prefUIScale, registry);
    hoverMarkers.init(prefScopeMaker, prefHoverMarkers, registry);
    granularity.init(prefScopeMaker, prefGranularity, registry);
}

// The reference points at a member of this object and must not outlive it.
PrefBase& RivetUserPrefs::at(Prefs id) const { return *checkedMapAt(registry, id); }
