/*
 * Drives the X display for the window tests and turns a window into an image. The pointer and
 * root-window calls each open their own connection and close it before returning, so no state
 * passes from one call to the next. A capture runs ImageMagick's import as a child process, which
 * writes a PNG to a temporary file that is then read back and converted to ARGB.
 */
#include "tests/support/WindowCapture.h"

#include <juce_core/juce_core.h>
#include <X11/Xlib.h>

namespace WindowCapture
{

bool movePointerOff()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const int screen = DefaultScreen(display);
    XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0, DisplayWidth(display, screen) - 1,
                 DisplayHeight(display, screen) - 1);
    // Waits until the server has processed the warp, so the pointer has moved when this returns.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

std::pair<unsigned long, int> rootWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {0ul, 0};
    const int screen = DefaultScreen(display);
    const std::pair<unsigned long, int> root{RootWindow(display, screen), DisplayWidth(display, screen)};
    XCloseDisplay(display);
    return root;
}

juce::Image capture(unsigned long window, std::string& error)
{
    const juce::TemporaryFile file(".png");
    juce::ChildProcess import;
    const juce::StringArray command{"import", "-window", "0x" + juce::String::toHexString(juce::int64(window)),
                                    "png:" + file.getFile().getFullPathName()};
    if (!import.start(command, juce::ChildProcess::wantStdErr))
    {
        error = "import could not be started (tools/setup.sh installs imagemagick)";
        return {};
    }
    // Drained before the wait, so that a full pipe cannot stall import.
    const juce::String output = import.readAllProcessOutput();
    if (!import.waitForProcessToFinish(20000) || import.getExitCode() != 0)
    {
        error = "import failed: " + output.toStdString();
        return {};
    }
    juce::Image image = juce::ImageFileFormat::loadFrom(file.getFile());
    if (!image.isValid())
        error = "import wrote no readable PNG";
    return image.isValid() ? image.convertedToFormat(juce::Image::ARGB) : image;
}

} // namespace WindowCapture
