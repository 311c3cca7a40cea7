// The scroll bar's geometry as its painter needs it: written by the message thread and read by the
// render thread as one 16-byte atomic unit (g++ reaches 16-byte atomics through libatomic).
#pragma once

#include <atomic>
#include <cstdint>

struct RivetScrollGeometry
{
    int32_t thumbAreaSize = 0;
    int32_t thumbStart = 0;
    int32_t thumbSize = 0;
    int32_t minimumThumbSize = 0;
};

static_assert(sizeof(RivetScrollGeometry) == 16);

using RivetAtomicScrollGeometry = std::atomic<RivetScrollGeometry>;
