#include "XDisplayAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
/// A bare X server (Xvfb without a window manager) has never heard of the window-manager atoms that
/// JUCE looks up without creating them, and JUCE then sets properties on atom 0 and is stopped by the
/// server. Interning them before JUCE connects, on a connection that stays open (so the server keeps
/// them), gives JUCE the display a desktop session would.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == 0 || (display = XOpenDisplay(nullptr)) == nullptr)
            return;
        for (const char* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                 "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                 "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS"})
            XInternAtom(display, atom, False);
        XSync(display, False);
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* display = nullptr;
};
const WindowManagerAtoms windowManagerAtoms; // before main, so before JUCE opens its connection
} // namespace

bool XDisplayAtoms::prepared() { return windowManagerAtoms.display != nullptr; }
