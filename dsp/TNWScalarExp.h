// TNWScalarExp: the natural exponential of one double, or of a pair of doubles in the lanes of one
// vector, inline, for recursions whose next sample depends on this one (the compressor's
// smoothing), where the block routines (vTNW_vExp, the choice wherever a whole block is known in
// advance) cannot run and a library call would cost a call, its saved registers and its
// special-case branches per sample.
//
// Method: x = (k + j/128) ln 2 + r with an exact range reduction (ln 2 / 128 split in two, the
// high part short enough that k ln2hi is exact), 2^(j/128) from a table of correctly rounded
// values, and e^r - 1 by its degree-5 Taylor polynomial for |r| <= ln 2 / 256 (truncation below
// 1e-18 relative). The result is within about 1 ulp of the exact value; the tests compare it with
// the C library over the whole domain. Outside |x| < 700 (overflow, underflow, subnormal results,
// infinities, NaN) it defers to std::exp, so special values come out as the library gives them.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "dsp/TNWDoubleLanes.h"

namespace tnw
{
namespace detail
{
inline constexpr unsigned expTableBits = 7;
inline constexpr unsigned expTableSize = 1u << expTableBits;

/// 2^(j/128) for j = 0..127, each rounded once from the exact value (the compiler evaluates the
/// builtin exactly at compile time).
inline constexpr std::array<double, expTableSize> expTable = [] {
    std::array<double, expTableSize> t{};
    for (unsigned j = 0; j < expTableSize; ++j)
        t[j] = __builtin_exp2(double(j) / double(expTableSize));
    return t;
}();

inline constexpr double expToIndex = 184.6649652337873;      // 128 / ln 2
inline constexpr double expShift = 6755399441055744.0;       // 1.5 * 2^52: adding it rounds to an integer
inline constexpr double expLn2Hi = 0.0054152123475432745;    // ln 2 / 128, its leading 33 bits
inline constexpr double expLn2Lo = 5.812982117197185e-13;    // ln 2 / 128 - expLn2Hi
} // namespace detail

/// e^x, within about 1 ulp; any thread, no state.
inline double scalarExp(double x) noexcept
{
    using namespace detail;
    if (!(std::fabs(x) < 700.0))
        return std::exp(x); // overflow, underflow, infinities and NaN as the library gives them
    double const kd = x * expToIndex + expShift;
    auto const bits = std::bit_cast<std::uint64_t>(kd);
    double const k = kd - expShift; // |k| < 2^17: k expLn2Hi is exact
    double const r = (x - k * expLn2Hi) - k * expLn2Lo;
    // The integer part of k/128 goes straight into the table value's exponent.
    auto const j = unsigned(bits & (expTableSize - 1));
    std::uint64_t const scaleBits = std::bit_cast<std::uint64_t>(expTable[j]) + ((bits >> expTableBits) << 52);
    double const scale = std::bit_cast<double>(scaleBits);
    double const r2 = r * r;
    double const low = 0.5 + r * (1.0 / 6.0);
    double const high = 1.0 / 24.0 + r * (1.0 / 120.0);
    double const p = r + r2 * (low + r2 * high);
    return scale + scale * p;
}

/// e^x of both lanes, each exactly as scalarExp gives it: the same operations lane by lane, with
/// the two table values fetched by their indices from the lanes' bits.
inline DoublePair scalarExp(DoublePair x) noexcept
{
    using namespace detail;
    if (!(std::fabs(x[0]) < 700.0 && std::fabs(x[1]) < 700.0))
        return DoublePair{scalarExp(x[0]), scalarExp(x[1])};
    DoublePair const kd = x * expToIndex + expShift;
    __m128i const bits = _mm_castpd_si128(kd);
    DoublePair const k = kd - expShift;
    DoublePair const r = (x - k * expLn2Hi) - k * expLn2Lo;
    auto const j0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bits)) & (expTableSize - 1);
    auto const j1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bits, bits))) & (expTableSize - 1);
    __m128d const table = _mm_loadh_pd(_mm_load_sd(&expTable[j0]), &expTable[j1]);
    __m128i const exponent = _mm_slli_epi64(_mm_srli_epi64(bits, expTableBits), 52);
    DoublePair const scale = _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(table), exponent));
    DoublePair const r2 = r * r;
    DoublePair const low = 0.5 + r * (1.0 / 6.0);
    DoublePair const high = 1.0 / 24.0 + r * (1.0 / 120.0);
    DoublePair const p = r + r2 * (low + r2 * high);
    return scale + scale * p;
}
} // namespace tnw
