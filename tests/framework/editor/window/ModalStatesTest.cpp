// The modal-state history: equal requests record nothing, dialogs return through what opened them,
// and a surface that cannot be made changes nothing.
#include "framework/editor/window/RivetModalStates.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace
{
/// Settings as the viewer keeps them: a dismissible flag and numbered entries (0 the dialog kind).
struct Settings
{
    int dismissible = 0;
    std::map<int, int> entries;
    friend bool operator==(const Settings&, const Settings&) = default;
};

struct Harness
{
    std::vector<std::pair<RivetModalState, Settings>> shown;
    /// A dialog needs a kind (entry 0) between 0 and 4, as the preset dialogs do.
    RivetModalStates<Settings> states{[this](RivetModalState s, const Settings& settings) {
        if (s == RivetModalState::PresetDialog)
        {
            const auto kind = settings.entries.find(0);
            if (kind == settings.entries.end())
                return false;
            if (kind->second > 4)
                throw std::runtime_error("no such dialog");
        }
        shown.emplace_back(s, settings);
        return true;
    }};
};

Settings dialog(int kind) { return {1, {{0, kind}}}; }
} // namespace

TEST(ModalStates, EqualRequestTwiceRecordsOneHistoryEntry)
{
    Harness h;
    h.states.push(RivetModalState::PresetBrowser, {});
    h.states.push(RivetModalState::PresetBrowser, {});
    EXPECT_EQ(h.states.historySize(), 1u);
    EXPECT_EQ(h.shown.size(), 1u);
}

TEST(ModalStates, DialogFromBrowserReturnsToBrowserAndReplaceReturnsTwoLevels)
{
    Harness h;
    h.states.push(RivetModalState::PresetBrowser, {});
    h.states.push(RivetModalState::PresetDialog, dialog(0)); // Save from the browser
    h.states.pop();                                          // Cancel
    EXPECT_EQ(h.states.current(), RivetModalState::PresetBrowser);

    h.states.push(RivetModalState::PresetDialog, dialog(0)); // Save
    h.states.push(RivetModalState::PresetDialog, dialog(4)); // Replace over Save
    EXPECT_EQ(h.states.historySize(), 3u);
    h.shown.clear();
    h.states.pop(2u); // confirm: through a fresh Save dialog back to the browser
    ASSERT_EQ(h.shown.size(), 2u);
    EXPECT_EQ(h.shown[0].second, dialog(0));
    EXPECT_EQ(h.states.current(), RivetModalState::PresetBrowser);
    EXPECT_EQ(h.states.historySize(), 1u);

    h.states.pop();
    EXPECT_EQ(h.states.current(), RivetModalState::None);
    h.states.pop(); // empty history: stays at None
    EXPECT_EQ(h.states.current(), RivetModalState::None);
    EXPECT_EQ(h.states.historySize(), 0u);
}

TEST(ModalStates, DialogFromNothingLeavesNothingAfterCancel)
{
    Harness h;
    h.states.push(RivetModalState::PresetDialog, dialog(0)); // "Create New Preset" from the context menu
    h.states.pop();
    EXPECT_EQ(h.states.current(), RivetModalState::None);
    EXPECT_EQ(h.states.currentSettings(), Settings{});
    EXPECT_EQ(h.states.historySize(), 0u);
}

TEST(ModalStates, DialogThatCannotBeMadeChangesNothing)
{
    Harness h;
    h.states.push(RivetModalState::PresetBrowser, {});
    for (const Settings& bad : {Settings{0, {{0, 7}}}, Settings{}})
    {
        EXPECT_NO_THROW(h.states.push(RivetModalState::PresetDialog, bad));
        EXPECT_EQ(h.states.current(), RivetModalState::PresetBrowser);
        EXPECT_EQ(h.states.historySize(), 1u);
    }
}
