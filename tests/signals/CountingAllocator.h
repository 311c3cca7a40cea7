#pragma once

// Counting replacements of the global allocation functions, linked into the plain test executable only.

#include <cstddef>

namespace CountingAllocator
{

/** Allocations made through operator new since the program started. */
std::size_t allocations();

/** Blocks allocated and not yet freed. */
std::size_t liveBlocks();

/** Makes the n-th allocation from now on (counting from 1) throw std::bad_alloc; 0 disarms. */
void failAt(std::size_t n);

} // namespace CountingAllocator
