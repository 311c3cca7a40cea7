// Screenshots of real windows on the X display (tools/test.sh runs the window tests under Xvfb):
// the pixels as the X server holds them, OpenGL drawing included.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <utility>

namespace WindowCapture
{

/// Moves the pointer to the screen's bottom-right corner, away from the test windows, so that no
/// hover state shows in a capture. False when the display cannot be opened.
bool movePointerOff();

/// The display's root window (the whole screen, for `capture`) and the screen's width in pixels;
/// {0, 0} when the display cannot be opened.
std::pair<unsigned long, int> rootWindow();

/// The window's pixels, read with ImageMagick's `import -window` (xwd cannot read Xvfb's windows).
/// An invalid image and the reason in `error` when the capture fails.
juce::Image capture(unsigned long window, std::string& error);

} // namespace WindowCapture
