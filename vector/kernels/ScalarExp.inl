// The natural exponential of one double, or of a pair of doubles in the lanes of one of the
// compiler's generic vectors, inline, for recursions whose next sample depends on this one (a
// smoothing whose factor is an exponential), where a block routine cannot run and a library call
// would cost a call, its saved registers and its special-case branches per sample. No
// instruction-set code: included inside the class namespace of a per-class kernel source that uses
// it (and in namespace tnw by dsp/TNWScalarExp.h), where `DoublePair` names two doubles in one
// vector.
//
// Method: x = (k + j/128) ln 2 + r with an exact range reduction (ln 2 / 128 split in two, the
// high part short enough that k ln2hi is exact), 2^(j/128) from a table of correctly rounded
// values, and e^r - 1 by its degree-5 Taylor polynomial for |r| <= ln 2 / 256 (truncation below
// 1e-18 relative). The result is within about 1 ulp of the exact value. Outside |x| < 700
// (overflow, underflow, subnormal results, infinities, NaN) it defers to the C library's exp, so
// special values come out as the library gives them.

namespace scalar_exp_detail
{
inline constexpr unsigned expTableBits = 7;
inline constexpr unsigned expTableSize = 1u << expTableBits;

/// 2^(j/128) for j = 0..127, each rounded once from the exact value (the compiler evaluates the
/// builtin exactly at compile time).
struct ExpTable
{
    double v[expTableSize];
};
inline constexpr ExpTable expTable = [] {
    ExpTable t{};
    for (unsigned j = 0; j < expTableSize; ++j)
        t.v[j] = __builtin_exp2(double(j) / double(expTableSize));
    return t;
}();

inline constexpr double expToIndex = 184.6649652337873;   // 128 / ln 2
inline constexpr double expShift = 6755399441055744.0;    // 1.5 * 2^52: adding it rounds to an integer
inline constexpr double expLn2Hi = 0.0054152123475432745; // ln 2 / 128, its leading 33 bits
inline constexpr double expLn2Lo = 5.812982117197185e-13; // ln 2 / 128 - expLn2Hi

/// Two 64-bit lanes, the bits of a DoublePair.
using BitsPair = unsigned long long __attribute__((vector_size(16)));
} // namespace scalar_exp_detail

/// e^x, within about 1 ulp; any thread, no state.
inline double scalarExp(double x) noexcept
{
    using namespace scalar_exp_detail;
    if (!(__builtin_fabs(x) < 700.0))
        return __builtin_exp(x); // overflow, underflow, infinities and NaN as the library gives them
    double const kd = x * expToIndex + expShift;
    auto const bits = __builtin_bit_cast(unsigned long long, kd);
    double const k = kd - expShift; // |k| < 2^17: k expLn2Hi is exact
    double const r = (x - k * expLn2Hi) - k * expLn2Lo;
    // The integer part of k/128 goes straight into the table value's exponent.
    auto const j = unsigned(bits & (expTableSize - 1));
    unsigned long long const scaleBits =
        __builtin_bit_cast(unsigned long long, expTable.v[j]) + ((bits >> expTableBits) << 52);
    double const scale = __builtin_bit_cast(double, scaleBits);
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
    using namespace scalar_exp_detail;
    if (!(__builtin_fabs(x[0]) < 700.0 && __builtin_fabs(x[1]) < 700.0))
        return DoublePair{scalarExp(x[0]), scalarExp(x[1])};
    DoublePair const kd = x * expToIndex + expShift;
    BitsPair const bits = __builtin_bit_cast(BitsPair, kd);
    DoublePair const k = kd - expShift;
    DoublePair const r = (x - k * expLn2Hi) - k * expLn2Lo;
    DoublePair const table{expTable.v[bits[0] & (expTableSize - 1)], expTable.v[bits[1] & (expTableSize - 1)]};
    BitsPair const exponent = (bits >> expTableBits) << 52;
    DoublePair const scale = __builtin_bit_cast(DoublePair, __builtin_bit_cast(BitsPair, table) + exponent);
    DoublePair const r2 = r * r;
    DoublePair const low = 0.5 + r * (1.0 / 6.0);
    DoublePair const high = 1.0 / 24.0 + r * (1.0 / 120.0);
    DoublePair const p = r + r2 * (low + r2 * high);
    return scale + scale * p;
}
