// The real popup menu: a JUCE PopupMenu shown asynchronously with the look and feel, holding the
// editor's kinds of items, found through juce::Desktop, captured and compared with its reference;
// every item is as high as the look and feel measures it; a submenu opens on the side its menu reads
// towards. Needs an X display (Xvfb in tools/test.sh).
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace juce;

namespace
{
void pumpMessages(int ms) { MessageLoopPump::runFor(ms); }
} // namespace

TEST(PopupMenuWindow, ShowsTheItemsAsMeasured)
{
    const char* fonts = std::getenv("HALDEN_TEXT_FONTS");
    if (fonts == nullptr || std::strcmp(fonts, "present") != 0)
        GTEST_SKIP() << "the menu is drawn with the text fonts present";
    if (!TestEnvironment::check(xDisplayAvailable(), "an X display"))
        GTEST_SKIP() << "no X display";

    RivetLookAndFeel laf;
    PopupMenu language;
    language.addItem(1, "English");
    language.addItem(2, "Deutsch", true, true);
    PopupMenu menu;
    menu.setLookAndFeel(&laf);
    menu.addSectionHeader("Settings");
    menu.addItem(10, "Preferences");
    menu.addSubMenu("Language", language);
    menu.addItem(11, "MIDI Learn");
    menu.addItem(12, "Ticked item", true, true);
    menu.addItem(13, "Disabled item", false);
    menu.addSeparator();
    menu.addItem(14, "User Manual");

    const PopupMenu::Options options = PopupMenu::Options().withTargetScreenArea({100, 100, 1, 1});
    menu.showMenuAsync(options);
    Component* window = nullptr;
    for (int attempt = 0; attempt < 50 && window == nullptr; ++attempt)
    {
        pumpMessages(20);
        for (int i = 0; i < Desktop::getInstance().getNumComponents(); ++i)
            if (Component* c = Desktop::getInstance().getComponent(i); c != nullptr && c->getName() == "menu")
                window = c;
    }
    // Captured as soon as it shows: a menu of a process without the keyboard focus (Xvfb has no window
    // manager to give it) closes itself after a while.
    ASSERT_NE(window, nullptr);

    // The items below the header, in order, with what the look and feel measures for them.
    const struct
    {
        const char* text;
        bool separator;
    } items[] = {{"Preferences", false},   {"Language", false}, {"MIDI Learn", false}, {"Ticked item", false},
                 {"Disabled item", false}, {"", true},          {"User Manual", false}};
    ASSERT_EQ(window->getNumChildComponents(), 8);
    for (int k = 0; k < 7; ++k)
    {
        int w = 0, h = 0;
        laf.measurePopupMenuItem(items[k].text, items[k].separator, options.getStandardItemHeight(), w, h, options,
                                 false);
        EXPECT_EQ(window->getChildComponent(k + 1)->getHeight(), h) << items[k].text;
    }
    const Image snapshot = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(PictureCompare::matchesReference(snapshot, "graphics", "popup_menu_window"));
    PopupMenu::dismissAllActiveMenus();
    pumpMessages(50);
}

// A menu read right to left opens its submenus to its left, and its keys follow: Left opens the
// highlighted item's submenu and Right closes it again; read left to right, the other way round.
TEST(PopupMenuWindow, ASubmenuOpensTowardsWhereItsMenuReads)
{
    if (!TestEnvironment::check(xDisplayAvailable(), "an X display"))
        GTEST_SKIP() << "no X display";
    const auto menuWindows = [] {
        std::vector<Component*> windows;
        for (int i = 0; i < Desktop::getInstance().getNumComponents(); ++i)
            if (Component* c = Desktop::getInstance().getComponent(i);
                c != nullptr && c->getName() == "menu" && c->isVisible())
                windows.push_back(c);
        return windows;
    };
    for (const int language : {int(RivetLanguage::English), int(RivetLanguage::Arabic)})
    {
        const bool rightToLeft = language == RivetLanguage::Arabic;
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        RivetInterfaceText::setLanguage(language);
        RivetLookAndFeel laf;
        PopupMenu sub;
        sub.addItem(1, "English");
        sub.addItem(2, "Deutsch");
        PopupMenu menu;
        menu.setLookAndFeel(&laf);
        menu.addSubMenu("Language", sub);
        menu.addItem(10, "Preferences");
        // In the middle of the screen: room for the submenu on either side.
        const Rectangle<int> screen = Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        menu.showMenuAsync(PopupMenu::Options().withTargetScreenArea({screen.getCentreX(), screen.getCentreY(), 1, 1}));
        MessageLoopPump::until([&] { return menuWindows().size() == 1; }, 1000);
        ASSERT_EQ(menuWindows().size(), 1u);
        Component* parent = menuWindows().front();
        const KeyPress opening(rightToLeft ? KeyPress::leftKey : KeyPress::rightKey);
        const KeyPress closing(rightToLeft ? KeyPress::rightKey : KeyPress::leftKey);
        parent->keyPressed(KeyPress(KeyPress::downKey)); // highlights "Language"
        parent->keyPressed(closing);
        pumpMessages(50);
        EXPECT_EQ(menuWindows().size(), 1u) << "the closing key opens nothing";
        parent->keyPressed(opening);
        MessageLoopPump::until([&] { return menuWindows().size() == 2; }, 1000);
        ASSERT_EQ(menuWindows().size(), 2u) << "the opening key opens the submenu";
        Component* child = menuWindows()[0] == parent ? menuWindows()[1] : menuWindows()[0];
        const Rectangle<int> p = parent->getScreenBounds(), c = child->getScreenBounds();
        if (rightToLeft)
            EXPECT_LE(c.getRight(), p.getX() + 8) << "submenu " << c.toString() << ", menu " << p.toString();
        else
            EXPECT_GE(c.getX(), p.getRight() - 8) << "submenu " << c.toString() << ", menu " << p.toString();
        child->keyPressed(closing);
        MessageLoopPump::until([&] { return menuWindows().size() == 1; }, 1000);
        EXPECT_EQ(menuWindows().size(), 1u) << "the closing key closes the submenu";
        PopupMenu::dismissAllActiveMenus();
        pumpMessages(50);
    }
    RivetInterfaceText::setLanguage(RivetLanguage::English);
}
