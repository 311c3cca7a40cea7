// Screenshots of the real editor window drawn through OpenGL on the Xvfb display, read back with
// ImageMagick's import: the level meters seen through the wells of the gain sliders they lie under.
#include "EditorTestDisplay.h"
#include "RivetAudioProcessorEditor.h"

#include <MeterElements.h>
#include <TNW0002RivetSketch.h>

#include <MessageLoopPump.h>
#include <WindowCapture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace juce;

namespace
{
struct Look
{
    int uiScale;
    bool paneOpen;
    DarkMode theme;
};

void setPreferences(const Look& look)
{
    RivetUserPrefs prefs;
    prefs.uiScale.set(look.uiScale);
    prefs.alwaysOpenAdvPane.set(advPaneClosed);
    prefs.darkMode.set(look.theme);
    prefs.doubleClickKeyEntry.set(keyEntrySingleClick);
    prefs.tooltips.set(tooltipsEnabled);
    prefs.metering.set(meteringEnabled);
    prefs.hoverMarkers.set(hoverMarkersEnabled);
}

void resetPreferences() { setPreferences({100, false, darkModeAuto}); }

bool sketchBuilt(RivetAudioProcessorEditor& editor)
{
    const std::lock_guard<std::recursive_mutex> guard(editor.sketch.lock);
    return editor.sketch.sketch != nullptr;
}

/// The editor on the desktop at the screen's top-left corner, drawing, with its sketch built and the
/// pointer away from it.
void showAndWaitForDrawing(RivetAudioProcessorEditor& editor)
{
    editor.setTopLeftPosition(0, 0);
    editor.addToDesktop(0);
    editor.setVisible(true);
    ASSERT_TRUE(WindowCapture::movePointerOff());
    MessageLoopPump::until([&] { return editor.glStatus.load() == 2 && sketchBuilt(editor); }, 10000);
    ASSERT_EQ(editor.glStatus.load(), 2);
    ASSERT_TRUE(sketchBuilt(editor));
}

unsigned long windowOf(RivetAudioProcessorEditor& editor)
{
    return editor.getPeer() != nullptr ? reinterpret_cast<unsigned long>(editor.getPeer()->getNativeHandle()) : 0ul;
}

bool samePixels(const Image& a, const Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

/// A capture once the window has settled: the first drawn frames are past and two captures a
/// quarter of a second apart agree (the controls' glides and fades have ended).
Image settledCapture(RivetAudioProcessorEditor& editor, std::string& error)
{
    MessageLoopPump::runFor(500);
    Image previous = WindowCapture::capture(windowOf(editor), error);
    for (int attempt = 0; attempt < 20 && previous.isValid(); ++attempt)
    {
        MessageLoopPump::runFor(250);
        Image next = WindowCapture::capture(windowOf(editor), error);
        if (!next.isValid() || samePixels(previous, next))
            return next;
        previous = next;
    }
    if (previous.isValid())
        error = "the window kept changing for five seconds";
    return {};
}

} // namespace

// The input and output meters lie under the gain sliders (the product view is drawn before the
// controls): fed with noise, their bars show through the sliders' wells, darker than the well
// beside them in the light theme.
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

    // Noise at half scale (peaks near -6 dBFS) until both meters stand above a quarter of their
    // range; without further records they hold their level.
    AudioBuffer<float> buffer(2, 512);
    MidiBuffer midi;
    Random random(7);
    const auto levels = [&] {
        const std::lock_guard<std::recursive_mutex> guard(editor.sketch.lock);
        auto* view = dynamic_cast<TNW0002RivetSketch*>(editor.sketch.sketch.get());
        return view != nullptr ? std::min(view->inputMeter->displayLevel, view->outputMeter->displayLevel) : 0.0f;
    };
    MessageLoopPump::until(
        [&] {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(buffer, midi);
            return levels() > 0.25f;
        },
        10000);
    ASSERT_GT(levels(), 0.25f);

    std::string error;
    const Image shot = settledCapture(editor, error);
    ASSERT_TRUE(shot.isValid()) << error;
    // The bars are 8 pixels wide in the middle of each 79-pixel element and grow up from y 272;
    // a quarter of the range is 54 pixels, so y 262 lies inside both bars.
    for (const int element : {0, 1})
    {
        SCOPED_TRACE(element);
        const int left = int(meterElements().at(element).bounds.getX());
        const Colour inBar = shot.getPixelAt(left + 39, 262);
        const Colour beside = shot.getPixelAt(left + 60, 262);
        EXPECT_LT(inBar.getBrightness() + 0.08f, beside.getBrightness())
            << "bar " << inBar.toDisplayString(false) << ", well " << beside.toDisplayString(false);
    }
    processor.releaseResources();
    resetPreferences();
}
