// Benchmark arrays carved from one block at staggered offsets.
//
// Two arrays whose starts are equal modulo 4 KiB make a load of one and a store to the other at
// the same index look alike to the processor's store-forwarding check (4 KiB aliasing), which
// stalls the load. Whether separately allocated arrays collide depends on where the allocator
// happens to put them, so a kernel's figure jumped between two levels from run to run. Here array
// k starts k x (4096 / count, rounded down to 64) bytes past a page boundary: no two arrays share
// their low 12 address bits, and every start stays 64-byte aligned, the widest class's alignment.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace benchsupport
{
template <typename T>
class StaggeredArrays
{
public:
    /// count arrays (1 to 64) of length elements each, all zero.
    StaggeredArrays(unsigned count, std::size_t length) : arrays(count), elements(length)
    {
        if (count == 0 || count > page / alignment)
            throw std::invalid_argument("StaggeredArrays: 1 to 64 arrays");
        std::size_t const span = (length * sizeof(T) + page - 1) / page * page;
        std::size_t const stagger = page / count / alignment * alignment;
        std::size_t const bytes = (count * (span + stagger) + page - 1) / page * page;
        block = static_cast<unsigned char*>(std::aligned_alloc(page, bytes));
        if (block == nullptr)
            throw std::bad_alloc();
        std::memset(block, 0, bytes);
        stride = span + stagger;
    }
    ~StaggeredArrays() { std::free(block); }
    StaggeredArrays(StaggeredArrays const&) = delete;
    StaggeredArrays& operator=(StaggeredArrays const&) = delete;

    /// Array k (k < count).
    T* operator[](unsigned k) const { return reinterpret_cast<T*>(block + k * stride); }
    unsigned count() const { return arrays; }
    std::size_t length() const { return elements; }

private:
    static constexpr std::size_t page = 4096;
    static constexpr std::size_t alignment = 64;
    unsigned arrays;
    std::size_t elements;
    std::size_t stride = 0;
    unsigned char* block = nullptr;
};
} // namespace benchsupport
