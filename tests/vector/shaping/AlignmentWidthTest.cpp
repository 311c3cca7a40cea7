// Arrays 32 bytes past a 64-byte boundary: the 256-bit kernels take their aligned path there and
// the 512-bit kernels of TNWAVX512F (vPoly, vTabi, vTabiExtrp) their unaligned path. A kernel
// that tested the wrong alignment for its registers would fault on such arrays; every result must
// equal the one from 64-byte aligned arrays.
#include "tests/vector/shaping/ShapingTestSupport.h"

using namespace tnwtest;

namespace
{

class AlignmentWidth : public SimdClassTest
{
protected:
    /// Runs kernel(x, out, n) with x and out at byte offset 0 and at byte offset 32 from a 64-byte
    /// boundary and compares the outputs bit for bit.
    template <typename T, typename Kernel>
    void compareOffsets(char const* what, Kernel&& kernel, T (*map)(T) = nullptr)
    {
        constexpr unsigned shift = 32 / sizeof(T);
        for (unsigned n : {35u, 64u, 101u})
        {
            GuardedBuffer<T> x(n), y(n + shift), a(n), b(n + shift);
            for (unsigned i = 0; i < n; ++i)
            {
                T const v = specialInput<T>(i, 0) * T(0.75);
                x.at(0)[i] = y.at(shift)[i] = map ? map(v) : v;
            }
            kernel(x.at(0), a.at(0), n);
            kernel(y.at(shift), b.at(shift), n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_TRUE(sameResult(a.at(0)[i], b.at(shift)[i], true))
                    << cls().name << " " << typeName<T>() << " " << what << " n=" << n << " index " << i;
        }
    }

    template <typename T>
    void checkAll()
    {
        T const c[4] = {T(0.5), T(-1), T(2), T(0.25)};
        alignas(64) T table[40];
        for (unsigned k = 0; k < 40; ++k)
            table[k] = T(k % 7) - T(2.5);
        compareOffsets<T>("vPoly", [&](T const* x, T* o, unsigned n) { simd->vPoly(x, c, 4, o, n); });
        compareOffsets<T>("vTabi", [&](T const* x, T* o, unsigned n) { simd->vTabi(x, T(5), T(20), table, 40, o, n); });
        compareOffsets<T>("vTabiExtrp",
                          [&](T const* x, T* o, unsigned n) { simd->vTabiExtrp(x, T(5), T(20), table, 40, o, n); });
        compareOffsets<T>("vClip", [&](T const* x, T* o, unsigned n) { simd->vClip(x, T(-1), T(1), o, n); });
        compareOffsets<T>("vTriNorm", [&](T const* x, T* o, unsigned n) { simd->vTriNorm(x, o, n); });
        compareOffsets<T>("vThreshSignedConst",
                          [&](T const* x, T* o, unsigned n) { simd->vThreshSignedConst(x, T(0), T(1), o, n); });
        compareOffsets<T>("vSignSplit", [&](T const* x, T* o, unsigned n) {
            std::vector<T> neg(n);
            simd->vSignSplit(x, o, neg.data(), n, false);
        });
        // The table of vInterpQuad takes part in its alignment test: shift it along with p and out.
        compareOffsets<T>(
            "vInterpQuad",
            [&](T const* p, T* o, unsigned n) {
                bool const shifted = (reinterpret_cast<std::uintptr_t>(p) & 63u) != 0;
                GuardedBuffer<T> t(40 + 32 / sizeof(T));
                T* tp = t.at(shifted ? 32 / sizeof(T) : 0);
                std::copy(table, table + 40, tp);
                simd->vInterpQuad(tp, p, o, n);
            },
            +[](T v) { return v > T(-20) && v < T(20) ? T(10) + v : T(-3); }); // positions inside the table
    }
};

TEST_P(AlignmentWidth, ThirtyTwoByteOffsetGivesTheSameResults)
{
    checkAll<float>();
    checkAll<double>();
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(AlignmentWidth);

} // namespace
