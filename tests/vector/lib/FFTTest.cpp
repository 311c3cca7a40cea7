// FFT classes: length rules, the packed real layout, the scaling of every execute variant, the
// per-length state that the DSP drives through the platform transforms, and arrays of any
// alignment.
#include "vector/vTNW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vTNW_FFT;

namespace
{
template <typename T>
class FFT : public ::testing::Test
{
protected:
    // The allowance grows with log2 of the length, like the number of passes in a transform.
    // Adding 2 keeps the logarithm positive for lengths 0 and 1. For n = 2 it is log2(4) x 4 = 8
    // times the base, or 1.6e-5 for float. Callers multiply by n where the results are not
    // normalised.
    static double tol(unsigned n) { return (sizeof(T) == 4 ? 2e-6 : 1e-14) * std::log2(double(n) + 2) * 4; }
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FFT, Types);

template <typename T>
std::vector<T> randomSignal(unsigned n, unsigned seed)
{
    // A fixed seed makes every run use the same signal. Values are drawn in double and then
    // narrowed, so the float and double tests see the same signal up to rounding.
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<T> v(n);
    for (T& x : v)
        x = T(d(g));
    return v;
}

/// Reference DFT: X[k] = sum x[n] e^(sign 2 pi i k n / N), in long double.
std::vector<std::complex<long double>> dft(std::vector<std::complex<long double>> const& x, int sign)
{
    std::size_t const n = x.size();
    std::vector<std::complex<long double>> out(n);
    // The sign selects the direction: -1 forward, +1 inverse. Neither is scaled, so expected
    // values of scaled variants need their factor applied by the caller.
    long double const w = sign * 2 * 3.14159265358979323846264338327950288L / n;
    // The index product is reduced modulo n before it becomes an angle, which keeps the angle
    // within one turn and preserves precision: for n = 16 and k = j = 15, 225 becomes 1. The cost
    // grows with the square of n, so it suits short lengths.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0L, w * static_cast<long double>((k * j) % n));
    return out;
}

template <typename T>
std::vector<std::complex<long double>> toComplex(std::vector<T> const& re, std::vector<T> const& im)
{
    // An empty imaginary array stands for a real signal; otherwise it must be at least as long as
    // the real one.
    std::vector<std::complex<long double>> z(re.size());
    for (std::size_t i = 0; i < re.size(); ++i)
        z[i] = {re[i], im.empty() ? 0 : im[i]};
    return z;
}

template <typename T>
bool sameBits(std::vector<T> const& a, std::vector<T> const& b)
{
    // Compares representations, not values, so 0 and -0 differ. It is meant for variants that must
    // perform the identical computation; results that agree only to rounding need a tolerance.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}
} // namespace

TEST(FFTLength, PowerOfTwoRuleAndLog2)
{
    // The last length lies just above 2^31, so the rule is also tried with the top bit set.
    for (unsigned n : {3u, 6u, 1000u, 0x80000001u})
    {
        try
        {
            Fwd_RtoC<float> f(n);
            // Reached only if the constructor accepted the length; FAIL then leaves the test.
            FAIL() << n << " must be refused";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_STREQ(e.what(), "vTNW_FFT: FFT length is not a power of two") << n;
        }
    }
    EXPECT_THROW(Inv_CtoC<double>(12), std::runtime_error);
    // 2^31 passes the test (its state would need 16 GB, so only the rule is checked here).
    EXPECT_EQ(nextPowerOfTwo(0x80000000u), 0x80000000u);
    EXPECT_EQ(log2Length(0x80000000u), 31);
    EXPECT_EQ(nextPowerOfTwo(0), 0u);
    // Lengths 0 and 1 both report a logarithm of 0, so the logarithm alone cannot tell them apart;
    // the missing setup marks the empty state.
    struct Case
    {
        unsigned n;
        int log2N;
    } const cases[] = {{0, 0}, {1, 0}, {2, 1}, {1024, 10}};
    for (auto const& c : cases)
    {
        FFTData<Real, float> d(c.n);
        EXPECT_EQ(d.N, c.n);
        EXPECT_EQ(d.log2N, c.log2N) << c.n;
        EXPECT_EQ(d.setup == nullptr, c.n == 0);
    }
}

TYPED_TEST(FFT, RealForwardMatchesTheDefinitionInPackedForm)
{
    using T = TypeParam;
    // The real transforms run as half-length complex ones with vector passes: lengths below and
    // well above a few vectors of bins.
    for (unsigned n : {2u, 4u, 16u, 64u, 256u})
    {
        auto x = randomSignal<T>(n, n);
        std::vector<T> re(n / 2), im(n / 2);
        Fwd_RtoC<T> f(n);
        f.execute(x.data(), re.data(), im.data());
        auto X = dft(toComplex(x, std::vector<T>{}), -1);
        // The forward result is an unscaled sum of n terms, so its error allowance is multiplied
        // by n.
        double const tol = this->tol(n) * n;
        EXPECT_NEAR(re[0], double(X[0].real()), tol);
        EXPECT_NEAR(im[0], double(X[n / 2].real()), tol); // Nyquist in the imaginary slot
        // Bin 0 is left out because its two slots hold separate real values: the sum of the signal
        // and the Nyquist bin. For a real signal both have no imaginary part, which is what lets n
        // / 2 pairs hold the whole spectrum.
        for (unsigned k = 1; k < n / 2; ++k)
        {
            EXPECT_NEAR(re[k], double(X[k].real()), tol) << n << " " << k;
            EXPECT_NEAR(im[k], double(X[k].imag()), tol) << n << " " << k;
        }
        std::vector<T> re2(n / 2), im2(n / 2);
        // For the forward direction the plain and raw forms both leave the result unscaled, so
        // they must agree bit for bit.
        f.executeRaw(x.data(), re2.data(), im2.data());
        EXPECT_TRUE(sameBits(re, re2) && sameBits(im, im2)) << n;
        // The free function works from the object's state and must do the same work as the method.
        Fwd_RtoC_execute(f.getData(), x.data(), re2.data(), im2.data());
        EXPECT_TRUE(sameBits(re, re2) && sameBits(im, im2)) << n;
        // And back: the unnormalised inverse gives n x.
        std::vector<T> y(n);
        // The temporary lives until the end of the statement, long enough for the call to finish.
        Inv_CtoR<T>(n).executeRaw(re.data(), im.data(), y.data());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(y[i], x[i] * T(n), tol * n) << n << " " << i;
    }
}

TYPED_TEST(FFT, RealForwardOfConstantAndAlternatingSequences)
{
    using T = TypeParam;
    unsigned const n = 32;
    // Two signals with one non-zero bin each: a constant puts n = 32 into bin 0, and alternating
    // signs put 32 into the Nyquist bin, so each checks one half of the shared first slot.
    std::vector<T> ones(n, T(1)), alt(n), re(n / 2), im(n / 2);
    for (unsigned i = 0; i < n; ++i)
        alt[i] = i % 2 ? T(-1) : T(1);
    Fwd_RtoC<T> f(n);
    f.execute(ones.data(), re.data(), im.data());
    EXPECT_NEAR(re[0], T(n), this->tol(n));
    for (unsigned k = 1; k < n / 2; ++k)
        EXPECT_NEAR(std::abs(re[k]) + std::abs(im[k]), 0, this->tol(n));
    EXPECT_NEAR(im[0], 0, this->tol(n));
    f.execute(alt.data(), re.data(), im.data());
    EXPECT_NEAR(im[0], T(n), this->tol(n));
    EXPECT_NEAR(re[0], 0, this->tol(n));

    // The one-argument form leaves the doubled packed spectrum in the state's split pair.
    f.execute(ones.data());
    // The doubled spectrum of the constant signal holds 2 x 32 = 64 in its first real slot. It has
    // to be read before the next execute, which reuses the same state.
    EXPECT_NEAR(f.getData()->split.realp[0], T(2 * n), this->tol(n));
    EXPECT_NEAR(f.getData()->split.imagp[0], 0, this->tol(n));
    f.execute(alt.data());
    EXPECT_NEAR(f.getData()->split.imagp[0], T(2 * n), this->tol(n));
}

TYPED_TEST(FFT, ComplexTransformsMatchTheDefinition)
{
    using T = TypeParam;
    // Complex spectra are not packed: all n bins are written and bin 0 is an ordinary one, so the
    // comparison starts at 0.
    unsigned const n = 16;
    auto re = randomSignal<T>(n, 1), im = randomSignal<T>(n, 2);
    std::vector<T> oRe(n), oIm(n);
    Fwd_CtoC<T> f(n);
    f.execute(re.data(), im.data(), oRe.data(), oIm.data());
    auto X = dft(toComplex(re, im), -1);
    for (unsigned k = 0; k < n; ++k)
    {
        EXPECT_NEAR(oRe[k], double(X[k].real()), this->tol(n) * n) << k;
        EXPECT_NEAR(oIm[k], double(X[k].imag()), this->tol(n) * n) << k;
    }
    std::vector<T> rRe(n), rIm(n);
    f.executeRaw(re.data(), im.data(), rRe.data(), rIm.data());
    EXPECT_TRUE(sameBits(oRe, rRe) && sameBits(oIm, rIm));

    // The raw inverse applies no 1/n, so it is compared directly with the unscaled definition of
    // opposite sign.
    Inv_CtoC<T> inv(n);
    inv.executeRaw(re.data(), im.data(), oRe.data(), oIm.data());
    auto y = dft(toComplex(re, im), +1);
    for (unsigned k = 0; k < n; ++k)
    {
        EXPECT_NEAR(oRe[k], double(y[k].real()), this->tol(n) * n) << k;
        EXPECT_NEAR(oIm[k], double(y[k].imag()), this->tol(n) * n) << k;
    }
}

TYPED_TEST(FFT, ScalingOfEveryVariant)
{
    using T = TypeParam;
    // The factor 1/n sits in a different place in each pair: in the inverse for execute, in the
    // forward for executeTrue, and nowhere for executeRaw. The first two pairs therefore return x,
    // while the raw pair returns n times x, for example 8x at length 8.
    for (unsigned n : {2u, 8u, 256u})
    {
        auto x = randomSignal<T>(n, 7 * n);
        std::vector<T> re(n / 2), im(n / 2), y(n);
        Fwd_RtoC<T> f(n);
        Inv_CtoR<T> inv(n);
        double const tol = this->tol(n);

        f.execute(x.data(), re.data(), im.data());
        inv.execute(re.data(), im.data(), y.data());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(y[i], x[i], tol) << "execute pair, n " << n;

        f.executeTrue(x.data(), re.data(), im.data());
        // Taken before the inverse runs, to show that it leaves its input alone.
        auto const keepRe = re;
        inv.executeTrue(re.data(), im.data(), y.data());
        EXPECT_TRUE(sameBits(re, keepRe)); // the packed input is not changed
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(y[i], x[i], tol) << "true pair, n " << n;
        // With the factor already applied by the forward transform, the true inverse has none left
        // to apply and must match the raw inverse exactly; so must the free function.
        std::vector<T> raw(n);
        inv.executeRaw(re.data(), im.data(), raw.data());
        EXPECT_TRUE(sameBits(raw, y));
        Inv_CtoR_execute(inv.getData(), re.data(), im.data(), raw.data());
        EXPECT_TRUE(sameBits(raw, y));

        f.executeRaw(x.data(), re.data(), im.data());
        inv.executeRaw(re.data(), im.data(), y.data());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(y[i], x[i] * T(n), tol * n) << "raw pair, n " << n;

        // Complex: the same table.
        auto xi = randomSignal<T>(n, 3 * n);
        std::vector<T> XR(n), XI(n), yr(n), yi(n), tr(n), ti(n);
        Fwd_CtoC<T> fc(n);
        Inv_CtoC<T> ic(n);
        fc.execute(x.data(), xi.data(), XR.data(), XI.data());
        ic.execute(XR.data(), XI.data(), yr.data(), yi.data());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(yr[i], x[i], tol) << "complex execute pair";
        fc.executeTrue(x.data(), xi.data(), XR.data(), XI.data());
        ic.executeTrue(XR.data(), XI.data(), yr.data(), yi.data());
        ic.executeRaw(XR.data(), XI.data(), tr.data(), ti.data());
        EXPECT_TRUE(sameBits(yr, tr) && sameBits(yi, ti));
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(yi[i], xi[i], tol) << "complex true pair";
    }
}

TYPED_TEST(FFT, GetScale)
{
    using T = TypeParam;
    Fwd_RtoC<T> f(1024);
    Fwd_CtoC<T> fc(1024);
    Inv_CtoR<T> i(1024);
    Inv_CtoC<T> ic(1024);
    // Holds 1/1024, a power of two and therefore exact in both precisions, so the factors can be
    // compared by equality.
    T const third = T(1) / T(1024);
    EXPECT_EQ(f.getScale(ScaleForward), third);
    // The value 2 must yield the same factor from a forward object as ScaleForward.
    EXPECT_EQ(f.getScale(static_cast<Scaling>(2)), third);
    EXPECT_EQ(f.getScale(ScaleInverse), T(1));
    EXPECT_EQ(fc.getScale(ScaleForward), third);
    EXPECT_EQ(i.getScale(ScaleInverse), third);
    // Asking an object for the scaling of the opposite direction gives 1, meaning no factor.
    EXPECT_EQ(i.getScale(ScaleForward), T(1));
    EXPECT_EQ(ic.getScale(ScaleInverse), third);
}

TYPED_TEST(FFT, TinyLengthsWriteNothingOrCopy)
{
    using T = TypeParam;
    T in[2] = {T(3), T(-2)};
    // The markers show whether a transform wrote anything.
    T a[2] = {T(-9), T(-9)}, b[2] = {T(-9), T(-9)};
    Fwd_RtoC<T> f0(0);
    f0.execute(in, a, b);
    f0.executeTrue(in, a, b);
    Inv_CtoR<T> i0(0);
    // The roles are swapped here: the input array is the destination, so its first value is
    // checked again below.
    i0.execute(a, b, in);
    Fwd_CtoC<T> c0(0);
    c0.executeTrue(in, in, a, b);
    Inv_CtoC<T> ic0(0);
    ic0.execute(in, in, a, b);
    // A real transform of length 1 has 1 / 2 = 0 packed bins, so it writes nothing, just like
    // length 0.
    Fwd_RtoC<T> f1(1);
    f1.execute(in, a, b);
    EXPECT_EQ(a[0], T(-9));
    EXPECT_EQ(b[0], T(-9));
    EXPECT_EQ(in[0], T(3));
    Fwd_CtoC<T> c1(1);
    c1.execute(in, in + 1, a, b); // one point: the transform is the point itself
    EXPECT_EQ(a[0], T(3));
    EXPECT_EQ(b[0], T(-2));
    Inv_CtoC<T> ic1(1);
    ic1.execute(in, in + 1, a, b);
    EXPECT_EQ(a[0], T(3));
}

TYPED_TEST(FFT, ArraysOfAnyAlignmentGiveTheSameResult)
{
    using T = TypeParam;
    unsigned const n = 64;
    auto x = randomSignal<T>(n, 11);
    // Each array has a spare element, so that data() + 1 still leaves room for a full transform.
    std::vector<T> store(n + 1), re(n / 2 + 1), im(n / 2 + 1), re2(n / 2 + 1), im2(n / 2 + 1), y(n + 1);
    std::copy(x.begin(), x.end(), store.begin() + 1);
    Fwd_RtoC<T> f(n);
    f.execute(x.data(), re.data(), im.data());
    f.execute(store.data() + 1, re2.data() + 1, im2.data() + 1); // every array one element off
    // The results must match bit for bit, not just closely: alignment may change how the data is
    // loaded but not the arithmetic.
    EXPECT_EQ(std::memcmp(re.data(), re2.data() + 1, n / 2 * sizeof(T)), 0);
    EXPECT_EQ(std::memcmp(im.data(), im2.data() + 1, n / 2 * sizeof(T)), 0);
    Inv_CtoR<T> inv(n);
    // The inverse reads and writes shifted arrays too, so the output for sample i sits at i + 1.
    inv.executeRaw(re2.data() + 1, im2.data() + 1, y.data() + 1);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_NEAR(y[i + 1], x[i] * T(n), this->tol(n) * n);
}

TYPED_TEST(FFT, StateDrivesThePlatformTransformsDirectly)
{
    using T = TypeParam;
    namespace P = tnw::platform;
    unsigned const n = 32;
    auto x = randomSignal<T>(n, 5);
    FFTData<Real, T> d(n);
    // The working space is four times the length, 128 elements here.
    EXPECT_EQ(d.tempLength, 4u * n);
    auto split = toPlatform(d.split);
    // Even samples to the real parts, odd ones to the imaginary parts.
    for (unsigned j = 0; j < n / 2; ++j)
    {
        // The n real samples are treated as n / 2 complex ones, so samples 0 and 1 form the first
        // pair.
        split.realp[j] = x[2 * j];
        split.imagp[j] = x[2 * j + 1];
    }
    // The platform transform leaves twice the spectrum. The class divides that by two before
    // returning, hence the factor 2 in the comparison below.
    P::fftRealForward(*d.setup, &split);
    std::vector<T> re(n / 2), im(n / 2);
    Fwd_RtoC<T> f(n);
    f.execute(x.data(), re.data(), im.data());
    for (unsigned k = 0; k < n / 2; ++k)
    {
        EXPECT_NEAR(split.realp[k], 2 * re[k], this->tol(n) * n) << k; // twice the spectrum
        EXPECT_NEAR(split.imagp[k], 2 * im[k], this->tol(n) * n) << k;
    }
    // Starting from twice the spectrum, the unscaled inverse yields 2 x 32 = 64 times each sample,
    // in the same even and odd split. The values are larger by about n again, so the tolerance is
    // multiplied by n twice.
    P::fftRealInverse(*d.setup, &split, &split); // in place: 2X back to 2N x
    for (unsigned j = 0; j < n / 2; ++j)
    {
        EXPECT_NEAR(split.realp[j], 2 * T(n) * x[2 * j], this->tol(n) * n * n);
        EXPECT_NEAR(split.imagp[j], 2 * T(n) * x[2 * j + 1], this->tol(n) * n * n);
    }

    FFTData<Complex, T> c(n);
    auto z = toPlatform(c.split);
    auto xi = randomSignal<T>(n, 6);
    std::copy(x.begin(), x.end(), z.realp);
    std::copy(xi.begin(), xi.end(), z.imagp);
    std::vector<T> oRe(n), oIm(n);
    Fwd_CtoC<T>(n).execute(x.data(), xi.data(), oRe.data(), oIm.data());
    // The complex transform does not double its result, so it is compared with the class output
    // without a factor.
    P::fftComplex(*c.setup, &z, &z, P::FFTDirection::Forward); // in place
    for (unsigned k = 0; k < n; ++k)
        EXPECT_NEAR(z.realp[k], oRe[k], this->tol(n) * n);
    // Continues from the spectrum left in place above, so the round trip gives n times the
    // original.
    P::fftComplex(*c.setup, &z, &z, P::FFTDirection::Inverse);
    for (unsigned k = 0; k < n; ++k)
        EXPECT_NEAR(z.imagp[k], T(n) * xi[k], this->tol(n) * n * n);
}

TYPED_TEST(FFT, ObjectsMadeAfterTheLastOneWentGiveTheSameResults)
{
    // When the last object of a precision goes, FFTW's planner goes with it; the next object plans
    // afresh and must transform exactly as before.
    using T = TypeParam;
    for (unsigned const n : {16u, 1024u})
    {
        auto const x = randomSignal<T>(n, 11);
        // Both objects are local, so each call creates them and destroys them before it returns;
        // the second call then has to plan again.
        auto const transform = [&] {
            Fwd_RtoC<T> f(n);
            Inv_CtoR<T> i(n);
            std::vector<T> re(n / 2), im(n / 2), y(n);
            f.execute(x.data(), re.data(), im.data());
            i.execute(re.data(), im.data(), y.data());
            // Spectrum and round trip are joined into one vector, so a single comparison covers
            // all three results.
            re.insert(re.end(), im.begin(), im.end());
            re.insert(re.end(), y.begin(), y.end());
            return re;
        };
        EXPECT_EQ(transform(), transform()) << n;
    }
}

TEST(FFTThreads, ObjectsMadeAndRunOnSeveralThreadsAtOnce)
{
    // Planning is serialised inside; each object's transforms use only its own state.
    std::vector<std::thread> threads;
    // One slot per thread, sized before any thread starts: no lock is needed and the storage never
    // moves while threads write to it.
    std::vector<double> worst(4, 0.0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &worst] {
            // Threads 0 and 2 use length 64 and threads 1 and 3 use 128, so equal and different
            // lengths are both planned at the same time.
            unsigned const n = 64u << (t % 2);
            auto x = randomSignal<double>(n, 100 + t);
            std::vector<double> re(n / 2), im(n / 2), y(n);
            for (int round = 0; round < 20; ++round)
            {
                // Created anew in each round, so planning and release on one thread overlap with
                // transforms on the others.
                Fwd_RtoC<double> f(n);
                Inv_CtoR<double> i(n);
                f.execute(x.data(), re.data(), im.data());
                i.execute(re.data(), im.data(), y.data());
                for (unsigned k = 0; k < n; ++k)
                    worst[t] = std::max(worst[t], std::abs(y[k] - x[k]));
            }
        });
    // Joining makes the threads' writes visible here; the slots must not be read before it.
    for (auto& th : threads)
        th.join();
    for (double w : worst)
        EXPECT_LT(w, 1e-13);
}

TEST(FFTThreads, ObjectsOfOneLengthRunAtOnceGiveTheResultsOfOneAlone)
{
    // Objects of one length share their plans (each has its own working arrays): four threads,
    // each with its own objects, transform at the same time and get exactly what one object
    // alone gives.
    unsigned const n = 512;
    // Shared by all threads without a lock, which is sound because nothing writes to it.
    auto const x = randomSignal<float>(n, 7);
    std::vector<float> expectedRe(n / 2), expectedIm(n / 2), expectedY(n);
    {
        // The inner scope destroys the reference objects before the threads start, so the threads
        // do not run alongside them.
        Fwd_RtoC<float> f(n);
        Inv_CtoR<float> i(n);
        f.execute(x.data(), expectedRe.data(), expectedIm.data());
        i.execute(expectedRe.data(), expectedIm.data(), expectedY.data());
    }
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Created once per thread, outside the loop, so that the rounds consist of transforms
            // alone and overlap as much as possible.
            Fwd_RtoC<float> f(n);
            Inv_CtoR<float> i(n);
            std::vector<float> re(n / 2), im(n / 2), y(n);
            for (int round = 0; round < 300; ++round)
            {
                f.execute(x.data(), re.data(), im.data());
                i.execute(re.data(), im.data(), y.data());
                // Adds 1 for a round in which any of the three arrays differs from the reference.
                // Equality is required, since the same plan on the same input must give the same
                // values; a single wrong round in 300 leaves a non-zero count.
                mismatches[std::size_t(t)] += re != expectedRe || im != expectedIm || y != expectedY;
            }
        });
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}
