/*
 * Stands in front of the system's GLX entry points, adds to shared counters and passes each call
 * on. Swaps are caught directly by the exported function; sub-buffer copies are caught when a
 * caller asks for that function's address and receives a counting wrapper instead.
 */
#include "tests/framework/editor/window/GLXPresentTally.h"

#include <GL/glx.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace
{
std::atomic<int64_t> swaps{0}, copies{0}, copiedPixels{0};

using SwapBuffers = void (*)(Display*, GLXDrawable);
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
using GetProcAddress = void (*(*)(const GLubyte*))();

template <typename F>
F next(const char* name)
{
    // RTLD_NEXT searches the objects after this one, so the lookup skips the definitions below,
    // which would otherwise call themselves.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

CopySubBuffer systemCopySubBuffer = nullptr;

void countingCopySubBuffer(Display* display, GLXDrawable drawable, int x, int y, int width, int height)
{
    ++copies;
    // Widened before multiplying, so the product is formed in 64 bits; a 20 by 10 copy adds 200.
    copiedPixels += int64_t(width) * int64_t(height);
    systemCopySubBuffer(display, drawable, x, y, width, height);
}

/// The system's function, or the counting copy in place of GLX_MESA_copy_sub_buffer's.
void (*procAddress(const char* via, const GLubyte* name))()
{
    static const GetProcAddress system = next<GetProcAddress>(via);
    void (*const found)() = system != nullptr ? system(name) : nullptr;
    if (found != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "glXCopySubBufferMESA") == 0)
    {
        // Stored before the wrapper is handed out, because the wrapper calls through it.
        systemCopySubBuffer = reinterpret_cast<CopySubBuffer>(found);
        return reinterpret_cast<void (*)()>(&countingCopySubBuffer);
    }
    return found;
}
} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static const SwapBuffers system = next<SwapBuffers>("glXSwapBuffers");
    ++swaps;
    system(display, drawable);
}

extern "C" void (*glXGetProcAddressARB(const GLubyte* name))() { return procAddress("glXGetProcAddressARB", name); }
extern "C" void (*glXGetProcAddress(const GLubyte* name))() { return procAddress("glXGetProcAddress", name); }

// Three separate loads, so a frame presented meanwhile may show in one count and not another.
GLXPresentTally::Counts GLXPresentTally::read() { return {swaps.load(), copies.load(), copiedPixels.load()}; }
