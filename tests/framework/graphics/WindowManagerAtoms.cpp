// The window-manager atoms JUCE looks up without creating them: on a bare X server (Xvfb without a
// window manager) they do not exist yet, and JUCE would set window properties with atom 0. A
// connection of its own interns them before main, so before JUCE opens its connection. Linked into
// the test programs that open JUCE windows.
#include "tests/framework/graphics/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == 0 || (display = XOpenDisplay(nullptr)) == nullptr)
            return;
        for (const char* atom :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
              "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS"})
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
const WindowManagerAtoms windowManagerAtoms;
} // namespace

bool xDisplayAvailable() { return windowManagerAtoms.display != nullptr; }
