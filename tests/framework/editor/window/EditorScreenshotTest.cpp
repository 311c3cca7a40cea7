// Screenshots of the real editor window drawn through OpenGL on the Xvfb display, read back with
// ImageMagick's import: the two reference pictures (100 %, pane closed, light theme; 120 %, pane
// open, dark theme) with probes that hold whatever the artwork looks like, the window in French,
// Japanese and Arabic, the level meters seen through the wells of the gain sliders they lie under,
// frames that redraw only what changed leaving the window as a whole frame draws it, and every size
// of the Window Size menu drawing the whole editor alike in every language, in both themes, on a
// screen of its own that holds the largest window.
#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetLanguageLists.h"
#include "product/defs/TNWParameterTable.h"

#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/editor/window/RivetEditorRules.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/window/EditorFrameWait.h"
#include "tests/framework/editor/window/EditorNoiseFeed.h"
#include "tests/framework/editor/window/EditorWindowShots.h"
#include "tests/framework/editor/window/GLXPresentTally.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StubDSPHost.h"
#include "tests/support/SupportFolderFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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
        RivetAudioProcessor processor{makeStubDSPHost};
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
        paintComponentIntoImage(editorParts(editor).mainLayout, layout, s);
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
        RivetAudioProcessor processor{makeStubDSPHost};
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
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    showAndWaitForDrawing(editor);

    // Noise until both meters stand above a quarter of their range; without further records they
    // hold their level.
    Random random(7);
    const auto levels = [&] {
        const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
        auto* view = dynamic_cast<TNW0002RivetSketch*>(editorParts(editor).sketch.sketch.get());
        return view != nullptr ? std::min(view->inputMeter->displayLevel, view->outputMeter->displayLevel) : 0.0f;
    };
    feedNoiseUntil(
        processor, random, [&] { return levels() > 0.25f; }, 10000);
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
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    showAndWaitForDrawing(editor);

    Random random(11);
    const int partialBefore = editorParts(editor).counts.partialFrames.load();
    const auto level = [&] {
        const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
        auto* view = dynamic_cast<TNW0002RivetSketch*>(editorParts(editor).sketch.sketch.get());
        return view != nullptr ? view->inputMeter->displayLevel : 0.0f;
    };
    feedNoiseUntil(
        processor, random, [&] { return level() > 0.25f; }, 10000);
    ASSERT_GT(level(), 0.25f);
    // At rest: the meters hold, the reduction returns and scrolls out, no frame is asked for.
    MessageLoopPump::until(
        [&] {
            const int requested = editorParts(editor).counts.framesRequested.load();
            MessageLoopPump::runFor(500);
            return editorParts(editor).counts.framesRequested.load() == requested;
        },
        10000);
    EXPECT_GT(editorParts(editor).counts.partialFrames.load(), partialBefore)
        << "the moving meters were drawn on their own";

    const auto captureAfterFrame = [&](std::string& error) {
        waitForFramesDrawn(editor, 1);
        MessageLoopPump::runFor(100);
        return WindowCapture::capture(windowOf(editor), error);
    };
    std::string error;
    const int unchangedBefore = editorParts(editor).counts.unchangedFrames.load();
    const Image kept = captureAfterFrame(error);
    ASSERT_TRUE(kept.isValid()) << error;
    EXPECT_GT(editorParts(editor).counts.unchangedFrames.load(), unchangedBefore)
        << "a frame with nothing new draws nothing";
    editorParts(editor).renderer.backgroundDirty = true; // the next frame draws everything
    const Image whole = captureAfterFrame(error);
    ASSERT_TRUE(whole.isValid()) << error;
    EXPECT_TRUE(samePixels(kept, whole, {})) << "what the partial frames left is what a whole frame draws";
    processor.releaseResources();
    resetPreferences();
}

// A visible focus ring marches at every frame (its dashes move), and a typed value's caret blinks:
// each such frame composited the whole window, so with the advanced pane open and the meters moving
// an editor at 200 % under software OpenGL took most of two cores. The frames redraw the areas of the
// components drawn again (where they were and where they are) beside the meters' areas; what the
// window shows after them, and after the ring went away, is what a whole frame draws.
TEST(EditorScreenshots, AFocusRingAndMovingMetersRedrawOnlyTheirAreas)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    setPreferences({200, true, darkModeOn});
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.pluginState.element.setAttribute("AdvancedPaneOpen", "1");
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    showAndWaitForDrawing(editor);
    MessageLoopPump::runFor(500);

    // The ring shows on a control that keys reached: a typed digit, then Escape's cancel.
    auto& release = *editorParts(editor).controls.at(8);
    release.grabKeyboardFocus();
    release.keys.handleTypedCharacter('2');
    Random random(7);
    const auto wholeFrames = [&] {
        return editorParts(editor).counts.framesDrawn.load() - editorParts(editor).counts.partialFrames.load()
               - editorParts(editor).counts.unchangedFrames.load();
    };
    int whole0 = wholeFrames(), partial0 = editorParts(editor).counts.partialFrames.load();
    feedNoiseUntil(
        processor, random, [] { return false; }, 1500);
    EXPECT_GT(editorParts(editor).counts.partialFrames.load() - partial0, 20) << "typing, the meters moving";
    EXPECT_LE(wholeFrames() - whole0, 3) << "the caret's frames redraw its box, not the window";
    release.keys.cancelTypedText();
    ASSERT_TRUE(release.focusRingData->visible) << "the ring shows";
    whole0 = wholeFrames(), partial0 = editorParts(editor).counts.partialFrames.load();
    feedNoiseUntil(
        processor, random, [] { return false; }, 1500);
    EXPECT_GT(editorParts(editor).counts.partialFrames.load() - partial0, 20) << "the ring marching, the meters moving";
    EXPECT_LE(wholeFrames() - whole0, 3) << "the ring's frames redraw its area, not the window";

    // The ring goes; at rest the window shows what a whole frame draws.
    editor.grabKeyboardFocus();
    MessageLoopPump::until(
        [&] {
            const int requested = editorParts(editor).counts.framesRequested.load();
            MessageLoopPump::runFor(500);
            return editorParts(editor).counts.framesRequested.load() == requested;
        },
        10000);
    const auto captureAfterFrame = [&](std::string& error) {
        waitForFramesDrawn(editor, 1);
        MessageLoopPump::runFor(100);
        return WindowCapture::capture(windowOf(editor), error);
    };
    std::string error;
    const Image kept = captureAfterFrame(error);
    ASSERT_TRUE(kept.isValid()) << error;
    editorParts(editor).renderer.backgroundDirty = true;
    const Image drawnWhole = captureAfterFrame(error);
    ASSERT_TRUE(drawnWhole.isValid()) << error;
    EXPECT_TRUE(samePixels(kept, drawnWhole, historyArea(editorParts(editor).editorScale.load())))
        << "what the partial frames left is what a whole frame draws";
    if (!samePixels(kept, drawnWhole, historyArea(editorParts(editor).editorScale.load())))
    {
        PictureCompare::writeOutput(kept, "editor", "partial-kept.png");
        PictureCompare::writeOutput(drawnWhole, "editor", "partial-whole.png");
    }
    processor.releaseResources();
    resetPreferences();
}

// The frames of a marching focus ring and of moving meters drew only their areas, yet each ended in
// a buffer swap that copied the whole window to the screen: under software OpenGL at 200 % a focused
// control at rest cost more than four cores. Each such frame reaches the screen as its changed areas
// alone: no swap, and per frame no more pixels than the meters cover, or the band along the ring's
// outline (its dashes change nothing else of the overlay's box, which spans the whole control),
// copied as one area.
TEST(EditorScreenshots, ARingOrMovingMetersReachTheScreenAsTheirAreasAlone)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const struct
    {
        int percent;
        bool meters; ///< noise moves the meters, no control has the focus; else a ring at rest
    } cases[] = {{100, false}, {200, false}, {100, true}, {200, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.percent) + (c.meters ? " %, meters moving" : " %, a ring at rest"));
        setPreferences({c.percent, false, darkModeOff});
        RivetAudioProcessor processor{makeStubDSPHost};
        processor.setPlayConfigDetails(2, 2, 48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        RivetAudioProcessorEditor editor(processor);
        showAndWaitForDrawing(editor);
        MessageLoopPump::runFor(500);
        const float scale = editorParts(editor).editorScale.load();
        // The most a frame may copy: the meters' elements with a pixel of anti-aliasing around
        // each, or a band two tiles of the changed areas wide along the ring's outline.
        int64_t limit = 0;
        if (c.meters)
            for (const auto& [index, element] : meterElements())
            {
                const Rectangle<int> area = (element.bounds * scale).getSmallestIntegerContainer().expanded(1);
                limit += int64_t(area.getWidth()) * area.getHeight();
            }
        else
        {
            // The window manager hands the focus over in its own time: asked again until it came.
            editor.toFront(true);
            RivetControl& control = *editorParts(editor).controls.at(param::inputGain);
            MessageLoopPump::until(
                [&] {
                    if (!control.hasKeyboardFocus(false))
                        control.grabKeyboardFocus();
                    return editorParts(editor).focusRing->currentRecord() != nullptr;
                },
                10000);
            const std::shared_ptr<RivetFocusRing::Data> ring = editorParts(editor).focusRing->currentRecord();
            ASSERT_NE(ring, nullptr) << "the ring shows";
            // The history of the sidebar glides in after the start: the ring's frames alone follow.
            MessageLoopPump::until(
                [&] {
                    for (int i = 0; i < 10; ++i)
                    {
                        MessageLoopPump::runFor(50);
                        if (editorParts(editor).renderer.metersMovedInLastFrame.load())
                            return false;
                    }
                    return true;
                },
                10000);
            // The outline's box in the window's device pixels (the overlay draws it 8 points in).
            const float m = ring->margin + ring->strokeWidth / 2.0f;
            const float* t = ring->transform;
            Point<float> low(1e9f, 1e9f), high(-1e9f, -1e9f);
            for (const Point<float> corner :
                 {Point<float>(ring->x - m, ring->y - m), Point<float>(ring->x + ring->width + m, ring->y - m),
                  Point<float>(ring->x - m, ring->y + ring->height + m),
                  Point<float>(ring->x + ring->width + m, ring->y + ring->height + m)})
            {
                const Point<float> p(t[0] * corner.x + t[1] * corner.y + t[2] + 8.0f,
                                     t[3] * corner.x + t[4] * corner.y + t[5] + 8.0f);
                low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y)};
            }
            const Rectangle<float> box =
                editor.getLocalArea(editorParts(editor).focusRing.get(), Rectangle<float>(low, high)) * scale;
            const float band = 2.0f * float(RivetSkiaComponent::Scaffold::changedPartTile);
            limit = int64_t(std::ceil(2.0f * (box.getWidth() + box.getHeight()) * band));
        }
        const GLXPresentTally::Counts before = GLXPresentTally::read();
        const int frames0 = editorParts(editor).counts.framesDrawn.load();
        Random random(3);
        if (c.meters)
            feedNoiseUntil(
                processor, random, [] { return false; }, 1500);
        else
            MessageLoopPump::runFor(1500);
        const GLXPresentTally::Counts after = GLXPresentTally::read();
        const int frames = editorParts(editor).counts.framesDrawn.load() - frames0;
        EXPECT_GT(frames, 30) << "the ring marches, the meters move, at every tick";
        EXPECT_EQ(after.swaps - before.swaps, 0) << "frames that copied the whole window";
        EXPECT_GT(after.copies - before.copies, 0) << "the changed areas reach the screen";
        // Each copied area is a round trip to the X server: the sides of a ring's outline go as one.
        if (!c.meters)
            EXPECT_LE(after.copies - before.copies, frames) << "areas copied, in " << frames << " frames";
        EXPECT_LE((after.copiedPixels - before.copiedPixels) / std::max(frames, 1), limit)
            << "pixels copied per frame, of the window's " << editor.getWidth() * editor.getHeight();
        processor.releaseResources();
    }
    resetPreferences();
}

namespace
{
/// What the screen shows of the editor (the root window's pixels, not what the server keeps of the
/// window itself).
Image onScreen(RivetAudioProcessorEditor& editor, std::string& error)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "no display";
        return {};
    }
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    const Image screen = WindowCapture::capture(root, error);
    return screen.isValid() ? screen.getClippedImage(editor.getScreenBounds()).createCopy() : Image();
}

/// An opaque black window.
struct Cover : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

} // namespace

// Run only by AnExposeRepaintsWhatACoveringWindowLeft, on an X server of its own that keeps nothing
// of covered windows: a window over the editor closes, and what it covered is drawn again within a
// frame or two, with nothing else changed.
TEST(EditorScreenshots, DISABLED_ExposeOnAServerWithoutBackingStore)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    setPreferences({100, false, darkModeOff});
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    // In an opaque window, as a host or the Standalone shows it: a window whose pixels are not see-
    // through is drawn straight on the screen, where a covering window's pixels stay.
    juce::DocumentWindow window("Expose", juce::Colours::black, 0);
    window.setUsingNativeTitleBar(false);
    window.setTitleBarHeight(0);
    window.setContentNonOwned(&editor, true);
    window.setTopLeftPosition(0, 0);
    window.addToDesktop();
    window.setVisible(true);
    ASSERT_TRUE(window.isOpaque());
    ASSERT_TRUE(WindowCapture::movePointerOff());
    MessageLoopPump::until([&] { return editorParts(editor).renderer.glStatus.load() == 2 && sketchBuilt(editor); },
                           10000);
    ASSERT_EQ(editorParts(editor).renderer.glStatus.load(), 2);
    // Meters moved by noise, then at rest (the reduction returned and scrolled out): no frame asked
    // for in a second and a half, so that nothing but the expose asks for the next one.
    Random random(5);
    feedNoiseUntil(
        processor, random, [] { return false; }, 500);
    bool resting = false;
    MessageLoopPump::until(
        [&] {
            const int requested = editorParts(editor).counts.framesRequested.load();
            MessageLoopPump::runFor(1500);
            return resting = editorParts(editor).counts.framesRequested.load() == requested;
        },
        20000);
    ASSERT_TRUE(resting) << "the editor kept asking for frames";
    std::string error;
    const Image before = onScreen(editor, error);
    ASSERT_TRUE(before.isValid()) << error;
    {
        Cover cover;
        cover.setOpaque(true);
        cover.setBounds(editor.getScreenBounds().withSizeKeepingCentre(300, 200));
        cover.addToDesktop(0); // an ordinary window, as a dialog is
        cover.setVisible(true);
        MessageLoopPump::runFor(500);
        const Image covered = onScreen(editor, error);
        ASSERT_TRUE(covered.isValid()) << error;
        ASSERT_FALSE(samePixels(covered, before, {})) << "the cover shows over the editor";
    }
    const int renders = editorParts(editor).counts.renderCalls.load();
    Image after;
    MessageLoopPump::until(
        [&] {
            after = onScreen(editor, error);
            return after.isValid() && samePixels(after, before, {});
        },
        1000);
    EXPECT_TRUE(samePixels(after, before, {})) << "the covered part is drawn again";
    EXPECT_LE(editorParts(editor).counts.renderCalls.load() - renders, 3) << "within a frame or two of the expose";
    if (!samePixels(after, before, {}))
        PictureCompare::writeOutput(after, "editor", "expose-after.png");
    window.clearContentComponent();
    processor.releaseResources();
    resetPreferences();
}

namespace
{
/// Runs the disabled test `name` of this program in a child process against an Xvfb of its own
/// started with `serverOptions`, and expects it to pass; `minutes` bounds the child's run.
void runOnADisplayOfItsOwn(const std::string& name, const std::vector<std::string>& serverOptions, int minutes)
{
    const juce::File xvfb("/usr/bin/Xvfb");
    if (!TestEnvironment::check(xvfb.existsAsFile(), "Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    Spawned server;
    const std::string display = startXvfb(xvfb.getFullPathName().toStdString(), serverOptions, server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const ChildEnvironment environment("DISPLAY=" + display);
    const std::string self =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    const std::string filter = "--gtest_filter=" + name;
    const char* childArgs[] = {self.c_str(), "--gtest_also_run_disabled_tests", filter.c_str(), nullptr};
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t childFiles;
    posix_spawn_file_actions_init(&childFiles);
    posix_spawn_file_actions_adddup2(&childFiles, output[1], 1);
    posix_spawn_file_actions_adddup2(&childFiles, output[1], 2);
    posix_spawn_file_actions_addclose(&childFiles, output[0]);
    Spawned child;
    ASSERT_EQ(posix_spawn(&child.pid, self.c_str(), &childFiles, nullptr, const_cast<char* const*>(childArgs),
                          const_cast<char* const*>(environment.pointers.data())),
              0);
    posix_spawn_file_actions_destroy(&childFiles);
    close(output[1]);
    // Everything the child writes, until it closes its end.
    std::string log;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    for (bool open = true; open && std::chrono::steady_clock::now() < end;)
    {
        pollfd ready{output[0], POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        open = n > 0;
        if (open)
            log.append(buffer, size_t(n));
    }
    close(output[0]);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && waitpid(child.pid, &status, WNOHANG) != child.pid)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    child.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}
} // namespace

// What a window over the editor leaves when it closes is drawn again within a frame or two, also on
// an X server that keeps nothing of covered windows (the test display keeps them, so this runs the
// case above in a child process against an Xvfb of its own started with -bs). The server sends the
// editor's windows an Expose, which asks for a frame; but the Expose often arrived while a request
// waited for its reply (the cover's own closing, a buffer swap on the render thread), which read it
// into Xlib's queue, where JUCE's event loop does not look until the next event comes: the covering
// window's picture stayed (JUCE's Audio/MIDI Settings dialog for seconds, until the pointer crossed a
// control; a closed submenu's letter for a second).
TEST(EditorScreenshots, AnExposeRepaintsWhatACoveringWindowLeft)
{
    runOnADisplayOfItsOwn("EditorScreenshots.DISABLED_ExposeOnAServerWithoutBackingStore",
                          {"-nolisten", "tcp", "-bs", "-screen", "0", "1280x1024x24"}, 2);
}

namespace
{
/// How far a window differs from the 100 % window of the same look scaled to its size: cells of 8
/// editor pixels compared by their mean colour (the zoom buttons, which a size enables or greys
/// out, and the gain-reduction history, which scrolls, left out). The largest difference and
/// where it is, and how many cells differ by more than `allowed`.
struct CellDifference
{
    int worst = 0;
    int differing = 0;
    Point<float> worstAt;
};

CellDifference differenceFromScaled(const Image& shot, const Image& whole, bool paneOpen, int allowed)
{
    std::vector<Rectangle<float>> leftOut{meterElements().at(2).bounds.expanded(2.0f)};
    for (const int zoom : {17, 18})
    {
        const auto& item = toolbarItemLayout().at(zoom);
        leftOut.push_back(Rectangle<float>(item.x, item.y, item.width, item.height).expanded(2.0f));
    }
    const float s = float(shot.getWidth()) / float(editorBaseWidth(paneOpen));
    const Image expected = whole.rescaled(shot.getWidth(), shot.getHeight(), Graphics::highResamplingQuality);
    constexpr float cell = 8.0f;
    CellDifference out;
    for (float y = 0.0f; y + cell <= float(editorBaseHeight); y += cell)
        for (float x = 0.0f; x + cell <= float(editorBaseWidth(paneOpen)); x += cell)
        {
            const Rectangle<float> area(x, y, cell, cell);
            const auto covers = [&](const auto& r) { return r.intersects(area); };
            if (std::any_of(leftOut.begin(), leftOut.end(), covers))
                continue;
            const Rectangle<int> px = (area * s).toNearestInt().getIntersection(shot.getBounds());
            const int d = channelDistance(meanColour(shot, px), meanColour(expected, px));
            out.differing += d > allowed ? 1 : 0;
            if (d > out.worst)
                out.worst = d, out.worstAt = area.getPosition();
        }
    return out;
}
} // namespace

// Run only by EverySizeDrawsTheWholeEditorAlike, on an X server of its own whose screen holds the
// largest window (1586 x 804 pixels: the open pane at 200 %).
TEST(EditorScreenshots, DISABLED_EverySizeInEveryLanguage)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    SupportFolderFixture support;
    support.installShippedFiles();
    const int screenWidth = Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getWidth();
    ASSERT_GE(screenWidth, int(std::ceil(2.0f * float(editorBaseWidth(true))))) << "the screen holds every size";
    constexpr int allowed = 24;
    std::vector<int> sizes(std::begin(windowSizeStepPercents), std::end(windowSizeStepPercents));
    int order = 0;
    for (const int language : interfaceLanguages())
    {
        // The themes take turns from one language to the next.
        const DarkMode theme = order++ % 2 == 0 ? darkModeOff : darkModeOn;
        const std::string look = RivetLanguage::toLanguageTag(language) + (theme == darkModeOn ? "-dark" : "-light");
        SCOPED_TRACE(look);
        // Opened at the smallest size with the pane closed; then each size in turn, as the Window Size
        // menu sets it, up to the largest; the pane opened there and the sizes walked back down.
        setPreferences({sizes.front(), false, theme, RivetLanguage::Language(language)});
        RivetAudioProcessor processor{makeStubDSPHost};
        processor.pluginState.element.setAttribute("AdvancedPaneOpen", "0");
        RivetAudioProcessorEditor editor(processor);
        ASSERT_EQ(editor.getLanguageIndex(), language);
        showAndWaitForDrawing(editor);
        if (HasFatalFailure())
            break;
        std::map<std::pair<bool, int>, Image> shots;
        const auto take = [&](bool paneOpen, int percent) {
            const int width = int(std::floor(float(percent) / 100.0f * float(editorBaseWidth(paneOpen))));
            EXPECT_EQ(editor.getWidth(), width) << percent << (paneOpen ? " %, pane open" : " %, pane closed");
            std::string error;
            const Image shot = settledCapture(editor, error);
            EXPECT_TRUE(shot.isValid()) << error;
            shots[{paneOpen, percent}] = shot;
        };
        for (size_t k = 0; k < sizes.size(); ++k)
        {
            if (k > 0)
                editor.setWindowSizePreset(float(sizes[k]));
            take(false, sizes[k]);
        }
        editor.setAdvancedPaneOpen(true, true);
        for (size_t k = sizes.size(); k-- > 0;)
        {
            if (k + 1 < sizes.size())
                editor.setWindowSizePreset(float(sizes[k]));
            take(true, sizes[k]);
        }
        for (const bool paneOpen : {false, true})
            for (const int percent : sizes)
            {
                const Image& whole = shots[{paneOpen, 100}];
                const Image& shot = shots[{paneOpen, percent}];
                if (percent == 100 || !whole.isValid() || !shot.isValid())
                    continue;
                const CellDifference d = differenceFromScaled(shot, whole, paneOpen, allowed);
                EXPECT_LE(d.worst, allowed)
                    << percent << (paneOpen ? " %, pane open" : " %, pane closed") << ": the cell at "
                    << d.worstAt.toString() << " (" << d.differing << " cells over " << allowed << ")";
                if (d.worst > allowed)
                {
                    const std::string name =
                        "size-" + look + "-" + std::to_string(percent) + (paneOpen ? "-open" : "-closed");
                    PictureCompare::writeOutput(shot, "editor", name + ".png");
                    PictureCompare::writeOutput(whole, "editor", name + "-at-100.png");
                }
            }
    }
    resetPreferences();
}

// Every size of the Window Size menu draws the whole editor, and alike, in every language of the
// Language menu, the themes taking turns, with the pane closed and open: each size's window against
// the 100 % window of the same look scaled to its size, compared cell by cell. The test display is
// smaller than the open pane at 200 %, so this runs the walk above in a child process against an Xvfb
// of its own with a screen that holds it.
TEST(EditorScreenshots, EverySizeDrawsTheWholeEditorAlike)
{
    runOnADisplayOfItsOwn("EditorScreenshots.DISABLED_EverySizeInEveryLanguage",
                          {"-nolisten", "tcp", "-screen", "0", "1920x1080x24"}, 20);
}
