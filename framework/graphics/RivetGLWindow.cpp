#include "framework/graphics/RivetGLWindow.h"

#if defined(__linux__)
// Only X11 and GLX here: JUCE's GL declarations and the system's GL headers do not mix in one file.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

#ifndef GLX_SWAP_METHOD_OML
#define GLX_SWAP_METHOD_OML 0x8060
#endif
#ifndef GLX_SWAP_COPY_OML
#define GLX_SWAP_COPY_OML 0x8062
#endif
#endif

namespace juce
{

#if defined(__linux__)
// The compiled copy of JUCE's OpenGL module (cmake/HaldenJuceOpenGL.cmake): the swap that ends the
// frame on this thread is left out.
void juce_leaveOutNextBufferSwap() noexcept;
#endif

bool currentGLWindowKeepsBackBuffer()
{
#if defined(__linux__)
    Display* const display = glXGetCurrentDisplay();
    const GLXContext context = glXGetCurrentContext();
    if (display == nullptr || context == nullptr)
        return false;
    int id = 0;
    if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) != Success)
        return false;
    const int wanted[] = {GLX_FBCONFIG_ID, id, None};
    int count = 0;
    GLXFBConfig* const configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    int method = 0;
    const bool keeps = configs != nullptr && count > 0
                       && glXGetFBConfigAttrib(display, configs[0], GLX_SWAP_METHOD_OML, &method) == Success
                       && method == GLX_SWAP_COPY_OML;
    if (configs != nullptr)
        XFree(configs);
    return keeps;
#else
    return false;
#endif
}

#if defined(__linux__)
namespace
{
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

/// GLX_MESA_copy_sub_buffer's copy where the display offers it, else null.
CopySubBuffer copySubBufferOf(Display* display)
{
    const char* const extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr)
        return nullptr;
    // A whole word of the list, not a prefix of a longer name.
    const char* const name = "GLX_MESA_copy_sub_buffer";
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + length, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return reinterpret_cast<CopySubBuffer>(
                glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    return nullptr;
}
} // namespace
#endif

bool presentAreasOfCurrentGLWindow(const GLWindowArea* areas, int count)
{
#if defined(__linux__)
    Display* const display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return false;
    // One display and one library per process: looked up once.
    static const CopySubBuffer copy = copySubBufferOf(display);
    if (copy == nullptr)
        return false;
    XLockDisplay(display); // as JUCE's own swap does: the message thread shares the connection
    for (int i = 0; i < count; ++i)
        if (areas[i].width > 0 && areas[i].height > 0)
            copy(display, drawable, areas[i].x, areas[i].y, areas[i].width, areas[i].height);
    XUnlockDisplay(display);
    juce_leaveOutNextBufferSwap();
    return true;
#else
    (void)areas;
    (void)count;
    return false;
#endif
}

} // namespace juce
