// The real popup menu: a JUCE PopupMenu shown asynchronously with the look and feel, holding the
// editor's kinds of items, found through juce::Desktop, captured and compared with its reference;
// every item is as high as the look and feel measures it. Needs an X display (Xvfb in tools/test.sh).
#include "tests/framework/graphics/WindowManagerAtoms.h"

#include "tests/support/PictureCompare.h"
#include "framework/graphics/RivetLookAndFeel.h"

#include "tests/support/MessageLoopPump.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
    } items[] = {{"Preferences", false},   {"Language", false},      {"MIDI Learn", false}, {"Ticked item", false},
                 {"Disabled item", false}, {"", true},               {"User Manual", false}};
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
