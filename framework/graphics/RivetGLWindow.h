// What the window an OpenGL context draws into keeps from one frame to the next, and how a frame
// that changed only some parts of it reaches the screen.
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

/// A part of the window in OpenGL's window coordinates: pixels from its bottom-left corner.
struct GLWindowArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

/// From renderOpenGL of a juce::OpenGLContext's renderer whose back buffer holds the whole frame:
/// copies `count` areas of the back buffer to the window (none when nothing changed) and leaves out
/// the buffer swap that ends the frame, which would copy all of it; the back buffer stays as it is.
/// An expose of the window since the last swap still gets the swap, so that the window shows the
/// whole frame again. False, doing nothing, where the window system cannot copy part of the back
/// buffer (on X11 without GLX_MESA_copy_sub_buffer, or with no current context): the swap then
/// presents the frame whole.
bool presentAreasOfCurrentGLWindow(const GLWindowArea* areas, int count);

} // namespace juce
