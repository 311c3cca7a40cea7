// The host state of the audio processor: saving, restoring, the plug-in state element inside it,
// odd attribute texts, and the MIDI map's way to the audio thread after a restore.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
juce::MemoryBlock blobOf(const juce::XmlElement& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(root, block);
    return block;
}


/// Counts the value-changed messages of each parameter.
struct AnnouncementCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { ++counts[std::size_t(index)]; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
    std::array<int, 24> counts{};
    int gestures = 0;
};
} // namespace

TEST(HostState, RoundTrip)
{
    Fixture source;
    RivetAudioProcessor& a = *source.processor;
    a.parameters[1]->setValue(0.3f);
    a.parameters[7]->setValue(0.123456f);
    a.parameters[11]->setValue(0.5f);
    a.pluginState.element.setAttribute("AdvancedPaneOpen", 1);
    a.pluginState.setMidiMap({{{MidiMessageType::controlChange, 7}, 1}});
    juce::MemoryBlock blob;
    a.getStateInformation(blob);

    const std::unique_ptr<juce::XmlElement> xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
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
    EXPECT_TRUE(b.audioMidiMap.empty());
    b.prepareToPlay(48000.0, 64);
    EXPECT_EQ(b.audioMidiMap.size(), 1u); // drained at the end of a rebuilding preparation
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
    for (int i = 0; i < 24; ++i)
        if (i != 7)
            root.setAttribute("_" + juce::String(i), 0.25);
    root.setAttribute("_3", "abc");
    root.setAttribute("_4", "nan");
    root.setAttribute("_5", "inf");
    auto* element = root.createNewChildElement("PluginState");
    element->setAttribute("LastPresetRecorded", "x");
    root.createNewChildElement("PluginState")->setAttribute("InstantiationVersion", "9.9.9"); // ignored

    AnnouncementCounter counter;
    p.addListener(&counter);
    restore(p, blobOf(root));
    p.removeListener(&counter);

    EXPECT_EQ(p.parameters[7]->getValue(), seven); // missing: unchanged ...
    EXPECT_EQ(p.parameters[3]->getValue(), 0.0f);        // not a number: 0
    EXPECT_FLOAT_EQ(p.parameters[4]->getValue(), 0.4f); // not finite: unchanged
    EXPECT_FLOAT_EQ(p.parameters[5]->getValue(), 24.0f / 36.0f);
    EXPECT_FLOAT_EQ(p.parameters[2]->getValue(), 0.25f);
    for (int i = 0; i < 24; ++i)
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

TEST(HostState, WithoutPluginStateChild)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.pluginState.element.setAttribute("AdvancedPaneIsOpen", 1);
    juce::XmlElement root("mypluginsettings"); // the tag compares without case
    root.setAttribute("_1", 1.0);
    restore(p, blobOf(root));
    EXPECT_EQ(p.parameters[1]->getValue(), 1.0f);
    EXPECT_EQ(p.pluginState.element.getStringAttribute("InstantiationVersion"), "3.15.0");
    EXPECT_TRUE(p.pluginState.element.hasAttribute("AdvancedPaneIsOpen"));
}

TEST(HostState, ForeignOrBrokenBlobsChangeNothing)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.parameters[2]->setValue(0.33f);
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
    a.parameters[2]->setValue(0.25f);
    a.parameterManager.toggleAB("preset-a", false); // A stored, B shown
    a.parameters[2]->setValue(0.75f);
    a.parameters[5]->setValue(0.6f);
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
    EXPECT_FLOAT_EQ(b.parameters[2]->getValue(), 0.25f);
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
