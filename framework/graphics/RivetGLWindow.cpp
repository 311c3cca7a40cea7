#include "framework/graphics/RivetGLWindow.h"

#if defined(__linux__)
// Only X11 and GLX here: JUCE's GL declarations and the system's GL headers do not mix in one file.
#include <GL/glx.h>
#include <X11/Xlib.h>

#ifndef GLX_SWAP_METHOD_OML
#define GLX_SWAP_METHOD_OML 0x8060
#endif
#ifndef GLX_SWAP_COPY_OML
#define GLX_SWAP_COPY_OML 0x8062
#endif
#endif

namespace juce
{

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

} // namespace juce
