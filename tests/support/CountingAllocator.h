#pragma once

// Counting replacements of the global allocation functions (target tnw_counting_allocator), linked
// only into test executables built without a sanitizer. Every form of operator new is counted,
// aligned ones included; memory taken straight from the C library (posix_memalign) is not.

#include <cstddef>

namespace CountingAllocator
{

/** Allocations made through operator new since the program started. */
std::size_t allocations();

/** Allocations made through operator new on the calling thread since it started. */
std::size_t threadAllocations();

/** Bytes asked of operator new since the program started. */
std::size_t bytes();

/** Blocks allocated and not yet freed. */
std::size_t liveBlocks();

/** Makes the n-th allocation from now on (counting from 1) throw std::bad_alloc; 0 disarms. */
void failAt(std::size_t n);

} // namespace CountingAllocator
