// Decimating and interpolating FIR and strided convolution: W outputs by W taps per block with the lane tree and the
// leftover taps after it, sequential sums for the outputs after the last block; every length around
// the block sizes, unaligned arrays, guards around the outputs.
#include "tests/vector/signal/SignalReference.h"

#include <sys/mman.h>
#include <unistd.h>

using namespace tnwtest;

namespace
{
// Counts with no output, with leftover outputs only, with exactly one block, and with blocks
// followed by leftovers. For W = 4 they are 0, 1, 3, 4, 5 and 11.
template <typename T>
std::vector<unsigned> aroundBlocks(unsigned W)
{
    return {0u, 1u, W - 1, W, W + 1, 2 * W + 3};
}

/// Outputs in a guarded buffer: n values at an offset, canaries around them.
template <typename T>
struct Outputs
{
    // Must stay declared before out: members are initialised in declaration order, and out is
    // taken from this buffer.
    GuardedBuffer<T> buffer;
    T* out;
    Outputs(unsigned n, unsigned offset) : buffer(n), out(buffer.at(offset)) {}
    /// Compares out[0..n) with the expected values and checks that nothing else changed.
    void check(std::vector<T> const& expected, std::string const& where)
    {
        // Walks the whole buffer rather than just the outputs, so a stray write in front of them
        // is found as well as one behind.
        T* raw = buffer.raw();
        for (unsigned j = 0; j < buffer.size(); ++j)
        {
            // The index relative to out is signed because positions before the first output give
            // negative values.
            std::ptrdiff_t const i = raw + j - out;
            if (i >= 0 && i < static_cast<std::ptrdiff_t>(expected.size()))
            {
                if (!sameResult(expected[i], out[i], true))
                {
                    ADD_FAILURE() << where << " output " << i << ": expected " << describe(expected[i]) << ", actual "
                                  << describe(out[i]);
                    return;
                }
            }
            else if (bitsOf(raw[j]) != bitsOf(GuardedBuffer<T>::canary()))
            {
                ADD_FAILURE() << where << ": written outside the outputs at raw position " << j;
                return;
            }
        }
    }
};
} // namespace

// Most checks hand the class's register shape to a scalar reference, which sums in the same order
// as the kernel, so results can be compared without a tolerance.
class Filters : public SimdClassTest
{
protected:
    template <typename T>
    void checkDownsample()
    {
        // The shape goes into refDownsample because the rounding of an output depends on whether
        // it falls into a block of W outputs or after the last one.
        Shape const s = wideShape<T>(cls());
        for (int factor : {1, 2, 4, 0, 3})
            for (unsigned hLen : {0u, 1u, s.W - 1, s.W, s.W + 1, 2 * s.W + 3, 64u})
                for (unsigned n : aroundBlocks<T>(s.W))
                {
                    // The last window starts at (n - 1) * factor and is hLen long: n = 5, factor 4
                    // and hLen 3 need 16 + 3 = 19 elements. Zero outputs are handled apart because
                    // n - 1 would wrap around. With factor 0 every output reads the same window.
                    unsigned const span = n == 0 ? 0 : (n - 1) * static_cast<unsigned>(factor) + hLen;
                    auto const x1 = testValues<T>(span + 1, 11), x2 = testValues<T>(span + 1, 12);
                    auto const h = testValues<T>(hLen + 1, 13);
                    std::string const where = std::string(cls().name) + " " + typeName<T>()
                                              + " factor=" + std::to_string(factor) + " hLen=" + std::to_string(hLen)
                                              + " n=" + std::to_string(n);
                    // One element past the vectors' start: nothing here is aligned.
                    T const* px1 = x1.data() + 1;
                    T const* px2 = x2.data() + 1;
                    T const* ph = h.data() + 1;
                    auto const e1 = refDownsample(px1, factor, ph, hLen, n, s);
                    auto const e2 = refDownsample(px2, factor, ph, hLen, n, s);
                    Outputs<T> o(n, 1);
                    simd->vDownsample(px1, factor, ph, hLen, o.out, n);
                    o.check(e1, where + " vDownsample");
                    // The offsets 0 and 3 give the two output arrays different positions relative
                    // to their buffers, so the kernel can't rely on both being aligned alike.
                    Outputs<T> o1(n, 0), o2(n, 3);
                    // Each output of the two-signal kernel must equal what the single-signal
                    // kernel gives for that input, bits included.
                    simd->vDownsample2(px1, px2, factor, ph, hLen, o1.out, o2.out, n);
                    o1.check(e1, where + " vDownsample2 first");
                    o2.check(e2, where + " vDownsample2 second");
                    if (::testing::Test::HasFailure())
                        return;
                }
    }

    /// Up-sampling by each factor, through whole blocks of the kernel's registers (at factors 2 and
    /// 4: 8 W outputs with 16 registers, 16 W with 32), single registers after them (F W outputs)
    /// and the outputs after those, filters shorter and longer than a register.
    void checkUpsample()
    {
        Shape const s = wideShape<float>(cls());
        unsigned const block = 8 * s.W;
        // Factor 3 covers a value outside the powers of two, and the counts step just below and
        // above whole blocks so that each handover between block sizes is crossed.
        for (unsigned factor : {1u, 2u, 3u, 4u, 8u})
            for (unsigned hLen : {1u, s.W - 1, s.W + 1, 2 * s.W + 3, 64u, 337u})
                for (unsigned n : {0u, 1u, 5u, 4 * s.W - 1, 4 * s.W + 3, 12 * s.W + 2, block, block + 1, 2 * block - 1,
                                   2 * block + 7, 6 * block})
                {
                    // In the zero-stuffed signal the last window ends at position n + hLen - 2,
                    // and only every factor-th position is a stored input. Dividing by the factor
                    // and adding 2 covers that last input and the element skipped at the front.
                    auto const x = testValues<float>((n + hLen) / factor + 2, 31);
                    auto const h = testValues<float>(hLen + 1, 32);
                    std::string const where = std::string(cls().name) + " vUpsample factor=" + std::to_string(factor)
                                              + " hLen=" + std::to_string(hLen) + " n=" + std::to_string(n);
                    // Only the fused flag is passed, not the register width: every output must be
                    // summed in the same order whichever block it falls into.
                    auto const expected = refUpsample(x.data() + 1, factor, h.data() + 1, hLen, n, s.fused);
                    Outputs<float> o(n, 1);
                    simd->vUpsample(x.data() + 1, int(factor), h.data() + 1, hLen, o.out, n);
                    o.check(expected, where);
                    if (::testing::Test::HasFailure())
                        return;
                }
    }

    template <typename T>
    void checkConv()
    {
        Shape const s = narrowShape<T>(cls());
        for (int stride : {1, -1})
            for (unsigned taps : {0u, 1u, s.W - 1, s.W, s.W + 1, 2 * s.W + 3, 37u})
                for (unsigned n : aroundBlocks<T>(s.W))
                {
                    // The windows cover n + taps - 1 samples, and one more is needed because the
                    // signal starts at element 1.
                    auto const signal = testValues<T>(n + taps + 1, 21);
                    auto const h = testValues<T>(taps + 1, 22);
                    T const* filter = stride == 1 ? h.data() + 1 : h.data() + taps; // -1: the last coefficient
                    auto const expected = refConv(signal.data() + 1, filter, stride, n, taps, s);
                    // The expected values are computed once, without this stride. The kernel must
                    // therefore read the signal and write the outputs contiguously whatever signal
                    // and output stride it is given.
                    for (int otherStride : {1, 2, -1, 0})
                    {
                        std::string const where = std::string(cls().name) + " " + typeName<T>()
                                                  + " vConv stride=" + std::to_string(stride)
                                                  + " taps=" + std::to_string(taps) + " n=" + std::to_string(n)
                                                  + " signal/out stride " + std::to_string(otherStride);
                        Outputs<T> o(n, 1);
                        simd->vConv(signal.data() + 1, otherStride, filter, stride, o.out, otherStride, n, taps);
                        o.check(expected, where);
                        if (::testing::Test::HasFailure())
                            return;
                    }
                }
    }
};

TEST_P(Filters, DownsampleMatchesTheBlockShapes)
{
    checkDownsample<float>();
    checkDownsample<double>();
}

TEST_P(Filters, UpsampleIsTheZeroStuffedCorrelationInOrder) { checkUpsample(); }

TEST_P(Filters, ConvolutionMatchesTheBlockShapes)
{
    checkConv<float>();
    checkConv<double>();
}

TEST_P(Filters, EmptyFilterWritesPositiveZerosAndReadsNoInput)
{
    // Starting from -1 makes an output that was never written visible, and the comparison by bits
    // below rejects -0.
    std::vector<float> out(5, -1.0f), out2(5, -1.0f);
    simd->vDownsample(static_cast<float const*>(nullptr), 4, nullptr, 0, out.data(), 5);
    simd->vDownsample2(static_cast<float const*>(nullptr), nullptr, 4, nullptr, 0, out.data(), out2.data(), 5);
    for (unsigned i = 0; i < 5; ++i)
    {
        EXPECT_EQ(bitsOf(out[i]), bitsOf(0.0f)) << cls().name << " output " << i;
        EXPECT_EQ(bitsOf(out2[i]), bitsOf(0.0f)) << cls().name << " output " << i;
    }
    std::vector<double> outD(9, -1.0);
    simd->vConv(static_cast<double const*>(nullptr), 1, nullptr, 1, outD.data(), 1, 9, 0);
    for (double v : outD)
        EXPECT_EQ(bitsOf(v), bitsOf(0.0)) << cls().name;
    // No outputs: nothing at all is touched.
    simd->vDownsample(static_cast<double const*>(nullptr), 2, nullptr, 8, nullptr, 0);
    // Here the filter length is nonzero and the output count is 0, so the count alone must keep
    // the null pointers from being read.
    simd->vConv(static_cast<float const*>(nullptr), 1, nullptr, 1, nullptr, 1, 0, 8);
}

TEST_P(Filters, AllZeroProductsGivePositiveZero)
{
    // Every product is -0. A sum of them stays -0 unless it starts from +0, since +0 + -0 is +0,
    // so this checks the starting value of the sums in blocks and leftovers.
    std::vector<float> const x(64, -0.0f), h(32, 1.0f);
    std::vector<float> out(16, -1.0f);
    simd->vDownsample(x.data(), 2, h.data(), 32, out.data(), 16);
    for (float v : out)
        EXPECT_EQ(bitsOf(v), bitsOf(0.0f)) << cls().name;
    simd->vConv(x.data(), 1, h.data(), 1, out.data(), 1, 16, 32);
    for (float v : out)
        EXPECT_EQ(bitsOf(v), bitsOf(0.0f)) << cls().name;
}

// Values that the block shape decides: TNWSSE41 (W = 4) sums the four taps by the lane tree, the
// classes with wider registers sum them sequentially.
TEST_P(Filters, BlockShapeShowsInTheResult)
{
    bool const sse = cls().alignment == 16;
    float const big = 16777216.0f;
    std::vector<float> x;
    // Each window is 2^24, 1, 1, -2^24. In sequence both ones are lost to rounding and the sum is
    // 0. The lane tree adds one of them to -2^24, which is exact, and ends at 1.
    for (int k = 0; k < 5; ++k)
        x.insert(x.end(), {big, 1, 1, -big});
    std::vector<float> const ones(4, 1.0f);
    std::vector<float> out(5);
    simd->vDownsample(x.data(), 4, ones.data(), 4, out.data(), 5);
    // With four lanes the first four outputs form a block and the fifth is summed sequentially.
    // Wider registers get no full block from five outputs.
    std::vector<float> const expected = sse ? std::vector<float>{1, 1, 1, 1, 0} : std::vector<float>(5, 0.0f);
    EXPECT_EQ(out, expected) << cls().name << " vDownsample";

    // Four windows of four taps need 4 + 4 - 1 = 7 samples. Only the first window holds the values
    // that tell the two orders apart.
    std::vector<float> const signal{big, 1, 1, -big, 0, 0, 0};
    simd->vConv(signal.data(), 1, ones.data(), 1, out.data(), 1, 4, 4);
    EXPECT_EQ(out[0], sse ? 1.0f : 0.0f) << cls().name << " vConv";
}

TEST_P(Filters, ConvolutionDirection)
{
    // The single 1 at index 2 picks out one coefficient per output: output 0 meets it at tap 2,
    // output 1 at tap 1 and output 2 at tap 0. A forward filter therefore appears reversed, and
    // stride -1 from the last coefficient restores its order.
    std::vector<double> const h{1, 2, 3}, signal{0, 0, 1, 0, 0};
    std::vector<double> out(3);
    simd->vConv(signal.data(), 1, h.data(), 1, out.data(), 1, 3, 3);
    EXPECT_EQ(out, (std::vector<double>{3, 2, 1})) << cls().name << " correlation";
    simd->vConv(signal.data(), 1, h.data() + 2, -1, out.data(), 1, 3, 3);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3})) << cls().name << " convolution";
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(Filters);

// Windows more than 2^31 elements past the start: the window offset i * factor is formed in 64 bits.
// The signal lives in a large read-only reservation of zero pages (no memory is committed); only
// the pages of the windows are made writable and filled.
class FarWindows : public SimdClassTest
{
protected:
    template <typename T>
    void check()
    {
        unsigned const W = lanes<T>();
        // Two full blocks and one leftover output, so both code paths form far offsets. With W = 4
        // the last window starts at 8 * 2^28 = 2^31, one more than a signed 32-bit integer holds.
        unsigned const n = 2 * W + 1;
        int const factor = 1 << 28;
        unsigned const hLen = W + 1;
        std::size_t const span = static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(factor) + hLen;
        std::size_t const bytes = span * sizeof(T) + 4096;
        void* const base = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // GTEST_SKIP returns from this helper only, so the check for the other element type still
        // runs after it.
        if (base == MAP_FAILED)
            GTEST_SKIP() << "cannot reserve " << bytes << " bytes of address space";
        std::size_t const page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        T* const x = static_cast<T*>(base);
        for (unsigned i = 0; i < n; ++i)
        {
            T* const w = x + static_cast<std::size_t>(i) * static_cast<std::size_t>(factor);
            // mprotect needs a page-aligned start, so the window's address is rounded down. The
            // length may end inside a page, because protection applies to whole pages.
            auto const first = reinterpret_cast<std::uintptr_t>(w) & ~(page - 1);
            auto const last = reinterpret_cast<std::uintptr_t>(w + hLen);
            ASSERT_EQ(mprotect(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE), 0);
            // Each window is filled with its own number, so a wrapped offset would read zeros or
            // another window's value and give a different sum.
            for (unsigned j = 0; j < hLen; ++j)
                w[j] = static_cast<T>(i + 1);
        }
        std::vector<T> const h(hLen, T(1));
        std::vector<T> out(n), out1(n), out2(n);
        simd->vDownsample(x, factor, h.data(), hLen, out.data(), n);
        simd->vDownsample2(x, x, factor, h.data(), hLen, out1.data(), out2.data(), n);
        // The mapping can go as soon as both kernels have run, because the comparisons below only
        // use the output vectors.
        munmap(base, bytes);
        for (unsigned i = 0; i < n; ++i)
        {
            // The sum of hLen equal small integers is exact in any order of addition, so no
            // reference model is needed. With W = 4, hLen is 5 and output 8 must be 9 * 5 = 45.
            T const expected = static_cast<T>((i + 1) * hLen);
            EXPECT_EQ(out[i], expected) << cls().name << " " << typeName<T>() << " output " << i;
            EXPECT_EQ(out1[i], expected) << cls().name << " " << typeName<T>() << " output " << i;
            EXPECT_EQ(out2[i], expected) << cls().name << " " << typeName<T>() << " output " << i;
        }
    }
};

TEST_P(FarWindows, OffsetsDoNotWrapAt32Bits)
{
    check<float>();
    check<double>();
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(FarWindows);
