// Screenshots of the real editor window for the window tests: the preferences a window opens with,
// showing it at the screen's top-left corner until its OpenGL frame draws and its sketch is built,
// a capture once its drawing has settled (ImageMagick's import through WindowCapture), and the
// distance of two captured colours.
//
// Threads: message thread (the tests run on it and pump the loop themselves).
#pragma once

#include "product/data/MeterElements.h"

#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace EditorWindowShots
{
struct Look
{
    int uiScale;
    bool paneOpen;
    DarkMode theme;
    RivetLanguage::Language language = RivetLanguage::English;
};

inline void setPreferences(const Look& look)
{
    RivetUserPrefs prefs;
    prefs.language.set(look.language);
    prefs.uiScale.set(look.uiScale);
    prefs.alwaysOpenAdvPane.set(advPaneClosed);
    prefs.darkMode.set(look.theme);
    prefs.doubleClickKeyEntry.set(keyEntrySingleClick);
    prefs.tooltips.set(tooltipsEnabled);
    prefs.metering.set(meteringEnabled);
    prefs.hoverMarkers.set(hoverMarkersEnabled);
}

inline void resetPreferences() { setPreferences({100, false, darkModeAuto, RivetLanguage::None}); }

inline bool sketchBuilt(RivetAudioProcessorEditor& editor)
{
    const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
    return editorParts(editor).sketch.sketch != nullptr;
}

/// The editor on the desktop at `topLeft`, drawing, with its sketch built and the pointer away from it.
inline void showAndWaitForDrawing(RivetAudioProcessorEditor& editor, juce::Point<int> topLeft = {})
{
    editor.setTopLeftPosition(topLeft);
    editor.addToDesktop(0);
    editor.setVisible(true);
    ASSERT_TRUE(WindowCapture::movePointerOff());
    MessageLoopPump::until([&] { return editorParts(editor).renderer.glStatus.load() == 2 && sketchBuilt(editor); },
                           10000);
    ASSERT_EQ(editorParts(editor).renderer.glStatus.load(), 2);
    ASSERT_TRUE(sketchBuilt(editor));
}

inline unsigned long windowOf(RivetAudioProcessorEditor& editor)
{
    return editor.getPeer() != nullptr ? reinterpret_cast<unsigned long>(editor.getPeer()->getNativeHandle()) : 0ul;
}

/// The sidebar's gain-reduction history, in window pixels at `scale`, with a pixel of margin for
/// its anti-aliased edge. It scrolls with the wall clock even in silence (its leading edge moves
/// from frame to frame), so the pictures leave it out; the sketch tests check how it is drawn.
inline juce::Rectangle<int> historyArea(float scale)
{
    const juce::Rectangle<float> b = meterElements().at(2).bounds * scale;
    return b.getSmallestIntegerContainer().expanded(1);
}

inline bool samePixels(const juce::Image& a, const juce::Image& b, const juce::Rectangle<int>& ignored)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!ignored.contains(x, y) && a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

/// The largest difference of two colours in one channel.
inline int channelDistance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

/// The mean colour of `area` of `image`.
inline juce::Colour meanColour(const juce::Image& image, const juce::Rectangle<int>& area)
{
    double r = 0.0, g = 0.0, b = 0.0;
    const double n = std::max(1, area.getWidth() * area.getHeight());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            r += c.getRed(), g += c.getGreen(), b += c.getBlue();
        }
    return juce::Colour(juce::uint8(std::lround(r / n)), juce::uint8(std::lround(g / n)),
                        juce::uint8(std::lround(b / n)));
}

/// A capture once the window has settled: the first drawn frames are past and two captures a
/// quarter of a second apart agree outside the gain-reduction history (the controls' glides and
/// fades have ended).
inline juce::Image settledCapture(RivetAudioProcessorEditor& editor, std::string& error)
{
    MessageLoopPump::runFor(500);
    juce::Image previous = WindowCapture::capture(windowOf(editor), error);
    for (int attempt = 0; attempt < 20 && previous.isValid(); ++attempt)
    {
        MessageLoopPump::runFor(250);
        juce::Image next = WindowCapture::capture(windowOf(editor), error);
        if (!next.isValid() || samePixels(previous, next, historyArea(editorParts(editor).editorScale.load())))
            return next;
        previous = next;
    }
    if (previous.isValid())
        error = "the window kept changing for five seconds";
    return {};
}
} // namespace EditorWindowShots
