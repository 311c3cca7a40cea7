// The X side of the test window (apart, because Xlib's macros clash with JUCE's names).
#include <X11/Xlib.h>

namespace ControlHarness
{
namespace
{
XErrorHandler previousHandler = nullptr;

/// Several test programs share one X server: a window of another program can vanish between JUCE's
/// asking which window has the focus and its asking for that window's parents. That BadWindow is not
/// this program's fault; every other error goes to the handler that was there before.
int ignoreVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}
} // namespace

void toleratePeersOfOtherPrograms()
{
    static const bool installed = [] {
        previousHandler = XSetErrorHandler(ignoreVanishedWindows);
        return true;
    }();
    (void)installed;
}
} // namespace ControlHarness
