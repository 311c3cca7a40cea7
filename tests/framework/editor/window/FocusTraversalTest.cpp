// Tab order of the editor's controls: the product's focus order, controls that cannot take the focus
// passed over, the advanced pane's controls only while it is open, and an end after one round.
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"

#include "framework/editor/window/RivetKeyboardFocusTraverser.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct Editor : Component
{
    Editor()
    {
        setBounds(0, 0, 793, 402);
        setWantsKeyboardFocus(true);
        for (int p = 0; p < parameterCount; ++p)
        {
            auto c =
                std::make_shared<RivetBlankControl>(&processor.parameter(p), unsigned(p), RivetBlankControl::Options{});
            c->setWantsKeyboardFocus(true);
            c->setBounds(p * 30, 0, 20, 20);
            addAndMakeVisible(*c);
            controls.push_back(std::move(c));
        }
        setVisible(true);
    }
    ControlHarness::FixtureProcessor processor;
    std::vector<std::shared_ptr<RivetControl>> controls;
};

/// The parameters visited by Tab from the control of parameter `start` until none or back at the start.
std::vector<int> walk(RivetKeyboardFocusTraverser& t, Editor& e, Component* start, bool forward)
{
    std::vector<int> visited;
    Component* c = start;
    for (int i = 0; i < 30; ++i)
    {
        c = forward ? t.getNextComponent(c) : t.getPreviousComponent(c);
        if (c == nullptr)
            break;
        visited.push_back(int(dynamic_cast<RivetControl&>(*c).parameterIndex));
        if (c == start)
            break;
    }
    (void)e;
    return visited;
}
} // namespace

TEST(FocusTraversal, OrderPanesAndSkips)
{
    Editor e;
    // Showing needs a window on screen; without a display, nothing can take the focus.
    if (!e.isShowing())
    {
        e.addToDesktop(0);
        if (!TestEnvironment::check(e.isShowing(), "an X display with a screen"))
            GTEST_SKIP() << "no display";
    }
    RivetKeyboardFocusTraverser closed(e, e.controls, false);
    // With the pane closed: in, cm, wf, lf, out, mix, power, then around.
    EXPECT_EQ(walk(closed, e, e.controls[1].get(), true), (std::vector<int>{2, 3, 4, 5, 6, 0, 1}));
    EXPECT_EQ(walk(closed, e, e.controls[1].get(), false), (std::vector<int>{0, 6, 5, 4, 3, 2, 1}));
    // From something that is not a control: position 0 (parameter 1) forwards; position 23
    // (parameter 23, advanced) backwards, which the closed pane refuses, so none.
    EXPECT_EQ(closed.getNextComponent(&e), e.controls[1].get());
    EXPECT_EQ(closed.getPreviousComponent(nullptr), nullptr);
    EXPECT_EQ(closed.getDefaultComponent(&e), &e);

    RivetKeyboardFocusTraverser open(e, e.controls, true);
    std::vector<int> all = walk(open, e, e.controls[1].get(), true);
    std::vector<int> expected;
    for (int position = 1; position <= parameterCount; ++position)
        expected.push_back(focusOrderList()[size_t(position % parameterCount)]);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(open.getPreviousComponent(nullptr), e.controls[23].get());

    // Disabled, hidden, not wanting the focus, dimmed by a modal surface: passed over.
    e.controls[2]->setEnabled(false);
    e.controls[3]->setVisible(false);
    e.controls[4]->setWantsKeyboardFocus(false);
    e.controls[5]->setModalDimmed(true);
    EXPECT_EQ(walk(closed, e, e.controls[1].get(), true), (std::vector<int>{6, 0, 1}));
    for (int p : {2, 3, 4, 5})
        EXPECT_FALSE(closed.canFocusPosition(parameterDescriptions().at(size_t(p)).focusOrder)) << p;

    // Nothing can take the focus: the walk ends instead of circling.
    for (auto& c : e.controls)
        c->setWantsKeyboardFocus(false);
    EXPECT_EQ(open.getNextComponent(e.controls[1].get()), nullptr);
    e.setWantsKeyboardFocus(false);
    EXPECT_EQ(open.getDefaultComponent(&e), nullptr);
    EXPECT_THROW(closed.canFocusPosition(parameterCount), std::out_of_range);
}
