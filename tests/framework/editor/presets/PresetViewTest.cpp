// The preset view: layout, the preset menu and its results, the keyboard shortcuts, showing (which
// re-reads the files and rebuilds asynchronously), scrolling a row into view, the focus after a
// rebuild, and pictures of the browser at 1x and 2x.
#include "framework/editor/presets/RivetPresetFailure.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/framework/editor/presets/PresetBrowserFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace PresetBrowserFixture;
using juce::KeyPress;

namespace
{
/// Counts the view's rebuilds that the asynchronous update runs.
class CountingView : public RivetPresetView
{
public:
    using RivetPresetView::RivetPresetView;
    void refresh() override
    {
        ++refreshes;
        RivetPresetView::refresh();
    }
    int refreshes = 0;
};

struct Requests : RivetSignals::Trackable
{
    std::vector<std::map<int, juce::var>> dialogs;
    int closes = 0;
    std::vector<bool> menuOpen;
    void dialog(RivetModalViewer::ModalSettings s)
    {
        EXPECT_TRUE(s.dismissible);
        dialogs.push_back(s.entries);
    }
    void close() { ++closes; }
    void menu(bool open) { menuOpen.push_back(open); }
};

std::map<int, juce::var> request(int kind, const char* key = nullptr)
{
    std::map<int, juce::var> m{{0, kind}};
    if (key != nullptr)
        m[3] = juce::String(key);
    return m;
}

class PresetViewTest : public WindowFixture
{
protected:
    void makeView(juce::Rectangle<int> bounds = {0, 0, 395, 350})
    {
        view = std::make_unique<CountingView>(controller);
        view->openDialog.connect(&Requests::dialog, &requests);
        view->closeRequested.connect(&Requests::close, &requests);
        view->menuOpenChanged.connect(&Requests::menu, &requests);
        window->add(*view, bounds);
    }

    void TearDown() override
    {
        view.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<CountingView> view;
    Requests requests;
};

/// The items of a menu as (id, text); the header has id -1... as addMenuHeader gives it.
std::vector<std::pair<int, std::string>> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, std::string>> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.emplace_back(it.getItem().itemID, it.getItem().text.toStdString());
    return items;
}
} // namespace

TEST_F(PresetViewTest, Layout)
{
    makeView();
    EXPECT_EQ(view->toolbar->getBounds(), juce::Rectangle<int>(0, 0, 395, 48));
    EXPECT_EQ(view->buttons[0].button->getBounds(), juce::Rectangle<int>(2, 2, 20, 20));
    EXPECT_EQ(view->buttons[1].button->getBounds(), juce::Rectangle<int>(26, 2, 20, 20));
    EXPECT_EQ(view->buttons[2].button->getBounds(), juce::Rectangle<int>(373, 2, 20, 20));
    EXPECT_EQ(view->viewport.getBounds(), juce::Rectangle<int>(0, 24, 395, 326));
    EXPECT_EQ(view->list->getWidth(), 395);
    EXPECT_FALSE(view->buttons[0].button->getWantsKeyboardFocus());

    view->setSize(395, 20);
    EXPECT_EQ(view->viewport.getHeight(), 0);
}

TEST_F(PresetViewTest, MenuItemsAndResults)
{
    makeView();
    using Items = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(itemsOf(view->makePresetMenu(indexOf("c1"))), (Items{{-1, "\xE2\x80\x9C"
                                                                        "Clean One\xE2\x80\x9D"},
                                                                   {1, "Make Default"}}));
    EXPECT_EQ(itemsOf(view->makePresetMenu(indexOf("u3"))), (Items{{-1, "\xE2\x80\x9C"
                                                                        "Plain\xE2\x80\x9D"},
                                                                   {1, "Make Default"},
                                                                   {2, "Edit"},
                                                                   {3, "Update"},
                                                                   {4, "Delete"}}));

    RivetPresetView::presetMenuFinished(2, view.get(), "u1");
    RivetPresetView::presetMenuFinished(3, view.get(), "u1");
    RivetPresetView::presetMenuFinished(4, view.get(), "u2");
    RivetPresetView::presetMenuFinished(0, view.get(), "u2"); // dismissed
    EXPECT_EQ(requests.dialogs,
              (std::vector<std::map<int, juce::var>>{request(2, "u1"), request(1, "u1"), request(3, "u2")}));
    EXPECT_EQ(requests.menuOpen, (std::vector<bool>{false, false, false, false}));

    RivetPresetView::presetMenuFinished(1, view.get(), "u3");
    EXPECT_EQ(controller->defaultPresetIndex, indexOf("u3"));
    RivetPresetView::presetMenuFinished(1, view.get(), "gone"); // a key no preset has: nothing
    EXPECT_EQ(controller->defaultPresetIndex, indexOf("u3"));

    // A result after the view went is ignored.
    view.reset();
    RivetPresetView::presetMenuFinished(2, nullptr, "u1");
    EXPECT_EQ(requests.dialogs.size(), 3u);
    EXPECT_EQ(requests.menuOpen.size(), 6u);
}

TEST_F(PresetViewTest, AMenuShowsAndItsDismissalIsReported)
{
    makeView();
    window->click({36, 12}, 1000); // the menu button: the current preset's menu at the button
    ASSERT_EQ(requests.menuOpen, std::vector<bool>{true});
    juce::PopupMenu::dismissAllActiveMenus();
    pump(100);
    EXPECT_EQ(requests.menuOpen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(requests.dialogs.empty());
}

TEST_F(PresetViewTest, KeyTable)
{
    makeView();
    struct Case
    {
        const char* current;
        KeyPress key;
        bool consumed;
        std::vector<std::map<int, juce::var>> dialogs;
        int closes;
    };
    const KeyPress del(KeyPress::deleteKey), back(KeyPress::backspaceKey), escape(KeyPress::escapeKey);
    const Case cases[] = {
        {"c1", KeyPress('n', 0, 'n'), true, {request(0)}, 0},
        {"c1", KeyPress('n', juce::ModifierKeys::shiftModifier, 'N'), false, {}, 0},
        {"c1", escape, true, {}, 1},
        {"c1", KeyPress('e', 0, 'e'), false, {}, 0},
        {"c1", KeyPress('u', 0, 'u'), false, {}, 0},
        {"c1", del, false, {}, 0},
        {"c1", back, false, {}, 0},
        {"u2", KeyPress('e', 0, 'e'), true, {request(2, "u2")}, 0},
        {"u2", KeyPress('u', 0, 'u'), true, {request(1, "u2")}, 0},
        {"u2", del, true, {request(3, "u2")}, 0},
        {"u2", back, true, {request(3, "u2")}, 0},
        {"u2", KeyPress('E', juce::ModifierKeys::shiftModifier, 'E'), false, {}, 0},
        {"u2", KeyPress('x', 0, 'x'), false, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.key.getTextDescription());
        controller->recallPresetByKey(c.current);
        requests.dialogs.clear();
        requests.closes = 0;
        window->focus(*view->list);
        EXPECT_EQ(window->key(c.key), c.consumed);
        EXPECT_EQ(requests.dialogs, c.dialogs);
        EXPECT_EQ(requests.closes, c.closes);
    }

    // "f" makes the current preset the default.
    controller->recallPresetByKey("u3");
    window->focus(*view->list);
    EXPECT_TRUE(window->key(KeyPress('f', 0, 'f')));
    EXPECT_EQ(controller->defaultPresetIndex, indexOf("u3"));

    // A default that cannot be written: reported, nothing changes.
    std::vector<std::string> reported;
    RivetPresetFailure::ScopedReporter reporter([&](const std::string& m) { reported.push_back(m); });
    controller->fileWriter = [](const juce::File&, const juce::String&) { return false; };
    const std::string before = PresetTestSupport::readBytes(user);
    controller->recallPresetByKey("u1");
    window->focus(*view->list);
    EXPECT_TRUE(window->key(KeyPress('f', 0, 'f')));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("Could not write the user preset file: ", 0), 0u);
    EXPECT_EQ(PresetTestSupport::readBytes(user), before);
}

// A factory preset made default from the browser ("f", or "Make Default" in its menu) becomes the
// default over the factory file's own favorite: the rows mark it, and a new controller on the same
// files (the plug-in started again) takes it too.
TEST_F(PresetViewTest, AFactoryPresetMadeDefaultHoldsAcrossARestart)
{
    makeView();
    ASSERT_EQ(controller->defaultPresetIndex, indexOf("c2")) << "the factory favorite while the user chose none";
    const auto markedDefault = [&] {
        std::set<int> marks;
        for (const auto& header : view->list->headers)
            for (const auto& row : header->rows)
                marks.insert(row->painter->defaultIndex.load());
        return marks;
    };

    controller->recallPresetByKey("c3");
    window->focus(*view->list);
    EXPECT_TRUE(window->key(KeyPress('f', 0, 'f')));
    EXPECT_EQ(controller->defaultPresetIndex, indexOf("c3"));
    pump(50);
    EXPECT_EQ(markedDefault(), std::set<int>{int(indexOf("c3"))});

    RivetPresetView::presetMenuFinished(1, view.get(), "k1");
    EXPECT_EQ(controller->defaultPresetIndex, indexOf("k1"));
    pump(50);
    EXPECT_EQ(markedDefault(), std::set<int>{int(indexOf("k1"))});
    EXPECT_EQ(nlohmann::json::parse(PresetTestSupport::readBytes(user))["KT3X"]["favorite"], "k1");

    // Started again: a new processor and controller read the files.
    PresetTestProcessor again(2, 2);
    RivetPresetController restarted(again, again.pluginState);
    restarted.sources = controller->sources;
    restarted.load();
    EXPECT_EQ(restarted.presets[restarted.defaultPresetIndex].uuid, "k1");
    EXPECT_EQ(restarted.presets[restarted.currentPresetIndex].uuid, "k1")
        << "nothing recorded: the default is selected";
}

TEST_F(PresetViewTest, ShowingReReadsTheFilesAndRebuildsOnce)
{
    makeView();
    pump(50);
    const int before = view->refreshes;

    // Three loads before the loop runs: one rebuild.
    controller->load();
    controller->load();
    controller->load();
    pump(100);
    EXPECT_EQ(view->refreshes, before + 1);

    // A preset added behind the controller's back appears after showing; being current, its row
    // is scrolled into view and the list has the keyboard focus.
    view->setVisible(false);
    auto json = nlohmann::json::parse(PresetTestSupport::readBytes(user));
    for (int i = 0; i < 12; ++i)
        json["KT3X"]["sections"][0]["presets"].push_back(
            {{"name", "Extra " + std::to_string(i)}, {"uuid", "x" + std::to_string(i)}, {"values", {{"2", 10}}}});
    PresetTestSupport::writeBytes(user, json.dump());
    processor->pluginState.setLastPresetRecorded("x11");
    window->ensureFocused();
    view->setVisible(true);
    pump(100);
    // The window's X focus may come and go on the shared display; when it comes back, JUCE gives
    // the keyboard focus back to the component that had it last, which must be the new list.
    for (int i = 0; i < 25 && !view->list->hasKeyboardFocus(false); ++i)
    {
        window->ensureFocused();
        pump(20);
    }
    EXPECT_EQ(view->refreshes, before + 2);
    EXPECT_EQ(currentUuid(), "x11");
    ASSERT_EQ(view->list->headers[0]->rows.size(), 15u);
    const auto& row = *view->list->headers[0]->rows.back();
    const int rowTop = view->list->getY() + view->list->headers[0]->getY() + row.getY();
    EXPECT_EQ(rowTop + row.getHeight(), view->viewport.contentHolder.getHeight()); // flush with the bottom
    EXPECT_TRUE(view->list->hasKeyboardFocus(false));
}

TEST_F(PresetViewTest, ScrollingARowIntoView)
{
    for (auto& s : controller->sections)
        s.expanded = true;
    makeView({0, 0, 395, 150});
    auto& list = *view->list;
    ASSERT_GT(list.getHeight(), view->viewport.getHeight());
    auto rowTop = [&](const char* uuid) {
        for (const auto& h : list.headers)
            for (const auto& r : h->rows)
                if (r->record.uuid == uuid)
                    return std::make_pair(h->getY() + r->getY(), r->getHeight());
        return std::make_pair(0, 0);
    };
    const int visible = view->viewport.contentHolder.getHeight();

    view->scrollToPreset(indexOf("k2")); // below: flush with the bottom
    EXPECT_EQ(-list.getY(), std::min(rowTop("k2").first + rowTop("k2").second - visible, list.getHeight() - visible));
    EXPECT_EQ(view->viewport.verticalBar.visibleRange.first, -list.getY());
    const int afterBottom = list.getY();
    view->scrollToPreset(indexOf("k1")); // already visible: no move
    EXPECT_EQ(list.getY(), afterBottom);
    view->scrollToPreset(indexOf("u2")); // above: flush with the top
    EXPECT_EQ(-list.getY(), rowTop("u2").first);
}

namespace
{
uint32_t paletteColour(int id)
{
    uint32_t colour = 0;
    EXPECT_TRUE(juce::RivetLookAndFeelWrapper::getShared()->palette.lookup(id, colour));
    return colour;
}

/// Every channel of the pixel at (x, y) within 3 of `expected` (0xAARRGGBB, alpha ignored).
void expectPixel(const juce::Image& image, int x, int y, uint32_t expected, const char* what)
{
    SCOPED_TRACE(what);
    const juce::Colour c = image.getPixelAt(x, y);
    EXPECT_NEAR(int(c.getRed()), int((expected >> 16) & 0xFF), 3) << x << "," << y;
    EXPECT_NEAR(int(c.getGreen()), int((expected >> 8) & 0xFF), 3) << x << "," << y;
    EXPECT_NEAR(int(c.getBlue()), int(expected & 0xFF), 3) << x << "," << y;
}

/// The selection colour with red, green and blue scaled by 0.8333333 and truncated.
uint32_t barColour(uint32_t selection)
{
    auto ch = [&](int shift) { return uint32_t(int(double((selection >> shift) & 0xFF) * 0.8333333)) << shift; };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}
} // namespace

TEST_F(PresetViewTest, Pictures)
{
    // Light (theme 2) and dark (theme 1): the user section open with "u2" current (its bar and the
    // wrapping note), the factory's "Clean" open with its default star, and "Colour" closed. The
    // fixtures fit in 350 pixels, so no scroll bar shows (its drawing is covered by the scroll-bar table).
    struct Theme
    {
        int theme;
        const char* name;
    };
    auto lnf = juce::RivetLookAndFeelWrapper::getShared();
    for (const Theme& th : {Theme{2, "browser"}, Theme{1, "browser_dark"}})
    {
        SCOPED_TRACE(th.name);
        lnf->setTheme(th.theme);
        controller->sections[0].expanded = true;
        controller->sections[1].expanded = true;
        controller->recallPresetByKey("u2");
        makeView();
        EXPECT_FALSE(view->viewport.verticalBar.isVisible());
        for (float scale : {1.0f, 2.0f})
        {
            const juce::Image image = renderTree(*view, scale, 0xFF913B40u);
            EXPECT_TRUE(PictureCompare::matchesReference(image, "presets",
                                                         std::string(th.name) + (scale == 1.0f ? "_1x" : "_2x")));
            if (scale != 1.0f)
                continue;
            auto& list = *view->list;
            const int listTop = view->viewport.getY() + view->viewport.contentHolder.getY() + list.getY();
            const auto& user = *list.headers[0];
            const auto& current = *user.rows[1];
            const int rowTop = listTop + user.getY() + current.getY();
            expectPixel(image, 1, rowTop + current.getHeight() / 2, barColour(paletteColour(0x3000007)),
                        "the current row's bar");
            if (th.theme == 1)
            {
                // The strip runs from b adjusted by 1/1.1 to b adjusted by 1/1.15, dark: 255 - (255 - v) / k.
                const uint32_t b = paletteColour(0x3000008);
                auto lighten = [&](double k) {
                    auto ch = [&](int shift) {
                        return uint32_t(int(255.0 - (255.0 - double((b >> shift) & 0xFF)) / k)) << shift;
                    };
                    return ch(16) | ch(8) | ch(0);
                };
                const int stripTop = listTop + list.headers[2]->getY();
                expectPixel(image, 200, stripTop, lighten(1.1), "the strip's top row");
                expectPixel(image, 200, stripTop + 19, lighten(1.15), "the strip's bottom row");
            }
        }
        view.reset();
    }
    lnf->setTheme(2);
}

// Read right to left the browser is mirrored: each section's triangle at the right (a closed one
// pointing left), its title ending beside it, each row's text ending beside the star's column and the
// current row's bar at the right.
TEST_F(PresetViewTest, PictureRightToLeft)
{
    auto lnf = juce::RivetLookAndFeelWrapper::getShared();
    lnf->setTheme(2);
    RivetInterfaceText::setLanguage(RivetLanguage::Arabic);
    controller->sections[0].expanded = true;
    controller->sections[1].expanded = true;
    controller->recallPresetByKey("u2");
    makeView();
    for (float scale : {1.0f, 2.0f})
        EXPECT_TRUE(PictureCompare::matchesReference(renderTree(*view, scale, 0xFF913B40u), "presets",
                                                     std::string("browser_ar") + (scale == 1.0f ? "_1x" : "_2x")));
    view.reset();
    RivetInterfaceText::setLanguage(RivetLanguage::English);
}

TEST_F(PresetViewTest, PictureOfTheDropIndicator)
{
    // "Plain" dragged up past the midpoint of the long row: the indicator at that row's top.
    controller->sections[0].expanded = true;
    controller->recallPresetByKey("u1");
    makeView();
    auto& user = *view->list->headers[0];
    const auto centre = [&](const juce::Component& c) {
        return window->editor.getLocalPoint(&c, c.getLocalBounds().getCentre()).toFloat();
    };
    const juce::Point<float> start = centre(*user.rows[2]);
    const float dy = float(user.rows[1]->getY() + user.rows[1]->getHeight() / 2 - user.rows[2]->getY());
    int64_t t = 1000;
    window->press(start, t += 100);
    window->drag(start + juce::Point<float>(0, dy / 2), t += 20);
    window->drag(start + juce::Point<float>(0, dy), t += 20);
    ASSERT_TRUE(user.overlay->dragging);
    ASSERT_TRUE(user.overlay->painter->indicatorVisible);
    EXPECT_EQ(user.overlay->painter->indicatorY, user.rows[1]->getY() - 20);
    const juce::Image image = renderTree(*view, 1.0f, 0xFF913B40u);
    EXPECT_TRUE(PictureCompare::matchesReference(image, "presets", "browser_drag_1x"));
    const int overlayTop = view->viewport.getY() + view->viewport.contentHolder.getY() + view->list->getY()
                           + user.getY() + user.overlay->getY();
    expectPixel(image, 200, overlayTop + user.overlay->painter->indicatorY, paletteColour(0x3000001),
                "the drop indicator");
    window->release(start + juce::Point<float>(0, dy), t += 20);
}
