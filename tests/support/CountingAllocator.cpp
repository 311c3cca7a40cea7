/*
 * Replaces the global operator new and delete so that tests can count allocations and make a
 * chosen one fail. The new forms go through allocate(), which takes memory from the C library and
 * then updates the counters; the delete forms go through release(). The totals are atomics shared
 * by all threads, while threadCount is kept per thread.
 */
#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> allocationCount{0};
std::atomic<std::size_t> liveCount{0};
std::atomic<std::size_t> byteCount{0};
std::atomic<std::size_t> failCountdown{0};
thread_local std::size_t threadCount = 0;

void* allocate(std::size_t size, std::size_t alignment = 0)
{
    // fetch_sub returns the old value: after failAt(3) two calls pass, the third gets 1, throws
    // and leaves 0, which disarms it. A failed allocation is not counted.
    if (failCountdown.load() != 0 && failCountdown.fetch_sub(1) == 1)
        throw std::bad_alloc();
    void* p = nullptr;
    if (alignment > alignof(std::max_align_t))
    {
        if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0)
            p = nullptr;
    }
    else
    {
        // malloc(0) may return null, which would look like a failure below.
        p = std::malloc(size == 0 ? 1 : size);
    }
    if (p == nullptr)
        throw std::bad_alloc();
    ++allocationCount;
    byteCount += size;
    ++threadCount;
    ++liveCount;
    return p;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    --liveCount;
    // free() takes blocks from malloc and posix_memalign alike, so the alignment is not needed
    // here.
    std::free(p);
}
} // namespace

std::size_t CountingAllocator::allocations() { return allocationCount.load(); }
std::size_t CountingAllocator::threadAllocations() { return threadCount; }
std::size_t CountingAllocator::bytes() { return byteCount.load(); }
std::size_t CountingAllocator::liveBlocks() { return liveCount.load(); }
void CountingAllocator::failAt(std::size_t n) { failCountdown.store(n); }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
