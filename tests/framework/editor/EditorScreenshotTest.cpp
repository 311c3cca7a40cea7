// Screenshots of the real editor window drawn through OpenGL on the Xvfb display, read back with
// ImageMagick's import: the two reference pictures (100 %, pane closed, light theme; 120 %, pane
// open, dark theme) with probes that hold whatever the artwork looks like, the window in French,
// Japanese and Arabic, the level meters seen through the wells of the gain sliders they lie under,
// frames that redraw only what changed leaving the window as a whole frame draws it, and every size
// of the Window Size menu drawing the whole editor alike.
#include "tests/framework/editor/EditorFrameWait.h"
#include "tests/framework/editor/EditorNoiseFeed.h"
#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/EditorWindowShots.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/editor/window/RivetEditorRules.h"

#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/SupportFolderFixture.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdlib>

using namespace juce;

using namespace EditorWindowShots;

// The reference pictures of the whole window. The processor is never prepared, so no meter receives
// a record: the meters rest at their minimum and the pictures are the same from run to run.
TEST(EditorScreenshots, WindowMatchesItsReferences)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const struct
    {
        Look look;
        const char* reference;
    } cases[] = {
        {{100, false, darkModeOff}, "window-100-closed-light"},
        {{120, true, darkModeOn}, "window-120-open-dark"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reference);
        setPreferences(c.look);
        RivetAudioProcessor processor;
        processor.pluginState.element.setAttribute("AdvancedPaneOpen", c.look.paneOpen ? "1" : "0");
        RivetAudioProcessorEditor editor(processor);
        showAndWaitForDrawing(editor);
        if (HasFatalFailure())
            break;
        const float s = float(c.look.uiScale) / 100.0f;
        const int width = int(std::floor(s * (c.look.paneOpen ? 793.0f : 457.0f)));
        ASSERT_EQ(editor.getWidth(), width);

        std::string error;
        const Image shot = settledCapture(editor, error);
        ASSERT_TRUE(shot.isValid()) << error;
        ASSERT_EQ(shot.getWidth(), editor.getWidth());
        ASSERT_EQ(shot.getHeight(), editor.getHeight());

        // The frame's clear colour (0.2 grey) shows nowhere: the background covers the window.
        int clearBlocks = 0;
        const Colour clear = Colour::fromFloatRGBA(0.2f, 0.2f, 0.2f, 1.0f);
        for (int y = 0; y + 1 < shot.getHeight(); ++y)
            for (int x = 0; x + 1 < shot.getWidth(); ++x)
                if (shot.getPixelAt(x, y) == clear && shot.getPixelAt(x + 1, y) == clear
                    && shot.getPixelAt(x, y + 1) == clear && shot.getPixelAt(x + 1, y + 1) == clear)
                    ++clearBlocks;
        EXPECT_EQ(clearBlocks, 0) << "2 x 2 blocks of the clear colour";

        // The sidebar stands where the layout puts it: between the HUD and the power switch nothing
        // covers it, and the window shows the main layout's painting there.
        Image layout(Image::ARGB, shot.getWidth(), shot.getHeight(), true);
        paintComponentIntoImage(editor.mainLayout, layout, s);
        const Rectangle<float> bar = sidebarBounds();
        const float top = hudControlSpec().bounds.getBottom() + 2.0f;
        const float bottom = parameterDescriptions().at(0).bounds.getY() - 2.0f;
        ASSERT_LT(top + 20.0f, bottom);
        int sidebarMismatches = 0;
        for (int y = int(std::ceil(top * s)); y < int(bottom * s); ++y)
            for (int x = int(std::ceil(bar.getX() * s)); x < int(bar.getRight() * s); ++x)
                if (channelDistance(shot.getPixelAt(x, y), layout.getPixelAt(x, y)) > 3)
                    ++sidebarMismatches;
        EXPECT_EQ(sidebarMismatches, 0);

        EXPECT_TRUE(PictureCompare::matchesReference(shot, "editor", c.reference, {historyArea(s)}));
    }
    resetPreferences();
}

// The window in other languages of the Language menu, with the translations as the install step
// ships them: French (Latin with accents), Japanese (CJK) and Arabic (right to left, joined), both
// panes, each control labelled in its language.
TEST(EditorScreenshots, WindowInOtherLanguagesMatchesItsReferences)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    SupportFolderFixture support;
    support.installShippedFiles();
    const struct
    {
        Look look;
        const char* reference;
    } cases[] = {
        {{100, true, darkModeOff, RivetLanguage::French}, "window-100-open-light-fr"},
        {{100, true, darkModeOn, RivetLanguage::Japanese}, "window-100-open-dark-ja"},
        {{100, true, darkModeOff, RivetLanguage::Arabic}, "window-100-open-light-ar"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reference);
        setPreferences(c.look);
        RivetAudioProcessor processor;
        processor.pluginState.element.setAttribute("AdvancedPaneOpen", "1");
        RivetAudioProcessorEditor editor(processor);
        ASSERT_EQ(editor.getLanguageIndex(), int(c.look.language));
        showAndWaitForDrawing(editor);
        if (HasFatalFailure())
            break;
        std::string error;
        const Image shot = settledCapture(editor, error);
        ASSERT_TRUE(shot.isValid()) << error;
        EXPECT_TRUE(PictureCompare::matchesReference(shot, "editor", c.reference, {historyArea(1.0f)}));
    }
    resetPreferences();
}

// The input and output meters lie under the gain sliders (the product view is drawn before the
// controls): fed with noise, their bars show through the sliders' wells, darker than the well
// beside them in the light theme, 8 pixels wide in the middle of the element and standing on the
// bottom of the well.
TEST(EditorScreenshots, LevelBarsShowThroughTheGainSliders)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    setPreferences({100, false, darkModeOff});
    RivetAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    showAndWaitForDrawing(editor);

    // Noise until both meters stand above a quarter of their range; without further records they
    // hold their level.
    Random random(7);
    const auto levels = [&] {
        const std::lock_guard<std::recursive_mutex> guard(editor.sketch.lock);
        auto* view = dynamic_cast<TNW0002RivetSketch*>(editor.sketch.sketch.get());
        return view != nullptr ? std::min(view->inputMeter->displayLevel, view->outputMeter->displayLevel) : 0.0f;
    };
    feedNoiseUntil(processor, random, [&] { return levels() > 0.25f; }, 10000);
    ASSERT_GT(levels(), 0.25f);

    std::string error;
    const Image shot = settledCapture(editor, error);
    ASSERT_TRUE(shot.isValid()) << error;
    // The bars run from x 35.5 to 43.5 of each 79-pixel element, drawn without antialiasing (columns
    // 35 to 42), and grow up from y 272; a quarter of the range is 54 pixels, so row 262 crosses both.
    for (const int element : {0, 1})
    {
        SCOPED_TRACE(element);
        const int left = int(meterElements().at(element).bounds.getX());
        const Colour well = shot.getPixelAt(left + 60, 262);
        const Colour bar = shot.getPixelAt(left + 39, 262);
        EXPECT_LT(bar.getBrightness() + 0.08f, well.getBrightness())
            << "bar " << bar.toDisplayString(false) << ", well " << well.toDisplayString(false);
        for (int x = 34; x <= 43; ++x)
            EXPECT_LE(channelDistance(shot.getPixelAt(left + x, 262), x == 34 || x == 43 ? well : bar), 3) << "x " << x;
        EXPECT_LE(channelDistance(shot.getPixelAt(left + 39, 271), bar), 3) << "the bar's lowest row";
        EXPECT_GT(channelDistance(shot.getPixelAt(left + 39, 272), bar), 20) << "below the bar";
    }
    processor.releaseResources();
    resetPreferences();
}

// The window keeps its back buffer between frames (its buffer swap copies), so a frame in which only
// meters moved redraws only their areas, and a frame with nothing new draws nothing. What the window
// shows after such frames must be what a whole frame draws: meters moved by noise and come to rest,
// then captured after a frame that found nothing new, and again after a whole frame.
TEST(EditorScreenshots, PartialFramesShowWhatAWholeFrameShows)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    setPreferences({100, false, darkModeOff});
    RivetAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    showAndWaitForDrawing(editor);

    Random random(11);
    const int partialBefore = editor.counts.partialFrames.load();
    const auto level = [&] {
        const std::lock_guard<std::recursive_mutex> guard(editor.sketch.lock);
        auto* view = dynamic_cast<TNW0002RivetSketch*>(editor.sketch.sketch.get());
        return view != nullptr ? view->inputMeter->displayLevel : 0.0f;
    };
    feedNoiseUntil(processor, random, [&] { return level() > 0.25f; }, 10000);
    ASSERT_GT(level(), 0.25f);
    // At rest: the meters hold, the reduction returns and scrolls out, no frame is asked for.
    MessageLoopPump::until(
        [&] {
            const int requested = editor.counts.framesRequested.load();
            MessageLoopPump::runFor(500);
            return editor.counts.framesRequested.load() == requested;
        },
        10000);
    EXPECT_GT(editor.counts.partialFrames.load(), partialBefore) << "the moving meters were drawn on their own";

    const auto captureAfterFrame = [&](std::string& error) {
        waitForFramesDrawn(editor, 1);
        MessageLoopPump::runFor(100);
        return WindowCapture::capture(windowOf(editor), error);
    };
    std::string error;
    const int unchangedBefore = editor.counts.unchangedFrames.load();
    const Image kept = captureAfterFrame(error);
    ASSERT_TRUE(kept.isValid()) << error;
    EXPECT_GT(editor.counts.unchangedFrames.load(), unchangedBefore) << "a frame with nothing new draws nothing";
    editor.renderer.backgroundDirty = true; // the next frame draws everything
    const Image whole = captureAfterFrame(error);
    ASSERT_TRUE(whole.isValid()) << error;
    EXPECT_TRUE(samePixels(kept, whole, {})) << "what the partial frames left is what a whole frame draws";
    processor.releaseResources();
    resetPreferences();
}

// Every size of the Window Size menu draws the whole editor, and alike: each size's window (opened at
// that size, as the menu leaves it for the next opening) against the 100 % window scaled to its
// size, cell by cell (cells of 8 editor pixels, compared by their mean colour), both panes, in the
// light theme. The zoom buttons, which a size enables or greys out, and the gain-reduction history,
// which scrolls, are left out. The open pane at 200 % (1586 pixels) is wider than the test display,
// which cannot capture a window that leaves it.
TEST(EditorScreenshots, EverySizeDrawsTheWholeEditorAlike)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const int screenWidth = Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getWidth();
    std::vector<Rectangle<float>> leftOut{meterElements().at(2).bounds.expanded(2.0f)};
    for (const int zoom : {17, 18})
    {
        const auto& item = toolbarItemLayout().at(zoom);
        leftOut.push_back(Rectangle<float>(item.x, item.y, item.width, item.height).expanded(2.0f));
    }
    const auto capture = [](int percent, bool paneOpen, std::string& error) {
        setPreferences({percent, paneOpen, darkModeOff});
        RivetAudioProcessor processor;
        processor.pluginState.element.setAttribute("AdvancedPaneOpen", paneOpen ? "1" : "0");
        RivetAudioProcessorEditor editor(processor);
        showAndWaitForDrawing(editor);
        if (::testing::Test::HasFatalFailure())
            return Image();
        const int width = int(std::floor(float(percent) / 100.0f * float(editorBaseWidth(paneOpen))));
        EXPECT_EQ(editor.getWidth(), width);
        return settledCapture(editor, error);
    };
    for (const bool paneOpen : {false, true})
    {
        SCOPED_TRACE(paneOpen ? "pane open" : "pane closed");
        std::string error;
        const Image whole = capture(100, paneOpen, error);
        ASSERT_TRUE(whole.isValid()) << error;
        for (const int percent : windowSizeStepPercents)
        {
            SCOPED_TRACE(percent);
            const float s = float(percent) / 100.0f;
            if (percent == 100 || int(std::floor(s * float(editorBaseWidth(paneOpen)))) > screenWidth)
                continue;
            const Image shot = capture(percent, paneOpen, error);
            ASSERT_TRUE(shot.isValid()) << error;
            const Image expected = whole.rescaled(shot.getWidth(), shot.getHeight(), Graphics::highResamplingQuality);

            constexpr float cell = 8.0f;
            int worst = 0, differing = 0;
            Point<float> worstAt;
            for (float y = 0.0f; y + cell <= float(editorBaseHeight); y += cell)
                for (float x = 0.0f; x + cell <= float(editorBaseWidth(paneOpen)); x += cell)
                {
                    const Rectangle<float> area(x, y, cell, cell);
                    if (std::any_of(leftOut.begin(), leftOut.end(), [&](const auto& r) { return r.intersects(area); }))
                        continue;
                    const Rectangle<int> px = (area * s).toNearestInt().getIntersection(shot.getBounds());
                    const int d = channelDistance(meanColour(shot, px), meanColour(expected, px));
                    differing += d > 24 ? 1 : 0;
                    if (d > worst)
                        worst = d, worstAt = area.getPosition();
                }
            EXPECT_LE(worst, 24) << "the cell at " << worstAt.toString() << " (" << differing << " cells over 24)";
            if (worst > 24)
            {
                const std::string name = "size-" + std::to_string(percent) + (paneOpen ? "-open" : "-closed");
                PictureCompare::writeOutput(shot, "editor", name + ".png");
                PictureCompare::writeOutput(expected, "editor", name + "-expected.png");
            }
        }
    }
    resetPreferences();
}
