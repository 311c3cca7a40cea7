// Popup-menu items: header sizes with and without the framework's look and feel, a click on a shown
// header, the custom item's fixed size and its delayed dismissal of every open menu, and pictures of a
// header in a shown menu.
#include "framework/controls/RivetPopupMenu.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetParagraph.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace juce;
using ControlHarness::TestEditorWindow;

namespace
{
/// Runs the message loop for `ms` milliseconds, or until `done` says so.
template <typename Done>
bool pumpUntil(int ms, Done done)
{
    const auto until = Time::getMillisecondCounter() + uint32(ms);
    while (Time::getMillisecondCounter() < until)
    {
        while (dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (done())
            return true;
        Thread::sleep(5);
    }
    return done();
}

void pump(int ms)
{
    pumpUntil(ms, [] { return false; });
}

/// Menus open over the focused test editor window (JUCE closes a menu at once while no window of the
/// process has the focus).
struct Menus : ::testing::Test
{
    std::shared_ptr<RivetLookAndFeelWrapper> lookAndFeel = RivetLookAndFeelWrapper::getShared();
    ControlHarness::FixtureProcessor processor;
    std::unique_ptr<TestEditorWindow> window;

    void SetUp() override
    {
        if (!TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<TestEditorWindow>(processor);
    }
    PopupMenu::Options options() const { return PopupMenu::Options().withTargetComponent(&window->editor); }
    void TearDown() override
    {
        PopupMenu::dismissAllActiveMenus();
        pumpUntil(2000, [] { return ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }
};

/// The custom component of the menu's first item.
PopupMenu::CustomComponent* firstCustom(const PopupMenu& menu)
{
    PopupMenu::MenuItemIterator it(menu);
    return it.next() ? it.getItem().customComponent.get() : nullptr;
}

MouseEvent pressOn(Component& c)
{
    const Point<float> p(5, 5);
    return MouseEvent(Desktop::getInstance().getMainMouseSource(), p, ModifierKeys(ModifierKeys::leftButtonModifier),
                      MouseInputSource::defaultPressure, 0, 0, 0, 0, &c, &c, Time::getCurrentTime(), p,
                      Time::getCurrentTime(), 1, false);
}
} // namespace

TEST(PopupMenuItems, HeaderSizeFollowsTheLookAndFeel)
{
    auto lookAndFeel = RivetLookAndFeelWrapper::getShared();
    PopupMenu menu;
    addMenuHeader(menu, "Presets");
    PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    const PopupMenu::Item& item = it.getItem();
    EXPECT_EQ(item.itemID, -1);
    EXPECT_EQ(item.text, "Presets");
    ASSERT_NE(item.customComponent, nullptr);
    EXPECT_FALSE(item.customComponent->isTriggeredAutomatically());
    EXPECT_EQ(item.customComponent->getName(), "Presets");

    RivetParagraph text; // the header's bold 14-point text
    text.reset(false);
    text.addText("Presets", makeFont(2, 0xFFFFFFFFu, 0, 0xFF111111u, 0, 14.0f));
    text.layout(100000.0f);
    int w = 0, h = 0;
    item.customComponent->getIdealSize(w, h);
    EXPECT_EQ(w, int(text.paragraph->getLongestLine()) + 34) << "34 wider, never an icon's 30 more";
    EXPECT_EQ(h, int(text.paragraph->getHeight()) + 7);

    LookAndFeel_V4 v4;
    RivetPopupMenu::Header plain("Presets");
    plain.setLookAndFeel(&v4);
    int jw = 123, jh = 45;
    plain.getIdealSize(jw, jh);
    EXPECT_EQ(jw, 123);
    EXPECT_EQ(jh, 45);
    plain.setSize(100, 24);
    Image image(Image::ARGB, 100, 24, true);
    {
        Graphics g(image);
        plain.paint(g);
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << "nothing painted with another look and feel";
    plain.setLookAndFeel(nullptr);
}

TEST(PopupMenuItems, CustomItemKeepsItsSizeAtConstruction)
{
    auto content = std::make_unique<Component>();
    content->setSize(300, 120);
    Component* inner = content.get();
    RivetPopupMenu::CustomComponent item(std::move(content), 850);
    inner->setSize(40, 40);
    int w = 0, h = 0;
    item.getIdealSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(inner->getParentComponent(), &item);
    EXPECT_TRUE(inner->isVisible());
}

TEST_F(Menus, ClickOnACustomItemDismissesAfterItsDelay)
{
    for (int delay : {850, 0})
    {
        SCOPED_TRACE(delay);
        auto content = std::make_unique<Component>();
        content->setSize(300, 120);
        PopupMenu menu;
        menu.addCustomItem(7, std::make_unique<RivetPopupMenu::CustomComponent>(std::move(content), delay));
        auto* item = firstCustom(menu);
        ASSERT_NE(item, nullptr);
        menu.showMenuAsync(options());
        ASSERT_TRUE(pumpUntil(10000, [&] { return item->isShowing(); }));

        const double pressed = Time::getMillisecondCounterHiRes();
        item->mouseDown(pressOn(*item));
        while (dispatchNextMessageOnSystemQueue(true)) // what the press posted
        {
        }
        EXPECT_TRUE(item->isShowing()) << "not dismissed by the press itself";
        if (delay != 0)
        {
            ASSERT_TRUE(pumpUntil(10000, [&] { return !item->isShowing(); })) << "dismissed after its delay";
            // JUCE's timer thread counts a new timer's time from its own last wake, so a timer may fire
            // early by up to about 300 ms (what that thread waits for a callback before it looks again).
            EXPECT_GE(Time::getMillisecondCounterHiRes() - pressed, delay / 2.0) << "not long before its delay";
        }
        else
        {
            pump(1000);
            EXPECT_TRUE(item->isShowing()) << "a delay of 0 never dismisses";
        }
        PopupMenu::dismissAllActiveMenus();
        pumpUntil(2000, [&] { return !item->isShowing(); });
    }
}

TEST_F(Menus, ClickOnAShownHeaderClosesNothing)
{
    PopupMenu menu;
    addMenuHeader(menu, "Presets");
    menu.addItem(1, "Make Default");
    auto* header = firstCustom(menu);
    int chosen = -100;
    menu.showMenuAsync(options(), [&chosen](int result) { chosen = result; });
    ASSERT_TRUE(pumpUntil(1000, [&] { return header->isShowing(); }));
    ASSERT_NE(header->getPeer(), nullptr);
    pump(300); // menus ignore presses in the first moments after they open

    ComponentPeer* peer = header->getPeer();
    auto t = Time::currentTimeMillis();
    auto clickAt = [&](Point<float> at) {
        peer->handleMouseEvent(MouseInputSource::InputSourceType::mouse, at, {}, MouseInputSource::defaultPressure,
                               MouseInputSource::defaultOrientation, t += 100);
        pump(100);
        // The menu reads the button state from JUCE's current modifiers, as the platform sets them.
        ModifierKeys::currentModifiers = ModifierKeys(ModifierKeys::leftButtonModifier);
        peer->handleMouseEvent(MouseInputSource::InputSourceType::mouse, at,
                               ModifierKeys(ModifierKeys::leftButtonModifier), MouseInputSource::defaultPressure,
                               MouseInputSource::defaultOrientation, t += 100);
        ModifierKeys::currentModifiers = {};
        peer->handleMouseEvent(MouseInputSource::InputSourceType::mouse, at, {}, MouseInputSource::defaultPressure,
                               MouseInputSource::defaultOrientation, t += 50);
        pump(300);
    };
    clickAt(peer->getComponent().getLocalPoint(header, Point<float>(20, 8)));
    EXPECT_TRUE(header->isShowing());
    EXPECT_EQ(chosen, -100) << "no result was delivered";

    // The same click on the item below the header chooses it (the clicks above did reach the menu).
    clickAt(peer->getComponent().getLocalPoint(header, Point<float>(20, float(header->getHeight()) + 10)));
    EXPECT_TRUE(pumpUntil(1000, [&] { return chosen == 1; }));
}

// A shown header ("Presets") as the menu draws it, at 1x and 2x.
TEST_F(Menus, HeaderPictures)
{
    PopupMenu menu;
    addMenuHeader(menu, "Presets");
    menu.addItem(1, "Make Default");
    auto* header = firstCustom(menu);
    menu.showMenuAsync(options());
    ASSERT_TRUE(pumpUntil(1000, [&] { return header->isShowing(); }));
    ASSERT_NE(header->getItem(), nullptr);
    ASSERT_GT(header->getWidth(), 0);
    for (float scale : {1.0f, 2.0f})
    {
        const Image image = header->createComponentSnapshot(header->getLocalBounds(), true, scale);
        EXPECT_TRUE(
            PictureCompare::matchesReference(image, "controls", scale == 1.0f ? "menu_header_1x" : "menu_header_2x"));
    }
}
