/*
 * Converts the parameter locks and the MIDI map to and from JSON text held as attributes of one
 * XML element. Setters write to the element at once, so it can be saved without a separate
 * collecting step. Locks are parsed again on each read, while the map is served from a cache that
 * setMidiMap fills and getMidiMap refills when invalid. Code that replaces the element must
 * therefore invalidate the cache, or getMidiMap would keep returning the old map.
 */
#include "framework/processor/RivetPluginState.h"

#include "product/data/RivetProductInfo.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string>

namespace
{
constexpr const char* lastPresetAttribute = "LastPresetRecorded";
constexpr const char* versionAttribute = "InstantiationVersion";
constexpr const char* locksAttribute = "ParameterLockStates";
constexpr const char* midiMapAttribute = "MidiMap";

/// Parses without exceptions and without comments; a discarded value on a parse error.
nlohmann::json parseQuietly(const std::string& text) { return nlohmann::json::parse(text, nullptr, false, false); }

std::optional<int> intOf(const nlohmann::json& v)
{
    // The library counts unsigned numbers as integers too, so they are kept apart here: read as
    // int64, 18446744073709551615 would turn into -1. Fractions such as 1.0 fit neither branch.
    if (v.is_number_integer() && !v.is_number_unsigned())
    {
        const auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return int(i);
    }
    else if (v.is_number_unsigned())
    {
        const auto u = v.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<int>::max()))
            return int(u);
    }
    return std::nullopt;
}

/// One map entry: [[type, number], parameter index], all integers that fit an int.
bool readEntry(const nlohmann::json& element, RivetMidiMap& map)
{
    // The size tests must come before the indexing below, because reading past the end of a const
    // JSON array is undefined.
    if (!element.is_array() || element.size() != 2 || !element[0].is_array() || element[0].size() != 2)
        return false;
    const auto type = intOf(element[0][0]);
    const auto number = intOf(element[0][1]);
    const auto index = intOf(element[1]);
    if (!type || !number || !index)
        return false;
    // Written only once all three numbers are known, so a refused entry leaves the map as it was.
    // [[1,74],5] stores 5 under (1, 74).
    map[{MidiMessageType(*type), *number}] = *index;
    return true;
}
} // namespace

std::string lockStatesToJson(const RivetPluginState::LockStates& locks)
{
    nlohmann::json object = nlohmann::json::object();
    // The library sorts keys as text, so "10" is written before "2"; the reader looks each one up
    // by name and does not depend on that order.
    for (int k = 0; k < parameterCount; ++k)
        object[std::to_string(k)] = locks[std::size_t(k)];
    return object.dump();
}

RivetPluginState::LockStates lockStatesFromJson(const std::string& text)
{
    RivetPluginState::LockStates locks{};
    if (text.empty())
        return locks;
    const nlohmann::json document = parseQuietly(text);
    // A parse error yields a discarded value, which is no object, so this one test covers bad text
    // as well.
    if (!document.is_object())
        return locks;
    for (int k = 0; k < parameterCount; ++k)
    {
        const auto member = document.find(std::to_string(k));
        // Reading stops at the first gap: with members "0", "1" and "3", lock 3 stays false even
        // if it was stored as true.
        if (member == document.end() || !member->is_boolean())
            break;
        locks[std::size_t(k)] = member->get<bool>();
    }
    return locks;
}

std::string midiMapToJson(const RivetMidiMap& map)
{
    // Starting from an explicit array makes an empty map write "[]" and not "null".
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [key, index] : map)
        array.push_back({{static_cast<std::int32_t>(key.first), key.second}, index});
    return array.dump();
}

RivetMidiMap midiMapFromJson(const std::string& text)
{
    RivetMidiMap map;
    if (text.empty())
        return map;
    const nlohmann::json document = parseQuietly(text);
    if (document.is_discarded() || document.is_null())
        return map;
    if (document.is_array() || document.is_object())
    {
        // An object's member values are walked like an array's elements.
        for (const auto& element : document)
            if (!readEntry(element, map))
                break;
    }
    else
    {
        // A lone number, string or boolean is no array, so readEntry refuses it and the map stays
        // empty.
        readEntry(document, map);
    }
    return map;
}

RivetPluginState::RivetPluginState()
{
    element.setAttribute(lastPresetAttribute, juce::String());
    element.setAttribute(versionAttribute, juce::String(productVersion()));
    setParameterLockStates(LockStates{});
}

void RivetPluginState::setLastPresetRecorded(const juce::String& identifier)
{
    element.setAttribute(lastPresetAttribute, identifier);
}

void RivetPluginState::setParameterLockStates(const LockStates& locks)
{
    element.setAttribute(locksAttribute, juce::String(lockStatesToJson(locks)));
}

RivetPluginState::LockStates RivetPluginState::getParameterLockStates() const
{
    return lockStatesFromJson(element.getStringAttribute(locksAttribute).toStdString());
}

void RivetPluginState::setMidiMap(const MidiMap& map)
{
    element.setAttribute(midiMapAttribute, juce::String(midiMapToJson(map)));
    // Updated together with the attribute, so the next getMidiMap needs no parsing and cannot
    // return the earlier map.
    midiMapCache = map;
}

RivetPluginState::MidiMap RivetPluginState::getMidiMap()
{
    if (!midiMapCache.isValid())
        midiMapCache = midiMapFromJson(element.getStringAttribute(midiMapAttribute).toStdString());
    return midiMapCache.get();
}

void RivetPluginState::setAdvancedPaneOpen(bool open)
{
    element.setAttribute("AdvancedPaneOpen", open ? "1" : "0");
    element.setAttribute("AdvancedPaneIsOpen", open ? "1" : "0");
}
