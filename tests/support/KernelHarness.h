// Shared harness for the vector kernel tests.
//
// - SimdClassTest: a value-parameterised fixture over the five instruction-set classes. Each test
//   gets its own object of the class (never the global active object); a class the processor lacks
//   is skipped with a message naming it.
// - checkElementwise: runs an element-wise kernel over the lengths {0, 1, B-1, B, B+1, 3B+5}, with
//   all arrays aligned, all one element off, and only the last array one element off, out of place
//   and with the output aliasing each input, and compares every element bit for bit with a scalar
//   reference that is told whether the element lies in the main part (first M = floor(n/B)*B
//   elements) or the tail. Elements outside [0, n) must stay untouched.
#pragma once

#include "vector/TNWDispatch.h"
#include "vector/TNWSIMD.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tnwtest
{

/// One instruction-set class and the facts its kernels rely on.
struct SimdClass
{
    char const* name;
    int level; ///< level to ask GetSIMDFor for
    bool fma;  ///< FMA flag to ask GetSIMDFor for
    unsigned alignment;
    unsigned floatLanes;
    unsigned doubleLanes;
    bool fused; ///< fuses products into sums where a kernel's Part says so
};

inline std::array<SimdClass, 5> const& simdClasses()
{
    static std::array<SimdClass, 5> const classes{{
        {"TNWSSE41", 5, false, 16, 4, 2, false},
        {"TNWAVX", 7, false, 32, 8, 4, false},
        {"TNWAVXFMA", 7, true, 32, 8, 4, true},
        {"TNWAVX2FMA", 8, true, 32, 8, 4, true},
        {"TNWAVX512F", 9, true, 64, 16, 8, true},
    }};
    return classes;
}

/// Test names and parameter printouts show the class name.
inline void PrintTo(SimdClass const& c, std::ostream* os) { *os << c.name; }

inline bool processorRuns(SimdClass const& c)
{
    return TNWCPUDetect::instrset_detect() >= c.level && (!c.fma || TNWCPUDetect::hasFMA3());
}

inline std::string classTestName(::testing::TestParamInfo<SimdClass> const& info) { return info.param.name; }

/// Fixture: `simd` is a fresh object of the parameter's class.
class SimdClassTest : public ::testing::TestWithParam<SimdClass>
{
protected:
    void SetUp() override
    {
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << GetParam().name << " skipped: this processor does not support it";
        simd.reset(GetSIMDFor(GetParam().level, GetParam().fma));
        ASSERT_NE(simd, nullptr);
    }
    SimdClass const& cls() const { return GetParam(); }
    /// Lanes of the class's widest vector for T.
    template <typename T>
    unsigned lanes() const
    {
        return sizeof(T) == 4 ? cls().floatLanes : cls().doubleLanes;
    }

    std::unique_ptr<TNWSIMD> simd;
};

#define TNW_INSTANTIATE_FOR_ALL_CLASSES(Suite) \
    INSTANTIATE_TEST_SUITE_P(AllClasses, Suite, ::testing::ValuesIn(::tnwtest::simdClasses()), ::tnwtest::classTestName)

// ---------------------------------------------------------------------------------------------
// Bit-level helpers

template <typename T>
struct Bits;
template <>
struct Bits<float>
{
    using U = std::uint32_t;
};
template <>
struct Bits<double>
{
    using U = std::uint64_t;
};
template <>
struct Bits<int>
{
    using U = std::uint32_t;
};

template <typename T>
typename Bits<T>::U bitsOf(T v)
{
    typename Bits<T>::U u;
    std::memcpy(&u, &v, sizeof v);
    return u;
}

template <typename T>
T fromBits(typename Bits<T>::U u)
{
    T v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

template <typename T>
char const* typeName()
{
    if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else
        return "int";
}

template <typename T>
std::string describe(T v)
{
    std::ostringstream s;
    if constexpr (std::is_floating_point_v<T>)
        s << std::setprecision(std::numeric_limits<T>::max_digits10) << v;
    else
        s << v;
    s << " (0x" << std::hex << bitsOf(v) << ")";
    return s.str();
}

/// Same bits; with anyNaN, any NaN also matches any NaN (for results whose payload is unspecified).
template <typename T>
bool sameResult(T expected, T actual, bool anyNaN)
{
    if constexpr (std::is_floating_point_v<T>)
        if (anyNaN && std::isnan(expected) && std::isnan(actual))
            return true;
    return bitsOf(expected) == bitsOf(actual);
}

/// Scalar multiply-add as a kernel does it: fused (rounded once) or product rounded first.
/// This file is compiled without FMA flags and with -ffp-contract=off, so a*b+c rounds twice.
template <typename T>
T refMulAdd(T a, T b, T c, bool fused)
{
    return fused ? std::fma(a, b, c) : a * b + c;
}
template <typename T>
T refMulSub(T a, T b, T c, bool fused)
{
    return fused ? std::fma(a, b, -c) : a * b - c;
}
template <typename T>
T refNegMulAdd(T a, T b, T c, bool fused)
{
    return fused ? std::fma(-a, b, c) : c - a * b;
}

/// Lengths every element-wise kernel runs over, for block size B.
inline std::vector<unsigned> kernelLengths(unsigned B)
{
    std::set<unsigned> s{0u, 1u, B - 1u, B, B + 1u, 3u * B + 5u};
    return {s.begin(), s.end()};
}

/// A block of storage aligned to 64 bytes with guard elements on both sides.
template <typename T>
class GuardedBuffer
{
public:
    static constexpr unsigned guard = 16; // elements each side; keeps 64-byte alignment
    explicit GuardedBuffer(unsigned n) : total(n + 2 * guard + 1)
    {
        void* p = nullptr;
        if (posix_memalign(&p, 64, total * sizeof(T)) != 0)
            throw std::bad_alloc();
        mem.reset(static_cast<T*>(p));
        for (unsigned i = 0; i < total; ++i)
            mem.get()[i] = canary();
    }
    /// First element, `offset` elements past a 64-byte boundary.
    T* at(unsigned offset) { return mem.get() + guard + offset; }
    unsigned size() const { return total; }
    T* raw() { return mem.get(); }
    static T canary()
    {
        if constexpr (std::is_same_v<T, float>)
            return fromBits<float>(0x7FC0DEADu);
        else if constexpr (std::is_same_v<T, double>)
            return fromBits<double>(0x7FF8DEADBEEF0001ull);
        else
            return static_cast<T>(0x5EED5EED);
    }

private:
    struct Free
    {
        void operator()(T* p) const { std::free(p); }
    };
    unsigned total;
    std::unique_ptr<T, Free> mem;
};

/// Default input values: a deterministic mix of ordinary values and a few specials.
template <typename T>
T defaultInput(unsigned index, unsigned array)
{
    std::mt19937 rng(index * 7919u + array * 104729u + 17u);
    if constexpr (std::is_floating_point_v<T>)
    {
        std::uniform_real_distribution<T> d(T(-4), T(4));
        T v = d(rng);
        switch ((index * 5 + array * 3) % 23)
        {
        case 3:
            return T(0);
        case 7:
            return T(-0.0);
        case 11:
            return T(1);
        case 13:
            return T(1) + std::numeric_limits<T>::epsilon();
        default:
            return v;
        }
    }
    else
    {
        return static_cast<T>(rng());
    }
}

/// An element-wise kernel of NIn input arrays and NOut output arrays of element type T.
template <typename T, std::size_t NIn, std::size_t NOut = 1>
struct ElementwiseCase
{
    using Inputs = std::array<T const*, NIn>;
    using Outputs = std::array<T*, NOut>;
    using InValues = std::array<T, NIn>;
    using OutValues = std::array<T, NOut>;

    std::string name;
    unsigned B = 1; ///< elements per main-part step in this class
    std::function<void(Inputs, Outputs, unsigned)> run;
    std::function<OutValues(InValues const&, bool inMain)> ref;
    std::function<T(unsigned index, unsigned array)> input = defaultInput<T>;
    /// Index of the input that the kernel always writes (the in-place forms), or -1.
    int writesInput = -1;
    /// Any NaN matches any NaN (payload unspecified).
    bool anyNaN = true;
    /// Also run with the output aliasing each input.
    bool aliasing = true;
    /// Lengths to run; empty means kernelLengths(B).
    std::vector<unsigned> lengths;
};

namespace detail
{
inline char const* alignmentName(int mode)
{
    return mode == 0 ? "all aligned" : mode == 1 ? "all one element off" : "last array one element off";
}
} // namespace detail

/// Runs the case in every length, alignment and aliasing mode; reports each mismatch with class,
/// type, kernel, length, mode, index, expected and actual.
template <typename T, std::size_t NIn, std::size_t NOut>
void checkElementwise(SimdClass const& cls, ElementwiseCase<T, NIn, NOut> const& c)
{
    std::vector<unsigned> const lengths = c.lengths.empty() ? kernelLengths(c.B) : c.lengths;
    // alias = -1: separate outputs; k >= 0: output 0 is input k.
    std::vector<int> aliasModes{-1};
    if (c.writesInput >= 0)
        aliasModes = {c.writesInput};
    else if (c.aliasing)
        for (int k = 0; k < static_cast<int>(NIn); ++k)
            aliasModes.push_back(k);

    for (unsigned n : lengths)
        for (int alignMode = 0; alignMode < 3; ++alignMode)
            for (int alias : aliasModes)
            {
                std::vector<GuardedBuffer<T>> ins, outs;
                for (std::size_t k = 0; k < NIn; ++k)
                    ins.emplace_back(n);
                for (std::size_t k = 0; k < NOut; ++k)
                    outs.emplace_back(n);
                auto offsetOf = [&](std::size_t arrayIndex, std::size_t arrays) -> unsigned {
                    if (alignMode == 0)
                        return 0;
                    if (alignMode == 1)
                        return 1;
                    return arrayIndex + 1 == arrays ? 1 : 0;
                };
                std::size_t const arrays = NIn + NOut;
                typename ElementwiseCase<T, NIn, NOut>::Inputs inPtrs{};
                typename ElementwiseCase<T, NIn, NOut>::Outputs outPtrs{};
                std::vector<typename ElementwiseCase<T, NIn, NOut>::InValues> values(n);
                for (std::size_t k = 0; k < NIn; ++k)
                {
                    T* p = ins[k].at(offsetOf(k, arrays));
                    for (unsigned i = 0; i < n; ++i)
                        values[i][k] = p[i] = c.input(i, static_cast<unsigned>(k));
                    inPtrs[k] = p;
                }
                for (std::size_t k = 0; k < NOut; ++k)
                    outPtrs[k] = outs[k].at(offsetOf(NIn + k, arrays));
                if (alias >= 0)
                    outPtrs[0] = const_cast<T*>(inPtrs[static_cast<std::size_t>(alias)]);

                // Snapshot every buffer to check the guards afterwards.
                auto snapshot = [](std::vector<GuardedBuffer<T>>& bufs) {
                    std::vector<std::vector<T>> s;
                    for (auto& b : bufs)
                        s.emplace_back(b.raw(), b.raw() + b.size());
                    return s;
                };
                auto const inBefore = snapshot(ins);
                auto const outBefore = snapshot(outs);

                c.run(inPtrs, outPtrs, n);

                unsigned const M = n - n % c.B;
                std::ostringstream where;
                where << cls.name << " " << typeName<T>() << " " << c.name << ": n=" << n << ", "
                      << detail::alignmentName(alignMode)
                      << (alias >= 0 ? ", output is input " + std::to_string(alias) : std::string(", separate output"));
                for (unsigned i = 0; i < n; ++i)
                {
                    auto const expected = c.ref(values[i], i < M);
                    for (std::size_t k = 0; k < NOut; ++k)
                    {
                        T const actual = outPtrs[k][i];
                        if (!sameResult(expected[k], actual, c.anyNaN))
                        {
                            ADD_FAILURE() << where.str() << ": output " << k << " index " << i
                                          << (i < M ? " (main part)" : " (tail)") << ": expected "
                                          << describe(expected[k]) << ", actual " << describe(actual);
                            return;
                        }
                    }
                }
                // Nothing outside [0, n) of any array may change; inputs that are not outputs stay intact.
                auto checkUntouched = [&](std::vector<GuardedBuffer<T>>& bufs,
                                          std::vector<std::vector<T>> const& before, std::vector<T*> const& written,
                                          char const* kind) {
                    for (std::size_t k = 0; k < bufs.size(); ++k)
                    {
                        T* raw = bufs[k].raw();
                        T* const* w = nullptr;
                        for (auto const& p : written)
                            if (p >= raw && p < raw + bufs[k].size())
                                w = &p;
                        for (unsigned j = 0; j < bufs[k].size(); ++j)
                        {
                            bool const inRange = w != nullptr && raw + j >= *w && raw + j < *w + n;
                            if (!inRange && bitsOf(raw[j]) != bitsOf(before[k][j]))
                            {
                                ADD_FAILURE() << where.str() << ": " << kind << " array " << k
                                              << " changed outside the written range at raw position " << j;
                                return;
                            }
                        }
                    }
                };
                std::vector<T*> written(outPtrs.begin(), outPtrs.end());
                checkUntouched(ins, inBefore, written, "input");
                checkUntouched(outs, outBefore, written, "output");
                if (::testing::Test::HasFailure())
                    return;
            }
}

} // namespace tnwtest
