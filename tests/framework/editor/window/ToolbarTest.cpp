// The toolbars and the task-button column: items from the table, placement, styles that matter to
// the user (states, cycling, tooltips), the preset name's delayed italic, the A/B group, the zoom
// buttons and the column that lets clicks through.
#include "platform/skia/core/SkSurface.h"

#include "product/data/RivetEditorLayout.h"

#include "framework/editor/core/RivetWindowSize.h"
#include "framework/editor/window/RivetAsyncFunction.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/editor/window/RivetTaskButtons.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/framework/controls/WidgetSheet.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

using namespace juce;

namespace
{
void pumpMessages(int ms) { MessageLoopPump::runFor(ms); }

std::set<int> ids(const std::map<RvTaskButtonId, std::unique_ptr<RivetTextButton>>& buttons)
{
    std::set<int> out;
    for (const auto& [id, b] : buttons)
        out.insert(id);
    return out;
}

/// The main toolbar, the banner toolbar and the task-button column at their places in the editor,
/// undo lit, redo dimmed, the preset unmodified.
struct EditorBars
{
    EditorBars(const String& presetName, int zoomPercent)
    {
        main.setBounds(0, 350, 395, 30);
        banner.setBounds(0, 380, 395, 22);
        tasks.setBounds(395, 0, 62, 402);
        main.setUndoRedoState(true, false);
        main.setPresetModified(false);
        main.setPresetName(presetName, false);
        banner.updateZoomButtons(zoomPercent, 100, 2000, editorBaseWidthClosed);
    }
    RivetMainToolbar main{false};
    RivetBannerToolbar banner;
    RivetTaskButtons tasks;
};
} // namespace

TEST(Toolbar, ItemsPlacedFromTheTable)
{
    RivetMainToolbar main(false);
    RivetBannerToolbar banner;
    RivetTaskButtons tasks;
    EXPECT_EQ(ids(main.buttons), (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ids(banner.buttons), (std::set<int>{12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(ids(tasks.buttons), (std::set<int>{0, 2, 3}));

    main.setBounds(0, 350, 395, 30);
    banner.setBounds(0, 380, 395, 22);
    tasks.setBounds(395, 0, 62, 402);
    EXPECT_EQ(main.button(taskPresets).getBounds(), Rectangle<int>(85, 0, 221, 30));
    EXPECT_EQ(main.button(taskToggleA).getBounds(), Rectangle<int>(335, 3, 21, 24));
    EXPECT_EQ(banner.button(taskZoomIn).getBounds(), Rectangle<int>(367, 0, 24, 22));
    EXPECT_EQ(tasks.button(taskGetCurrentSettings).getBounds(), Rectangle<int>(0, 0, 62, 62));
    EXPECT_EQ(tasks.button(taskAdvancedControls).getBounds(), Rectangle<int>(11, 280, 40, 40));
    EXPECT_EQ(tasks.button(taskShowPluginOptions).getBounds(), Rectangle<int>(4, 362, 54, 38));

    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(&main), static_cast<RivetToolbar*>(&banner)})
        for (const auto& [id, b] : bar->buttons)
        {
            SCOPED_TRACE(id);
            EXPECT_EQ(b->stateCount, 2u);
            EXPECT_FALSE(b->getWantsKeyboardFocus());
            EXPECT_EQ(b->getParentComponent(), bar);
            if (id != taskCopyAB) // labelled by setABState
                EXPECT_EQ(b->tooltipText, String(bar->itemName(id)));
        }
    const std::set<int> cycling = {7, 12, 13, 15, 19};
    for (int id = 4; id <= 19; ++id)
    {
        RivetToolbar& bar = id <= 11 ? static_cast<RivetToolbar&>(main) : banner;
        EXPECT_EQ(bar.button(RvTaskButtonId(id)).cycleOnClick, cycling.count(id) == 1) << id;
    }
    // Undo, redo and the zoom buttons are dead in state 0.
    for (RvTaskButtonId id : {taskUndo, taskRedo})
        EXPECT_EQ(main.button(id).unclickableStates, std::vector<int32_t>{0});
    for (RvTaskButtonId id : {taskZoomIn, taskZoomOut})
        EXPECT_EQ(banner.button(id).unclickableStates, std::vector<int32_t>{0});
    EXPECT_EQ(banner.button(taskMidiLearn).painter->animations[1].durationMs.load(), 1000.0f);
    EXPECT_EQ(main.itemName(taskCopyAB), "");

    // Restyling keeps the buttons (a theme change runs setUpItem again).
    RivetTextButton* before = &main.button(taskUndo);
    main.setUpItem(taskUndo);
    EXPECT_EQ(&main.button(taskUndo), before);
    EXPECT_EQ(main.button(taskUndo).unclickableStates, std::vector<int32_t>{0});
}

TEST(Toolbar, ABGroupAndUndoRedo)
{
    RivetMainToolbar main(true);
    EXPECT_EQ(main.button(taskToggleA).currentState, 0u);
    EXPECT_EQ(main.button(taskToggleB).currentState, 1u);
    EXPECT_EQ(main.button(taskCopyAB).tooltipText, "Copy B to A");
    const auto glyphB = main.button(taskCopyAB).states[0];

    main.setABState(false);
    EXPECT_EQ(main.button(taskToggleA).currentState, 1u);
    EXPECT_EQ(main.button(taskToggleB).currentState, 0u);
    EXPECT_EQ(main.button(taskCopyAB).tooltipText, "Copy A to B");
    EXPECT_NE(main.button(taskCopyAB).states[0], glyphB);

    main.setUndoRedoState(true, false);
    EXPECT_EQ(main.button(taskUndo).currentState, 1u);
    EXPECT_EQ(main.button(taskRedo).currentState, 0u);
}

TEST(Toolbar, PresetNameTurnsItalicAfterADelay)
{
    RivetMainToolbar main(false);
    main.setBounds(0, 350, 395, 30);
    EXPECT_THROW(main.updatePresetName(false), std::runtime_error);

    main.setPresetModified(false); // no name yet: stored only
    EXPECT_FALSE(main.shownOnce);
    main.setPresetName("Glue", false);
    ASSERT_TRUE(main.shownOnce);
    EXPECT_EQ(main.shownName, "Glue");
    EXPECT_FALSE(main.shownModified);
    const auto shown = main.button(taskPresets).states[0];
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->paragraph, nullptr);
    EXPECT_EQ(main.button(taskPresets).states[1], shown);

    // The same name again, even forced, changes nothing; another name redraws.
    main.setPresetName("Glue", true);
    EXPECT_EQ(main.button(taskPresets).states[0], shown);
    main.setPresetName("Glue 2", false);
    EXPECT_NE(main.button(taskPresets).states[0], shown);

    // Modified: italic only after 300 ms; a second change inside the wait does not restart it.
    main.setPresetModified(true);
    EXPECT_FALSE(main.shownModified);
    EXPECT_TRUE(main.delayedUpdate.isPending());
    const auto start = std::chrono::steady_clock::now();
    while (!main.shownModified && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        pumpMessages(10);
    EXPECT_TRUE(main.shownModified);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

    // Clearing inside the wait shows regular type at once and the late call changes nothing.
    main.setPresetModified(false);
    EXPECT_FALSE(main.shownModified);
    main.setPresetModified(true);
    main.setPresetModified(false);
    EXPECT_FALSE(main.shownModified);
    pumpMessages(400);
    EXPECT_FALSE(main.shownModified);
}

TEST(Toolbar, ZoomButtonsFollowTheSteps)
{
    RivetBannerToolbar banner;
    banner.updateZoomButtons(100, 100, 2000, editorBaseWidthClosed);
    EXPECT_EQ(banner.button(taskZoomIn).currentState, 1u);
    EXPECT_EQ(banner.button(taskZoomOut).currentState, 1u);
    EXPECT_EQ(banner.button(taskZoomIn).tooltipText, "Zoom: 1.2x");
    EXPECT_EQ(banner.button(taskZoomOut).tooltipText, "Zoom: 0.8x");

    banner.updateZoomButtons(80, 100, 2000, editorBaseWidthClosed);
    EXPECT_EQ(banner.button(taskZoomOut).currentState, 0u);
    EXPECT_EQ(banner.button(taskZoomIn).tooltipText, "Zoom: 1.0x");
    // A language that writes a decimal comma writes the factor with it, once the language is set.
    RivetInterfaceText::setLanguage(RivetLanguage::Spanish);
    banner.updateZoomTooltips();
    RivetInterfaceText::setLanguage(RivetLanguage::English);
    EXPECT_EQ(banner.button(taskZoomIn).tooltipText, "Zoom: 1,0x");
    banner.updateZoomTooltips();
    EXPECT_EQ(banner.button(taskZoomIn).tooltipText, "Zoom: 1.0x");

    banner.updateZoomButtons(200, 453, 1511, editorBaseWidthOpen); // AAX, open: 140 % is the largest
    EXPECT_EQ(banner.button(taskZoomIn).currentState, 0u);
    EXPECT_EQ(banner.button(taskZoomIn).tooltipText, "Zoom: 1.4x");

    // The main toolbar has no zoom buttons: nothing happens.
    RivetMainToolbar main(false);
    EXPECT_NO_THROW(main.updateZoomButtons(100, 100, 2000, editorBaseWidthClosed));

    for (RvTaskButtonId id : {taskPreferences, taskDiagnostics, taskLanguage, taskMidiLearn, taskManual})
        banner.button(id).setState(1, false);
    banner.resetMenuButtons();
    for (RvTaskButtonId id : {taskPreferences, taskDiagnostics, taskLanguage, taskMidiLearn})
        EXPECT_EQ(banner.button(id).currentState, 0u) << id;
    EXPECT_EQ(banner.button(taskManual).currentState, 1u);
}

TEST(TaskButtons, StylesAndClicksThroughTheColumn)
{
    Component editor;
    editor.setBounds(0, 0, 457, 402);
    editor.setVisible(true);
    RivetTaskButtons tasks;
    editor.addAndMakeVisible(tasks);
    tasks.setBounds(395, 0, 62, 402);

    EXPECT_EQ(RivetTaskButtons::buttonName(taskGetCurrentSettings), "Get Current Settings");
    EXPECT_EQ(RivetTaskButtons::buttonName(taskShowPluginOptions), "Show Plugin Options");
    EXPECT_EQ(RivetTaskButtons::buttonName(taskAdvancedControls), "Advanced Controls");
    EXPECT_EQ(RivetTaskButtons::buttonName(taskUndo), "");
    EXPECT_EQ(tasks.button(taskAdvancedControls).stateCount, 2u);
    EXPECT_TRUE(tasks.button(taskAdvancedControls).cycleOnClick);
    EXPECT_EQ(tasks.button(taskGetCurrentSettings).stateCount, 1u);
    for (const auto& [id, b] : tasks.buttons)
    {
        EXPECT_FALSE(b->getWantsKeyboardFocus()) << id;
        EXPECT_FALSE(b->painter->data.read().first->shadow) << id;
        EXPECT_EQ(b->getMouseCursor() == MouseCursor(MouseCursor::PointingHandCursor), id != taskAdvancedControls)
            << id;
    }

    // Between the buttons the click reaches the editor; on a button, the button.
    EXPECT_EQ(editor.getComponentAt(420, 150), &editor);
    EXPECT_EQ(editor.getComponentAt(420, 300), &tasks.button(taskAdvancedControls));

    RivetTextButton* first = &tasks.button(taskShowPluginOptions);
    tasks.setUpButton(taskShowPluginOptions);
    EXPECT_EQ(&tasks.button(taskShowPluginOptions), first);
    EXPECT_EQ(tasks.getNumChildComponents(), 3);
    EXPECT_FALSE(tasks.animate(true));
}

// A theme change restyles the items: the glyph colours follow the theme's text colour, the glyphs and
// their faces stay.
TEST(Toolbar, ThemeChangeRecoloursTheGlyphsAndKeepsTheFace)
{
    const auto lookAndFeel = RivetLookAndFeelWrapper::getShared();
    lookAndFeel->setTheme(0);
    RivetMainToolbar main(false);
    const auto itemOf = [&](RvTaskButtonId id, size_t state) {
        const auto& data = main.button(id).states.at(state);
        return data->textLine->items.at(0);
    };
    const RivetTextItem lightUndo = itemOf(taskUndo, 1), lightNext = itemOf(taskNextPreset, 0);
    lookAndFeel->setTheme(1);
    main.sendLookAndFeelChange();
    for (const auto& [light, id, state] :
         {std::tuple{lightUndo, taskUndo, size_t(1)}, std::tuple{lightNext, taskNextPreset, size_t(0)}})
    {
        SCOPED_TRACE(id);
        const RivetTextItem dark = itemOf(id, state);
        EXPECT_NE(dark.style.colour, light.style.colour);
        EXPECT_EQ(dark.style.colour & 0xFFFFFFu,
                  main.scaffold->findColour(0x3000005) & 0xFFFFFFu); // the theme's text colour
        EXPECT_EQ(dark.text, light.text);
        EXPECT_EQ(dark.style.fontId, light.style.fontId);
        EXPECT_EQ(dark.style.size, light.style.size);
    }
    lookAndFeel->setTheme(0);
}

// Task button 0 cycles: two clicks report the states 1 and then 0.
TEST(TaskButtons, PaneButtonReportsOneThenZero)
{
    RivetTaskButtons tasks;
    tasks.setBounds(395, 0, 62, 402);
    struct Recorder : RivetSignals::Trackable
    {
        std::vector<std::pair<unsigned, unsigned>> clicks;
        void onClicked(unsigned state, unsigned id) { clicks.emplace_back(state, id); }
    } recorder;
    RivetTextButton& pane = tasks.button(taskAdvancedControls);
    pane.clicked.connect(&Recorder::onClicked, &recorder);
    for (int i = 0; i < 2; ++i)
    {
        const MouseEvent press(Desktop::getInstance().getMainMouseSource(), {20.0f, 20.0f},
                               ModifierKeys(ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pane,
                               &pane, Time::getCurrentTime(), {20.0f, 20.0f}, Time::getCurrentTime(), 1, false);
        pane.mouseDown(press);
    }
    EXPECT_EQ(recorder.clicks, (std::vector<std::pair<unsigned, unsigned>>{{1u, 0u}, {0u, 0u}}));
}

TEST(AsyncFunction, FiresOnceAndCancels)
{
    int calls = 0;
    {
        RivetHelpers::AsyncFunction f([&] { ++calls; });
        f.start(20);
        MessageLoopPump::until([&] { return calls > 0; }, 10000);
        pumpMessages(100);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(f.isPending());
        f.start(20);
        f.stop();
        pumpMessages(80);
        EXPECT_EQ(calls, 1);
        f.start(30);
    } // destroyed while pending
    pumpMessages(100);
    EXPECT_EQ(calls, 1);
}

// The two toolbars and the task column in the light theme at 1x and 2x: the main toolbar with undo
// lit and redo dimmed, a long preset name ending in an ellipsis, A lit; over a dark strip the banner
// glyphs in white with zoom-in lit and zoom-out dimmed (the smallest step), and the three task
// buttons in white.
TEST(Toolbar, Pictures)
{
    const auto lookAndFeel = RivetLookAndFeelWrapper::getShared();
    lookAndFeel->setTheme(0);
    EditorBars bars("A Rather Long Preset Name For The Space Given", 80);
    auto& [main, banner, tasks] = bars;

    // The render tree gives each Scaffold its bounds; without one, the sheet does.
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(&main), static_cast<RivetToolbar*>(&banner)})
        for (const auto& [id, b] : bar->buttons)
            b->scaffold->bounds = {0, 0, b->getWidth(), b->getHeight()};
    for (const auto& [id, b] : tasks.buttons)
        b->scaffold->bounds = {0, 0, b->getWidth(), b->getHeight()};

    std::vector<WidgetSheet::Cell> light, dark;
    for (const auto& [id, b] : main.buttons)
    {
        b->painter->smoothedOn = b->currentState != 0 ? 1.0f : 0.0f;
        light.push_back({b->painter.get(), {b->getX() + 4, b->getY() + 4}});
    }
    for (const auto& [id, b] : banner.buttons)
        dark.push_back({b->painter.get(), {b->getX() + 4, b->getY() + 4 + 380}});
    for (const auto& [id, b] : tasks.buttons)
        dark.push_back({b->painter.get(), {b->getX() + 4 + 400, b->getY() + 4}});
    for (float scale : {1.0f, 2.0f})
    {
        const std::string suffix = scale == 1.0f ? "_1x" : "_2x";
        const Image mainImage = WidgetSheet::render(403, 38, scale, 0xFFD9D5CDu, light);
        EXPECT_TRUE(PictureCompare::matchesReference(mainImage, "editor", "main_toolbar" + suffix));
        const Image darkImage = WidgetSheet::render(470, 410, scale, 0xFF2E2E2Eu, dark);
        EXPECT_TRUE(PictureCompare::matchesReference(darkImage, "editor", "banner_and_tasks" + suffix));
    }
}

// Each task button's white mark stands inside its button, centred both ways: the symbols font's
// marks are centred on the cap-height box like every text line, so a font without a cap height
// would put their baseline on the button's middle and cut the emblem at the column's top.
TEST(Toolbar, TaskMarksCentredInTheirButtons)
{
    const auto lookAndFeel = RivetLookAndFeelWrapper::getShared();
    lookAndFeel->setTheme(1);
    RivetTaskButtons tasks;
    // The dark theme's glyphs, every one white (the light theme's current-settings disc is grey).
    tasks.applyTheme(1);
    tasks.setBounds(395, 0, 62, 402);
    constexpr int margin = 40;
    for (const auto& [id, b] : tasks.buttons)
    {
        SCOPED_TRACE(int(id));
        b->scaffold->bounds = {0, 0, b->getWidth(), b->getHeight()};
        const Image sheet = WidgetSheet::render(b->getWidth() + 2 * margin, b->getHeight() + 2 * margin, 1.0f,
                                                0xFF000000u, {{b->painter.get(), {margin, margin}}});
        Rectangle<int> ink;
        for (int y = 0; y < sheet.getHeight(); ++y)
            for (int x = 0; x < sheet.getWidth(); ++x)
            {
                const Colour c = sheet.getPixelAt(x, y);
                if (c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220)
                    ink = ink.isEmpty() ? Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
            }
        ASSERT_FALSE(ink.isEmpty());
        const Rectangle<int> button(margin, margin, b->getWidth(), b->getHeight());
        EXPECT_TRUE(button.contains(ink)) << ink.toString() << " outside " << button.toString();
        EXPECT_NEAR(ink.toFloat().getCentreY(), button.toFloat().getCentreY(), 1.5f) << ink.toString();
        EXPECT_NEAR(ink.toFloat().getCentreX(), button.toFloat().getCentreX(), 1.5f) << ink.toString();
    }
}

namespace
{
/// The relative luminance of an opaque colour (sRGB).
double luminance(Colour c)
{
    const auto channel = [](uint8 v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}

double contrastRatio(Colour a, Colour b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// The editor at construction as the OpenGL frame will compose it, pane closed: the generated
// background and labels of the main layout painted into an image at 2x (the cached background),
// with the toolbars and task buttons drawn over it at their places. In both themes the banner
// toolbar's near-white glyphs stand out from the strip under them (at least 3:1, the contrast an
// icon needs); the light theme's picture is kept as a reference.
TEST(Toolbar, OverTheEditorBackground)
{
    const auto lookAndFeel = RivetLookAndFeelWrapper::getShared();
    for (const int theme : {0, 1})
    {
        SCOPED_TRACE(theme);
        lookAndFeel->setTheme(theme);
        RivetLayoutComponent layout(0, theme, false);
        layout.setBounds(0, 0, 793, 402);
        const float scale = 2.0f;
        Image image(Image::ARGB, 914, 804, true);
        paintComponentIntoImage(layout, image, scale);

        EditorBars bars("Default", 100);
        auto& [main, banner, tasks] = bars;

        {
            Image::BitmapData pixels(image, Image::BitmapData::readWrite);
            sk_sp<SkSurface> surface =
                SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(image.getWidth(), image.getHeight()),
                                            pixels.data, size_t(pixels.lineStride));
            ASSERT_NE(surface, nullptr);
            SkCanvas* canvas = surface->getCanvas();
            const auto draw = [&](Component& bar, const auto& buttons) {
                for (const auto& [id, b] : buttons)
                {
                    b->scaffold->bounds = {0, 0, b->getWidth(), b->getHeight()};
                    b->painter->smoothedOn = b->currentState != 0 ? 1.0f : 0.0f;
                    canvas->save();
                    canvas->scale(scale, scale);
                    canvas->translate(float(bar.getX() + b->getX()), float(bar.getY() + b->getY()));
                    b->painter->paint(canvas);
                    canvas->restore();
                }
            };
            draw(main, main.buttons);
            draw(banner, banner.buttons);
            draw(tasks, tasks.buttons);
            canvas->flush();
        }
        if (theme == 0)
            EXPECT_TRUE(PictureCompare::matchesReference(image, "editor", "editor_closed_light_2x"));

        // The strip left of the first button holds nothing but the background.
        int firstX = banner.getWidth();
        for (const auto& [id, b] : banner.buttons)
            firstX = std::min(firstX, b->getX());
        ASSERT_GT(firstX, 4);
        const Colour strip = image.getPixelAt(int(float(firstX) * scale / 2), int((380.0f + 11.0f) * scale));
        int lit = 0;
        for (const auto& [id, b] : banner.buttons)
        {
            // A zoom button at rest is drawn faint on purpose: it is not available.
            if ((id == 17 || id == 18) && b->currentState == 0)
                continue;
            ++lit;
            const Rectangle<int> r = (b->getBounds().translated(0, 380).toFloat() * scale).toNearestInt();
            Colour glyph = strip;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (luminance(image.getPixelAt(x, y)) > luminance(glyph))
                        glyph = image.getPixelAt(x, y);
            EXPECT_GE(contrastRatio(glyph, strip), 3.0)
                << "button " << int(id) << ": glyph " << glyph.toDisplayString(false) << " on "
                << strip.toDisplayString(false);
        }
        EXPECT_GE(lit, 6);
    }
    lookAndFeel->setTheme(0);
}
