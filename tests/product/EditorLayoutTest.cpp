/*
 * Checks the editor's fixed geometry and the order in which the keyboard focus moves. The pane
 * rectangles have to meet edge to edge, and each toolbar item has to lie inside the bar it names.
 * The heads-up button's two texts are tied to the rounded value of its parameter. The focus tests
 * first prove that the position list and the focusOrder field of the parameter descriptions are
 * inverses, then walk that order with a predicate that says which controls can take the focus.
 */
#include "product/data/RivetEditorLayout.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/ids/RvTaskButtonId.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

TEST(EditorLayout, PanesTileTheCanvas)
{
    // Rectangles are x, y, width, height, so the stacked heights 350, 30 and 22 add up to the
    // bottom edge of 402 checked below. Whole numbers of this size are exact in a float, which is
    // why plain equality is enough for the shared edges.
    EXPECT_EQ(mainPanelBounds(), juce::Rectangle<float>(0, 0, 395, 350));
    EXPECT_EQ(presetViewBounds(), mainPanelBounds());
    EXPECT_EQ(mainToolbarBounds(), juce::Rectangle<float>(0, 350, 395, 30));
    EXPECT_EQ(bottomBarBounds(), juce::Rectangle<float>(0, 380, 395, 22));
    // Main panel, toolbar and bottom strip stack to the canvas height beside the sidebar, which
    // ends where the advanced pane starts; the pane runs to the canvas edge.
    EXPECT_EQ(mainPanelBounds().getBottom(), mainToolbarBounds().getY());
    EXPECT_EQ(mainToolbarBounds().getBottom(), bottomBarBounds().getY());
    EXPECT_EQ(bottomBarBounds().getBottom(), 402.0f);
    EXPECT_EQ(sidebarBounds().getX(), mainPanelBounds().getRight());
    EXPECT_EQ(sidebarBounds().getRight(), advancedPaneBounds().getX());
    EXPECT_EQ(advancedPaneBounds().getRight(), 793.0f);
}

TEST(EditorLayout, ToolbarItemsSitOnTheirBars)
{
    // Written out by hand so that an item missing from the layout table, or one too many in it,
    // shows up when the two id sets are compared.
    const std::set<int> taskButtonIds{taskAdvancedControls,
                                      taskShowPluginOptions,
                                      taskGetCurrentSettings,
                                      taskUndo,
                                      taskRedo,
                                      taskPrevPreset,
                                      taskPresets,
                                      taskNextPreset,
                                      taskToggleA,
                                      taskCopyAB,
                                      taskToggleB,
                                      taskPreferences,
                                      taskDiagnostics,
                                      taskManual,
                                      taskLanguage,
                                      taskSettingsURL,
                                      taskZoomIn,
                                      taskZoomOut,
                                      taskMidiLearn};
    // The keys are the numbers an item stores in its bar field. An item with any other bar number
    // makes the at() call in the loop throw, which fails the test.
    const std::map<int, juce::Rectangle<float>> barBounds{
        {0, sidebarBounds()}, {1, mainToolbarBounds()}, {2, bottomBarBounds()}};
    std::map<int, std::set<int>> itemsByBar;
    std::set<int> ids;
    for (const auto& [id, item] : toolbarItemLayout())
    {
        SCOPED_TRACE(testing::Message() << "item " << id);
        // The id is held twice, as map key and in the item, and the two must agree.
        EXPECT_EQ(item.id, id);
        ids.insert(id);
        itemsByBar[item.bar].insert(id);
        // Item positions are canvas coordinates, like the bar bounds, and not offsets from the
        // bar's corner.
        const juce::Rectangle<float> r(item.x, item.y, item.width, item.height);
        EXPECT_TRUE(barBounds.at(item.bar).contains(r));
    }
    EXPECT_EQ(ids, taskButtonIds);
    // The three sets hold 3, 8 and 8 ids, which accounts for all 19 buttons; id 1 is not used by
    // an item.
    EXPECT_EQ(itemsByBar[0], (std::set<int>{0, 2, 3}));
    EXPECT_EQ(itemsByBar[1], (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(itemsByBar[2], (std::set<int>{12, 13, 14, 15, 16, 17, 18, 19}));

    const ToolbarItemLayout& presets = toolbarItemLayout().at(taskPresets);
    EXPECT_EQ(presets.width, 221.0f);
    EXPECT_EQ(presets.symbolSize, 13);
    EXPECT_EQ(toolbarItemLayout().at(taskGetCurrentSettings).symbolSize, 62);
    EXPECT_EQ(toolbarItemLayout().at(taskSettingsURL).x, 143.0f); // left of "Language"

    try
    {
        (void)toolbarItemLayout().at(1);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        // The message is compared to the letter, including both blanks after the colon, so a
        // change of wording fails here even if the exception type stays the same.
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

TEST(EditorLayout, HeadsUpButtonFollowsNoiseGain)
{
    const HUDControlSpec& hud = hudControlSpec();
    EXPECT_EQ(hud.bounds, juce::Rectangle<float>(403, 130, 46, 26));
    // ASSERT rather than EXPECT: the test has to stop here if the list is empty, because the next
    // lines read its first element.
    ASSERT_EQ(hud.buttons.size(), 1u);
    const HUDButtonSpec& b = hud.buttons[0];
    EXPECT_TRUE(b.onOffStates);
    EXPECT_EQ(b.parameterIndex, 13);
    EXPECT_EQ(b.bounds, hud.bounds);
    ASSERT_EQ(b.valueTexts.size(), 2u);
    EXPECT_STREQ(b.valueTexts[0].text, "Noise On");
    EXPECT_STREQ(b.valueTexts[1].text, "Noise Off");

    // State 1 ("Noise Off") exactly when the rounded value equals the second text's value.
    const auto state = [&](float normalised) {
        // Comparing floats with == works only because the value is rounded onto the parameter's
        // grid first. Unrounded, -95.96 would not equal -96 and the button would show the wrong
        // text.
        return normalisedToPlainRounded(b.parameterIndex, normalised) == b.valueTexts[1].value ? 1 : 0;
    };
    EXPECT_EQ(state(0.0f), 1);
    EXPECT_EQ(state(0.0004f), 1); // -95.96 rounds to -96.0
    // 0.01 of the 108 wide range is 1.08, so the value is -94.92, rounded to -94.9, and the noise
    // counts as on.
    EXPECT_EQ(state(0.01f), 0);
    EXPECT_EQ(state(1.0f), 0);
}

TEST(EditorLayout, FocusOrderListIsTheInverseOfFocusOrder)
{
    const auto& list = focusOrderList();
    // The loop indexes the list without a bounds check, so its size has to be right first. Since
    // each position leads to a parameter that names this same position, no parameter can appear
    // twice.
    ASSERT_EQ(list.size(), std::size_t(parameterCount));
    for (int position = 0; position < parameterCount; ++position)
        EXPECT_EQ(parameterDescriptions().at(list[static_cast<std::size_t>(position)]).focusOrder, position);
}

TEST(EditorLayout, FocusWalk)
{
    // These predicates answer whether a control can take the focus at the moment; the walk passes
    // over those that answer false.
    const auto all = [](int) { return true; };
    const auto mainPaneOnly = [](int p) { return p <= 6; }; // advanced pane closed
    const auto none = [](int) { return false; };
    struct Case
    {
        const char* what;
        int from;
        bool forward;
        std::function<bool(int)> canTakeFocus;
        std::optional<int> expected;
    };
    // The order runs 1 to 6, then 0, then 7 onwards, and ends at 23. With the pane closed, Tab
    // from 0 therefore skips 7 to 23 and wraps to 1. A start of -1 means that nothing has the
    // focus: Tab takes the first position and Shift-Tab the last. In that case only this one
    // candidate is tried, so 23 being unfocusable gives no result although 1 to 6 could take the
    // focus.
    const Case cases[] = {
        {"Tab from out", 5, true, all, 6},
        {"Tab from mix", 6, true, all, 0},
        {"Tab from power", 0, true, all, 7},
        {"Tab from wfm", 10, true, all, 12}, // "wfp" before "wfs"
        {"Tab from ppog wraps", 23, true, all, 1},
        {"Shift-Tab from in wraps", 1, false, all, 23},
        {"Shift-Tab from cat", 7, false, all, 0},
        {"closed pane: Tab from power", 0, true, mainPaneOnly, 1},
        {"closed pane: Shift-Tab from in", 1, false, mainPaneOnly, 0},
        {"no control: Tab", -1, true, all, 1},
        {"no control: Shift-Tab", -1, false, all, 23},
        {"no control: unfocusable first", -1, false, mainPaneOnly, std::nullopt},
        {"nothing focusable", 3, true, none, std::nullopt},
        {"nothing focusable backwards", 3, false, none, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextFocusParameter(c.from, c.forward, c.canTakeFocus), c.expected) << c.what;
}

TEST(EditorLayout, FocusWalkStopsAfterOneRound)
{
    // With no control able to take the focus the walk asks each position once and gives up.
    int asked = 0;
    // The counter alone could hide a control asked twice and another left out. Together with the
    // number of distinct candidates it proves that each was asked exactly once, the starting
    // control included.
    std::set<int> candidates;
    const auto result = nextFocusParameter(12, true, [&](int p) {
        ++asked;
        candidates.insert(p);
        return false;
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(asked, parameterCount);
    EXPECT_EQ(candidates.size(), std::size_t(parameterCount));

    // When only the focused control can take the focus, the round ends on it.
    EXPECT_EQ(nextFocusParameter(12, true, [](int p) { return p == 12; }), 12);
    // Unlike -1, an index past the table is an error and throws, even though the predicate would
    // accept any control.
    EXPECT_THROW(nextFocusParameter(parameterCount, true, [](int) { return true; }), std::out_of_range);
}
