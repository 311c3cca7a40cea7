// The platform routines that have no instruction-set kernel, as plain loops built with
// -O3 -march=native: what the compiler makes of the same operation for this very machine.
#pragma once

namespace native
{
template <typename T>
void min(T const* a, T const* b, T* out, unsigned n);
template <typename T>
void crossfade(T const* a, T const* b, T t, T* out, unsigned n);
template <typename T>
void truncToInt(T const* in, int* out, unsigned n);
template <typename T>
void intToFloating(int const* in, T* out, unsigned n);
template <typename T>
void linearInterp(T const* table, T const* pos, T* out, unsigned n);
template <typename T>
void ramp(T start, T step, T* out, unsigned n);
template <typename T>
void splitToInterleaved(T const* re, T const* im, T* out, unsigned n);
} // namespace native
