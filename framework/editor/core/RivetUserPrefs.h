// The editor's eleven user preferences. They live in the platform preferences store, shared by every
// instance on the machine: nine in the maker's domain, the advanced pane and the window size in the
// product's domain. An editor constructs one RivetUserPrefs, which reads every preference once,
// repairs what is missing or invalid by writing the corrected value back, and registers each
// preference by id. Afterwards only the setters change a value; each writes and synchronises at once.
// An open editor never re-reads the store.
//
// Threads: message thread only.
#pragma once

#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetPreferences.h"

#include <cstdint>
#include <map>
#include <string>

/// Preference ids, the keys of the registry.
enum Prefs : int
{
    prefAlwaysOpenAdvPane = 0,
    prefDarkMode = 1,
    prefMetering = 2,
    prefDoubleClickKeyEntry = 3,
    prefScrolling = 4,
    prefTooltips = 5,
    prefUIScale = 6,
    prefLanguage = 7,
    prefHoverMarkers = 8,
    prefGranularity = 9,
    prefGPUAcceleration = 10
};

/// Where a preference is stored: the maker's domain or the product's.
enum PrefScope : int
{
    prefScopeMaker = 0,
    prefScopeProduct = 1
};

enum AlwaysOpenAdvPane : uint8_t
{
    advPaneClosed = 0,
    advPaneOpen = 1
};
enum Metering : uint8_t
{
    meteringDisabled = 0,
    meteringEnabled = 1
};
enum Scrolling : uint8_t
{
    scrollingDisabled = 0,
    scrollingEnabled = 1
};
enum Tooltips : uint8_t
{
    tooltipsDisabled = 0,
    tooltipsEnabled = 1
};
enum HoverMarkers : uint8_t
{
    hoverMarkersDisabled = 0,
    hoverMarkersEnabled = 1
};
enum DarkMode : int
{
    darkModeOff = 0,
    darkModeOn = 1,
    darkModeAuto = 2
};
enum DoubleClickKeyEntry : int
{
    keyEntrySingleClick = 0,
    keyEntryDoubleClick = 1
};
enum Granularity : int
{
    controlGranularityStandard = 0,
    controlGranularityCoarse = 1
};
enum GPUAcceleration : int
{
    gpuReduced = 0,
    gpuEnabled = 1
};

/// What menus and the diagnostics report read of any preference.
class PrefBase
{
public:
    PrefBase() = default;
    PrefBase(const PrefBase&) = delete;
    PrefBase& operator=(const PrefBase&) = delete;
    virtual ~PrefBase() = default;

    /// The stored key.
    virtual std::string key() const = 0;
    /// The text menus and the report show for the preference.
    virtual std::string displayName() const = 0;
    /// The name of the current value.
    virtual std::string currentValueName() const = 0;

    PrefScope scope = prefScopeMaker;
};

/// One preference of value type T stored as Stored (int, or std::string for the language).
template <typename T, typename Stored>
class Pref : public PrefBase
{
public:
    std::string currentValueName() const override { return valueName(value); }
    /// The name of `v`.
    virtual std::string valueName(T v) const = 0;
    virtual T defaultValue() const = 0;
    /// The value to use for a stored one.
    virtual T fromStored(const Stored& stored) const = 0;
    /// The form in which `v` is written.
    virtual Stored toStored(T v) const = 0;

    /// Stores the scope, reads the preference (repairing the store), registers it under `id` and
    /// synchronises its domain.
    void init(PrefScope prefScope, Prefs id, std::map<Prefs, PrefBase*>& registry);
    /// Stores `v` unchecked, writes it and synchronises at once.
    void set(T v);
    /// The preference's own domain.
    std::string domain() const;

    T value{};

private:
    void read(PrefType& record, bool allowFallback, Prefs id);
    void write(T v);
};

class AlwaysOpenAdvPanePref final : public Pref<AlwaysOpenAdvPane, int>
{
public:
    std::string key() const override { return "AlwaysOpenAdvPane"; }
    std::string displayName() const override { return "Advanced Pane"; }
    std::string valueName(AlwaysOpenAdvPane v) const override;
    AlwaysOpenAdvPane defaultValue() const override { return advPaneClosed; }
    AlwaysOpenAdvPane fromStored(const int& s) const override;
    int toStored(AlwaysOpenAdvPane v) const override { return int(v); }
};

class DarkModePref final : public Pref<DarkMode, int>
{
public:
    std::string key() const override { return "DarkMode"; }
    std::string displayName() const override { return "Dark Mode"; }
    std::string valueName(DarkMode v) const override;
    DarkMode defaultValue() const override { return darkModeAuto; }
    DarkMode fromStored(const int& s) const override;
    int toStored(DarkMode v) const override { return int(v); }
};

class LanguagePref final : public Pref<RivetLanguage::Language, std::string>
{
public:
    std::string key() const override { return "Language"; }
    std::string displayName() const override { return "Language"; }
    /// "English" ... "None" for 0 to 12; "" for any other value.
    std::string valueName(RivetLanguage::Language v) const override;
    RivetLanguage::Language defaultValue() const override { return RivetLanguage::None; }
    /// The language whose name equals `s` exactly, else None.
    RivetLanguage::Language fromStored(const std::string& s) const override;
    std::string toStored(RivetLanguage::Language v) const override { return valueName(v); }
};

/// The three enable/disable preferences share their rules.
template <typename T, Prefs Id>
class EnabledPref final : public Pref<T, int>
{
public:
    std::string key() const override;
    std::string displayName() const override;
    std::string valueName(T v) const override { return v == T(0) ? "Disabled" : "Enabled"; }
    T defaultValue() const override { return T(1); }
    T fromStored(const int& s) const override { return unsigned(s) <= 1u ? T(s) : defaultValue(); }
    int toStored(T v) const override { return int(v); }
};

using MeteringPref = EnabledPref<Metering, prefMetering>;
using ScrollingPref = EnabledPref<Scrolling, prefScrolling>;
using TooltipsPref = EnabledPref<Tooltips, prefTooltips>;
using HoverMarkersPref = EnabledPref<HoverMarkers, prefHoverMarkers>;

class DoubleClickKeyEntryPref final : public Pref<DoubleClickKeyEntry, int>
{
public:
    std::string key() const override { return "DoubleClickKeyEntry"; }
    std::string displayName() const override { return "Keyboard Focus"; }
    std::string valueName(DoubleClickKeyEntry v) const override
    {
        return v == keyEntryDoubleClick ? "Double-Click" : "Single-Click";
    }
    DoubleClickKeyEntry defaultValue() const override { return keyEntrySingleClick; }
    DoubleClickKeyEntry fromStored(const int& s) const override;
    int toStored(DoubleClickKeyEntry v) const override { return int(v); }
};

class GPUAccelerationPref final : public Pref<GPUAcceleration, int>
{
public:
    std::string key() const override { return "GPUAcceleration"; }
    std::string displayName() const override { return "GPU Acceleration"; }
    std::string valueName(GPUAcceleration v) const override { return v == gpuReduced ? "Reduced" : "Enabled"; }
    GPUAcceleration defaultValue() const override { return gpuEnabled; }
    GPUAcceleration fromStored(const int& s) const override;
    int toStored(GPUAcceleration v) const override { return int(v); }
};

class GranularityPref final : public Pref<Granularity, int>
{
public:
    std::string key() const override { return "Granularity"; }
    std::string displayName() const override { return "Control Granularity"; }
    std::string valueName(Granularity v) const override
    {
        return v == controlGranularityCoarse ? "Coarse" : "Standard";
    }
    Granularity defaultValue() const override { return controlGranularityStandard; }
    Granularity fromStored(const int& s) const override;
    int toStored(Granularity v) const override { return int(v); }
};

/// The window size in percent of the base size; a stored number is limited to the range of the
/// window-size steps, 80 to 200 (the setter stores any number unchecked).
class UIScalePref final : public Pref<int, int>
{
public:
    std::string key() const override { return "UIScale"; }
    std::string displayName() const override { return "Window Size"; }
    /// "Small", "Standard", "Large", "Extra Large", "XXL" for 80, 100, 120, 140, 200, else "Custom";
    /// then " (", the scale to one decimal, "x)".
    std::string valueName(int v) const override;
    int defaultValue() const override { return 100; }
    int fromStored(const int& s) const override;
    int toStored(int v) const override { return v; }
};

class RivetUserPrefs
{
public:
    /// Reads every preference (ids 0, 1, 3, 10, 7, 2, 4, 5, 6, 8, 9), repairing the store.
    RivetUserPrefs();
    RivetUserPrefs(const RivetUserPrefs&) = delete;
    RivetUserPrefs& operator=(const RivetUserPrefs&) = delete;

    AlwaysOpenAdvPanePref alwaysOpenAdvPane;
    DarkModePref darkMode;
    LanguagePref language;
    MeteringPref metering;
    DoubleClickKeyEntryPref doubleClickKeyEntry;
    GPUAccelerationPref gpuAcceleration;
    ScrollingPref scrolling;
    TooltipsPref tooltips;
    GranularityPref granularity;
    UIScalePref uiScale;
    HoverMarkersPref hoverMarkers;
    /// The preference of `id`; throws std::out_of_range "map::at:  key not found" for an id that
    /// is not registered (all eleven always are).
    PrefBase& at(Prefs id) const;

    /// Every id 0 to 10.
    std::map<Prefs, PrefBase*> registry;
};
