// The plug-in state element: its fresh contents, the parameter locks and the MIDI map as compact
// JSON, and the reading of malformed texts.

#include "framework/processor/RivetPluginState.h"

#include <gtest/gtest.h>

namespace
{
// Checks the plug-in state, whose values live as attributes of one XML element, with the locks and
// the MIDI map stored there as JSON text. The tests either call a setter and look at the text, or
// plant a text and read it through the getter. The MIDI map also has a cache: the first
// getMidiMap() fills it, later reads answer from it, and setMidiMap() renews it along with the
// attribute. A planted map text is therefore seen only if it is in place before the first read or
// the cache is reset.
constexpr const char* allUnlocked =
    R"({"0":false,"1":false,"10":false,"11":false,"12":false,"13":false,"14":false,"15":false,)"
    R"("16":false,"17":false,"18":false,"19":false,"2":false,"20":false,"21":false,"22":false,)"
    R"("23":false,"3":false,"4":false,"5":false,"6":false,"7":false,"8":false,"9":false})";

// The key is the message type with its number and the mapped value is the parameter index, the
// same nesting as the JSON entry [[type,number],index].
RivetMidiMap::value_type entry(MidiMessageType type, int number, int index) { return {{type, number}, index}; }
} // namespace

TEST(PluginState, FreshInstance)
{
    RivetPluginState state;
    EXPECT_EQ(state.element.getTagName(), "PluginState");
    // The checks below go by position, so the order in which the attributes are created counts
    // too.
    ASSERT_EQ(state.element.getNumAttributes(), 3);
    EXPECT_EQ(state.element.getAttributeName(0), "LastPresetRecorded");
    EXPECT_EQ(state.element.getAttributeValue(0), "");
    EXPECT_EQ(state.element.getAttributeName(1), "InstantiationVersion");
    EXPECT_EQ(state.element.getAttributeValue(1), "3.15.0");
    EXPECT_EQ(state.element.getAttributeName(2), "ParameterLockStates");
    // The text is compared whole, and its keys stand in string order, with "10" before "2".
    EXPECT_EQ(state.element.getAttributeValue(2).toStdString(), allUnlocked);
    EXPECT_FALSE(state.midiMapCache.isValid());

    // Reading the absent map writes nothing.
    EXPECT_TRUE(state.getMidiMap().empty());
    EXPECT_FALSE(state.element.hasAttribute("MidiMap"));
    // The empty result is cached like any other.
    EXPECT_TRUE(state.midiMapCache.isValid());

    state.setLastPresetRecorded("5d0c7a3e");
    EXPECT_EQ(state.element.getStringAttribute("LastPresetRecorded"), "5d0c7a3e");
}

TEST(PluginState, LocksRoundTrip)
{
    RivetPluginState state;
    RivetPluginState::LockStates locks{};
    locks[param::wowFlutterAmount] = locks[param::wowFlutterMix] = locks[param::postprocessOutputGain] = true;
    state.setParameterLockStates(locks);
    EXPECT_EQ(state.getParameterLockStates(), locks);
    const std::string written = state.element.getStringAttribute("ParameterLockStates").toStdString();
    EXPECT_EQ(written.find(' '), std::string::npos);
    // A round trip alone would pass with any format that writer and reader share; this pins the
    // text itself. Index 10 is among the three locks set, 11 is not.
    EXPECT_NE(written.find(R"("10":true,"11":false)"), std::string::npos);
}

TEST(PluginState, LockReadingStopsAtTheFirstBadMember)
{
    struct Case
    {
        const char* text;
        std::vector<int> locked;
        int readUpTo; // locks from here on stay false whatever the text holds
    };
    // Members are looked up by index from 0 upwards, whatever their order in the text, and the
    // first one missing or not a boolean ends the reading. In the first row "2" is a number, so 3
    // and 4 stay unlocked although they say true. In the third, 0 to 5 are all there, so 5 is
    // still read, and the missing 6 ends it.
    const Case cases[] = {
        {R"({"0":true,"1":true,"2":1,"3":true,"4":true})", {0, 1}, 2},
        {R"({"0":true,"2":true})", {0}, 1},
        {R"({"1":true,"0":false,"5":true,"2":false,"3":false,"4":false})", {1, 5}, parameterCount},
        {"", {}, 0},
        {"not json", {}, 0},
        {"[true,true]", {}, 0},
        {R"(/* comment */ {"0":true})", {}, 0},
        {"null", {}, 0},
    };
    for (const Case& c : cases)
    {
        RivetPluginState state;
        state.element.setAttribute("ParameterLockStates", c.text);
        const auto locks = state.getParameterLockStates();
        for (int k = 0; k < parameterCount; ++k)
        {
            const bool expected = std::find(c.locked.begin(), c.locked.end(), k) != c.locked.end() && k < c.readUpTo;
            EXPECT_EQ(locks[std::size_t(k)], expected) << c.text << " lock " << k;
        }
    }
    RivetPluginState missing;
    // A fresh state already carries this attribute, so it has to be taken out to test its absence.
    missing.element.removeAttribute("ParameterLockStates");
    EXPECT_EQ(missing.getParameterLockStates(), RivetPluginState::LockStates{});
}

TEST(PluginState, MidiMapText)
{
    RivetPluginState state;
    state.setMidiMap({entry(MidiMessageType::note, 60, 0), entry(MidiMessageType::controlChange, 7, 5),
                      entry(MidiMessageType::pitchBend, -1, 22)});
    // Entries come out sorted by key, not in the order given. The enum's numbers are part of the
    // stored text (pitch bend 0, control change 1, note 2), so renumbering them would change what
    // saved states mean.
    EXPECT_EQ(state.element.getStringAttribute("MidiMap"), "[[[0,-1],22],[[1,7],5],[[2,60],0]]");
    EXPECT_TRUE(state.midiMapCache.isValid());
    EXPECT_EQ(state.getMidiMap().size(), 3u);
    state.setMidiMap({});
    // Setting an empty map writes "[]", whereas a state whose map was never set has no attribute
    // at all.
    EXPECT_EQ(state.element.getStringAttribute("MidiMap"), "[]");
    EXPECT_TRUE(state.getMidiMap().empty());
}

TEST(PluginState, MidiMapReading)
{
    struct Case
    {
        const char* text;
        RivetMidiMap expected;
    };
    // In JSON that parses, a malformed entry ends the reading but the entries before it are kept;
    // text that does not parse gives nothing, even if its first entry is whole. A repeated key
    // takes the later index, 9 over 5. Type, number and index are not range-checked, so code using
    // the map cannot count on an index below parameterCount.
    const Case cases[] = {
        {"[[[1,7],5],[[2,60],0]]", {entry(MidiMessageType::controlChange, 7, 5), entry(MidiMessageType::note, 60, 0)}},
        {"[[[1,7],5],[[1,7],9]]", {entry(MidiMessageType::controlChange, 7, 9)}},
        {R"([[[1,7],5],"x",[[2,60],0]])", {entry(MidiMessageType::controlChange, 7, 5)}},
        {R"({"b":[[2,60],0],"a":[[1,7],5]})",
         {entry(MidiMessageType::controlChange, 7, 5), entry(MidiMessageType::note, 60, 0)}},
        {"[[[1,7],5],[[1,8]],[[2,60],0]]", {entry(MidiMessageType::controlChange, 7, 5)}},
        {"[[[1,7.5],5]]", {}},
        {"[[[1,7],true]]", {}},
        {"[[[1,7],5,3]]", {}},
        {"[[[9,300],77]]", {entry(MidiMessageType(9), 300, 77)}}, // kept as read
        {"[]", {}},
        {"null", {}},
        {"42", {}},
        {"", {}},
        {"[[[1,7],5]", {}}, // unparsable
    };
    for (const Case& c : cases)
    {
        // Each row needs its own state, since the cache filled by one read would answer for the
        // next text.
        RivetPluginState state;
        state.element.setAttribute("MidiMap", c.text);
        EXPECT_EQ(state.getMidiMap(), c.expected) << c.text;
    }
}

TEST(PluginState, AnUnparsableMapStaysCachedUntilTheNextRestore)
{
    RivetPluginState state;
    state.element.setAttribute("MidiMap", "{broken");
    EXPECT_TRUE(state.getMidiMap().empty());
    state.element.setAttribute("MidiMap", "[[[1,7],5]]");
    // The failed parse was cached as a valid empty map, so the good text now in the attribute is
    // not looked at.
    EXPECT_TRUE(state.getMidiMap().empty());

    state.midiMapCache = TNWChecked<RivetMidiMap>(); // what a restore does
    EXPECT_EQ(state.getMidiMap(), RivetMidiMap{entry(MidiMessageType::controlChange, 7, 5)});

    state.element.setAttribute("MidiMap", "{broken");
    // The setter replaces the cached map itself, so no reset is needed after it, even over a
    // broken text.
    state.setMidiMap({entry(MidiMessageType::note, 1, 2)});
    EXPECT_EQ(state.getMidiMap(), RivetMidiMap{entry(MidiMessageType::note, 1, 2)});
}

TEST(PluginState, AdvancedPaneWritesBothAttributes)
{
    RivetPluginState state;
    // Planted as "true" to show that the setter overwrites a value already there and writes both
    // attributes in the same 0 or 1 form.
    state.element.setAttribute("AdvancedPaneIsOpen", "true");
    state.setAdvancedPaneOpen(false);
    EXPECT_EQ(state.element.getStringAttribute("AdvancedPaneOpen"), "0");
    EXPECT_EQ(state.element.getStringAttribute("AdvancedPaneIsOpen"), "0");
    state.setAdvancedPaneOpen(true);
    EXPECT_EQ(state.element.getStringAttribute("AdvancedPaneOpen"), "1");
    EXPECT_EQ(state.element.getStringAttribute("AdvancedPaneIsOpen"), "1");
}
