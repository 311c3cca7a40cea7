// TNWDoubleLanes: two or four doubles in the lanes of one of the compiler's generic vectors, the
// one type the DSP chain's hand-written per-sample kernels share (the compressor's smoothing, the
// crunch's filters and saturator, the wow read, the scalar exponential). Arithmetic on them is
// lane by lane with the plain operators, so each lane's result is bit for bit the scalar one.
//
// A pair is SSE2 on every x86-64 processor. A quad is one AVX register only inside a function
// compiled for AVX (gnu::target("avx") or above); keep it there, and pass it by reference: by
// value a 32-byte vector takes a calling convention that differs with and without AVX.
//
// Any thread; no state.
#pragma once

#include <cstring>

namespace tnw
{
/// Two doubles in the lanes of one vector.
using DoublePair = double __attribute__((vector_size(16)));
/// Four doubles in the lanes of one vector.
using DoubleQuad = double __attribute__((vector_size(32)));

namespace detail
{
/// A quad read or written in place at any double's address (no copy through the stack).
using UnalignedDoubleQuad = double __attribute__((vector_size(32), aligned(8), may_alias));
} // namespace detail

/// The two doubles at p and p + 1 (any alignment).
inline DoublePair loadPair(double const* p) noexcept
{
    DoublePair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// The four doubles from p on, in place (any alignment).
[[gnu::always_inline]] inline detail::UnalignedDoubleQuad const& quadAt(double const* p) noexcept
{
    return *reinterpret_cast<detail::UnalignedDoubleQuad const*>(p);
}

[[gnu::always_inline]] inline detail::UnalignedDoubleQuad& quadAt(double* p) noexcept
{
    return *reinterpret_cast<detail::UnalignedDoubleQuad*>(p);
}
} // namespace tnw
