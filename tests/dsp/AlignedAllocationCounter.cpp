/*
 * Each posix_memalign call raises two process-wide atomic tallies and one thread-local tally
 * before it asks memalign for the block, so a failed request counts too. The accessors only read
 * these running totals; nothing resets them.
 */
#include "tests/dsp/AlignedAllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

namespace
{
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> byteCount{0};
thread_local std::size_t threadCount = 0;
} // namespace

std::size_t AlignedAllocationCounter::allocations() { return count.load(); }

std::size_t AlignedAllocationCounter::threadAllocations() { return threadCount; }

std::size_t AlignedAllocationCounter::bytes() { return byteCount.load(); }

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    ++count;
    byteCount += size;
    ++threadCount;
    void* p = memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
