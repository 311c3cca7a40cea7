// Shared pieces of the arithmetic kernel tests: the fixture with each class's block sizes and
// small input makers.
#pragma once

#include "tests/support/KernelHarness.h"

#include <cfloat>
#include <climits>
#include <limits>

namespace arithtest
{
using namespace tnwtest;

/// Fixture over the five classes, with the vector widths the arithmetic kernels use in each.
class ArithTest : public SimdClassTest
{
protected:
    /// Lanes of the class's widest vector (W of the class table).
    template <typename T>
    unsigned wide() const
    {
        return lanes<T>();
    }
    /// Lanes of the kernels that the AVX-512 class keeps on 256-bit vectors (the class's own W elsewhere).
    template <typename T>
    unsigned narrow() const
    {
        return (cls().alignment == 16 ? 16u : 32u) / sizeof(T);
    }
    /// Lanes of the integer kernels: 128-bit vectors up to TNWAVXFMA, 256-bit above.
    unsigned intLanes() const { return cls().level >= 8 ? 8u : 4u; }
    bool fused() const { return cls().fused; }
};

/// Integer arithmetic modulo 2^32, as the integer kernels compute it.
inline int wrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
inline int wrapMul(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }

/// Special values in turn: signed zeros, infinities, NaNs with payloads (quiet and signalling,
/// either sign), denormals, extremes and ordinary numbers.
template <typename T>
T specialInput(unsigned index, unsigned array)
{
    using L = std::numeric_limits<T>;
    std::array<T, 16> v{};
    if constexpr (std::is_same_v<T, float>)
        v = {0.0f,
             -0.0f,
             L::infinity(),
             -L::infinity(),
             fromBits<float>(0x7FC01234u),
             fromBits<float>(0xFFA05678u),
             L::denorm_min(),
             -L::denorm_min(),
             fromBits<float>(0x807FFFFFu),
             L::max(),
             -L::min(),
             1.0f,
             -3.0f,
             0.1f,
             1e20f,
             fromBits<float>(0x7F800001u)};
    else
        v = {0.0,
             -0.0,
             L::infinity(),
             -L::infinity(),
             fromBits<double>(0x7FF8000000001234ull),
             fromBits<double>(0xFFF4000000005678ull),
             L::denorm_min(),
             -L::denorm_min(),
             fromBits<double>(0x800FFFFFFFFFFFFFull),
             L::max(),
             -L::min(),
             1.0,
             -3.0,
             0.1,
             1e300,
             fromBits<double>(0x7FF0000000000001ull)};
    return v[(index + 5 * array) % v.size()];
}

/// Guarded 64-byte-aligned storage filled with one value.
template <typename T>
struct Filled
{
    Filled(unsigned n, T value, unsigned offset = 0) : buf(n), p(buf.at(offset))
    {
        for (unsigned i = 0; i < n; ++i)
            p[i] = value;
    }
    GuardedBuffer<T> buf;
    T* p;
};

} // namespace arithtest
