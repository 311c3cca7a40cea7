// What the window an OpenGL context draws into keeps from one frame to the next.
//
// Threads: the thread on which the context is current (the editor's render thread).
#pragma once

namespace juce
{

/// True when the context current on this thread draws into a window whose buffer swap copies the back
/// buffer to the screen and leaves it as it was (on X11 a configuration that swaps by copying,
/// GLX_OML_swap_method), so that what one frame drew is still there when the next begins and only
/// what changed needs drawing. False when the swap may leave anything else there, or when it cannot
/// be told (no current context, another window system).
bool currentGLWindowKeepsBackBuffer();

} // namespace juce
