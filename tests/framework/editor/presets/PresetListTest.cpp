// Rows, section headers and the preset list against a controller on the fixture files: layout and
// its cache, open and close, the arrow keys, clicks, menu requests and drag reordering (mouse and
// keys through the test window's peer).
#include "framework/editor/presets/RivetPresetFailure.h"
#include "framework/editor/presets/RivetPresetList.h"

#include "tests/framework/editor/presets/PresetBrowserFixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace PresetBrowserFixture;
using juce::Point;

namespace
{
// Tests set up the controller first and then call build(), so the list is made from the state they
// want. Sections are numbered as in the fixture: 0 is the user's, 1 and 2 are factory sections.
class PresetListTest : public WindowFixture
{
protected:
    // The height of 10 is only a start, since layoutRows sets the real one from the sections. The
    // list is in the window before it is laid out and must be given keyboard focus separately.
    void build(int width = 395)
    {
        list = std::make_shared<RivetPresetComponent>(controller);
        list->setWantsKeyboardFocus(true);
        list->controller->presetsLoaded.connect(&PresetListTest::Rebuilt::mark, &rebuilt);
        window->add(*list, {0, 0, width, 10});
        list->layoutRows();
    }

    RivetHeaderElement& header(unsigned k) { return *list->headers.at(k); }
    // Uses at(), so a wrong section or row number throws instead of reading past the end.
    RivetPresetElement& row(unsigned k, unsigned r) { return *header(k).rows.at(r); }

    /// The centre of a row in editor coordinates (the list sits at the editor's origin).
    Point<float> centreOf(const RivetPresetElement& r) const
    {
        return r.getScreenBounds().getCentre().toFloat() - window->editor.getScreenPosition().toFloat();
    }

    struct Rebuilt : RivetSignals::Trackable
    {
        int count = 0;
        void mark() { ++count; }
    } rebuilt;

    std::shared_ptr<RivetPresetComponent> list;
    // The time given to mouse events. Each event adds to it first, 100 for a new press or click
    // and 20 for a step within a drag, so time never stands still or runs backwards.
    int64_t t = 1000;
};
} // namespace

TEST_F(PresetListTest, SectionsRowsAndHeights)
{
    build();
    // The helpers below index up to section 2, so the test stops here if a section is missing.
    ASSERT_EQ(list->headers.size(), 3u);
    const std::vector<std::vector<std::string>> expected = {{"u1", "u2", "u3"}, {"c1", "c2", "c3"}, {"k1", "k2"}};
    for (unsigned k = 0; k < 3; ++k)
    {
        ASSERT_EQ(header(k).rows.size(), expected[k].size());
        for (unsigned r = 0; r < expected[k].size(); ++r)
            EXPECT_EQ(row(k, r).record.uuid.toStdString(), expected[k][r]);
    }
    EXPECT_FALSE(header(0).isFactorySection);
    EXPECT_TRUE(header(1).isFactorySection);
    EXPECT_TRUE(header(2).painter->isLastSection);
    EXPECT_FALSE(header(1).painter->isLastSection);

    // The favourite "Clean Two" is current and default; its section is open, the others closed.
    EXPECT_EQ(currentUuid(), "c2");
    EXPECT_TRUE(header(1).painter->open);
    EXPECT_EQ(header(0).getHeight(), 21);
    EXPECT_EQ(header(2).getHeight(), 21);
    int rows = 0;
    for (const auto& r : header(1).rows)
    {
        rows += r->getHeight();
        EXPECT_EQ(r->getWidth(), 395);
    }
    // An open section adds one more pixel below its rows: they start at 21, and 21 + rows + 1 = 22
    // + rows. A closed one is just 21.
    EXPECT_EQ(header(1).getHeight(), 22 + rows);
    EXPECT_EQ(header(1).getY(), 21);
    // The sum of one closed section, the open one and another closed one, so no gaps lie between
    // sections.
    EXPECT_EQ(list->getHeight(), 21 + 22 + rows + 21);
    EXPECT_EQ(row(1, 0).getY(), 21);
    EXPECT_EQ(row(1, 1).getY(), row(1, 0).getBottom());
    EXPECT_EQ(header(1).overlay->getParentComponent(), nullptr); // a factory section gets no overlay
    EXPECT_EQ(header(0).overlay->getParentComponent(), &header(0));

    for (const auto& r : header(1).rows)
    {
        // Each row's painter holds its own copy of both indices, so a change of preset has to
        // reach every row. They count through the controller's whole preset list, not within the
        // section.
        EXPECT_EQ(r->painter->currentIndex.load(), int(indexOf("c2")));
        EXPECT_EQ(r->painter->defaultIndex.load(), int(indexOf("c2")));
    }
}

TEST_F(PresetListTest, RowTextLayoutAndItsCache)
{
    build();
    header(0).toggleOpen();
    RivetPresetElement& wrapped = row(0, 1);
    // The painter's text is a shared pointer that a new layout replaces, so it is read with the
    // atomic functions here and below.
    const auto paragraph = std::atomic_load(&wrapped.painter->text);
    ASSERT_NE(paragraph, nullptr);
    // The text gets the row's width less 36, so it wraps at 359.
    EXPECT_EQ(paragraph->layoutWidth.get(), 395.0f - 8 - 28);
    // The paragraph's height is cut to a whole number before the 3 pixels are added: 45.6 would
    // give a row of 48.
    EXPECT_EQ(wrapped.getHeight(), int(paragraph->height().get()) + 3);
    const int oneLine = row(0, 0).getHeight();
    EXPECT_GT(wrapped.getHeight(), 2 * (oneLine - 3)); // three lines at least

    // The first layout's own resize of the row keeps the layout it made: the same width reuses it.
    const auto cached = std::atomic_load(&wrapped.painter->text);
    EXPECT_EQ(wrapped.cachedWidth, 395);
    EXPECT_EQ(wrapped.layoutForWidth(395), wrapped.getHeight());
    // Comparing pointers shows that no new paragraph was made, which equal heights alone would not
    // prove.
    EXPECT_EQ(std::atomic_load(&wrapped.painter->text), cached);
    // A change of width from outside drops the cache. The next layout must build a new paragraph
    // even though 395 is the width it had before.
    wrapped.setSize(300, wrapped.getHeight());
    EXPECT_EQ(wrapped.cachedWidth, 0);
    wrapped.layoutForWidth(395);
    // The old paragraph is still held by this test, so a new one cannot land at the same address
    // and pass for it.
    EXPECT_NE(std::atomic_load(&wrapped.painter->text), cached);

    // Names and notes of any text never break the row.
    RivetPresetRecord odd;
    odd.uuid = "x";
    // Covers quotes with a line break, empty text, blanks only, text beyond ASCII and 10,000
    // characters.
    for (const juce::String& name :
         {juce::String("\"quoted\"\nline"), juce::String(), juce::String("   "),
          juce::String::fromUTF8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), juce::String::repeatedString("long ", 2000)})
    {
        odd.name = name;
        odd.note = name;
        RivetPresetElement r(controller, odd, 0);
        // 3 is what the row adds to its text, so it is the least height even for an empty name and
        // note.
        EXPECT_GE(r.layoutForWidth(395), 3);
    }
}

TEST_F(PresetListTest, OpeningAndClosingSections)
{
    build();
    RivetHeaderElement& user = header(0);
    EXPECT_FALSE(user.rows[0]->isVisible());
    EXPECT_EQ(user.arrow.currentState, 0u);

    user.toggleOpen();
    // The open state is kept in the controller's section as well as in the header, so a list built
    // later can start from it.
    EXPECT_TRUE(controller->sections[0].expanded);
    EXPECT_TRUE(user.rows[0]->isVisible());
    EXPECT_EQ(user.arrow.currentState, 1u);
    EXPECT_GT(user.getHeight(), 21);
    user.toggleOpen();
    EXPECT_FALSE(user.rows[2]->isVisible());
    EXPECT_EQ(user.getHeight(), 21); // 20 from the header, 21 after the list's layout
    EXPECT_FALSE(user.painter->open);

    // A plain click on the arrow toggles once (its click signal); a right click once (through the header).
    const Point<float> arrow =
        user.arrow.getScreenBounds().getCentre().toFloat() - window->editor.getScreenPosition().toFloat();
    window->click(arrow, t += 100);
    EXPECT_TRUE(controller->sections[0].expanded);
    window->click(arrow, t += 100, true);
    EXPECT_FALSE(controller->sections[0].expanded);
    // No press may fall through the list to the editor behind it.
    EXPECT_EQ(window->editor.pressesReceived, 0);

    // A one-row section never drags.
    RivetHeaderElement::DraggableElement single({user.rows[0]});
    single.startDrag(0);
    EXPECT_FALSE(single.dragging);
    // The section has rows 0 to 2, so index 3 is out of range and must be refused even though the
    // section itself can be dragged.
    user.overlay->startDrag(3);
    EXPECT_FALSE(user.overlay->dragging);
}

TEST_F(PresetListTest, ArrowKeysWalkThePresetOrder)
{
    build();
    window->focus(*list);
    struct Case
    {
        const char* from;
        int key;
        bool consumed;
        const char* to;
    };
    const Case cases[] = {
        {"c2", juce::KeyPress::downKey, true, "c3"},
        {"c3", juce::KeyPress::rightKey, true, "k1"}, // into the closed "Colour": it opens
        {"k2", juce::KeyPress::downKey, false, "k2"}, // the last preset
        {"u1", juce::KeyPress::upKey, false, "u1"},   // the first preset
        {"c1", juce::KeyPress::leftKey, true, "u3"},  // back across a section boundary
        {"u2", juce::KeyPress::upKey, true, "u1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        controller->recallPresetByKey(c.from);
        // Closes "Colour" before every key press by setting the flag directly, hence the
        // layoutRows call that follows. Without this an earlier case could leave it open.
        for (auto& s : controller->sections)
            if (s.name == "Colour")
                s.expanded = false;
        list->layoutRows();
        window->focus(*list);
        // Shift is held throughout to show that modifiers do not stop the arrow keys. At either
        // end the key is not consumed, which leaves it to other components.
        EXPECT_EQ(window->key(juce::KeyPress(c.key, juce::ModifierKeys::shiftModifier, 0)), c.consumed);
        EXPECT_EQ(currentUuid(), c.to);
    }
    EXPECT_TRUE(header(2).painter->open); // opened by the recall of "k1"
}

TEST_F(PresetListTest, ClicksRecallAndAskForTheMenu)
{
    build();
    header(0).toggleOpen();
    struct Menu : RivetSignals::Trackable
    {
        std::vector<std::string> keys;
        void requested(std::string key) { keys.push_back(key); }
    } menu;
    // Every header has its own signal, so each must be connected; the key it passes is that of the
    // row clicked.
    for (const auto& h : list->headers)
        h->menuRequested.connect(&Menu::requested, &menu);

    window->click(centreOf(row(0, 2)), t += 100);
    EXPECT_EQ(currentUuid(), "u3");
    // A row in another section has to learn of the new current preset too, or two rows would look
    // current.
    EXPECT_EQ(row(1, 0).painter->currentIndex.load(), int(indexOf("u3")));
    const auto recalledValue = processor->getParameters()[2]->getValue();

    // Again on the unmodified current preset: nothing; after a change: recalled again.
    processor->set(2, 0.9f);
    // Refreshes the modified flag after the parameter change. The assertion after it matters: if
    // the flag were already false, the check following the click would pass without any recall.
    controller->updateModified({}, {});
    ASSERT_TRUE(controller->modified);
    window->click(centreOf(row(0, 2)), t += 100);
    EXPECT_FALSE(controller->modified);
    EXPECT_EQ(processor->value(2), recalledValue);

    // Right click and ctrl-click: the menu, no recall.
    window->click(centreOf(row(0, 0)), t += 100, true);
    window->setModifiers(juce::ModifierKeys::ctrlModifier);
    window->click(centreOf(row(1, 0)), t += 100);
    // The modifiers stay set on the window until they are changed, so they are cleared before
    // anything else is sent.
    window->setModifiers({});
    EXPECT_EQ(menu.keys, (std::vector<std::string>{"u1", "c1"}));
    EXPECT_EQ(currentUuid(), "u3");
    EXPECT_EQ(window->editor.pressesReceived, 0);
}

TEST_F(PresetListTest, DraggingReordersUserPresets)
{
    // One drag of a user row. The distance is worked out from the real row bounds, because row
    // heights depend on the font and on how the long name wraps.
    struct Case
    {
        const char* name;
        unsigned dragged;
        int (*dy)(const std::vector<juce::Rectangle<int>>&); // from the rows' bounds
        int indicatorRow;                                    // -1 none, 3 the section's bottom
        std::vector<std::string> order;
    };
    const std::vector<std::string> unchanged = {"Mine", longName, "Plain"};
    const Case cases[] = {
        {"down by half a row: nothing", 0, [](const auto& r) { return r[0].getHeight() / 2; }, -1, unchanged},
        {"down past half a row",
         0,
         [](const auto& r) { return r[0].getHeight() / 2 + 1; },
         2,
         {longName, "Mine", "Plain"}},
        {"down to the end",
         0,
         [](const auto& r) { return r[2].getY() + r[2].getHeight() / 2 - r[0].getY(); },
         3,
         {longName, "Plain", "Mine"}},
        {"up a little: nothing", 2, [](const auto&) { return -5; }, -1, unchanged},
        {"up past the midpoint above",
         2,
         [](const auto& r) { return r[1].getY() + r[1].getHeight() / 2 - r[2].getY(); },
         1,
         {"Mine", "Plain", longName}},
        {"up to the top", 2, [](const auto& r) { return r[0].getY() - r[2].getY(); }, 0, {"Plain", "Mine", longName}},
    };
    // Each pass restores the file and opens the section before building, since rows of a closed
    // section are hidden and cannot be pressed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetTestSupport::writeBytes(user, userJson());
        controller->load();
        controller->sections[0].expanded = true;
        build();
        std::vector<juce::Rectangle<int>> bounds;
        for (const auto& r : header(0).rows)
            bounds.push_back(r->getBounds());
        const int dy = c.dy(bounds);
        const Point<float> start = centreOf(row(0, c.dragged));
        window->press(start, t += 100);
        // Moves in two steps, as a real drag sends several events. The second alone decides where
        // the row lands.
        window->drag(start + Point<float>(0, float(dy) / 2), t += 20);
        window->drag(start + Point<float>(0, float(dy)), t += 20);
        const auto* overlay = header(0).overlay.get();
        // A drag starts at 5 pixels. The case that moves up by 5 therefore begins one, yet shows
        // no indicator and leaves the order alone.
        if (std::abs(dy) >= 5)
        {
            EXPECT_TRUE(overlay->dragging);
        }
        EXPECT_EQ(overlay->painter->indicatorVisible, c.indicatorRow >= 0);
        if (c.indicatorRow >= 0)
        {
            // The indicator is measured within the overlay, which begins 20 below the section's
            // top, hence the subtraction. Row 2's top marks a drop between the second and third
            // rows; the overlay's full height marks the end.
            EXPECT_EQ(overlay->painter->indicatorY,
                      c.indicatorRow == 3 ? overlay->getHeight() : bounds[size_t(c.indicatorRow)].getY() - 20);
        }
        window->release(start + Point<float>(0, float(dy)), t += 20);
        EXPECT_FALSE(overlay->dragging);
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_EQ(userOrder(), c.order);
        // The list goes before the next pass reloads the controller, so that only the newly built
        // list takes the next drag.
        window->editor.removeChildComponent(list.get());
        list.reset();
    }

    // A factory section never drags.
    PresetTestSupport::writeBytes(user, userJson());
    controller->load();
    build();
    const Point<float> start = centreOf(row(1, 0));
    window->press(start, t += 100);
    // 40 pixels is well past the 5 that start a drag in the user section, so it is the section
    // that prevents it here.
    window->drag(start + Point<float>(0, 40), t += 20);
    EXPECT_FALSE(header(1).overlay->dragging);
    window->release(start + Point<float>(0, 40), t += 20);
    EXPECT_EQ(userOrder(), unchanged);
}

TEST_F(PresetListTest, AFailedMoveIsReportedAndChangesNothing)
{
    std::vector<std::string> reported;
    RivetPresetFailure::ScopedReporter reporter([&](const std::string& m) { reported.push_back(m); });
    // The controller is set to fail before the drag, so the write attempted on release is the
    // first to meet it.
    controller->fileWriter = [](const juce::File&, const juce::String&) { return false; };
    controller->sections[0].expanded = true;
    build();
    const Point<float> start = centreOf(row(0, 0));
    window->press(start, t += 100);
    window->drag(start + Point<float>(0, 60), t += 20);
    window->release(start + Point<float>(0, 60), t += 20);
    // Exactly one message is expected for the whole drag, and the line after it reads that
    // message.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Could not write the user preset file: "), std::string::npos);
    // The rows go back to their old order, so the list does not show a move that was never stored.
    EXPECT_EQ(userOrder(), (std::vector<std::string>{"Mine", longName, "Plain"}));
    EXPECT_FALSE(header(0).overlay->dragging);
}
