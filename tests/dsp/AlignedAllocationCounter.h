#pragma once

// Counts aligned blocks taken with posix_memalign (the storage of every TNWArray), which the
// counting operator new does not see. Linked only into the test executables that count aligned
// blocks (dsp_blocks_tests and the product DSP's counted tests): its posix_memalign stands in for
// the C library's and forwards to memalign.

#include "tests/support/CountingAllocator.h"

#include <cstddef>

namespace AlignedAllocationCounter
{
/** posix_memalign calls since the program started. */
std::size_t allocations();
/** posix_memalign calls on the calling thread since it started. */
std::size_t threadAllocations();
/** Bytes asked of posix_memalign since the program started. */
std::size_t bytes();
} // namespace AlignedAllocationCounter

/** Every allocation on the calling thread so far: operator new and posix_memalign. */
inline std::size_t allThreadAllocations()
{
    return CountingAllocator::threadAllocations() + AlignedAllocationCounter::threadAllocations();
}

/** Bytes asked so far of operator new and of posix_memalign (an over-aligned operator new, which
    takes its block from posix_memalign, counts in both). */
inline std::size_t allBytes() { return CountingAllocator::bytes() + AlignedAllocationCounter::bytes(); }

/** Every allocation so far: operator new and posix_memalign. */
inline std::size_t allAllocations()
{
    return CountingAllocator::allocations() + AlignedAllocationCounter::allocations();
}
