// The host state of the audio processor: saving, restoring, the plug-in state element inside it,
// odd attribute texts, the MIDI map's way to the audio thread after a restore, states refused
// before JUCE's parser sees them and exceptions kept inside a restore.
#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/XmlStateBlob.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace ProcessorTest;

namespace
{
juce::MemoryBlock blobOf(const juce::XmlElement& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(root, block);
    return block;
}

juce::MemoryBlock wrapped(const std::string& text, std::size_t declared)
{
    const auto blob = XmlStateBlob::wrap(text, declared);
    return {blob.data(), blob.size()};
}

std::string repeat(const std::string& s, int times)
{
    std::string r;
    for (int i = 0; i < times; ++i)
        r += s;
    return r;
}

/// Collects what is written to JUCE's log while it lives.
struct LogCapture : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger(this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { text << message << "\n"; }
    juce::String text;
};

/// Throws from a slot of the plug-in state's restore signal.
struct ThrowingSlot : RivetSignals::Trackable
{
    explicit ThrowingSlot(RivetSignals::Signal<void()>& signal) { signal.connect(&ThrowingSlot::emitted, this); }
    void emitted() { throw std::runtime_error("a slot failed"); }
};

/// Counts the value-changed messages of each parameter.
struct AnnouncementCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        ++counts[std::size_t(index)];
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
    std::array<int, parameterCount> counts{};
    int gestures = 0;
};
} // namespace

TEST(HostState, RoundTrip)
{
    Fixture source;
    RivetAudioProcessor& a = *source.processor;
    a.parameters[param::inputGain]->setValue(0.3f);
    a.parameters[param::compAttack]->setValue(0.123456f);
    a.parameters[param::wowFlutterSpeed]->setValue(0.5f);
    a.pluginState.element.setAttribute("AdvancedPaneOpen", 1);
    a.pluginState.setMidiMap({{{MidiMessageType::controlChange, 7}, 1}});
    juce::MemoryBlock blob;
    a.getStateInformation(blob);

    const std::unique_ptr<juce::XmlElement> xml =
        juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("MYPLUGINSETTINGS"));
    EXPECT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(xml->getNumAttributes(), 24);
    EXPECT_EQ(xml->getAttributeName(0), "_0");

    Fixture target;
    RivetAudioProcessor& b = *target.processor;
    EmissionCounter mapChanges(b.midiMapChanged);
    restore(b, blob);
    EXPECT_EQ(valuesOf(b), valuesOf(a));
    EXPECT_TRUE(b.pluginState.element.isEquivalentTo(&a.pluginState.element, false));
    EXPECT_EQ(mapChanges.count, 1);

    // The restored map reaches the audio thread at the start of the next block.
    EXPECT_TRUE(b.runner().midiMap().empty());
    b.prepareToPlay(48000.0, 64);
    EXPECT_EQ(b.runner().midiMap().size(), 1u); // drained at the end of a rebuilding preparation
    juce::MemoryBlock again;
    b.getStateInformation(again);
    EXPECT_EQ(again, blob);
}

TEST(HostState, RestoreRules)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.parameters[7]->setValue(0.7f);
    p.parameters[3]->setValue(0.4f);
    p.parameters[4]->setValue(0.4f);
    const float seven = p.parameters[7]->getValue();

    juce::XmlElement root("MYPLUGINSETTINGS");
    for (int i = 0; i < parameterCount; ++i)
        if (i != 7)
            root.setAttribute("_" + juce::String(i), 0.25);
    root.setAttribute("_3", -2.0);
    root.setAttribute("_4", 1.0e6);
    auto* element = root.createNewChildElement("PluginState");
    element->setAttribute("LastPresetRecorded", "x");
    root.createNewChildElement("PluginState")->setAttribute("InstantiationVersion", "9.9.9"); // ignored

    AnnouncementCounter counter;
    p.addListener(&counter);
    restore(p, blobOf(root));
    p.removeListener(&counter);

    EXPECT_EQ(p.parameters[7]->getValue(), seven); // missing: unchanged ...
    EXPECT_EQ(p.parameters[3]->getValue(), 0.0f);  // below the range: its bottom
    EXPECT_EQ(p.parameters[4]->getValue(), 1.0f);  // above it: its top
    EXPECT_FLOAT_EQ(p.parameters[5]->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(p.parameters[2]->getValue(), 0.25f);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(counter.counts[std::size_t(i)], 1) << i; // ... and every one announced
    EXPECT_EQ(counter.gestures, 0);
    EXPECT_EQ(p.pluginState.element.getStringAttribute("InstantiationVersion"), "3.6.4");
    EXPECT_EQ(p.pluginState.element.getStringAttribute("LastPresetRecorded"), "x");
    EXPECT_FALSE(p.pluginState.element.hasAttribute("ParameterLockStates"));

    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), int(saved.getSize()));
    EXPECT_EQ(xml->getChildByName("PluginState")->getStringAttribute("InstantiationVersion"), "3.6.4");
}

// A parameter value that is not a number as the plug-in writes one refuses the whole state: JUCE's
// reader would set Output Gain to 0 (-24 dB) for "abc", and take "1,5", "  5" or "0x1" for what
// their first digits say. Nothing changes (the other values, the plug-in state), the restore says
// false and the log why. The same state with the value written as a number is taken.
TEST(HostState, AValueThatIsNotANumberRefusesTheWholeState)
{
    const std::string values[] = {"abc", "",    "1e",  "1,5",  "  5",   "5 ",      std::string("\x01", 1) + "0.5",
                                  "0x1", "nan", "inf", "-inf", "1e999", "&#48;.5", ".5",
                                  "+1"};
    for (const std::string& value : values)
    {
        SCOPED_TRACE("_5=\"" + value + "\"");
        Fixture f;
        RivetAudioProcessor& p = *f.processor;
        p.parameters[param::outputGain]->setValue(0.75f);
        const std::vector<float> before = valuesOf(p);
        const juce::String element = p.pluginState.element.toString();
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _1=\"0.9\" _5=\"" + value
                                 + "\"><PluginState LastPresetRecorded=\"crafted\"/></MYPLUGINSETTINGS>";
        LogCapture log;
        const juce::MemoryBlock blob = wrapped(text, text.size());
        EXPECT_FALSE(p.restoreCheckedState(blob.getData(), blob.getSize()));
        EXPECT_EQ(valuesOf(p), before);
        EXPECT_EQ(p.pluginState.element.toString(), element);
        EXPECT_TRUE(log.text.contains("the saved state was not restored")) << log.text;
    }

    // Also in the comparison's slots, which a session state carries.
    Fixture f;
    const std::string slot = "<MYPLUGINSETTINGS _1=\"0.9\"><Comparison Shown=\"0\"><Slot Name=\"A\" _5=\"abc\"/>"
                             "</Comparison></MYPLUGINSETTINGS>";
    const juce::MemoryBlock slotBlob = wrapped(slot, slot.size());
    EXPECT_FALSE(f.processor->restoreCheckedState(slotBlob.getData(), slotBlob.getSize()));

    const std::string good = "<MYPLUGINSETTINGS _1=\"0.9\" _5=\"0.25\"/>";
    const juce::MemoryBlock goodBlob = wrapped(good, good.size());
    EXPECT_TRUE(f.processor->restoreCheckedState(goodBlob.getData(), goodBlob.getSize()));
    EXPECT_FLOAT_EQ(f.processor->parameters[param::outputGain]->getValue(), 0.25f);
}

TEST(HostState, WithoutPluginStateChild)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.pluginState.element.setAttribute("AdvancedPaneIsOpen", 1);
    juce::XmlElement root("mypluginsettings"); // the tag compares without case
    root.setAttribute("_1", 1.0);
    restore(p, blobOf(root));
    EXPECT_EQ(p.parameters[param::inputGain]->getValue(), 1.0f);
    EXPECT_EQ(p.pluginState.element.getStringAttribute("InstantiationVersion"), "3.15.0");
    EXPECT_TRUE(p.pluginState.element.hasAttribute("AdvancedPaneIsOpen"));
}

TEST(HostState, ForeignOrBrokenBlobsChangeNothing)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.parameters[param::compressionAmount]->setValue(0.33f);
    const std::vector<float> values = valuesOf(p);
    const juce::String element = p.pluginState.element.toString();

    juce::XmlElement other("OTHERPLUGIN");
    other.setAttribute("_2", 1.0);
    other.createNewChildElement("PluginState");
    restore(p, blobOf(other));
    p.setStateInformation(nullptr, 0);
    const char text[] = "<MYPLUGINSETTINGS _2=\"1\"/>"; // XML without the binary wrapping
    p.setStateInformation(text, int(sizeof(text)));
    EXPECT_EQ(valuesOf(p), values);
    EXPECT_EQ(p.pluginState.element.toString(), element);
}

// The session state the Standalone keeps between runs: the host state plus the A/B comparison (the
// slot shown and both snapshots with their preset and modified flag), which the host state leaves
// out. Restored into a fresh processor it brings all of it back; damaged slots are left out.
TEST(HostState, SessionStateKeepsTheComparison)
{
    Fixture source;
    RivetAudioProcessor& a = *source.processor;
    a.parameters[param::compressionAmount]->setValue(0.25f);
    a.parameterManager.toggleAB("preset-a", false); // A stored, B shown
    a.parameters[param::compressionAmount]->setValue(0.75f);
    a.parameters[param::outputGain]->setValue(0.6f);
    a.pluginState.setMidiMap({{{MidiMessageType::controlChange, 7}, 2}});
    juce::MemoryBlock hostState, session;
    a.getStateInformation(hostState);
    a.getSessionStateInformation(session);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), int(hostState.getSize()));
    ASSERT_NE(hostXml, nullptr);
    EXPECT_EQ(hostXml->getChildByName("Comparison"), nullptr) << "a host's state holds no comparison";

    Fixture target;
    RivetAudioProcessor& b = *target.processor;
    restore(b, session);
    EXPECT_EQ(valuesOf(b), valuesOf(a));
    EXPECT_TRUE(b.pluginState.element.isEquivalentTo(&a.pluginState.element, false));
    EXPECT_EQ(b.parameterManager.abState, 1);
    ASSERT_EQ(b.parameterManager.snapshots.count("A"), 1u);
    const ParameterSnapshot& slotA = *b.parameterManager.snapshots.at("A");
    EXPECT_EQ(slotA.presetKey, "preset-a");
    EXPECT_EQ(slotA.modified, a.parameterManager.snapshots.at("A")->modified);
    EXPECT_EQ(slotA.entries, a.parameterManager.snapshots.at("A")->entries);

    // Back to A brings A's values, as in the first instance.
    b.parameterManager.toggleAB("", false);
    EXPECT_FLOAT_EQ(b.parameters[param::compressionAmount]->getValue(), 0.25f);
    juce::MemoryBlock again;
    b.getSessionStateInformation(again);
    Fixture third;
    restore(*third.processor, again);
    EXPECT_EQ(third.processor->parameterManager.abState, 0);
    EXPECT_EQ(third.processor->parameterManager.snapshots.size(), 2u);

    // Damaged slots: an unknown name, values out of range or not numbers, an odd "Shown".
    const auto damaged = juce::parseXML(R"(<Comparison Shown="7">
        <Slot Name="C" _1="0.5"/><Slot Name="A" PresetKey="k" Modified="1" _1="0.5" _2="1.5" _3="abc" _30="0.1"/></Comparison>)");
    ASSERT_NE(damaged, nullptr);
    b.parameterManager.comparisonFromXml(*damaged);
    EXPECT_EQ(b.parameterManager.abState, 0);
    ASSERT_EQ(b.parameterManager.snapshots.size(), 1u);
    const ParameterSnapshot& kept = *b.parameterManager.snapshots.at("A");
    EXPECT_EQ(kept.entries, (std::vector<std::pair<std::int32_t, float>>{{1, 0.5f}}));
    EXPECT_TRUE(kept.modified);
}

// States that reach JUCE's XML parser as text it must not read: each is refused whole before
// parsing, leaves the parameters and the plug-in state as they were and says why in the log. Each
// also carries a valid root that sets parameter 1 and the last preset, so that a state read in
// spite of its fault shows.
TEST(HostState, RefusedStatesChangeNothingAndSayWhy)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string open = "<MYPLUGINSETTINGS _1=\"0.9\"><PluginState LastPresetRecorded=\"crafted\"/>";
    const std::string close = "</MYPLUGINSETTINGS>";
    const std::string deep = declaration + open + repeat("<a>", 30000) + repeat("</a>", 30000) + close;
    const std::string badUtf8 = declaration + "<MYPLUGINSETTINGS _2=\"0.5\xF4";
    const std::string zeroInside = declaration + open + close + std::string(1, '\0') + "<more/>";
    const std::string complete = declaration + open + close;
    const std::string entity = "<!DOCTYPE MYPLUGINSETTINGS [<!ENTITY e \"<a><a><a>\">]>" + open + "&e;" + close;
    // JUCE's parser reads this as a root whose "_5" is empty: Output Gain 0.
    const std::string cutAfterQuote = declaration + "<MYPLUGINSETTINGS _1=\"0.9\" _5=\"";
    const std::string unclosed = declaration + open;
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        const char* reason;
    };
    const Case cases[] = {
        // JUCE's parser recurses once per level: 30,000 overflow a host's stack.
        {"30,000 nested elements", wrapped(deep, deep.size()), "nest deeper than 8 levels"},
        // JUCE reads a character's continuation bytes past the end of the text.
        {"a character cut short at the end", wrapped(badUtf8, badUtf8.size()), "not UTF-8"},
        {"a zero byte inside the text", wrapped(zeroInside, zeroInside.size()), "zero byte"},
        {"a text length beyond the data", wrapped(complete, complete.size() + 100), "declares"},
        // Its entity expands into elements that the text does not show.
        {"a document type declaration", wrapped(entity, entity.size()), "document type declaration"},
        {"a text cut right after an attribute's opening quote", wrapped(cutAfterQuote, cutAfterQuote.size()),
         "cut short inside a tag"},
        {"a root element left open", wrapped(unclosed, unclosed.size()), "root element is not closed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fixture f;
        RivetAudioProcessor& p = *f.processor;
        p.parameters[param::inputGain]->setValue(0.2f);
        const std::vector<float> values = valuesOf(p);
        const juce::String element = p.pluginState.element.toString();
        EmissionCounter mapChanges(p.midiMapChanged);
        LogCapture log;
        restore(p, c.blob);
        EXPECT_EQ(valuesOf(p), values);
        EXPECT_EQ(p.pluginState.element.toString(), element);
        EXPECT_EQ(mapChanges.count, 0);
        EXPECT_TRUE(log.text.contains("the saved state was not restored")) << log.text;
        EXPECT_TRUE(log.text.contains(c.reason)) << log.text;
        EXPECT_FALSE(p.restoreCheckedState(c.blob.getData(), c.blob.getSize()));
    }

    // The same root without the faults is taken.
    Fixture f;
    const juce::MemoryBlock valid = wrapped(complete, complete.size());
    EXPECT_TRUE(f.processor->restoreCheckedState(valid.getData(), valid.getSize()));
    EXPECT_FLOAT_EQ(f.processor->parameters[param::inputGain]->getValue(), 0.9f);
    EXPECT_EQ(f.processor->pluginState.element.getStringAttribute("LastPresetRecorded"), "crafted");
}

// No exception leaves a restore: what a slot of the restore throws is logged, and the host's call
// returns.
TEST(HostState, AnExceptionInARestoreStaysInside)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    ThrowingSlot thrower(p.pluginState.stateRestored);
    LogCapture log;
    EXPECT_NO_THROW(restore(p, blob));
    EXPECT_FALSE(p.restoreCheckedState(blob.getData(), blob.getSize()));
    EXPECT_TRUE(log.text.contains("a slot failed")) << log.text;
}

// Every cut of a real saved state (the session state, which holds the host state and the A/B
// comparison), wrapped as JUCE wraps a whole text: a restore either takes the whole state (only
// the uncut text is whole) or refuses it and changes nothing. A processor in another state takes
// each, so that a state restored in part shows.
TEST(HostState, EveryCutOfASavedStateIsTakenWholeOrRefused)
{
    Fixture source;
    RivetAudioProcessor& a = *source.processor;
    for (int i = 1; i < parameterCount; i += 2)
        a.parameters[std::size_t(i)]->setValue(0.1f + 0.03f * float(i));
    a.parameterManager.toggleAB("preset-a", false);
    a.parameters[param::compressionAmount]->setValue(0.75f);
    RivetPluginState::LockStates locks{};
    locks[5] = true;
    a.pluginState.setParameterLockStates(locks);
    a.pluginState.setMidiMap({{{MidiMessageType::controlChange, 7}, 1}, {{MidiMessageType::note, 60}, 18}});
    a.pluginState.setLastPresetRecorded("3f2a9c1e-2b4d-4e8f-9a6b-0c1d2e3f4a5b");
    juce::MemoryBlock saved;
    a.getSessionStateInformation(saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), int(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    const std::string text = xml->toString(juce::XmlElement::TextFormat().singleLine()).toStdString();

    Fixture target;
    RivetAudioProcessor& p = *target.processor;
    p.parameters[param::outputGain]->setValue(0.5f);
    juce::MemoryBlock other;
    p.getSessionStateInformation(other);
    struct Seen
    {
        std::vector<float> values;
        juce::String element, comparison;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [&p] {
        return Seen{valuesOf(p), p.pluginState.element.toString(), p.parameterManager.comparisonToXml()->toString()};
    };
    restore(p, saved);
    const Seen whole = seen();

    int taken = 0;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
    {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(text.size()) + " bytes: ..."
                     + text.substr(cut < 40 ? 0 : cut - 40, std::min<std::size_t>(cut, 40)));
        ASSERT_TRUE(p.restoreCheckedState(other.getData(), other.getSize()));
        const Seen before = seen();
        const juce::MemoryBlock blob = wrapped(text.substr(0, cut), cut);
        if (p.restoreCheckedState(blob.getData(), blob.getSize()))
        {
            ++taken;
            ASSERT_TRUE(seen() == whole);
        }
        else
            ASSERT_TRUE(seen() == before);
    }
    EXPECT_EQ(taken, 1) << "only the whole text is a whole state";
}
