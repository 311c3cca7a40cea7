// Helpers shared by the shaping kernel tests: block sizes per class and kernel, inputs rich in
// special values, the processor's MAX/MIN rule, and runs of one value through the main part or
// the tail.
#pragma once

#include "tests/support/KernelHarness.h"

#include <limits>
#include <vector>
#include <xmmintrin.h>

namespace tnwtest
{

/// Lanes of the 256-bit registers that TNWAVX512F uses for most shaping kernels; the class's own
/// lanes in the other classes.
template <typename T>
unsigned narrowLanes(SimdClass const& c)
{
    unsigned const w = sizeof(T) == 4 ? c.floatLanes : c.doubleLanes;
    return c.alignment == 64 ? w / 2 : w;
}

/// Lanes of the class's widest registers (vPoly, vTabi, vTabiExtrp, vParabolaWave).
template <typename T>
unsigned wideLanes(SimdClass const& c)
{
    return sizeof(T) == 4 ? c.floatLanes : c.doubleLanes;
}

/// Elements per main-part step of vTabi and vTabiExtrp: four registers, except 32 (two float or
/// four double registers of 512 bits) in TNWAVX512F.
template <typename T>
unsigned tableBlock(SimdClass const& c)
{
    return c.alignment == 64 ? 32u : 4u * wideLanes<T>(c);
}

template <typename T>
T qnan()
{
    return std::numeric_limits<T>::quiet_NaN();
}
template <typename T>
T inf()
{
    return std::numeric_limits<T>::infinity();
}
template <typename T>
T negNaN()
{
    return -std::numeric_limits<T>::quiet_NaN();
}

/// The processor's maximum: p if p > q, else q (q on equality and NaN).
template <typename T>
T procMax(T p, T q)
{
    return p > q ? p : q;
}
/// The processor's minimum: p if p < q, else q.
template <typename T>
T procMin(T p, T q)
{
    return p < q ? p : q;
}

template <typename T>
T signBitOf(T x)
{
    return fromBits<T>(bitsOf(x) & (typename Bits<T>::U(1) << (8 * sizeof(T) - 1)));
}
template <typename T>
T absBits(T x)
{
    return fromBits<T>(bitsOf(x) & ~(typename Bits<T>::U(1) << (8 * sizeof(T) - 1)));
}
template <typename T>
T flipBits(T x)
{
    return fromBits<T>(bitsOf(x) ^ (typename Bits<T>::U(1) << (8 * sizeof(T) - 1)));
}
template <typename T>
T xorBits(T a, T b)
{
    return fromBits<T>(bitsOf(a) ^ bitsOf(b));
}

/// Inputs with the special values that decide the shaping rules: signed zeros, infinities, NaNs of
/// both signs, denormals, halves, values just below one half and huge values, among ordinary ones.
template <typename T>
T specialInput(unsigned index, unsigned array)
{
    static T const specials[] = {T(0),
                                 T(-0.0),
                                 inf<T>(),
                                 -inf<T>(),
                                 qnan<T>(),
                                 negNaN<T>(),
                                 std::numeric_limits<T>::denorm_min(),
                                 -std::numeric_limits<T>::denorm_min(),
                                 T(0.5),
                                 T(-0.5),
                                 T(1.5),
                                 T(-2.5),
                                 std::nextafter(T(0.5), T(0)),
                                 -std::nextafter(T(0.5), T(0)),
                                 T(3),
                                 T(-3),
                                 T(1e30),
                                 T(-1e30),
                                 T(0.25),
                                 T(-0.75)};
    constexpr unsigned count = sizeof(specials) / sizeof(specials[0]);
    unsigned const pick = (index * 7 + array * 13) % 31;
    if (pick < count)
        return specials[(pick + index / 31) % count];
    return defaultInput<T>(index, array);
}

/// Runs kernel(in, out, n) on n copies of value and returns the outputs.
template <typename T, typename Kernel>
std::vector<T> runFilled(Kernel&& kernel, T value, unsigned n)
{
    GuardedBuffer<T> in(n), out(n);
    for (unsigned i = 0; i < n; ++i)
        in.at(0)[i] = value;
    kernel(static_cast<T const*>(in.at(0)), out.at(0), n);
    return std::vector<T>(out.at(0), out.at(0) + n);
}

/// Result of kernel for value in the main part (n = B, every element in the main part) and in the
/// tail (n = 1); both runs must agree within themselves.
template <typename T>
struct MainAndTail
{
    T main;
    T tail;
};

template <typename T, typename Kernel>
MainAndTail<T> mainAndTail(Kernel&& kernel, T value, unsigned B)
{
    auto const m = runFilled<T>(kernel, value, B);
    auto const t = runFilled<T>(kernel, value, 1);
    for (unsigned i = 1; i < B; ++i)
        EXPECT_EQ(bitsOf(m[i]), bitsOf(m[0])) << "main-part lanes disagree at " << i;
    return {m[0], t[0]};
}

/// One worked example: input, expected result in the main part and in the tail.
template <typename T>
struct Example
{
    T in;
    T main;
    T tail;
};

/// Checks every example in both parts; NaN expectations match any NaN unless exactNaN.
template <typename T, typename Kernel>
void checkExamples(SimdClass const& cls, char const* what, unsigned B, std::vector<Example<T>> const& examples,
                   Kernel&& kernel, bool exactNaN = false)
{
    for (auto const& e : examples)
    {
        auto const r = mainAndTail<T>(kernel, e.in, B);
        EXPECT_TRUE(sameResult(e.main, r.main, !exactNaN))
            << cls.name << " " << typeName<T>() << " " << what << "(" << describe(e.in) << ") main part: expected "
            << describe(e.main) << ", actual " << describe(r.main);
        EXPECT_TRUE(sameResult(e.tail, r.tail, !exactNaN))
            << cls.name << " " << typeName<T>() << " " << what << "(" << describe(e.in) << ") tail: expected "
            << describe(e.tail) << ", actual " << describe(r.tail);
    }
}

/// Sets the MXCSR rounding-mode (and optionally DAZ/FTZ) bits for one scope.
class MxcsrScope
{
public:
    explicit MxcsrScope(unsigned roundingMode, unsigned extraBits = 0) : saved(_mm_getcsr())
    {
        _mm_setcsr((saved & ~0x6000u) | roundingMode | extraBits);
    }
    ~MxcsrScope() { _mm_setcsr(saved); }
    MxcsrScope(MxcsrScope const&) = delete;
    MxcsrScope& operator=(MxcsrScope const&) = delete;

private:
    unsigned saved;
};

} // namespace tnwtest
