// The window system's events that wait where JUCE's event loop does not look.
//
// On X11 every request that waits for the server's reply (a buffer swap or a context switch on an
// OpenGL render thread, a round trip of the message thread's own) makes Xlib read whatever events
// the server sent meanwhile into the display's queue. JUCE's event loop reads that queue only when the
// connection's socket becomes readable, so such an event waited there until some later event
// arrived: an Expose after a window over the editor closed left the window showing what had covered
// it until the pointer moved.
//
// Threads: message thread.
#pragma once

namespace juce
{

/// When events wait in the window system's queue, hands them to JUCE's event loop (from the message
/// loop, not from inside the caller). True when it did; false where there are none, or no X display.
bool deliverQueuedWindowEvents();

} // namespace juce
