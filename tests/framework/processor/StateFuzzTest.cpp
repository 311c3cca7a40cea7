// The state checks and JUCE's own state readers behind them, fuzzed under AddressSanitizer and
// UndefinedBehaviorSanitizer. This program compiles JUCE's core, events and data-structures modules
// itself with the sanitizers, so that a read outside a buffer in JUCE's XML parser, its base64
// reader or its ValueTree reader shows as well as one in the checks.
//
// Seeds: a saved state of the plug-in (data/saved-state.xml: parameters moved, locks, a MIDI map,
// the last preset) and the private section JUCE's VST3 wrapper appends to a state. Mutations: see
// StateMutations.h. What must hold for every case:
// - what the checks accept, JUCE's reader reads without a fault, and the XML it builds nests no
//   deeper than the checks allow; every parameter value in it (an attribute '_' and digits, on any
//   element) is a number in full, and JUCE reads it as that number (so no accepted state sets a
//   parameter to a value it did not hold as a number);
// - an LV2 state string the checks accept decodes to the bytes JUCE's own decoder gives;
// - a private section the checks accept is read by JUCE's ValueTree reader without a fault, and a
//   refused one is never handed to it.
#include "product/defs/TNWParameterTable.h"

#include "framework/processor/guards/RivetStateGuards.h"

#include "tests/support/StateMutations.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using namespace RivetStateGuards;
using StateMutations::Bytes;

namespace
{
constexpr int casesPerReader = 4000;

std::string seedText()
{
    const juce::File file(HALDEN_SAVED_STATE);
    const juce::String text = file.loadFileAsString();
    if (text.isEmpty())
        throw std::runtime_error("the seed state is missing: " + file.getFullPathName().toStdString());
    return text.toStdString();
}

/// How deep the elements of `root` nest (the root is level 1).
int depthOf(const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};
    while (!pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto* child : element->getChildIterator())
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

/// The number `text` holds in full (a finite double; one too small for a double is zero), or none.
std::optional<double> numberIn(const juce::String& text)
{
    const std::string s = text.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || end != s.data() + s.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range && s.find("e-") != std::string::npos)
        return 0.0;
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// Every parameter value of `element` and its children is a number in full that JUCE reads as it.
void expectValuesAreNumbers(const juce::XmlElement& element, const std::string& text)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const juce::String name = element.getAttributeName(i);
        if (!name.startsWithChar('_') || name.length() < 2 || !name.substring(1).containsOnly("0123456789"))
            continue;
        const juce::String value = element.getAttributeValue(i);
        const std::optional<double> number = numberIn(value);
        ASSERT_TRUE(number.has_value()) << name << "=\"" << value << "\" taken in " << text.substr(0, 300);
        const double read = element.getDoubleAttribute(name);
        ASSERT_TRUE(read == *number || (*number == 0.0 && std::abs(read) < 1e-300))
            << name << "=\"" << value << "\" reads as " << read;
    }
    for (const auto* child : element.getChildIterator())
        expectValuesAreNumbers(*child, text);
}

/// Reads the blob's text as the processor does, when the checks accept it; the refusal otherwise.
std::string readBlob(const Bytes& blob, int& accepted)
{
    const HostStateText checked = hostStateText(blob.data(), blob.size());
    if (!checked.refusal.empty())
        return checked.refusal;
    ++accepted;
    juce::XmlDocument document(juce::String::fromUTF8(checked.text.data(), int(checked.text.size())));
    if (const auto root = document.getDocumentElement())
    {
        const int depth = depthOf(*root);
        EXPECT_LE(depth, maxStateNesting) << std::string(checked.text.substr(0, 200));
        // What a restore reads of it.
        expectValuesAreNumbers(*root, std::string(checked.text));
        if (const auto* child = root->getChildByName("PluginState"))
            (void)juce::XmlElement(*child).toString();
    }
    return {};
}

Bytes privateSectionSeed()
{
    // What JUCE's VST3 wrapper writes for a plug-in without its own bypass parameter.
    juce::ValueTree privateData("JUCEPrivateData");
    privateData.setProperty("Bypass", juce::var(false), nullptr);
    juce::MemoryOutputStream out;
    privateData.writeToStream(out);
    const auto* p = static_cast<const std::uint8_t*>(out.getData());
    return {p, p + out.getDataSize()};
}
} // namespace

TEST(StateFuzz, HostStateBlobs)
{
    const std::string seed = seedText();
    const Bytes valid = XmlStateBlob::wrap(seed);
    int accepted = 0;
    ASSERT_EQ(readBlob(valid, accepted), "");

    StateMutations::Mutator mutator(4101);
    int refused = 0;
    for (int round = 0; round < casesPerReader; ++round)
    {
        SCOPED_TRACE(round);
        if (!readBlob(mutator.hostState(seed), accepted).empty())
            ++refused;
        ASSERT_FALSE(HasFailure());
    }
    // Both outcomes are exercised, or the mutations have lost their aim. Most bit flips of a text
    // make a control character or a reference XML does not spell so (a flip of 0x20 turns "&quot;"
    // into "&Quot;"), which are refused: one case in twenty is still taken.
    EXPECT_GT(refused, casesPerReader / 10);
    EXPECT_GT(accepted, casesPerReader / 20);
}

TEST(StateFuzz, Lv2StateStrings)
{
    const std::string seed = seedText();
    StateMutations::Mutator mutator(4102);
    int accepted = 0, decoded = 0;
    for (int round = 0; round < casesPerReader; ++round)
    {
        SCOPED_TRACE(round);
        const std::string text = mutator.stateString(mutator.hostState(seed));
        std::string refusal;
        const Bytes bytes = decodeStateString(text.c_str(), text.size() + 1, refusal);
        if (!refusal.empty())
        {
            ASSERT_TRUE(bytes.empty());
            continue;
        }
        ++decoded;
        juce::MemoryBlock juceDecoded;
        juceDecoded.fromBase64Encoding(juce::String::fromUTF8(text.c_str()));
        const auto* juceBytes = static_cast<const std::uint8_t*>(juceDecoded.getData());
        ASSERT_EQ(bytes, Bytes(juceBytes, juceBytes + juceDecoded.getSize())) << text.substr(0, 200);
        readBlob(bytes, accepted);
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(decoded, casesPerReader / 10);
    EXPECT_LT(decoded, casesPerReader);
}

TEST(StateFuzz, PrivateSections)
{
    const Bytes seed = privateSectionSeed();
    ASSERT_EQ(checkPrivateSection(seed.data(), seed.size()), "");
    StateMutations::Mutator mutator(4103);
    int accepted = 0;
    for (int round = 0; round < casesPerReader; ++round)
    {
        SCOPED_TRACE(round);
        const Bytes section = mutator.privateSection(seed);
        if (!checkPrivateSection(section.data(), section.size()).empty())
            continue;
        ++accepted;
        const juce::ValueTree tree = juce::ValueTree::readFromData(section.data(), section.size());
        (void)tree.getProperty("Bypass", juce::var(false));
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(accepted, casesPerReader / 10);
    EXPECT_LT(accepted, casesPerReader);
}
