// How the frames of the windows in this test process reach the screen. The test executable defines
// glXSwapBuffers and glXGetProcAddress(ARB) itself, so that every buffer swap (the whole back buffer
// to the window) and every part of a back buffer copied to a window (GLX_MESA_copy_sub_buffer) is
// counted here on its way to the system's library.
//
// Threads: any (the counts are atomics; the render threads add, the tests read).
#pragma once

#include <cstdint>

namespace GLXPresentTally
{
struct Counts
{
    int64_t swaps = 0;        ///< whole back buffers presented
    int64_t copies = 0;       ///< parts of a back buffer copied to the window
    int64_t copiedPixels = 0; ///< the pixels of those parts
};

/// The counts since the process started.
Counts read();
} // namespace GLXPresentTally
