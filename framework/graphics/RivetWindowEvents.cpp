#include "framework/graphics/RivetWindowEvents.h"

#if defined(__linux__)
// JUCE's X11 declarations (the window system's display, Xlib's entry points) and its event loop's
// hand-over of a descriptor's callback.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
// The event loop's internal header takes what it uses from the module's.
// clang-format off
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
// clang-format on
#endif

namespace juce
{

bool deliverQueuedWindowEvents()
{
#if defined(__linux__)
    XWindowSystem* system = XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    int queued = 0;
    {
        XWindowSystemUtilities::ScopedXLock lock;
        // Counts what Xlib holds already; nothing is read from the connection.
        queued = X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
    }
    if (queued <= 0)
        return false;
    MessageManager::callAsync([fd = X11Symbols::getInstance()->xConnectionNumber(display)] {
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    });
    return true;
#else
    return false;
#endif
}

} // namespace juce
