// vPoly, vTri, vTriNorm and vParabolaWave: every class against a scalar reference (told main part or tail) over
// every length, path and aliasing mode, the worked examples, the coefficient counts outside the
// 64-entry table, and rounding that ignores the MXCSR mode.
#include "tests/vector/shaping/ShapingTestSupport.h"

#include <cmath>

using namespace tnwtest;

namespace
{

/// Power sum from the constant term upward, powers by repeated multiplication.
template <typename T>
T refPoly(T x, std::vector<T> const& c, bool fused)
{
    std::size_t const m = c.size();
    T acc = c[m - 1];
    T p = x;
    for (std::size_t k = 1; k < m; ++k)
    {
        acc = refMulAdd(p, c[m - 1 - k], acc, fused);
        p = x * p;
    }
    return acc;
}

/// Ordinary values in [-1.3, 1.3], so that high powers stay finite for a while.
template <typename T>
T polyInput(unsigned index, unsigned array)
{
    return defaultInput<T>(index, array) / T(3);
}

template <typename T>
std::vector<T> coefficients(unsigned m)
{
    std::vector<T> c(m);
    for (unsigned k = 0; k < m; ++k)
        c[k] = defaultInput<T>(k, 7) / T(2);
    return c;
}

/// Adds odd whole numbers between 2^23 and 2^24 (2^52 and 2^53 for double), where the two parts of
/// vTriNorm disagree, to the special values.
template <typename T>
T triInput(unsigned index, unsigned array)
{
    T const oddBig = sizeof(T) == 4 ? T(8388609) : T(4503599627370497.0);
    switch (index % 17)
    {
    case 4:
        return oddBig;
    case 9:
        return -oddBig;
    case 12:
        return oddBig + T(1);
    default:
        return specialInput<T>(index, array);
    }
}

class PolyTri : public SimdClassTest
{
protected:
    template <typename T>
    void checkPoly(unsigned m, T (*input)(unsigned, unsigned))
    {
        std::vector<T> const c = coefficients<T>(m);
        ElementwiseCase<T, 1> p;
        p.name = "vPoly(m=" + std::to_string(m) + ")";
        p.B = wideLanes<T>(cls());
        p.input = input;
        p.run = [&](auto in, auto out, unsigned n) { simd->vPoly(in[0], c.data(), m, out[0], n); };
        p.ref = [&](auto const& v, bool) { return std::array<T, 1>{refPoly(v[0], c, cls().fused)}; };
        checkElementwise(cls(), p);
    }

    template <typename T>
    void checkTri(T peak, T frequency)
    {
        ElementwiseCase<T, 1> t;
        t.name = "vTri(peak=" + describe(peak) + ", frequency=" + describe(frequency) + ")";
        t.B = narrowLanes<T>(cls());
        t.input = triInput<T>;
        t.run = [&](auto in, auto out, unsigned n) { simd->vTri(in[0], peak, frequency, out[0], n); };
        t.ref = [&](auto const& v, bool) {
            T const y = v[0] * frequency;
            return std::array<T, 1>{(peak + peak) * std::fabs(std::nearbyint(y) - y)};
        };
        checkElementwise(cls(), t);
    }

    template <typename T>
    void checkTriNorm()
    {
        ElementwiseCase<T, 1> t;
        t.name = "vTriNorm";
        t.B = narrowLanes<T>(cls());
        t.input = triInput<T>;
        t.run = [&](auto in, auto out, unsigned n) { simd->vTriNorm(in[0], out[0], n); };
        t.ref = [&](auto const& v, bool inMain) {
            T const x = v[0];
            T d;
            if (inMain)
                d = x - std::floor(x + T(0.5));
            else
            {
                T const h = std::nextafter(T(0.5), T(0));
                d = std::trunc(x + std::copysign(h, x)) - x;
            }
            return std::array<T, 1>{std::fabs(d + d)};
        };
        checkElementwise(cls(), t);
    }

    /// vParabolaWave, with and without the added array, against its formula with the class's
    /// multiply-add rounding.
    void checkParabolaWave(double scale)
    {
        bool const fused = cls().fused;
        auto wave = [fused](double x) {
            double const y = x * 2.0;
            double const negM = -1.0 * std::fabs(std::nearbyint(y) - y);
            double const t = std::fabs(std::nearbyint(x) - x);
            return refMulAdd(t, refMulAdd(negM, -4.0, 2.0, fused), negM, fused);
        };
        ElementwiseCase<double, 1> alone;
        alone.name = "vParabolaWave(scale=" + describe(scale) + ")";
        alone.B = wideLanes<double>(cls());
        alone.input = triInput<double>;
        alone.run = [&](auto in, auto out, unsigned n) { simd->vParabolaWave(in[0], scale, nullptr, out[0], n); };
        alone.ref = [&](auto const& v, bool) { return std::array<double, 1>{wave(v[0]) * scale}; };
        checkElementwise(cls(), alone);

        ElementwiseCase<double, 2> added;
        added.name = "vParabolaWave(scale=" + describe(scale) + ", add)";
        added.B = wideLanes<double>(cls());
        added.input = triInput<double>;
        added.run = [&](auto in, auto out, unsigned n) { simd->vParabolaWave(in[0], scale, in[1], out[0], n); };
        added.ref = [&](auto const& v, bool) {
            return std::array<double, 1>{refMulAdd(wave(v[0]), scale, v[1], fused)};
        };
        checkElementwise(cls(), added);
    }

    template <typename T>
    void checkPolyExamples()
    {
        T const nan = qnan<T>(), pinf = inf<T>();
        unsigned const B = wideLanes<T>(cls());
        auto poly = [this](std::vector<T> c) {
            return [this, c](T const* x, T* o, unsigned n) { simd->vPoly(x, c.data(), unsigned(c.size()), o, n); };
        };
        auto same = [](T in, T out) { return std::vector<Example<T>>{{in, out, out}}; };
        checkExamples<T>(cls(), "vPoly{5}", B, {{T(2), T(5), T(5)}, {nan, T(5), T(5)}, {pinf, T(5), T(5)}},
                         poly({T(5)}));
        if constexpr (sizeof(T) == 4)
        {
            float const x = 1.0f + std::ldexp(1.0f, -12);
            // (x - 1)^2 as a power sum is exactly 0 in every class; Horner would give 2^-24.
            checkExamples<T>(cls(), "vPoly{1,-2,1}", B, same(x, T(0)), poly({T(1), T(-2), T(1)}));
            T const two11 = std::ldexp(1.0f, -11);
            checkExamples<T>(cls(), "vPoly{x,-1}", B, same(x, cls().fused ? two11 + std::ldexp(1.0f, -24) : two11),
                             poly({x, T(-1)}));
            checkExamples<T>(cls(), "vPoly{0.7,0.1,0.1}", B,
                             same(0.3f, fromBits<float>(cls().fused ? 0x3E45A1CCu : 0x3E45A1CAu)),
                             poly({0.7f, 0.1f, 0.1f}));
            checkExamples<T>(cls(), "vPoly{0.1,0.1}", B,
                             same(0.3f, fromBits<float>(cls().fused ? 0x3E051EB9u : 0x3E051EB8u)), poly({0.1f, 0.1f}));
            // x^2 overflows and meets a zero coefficient: NaN, never skipped.
            checkExamples<T>(cls(), "vPoly{0,0,1}", B, same(1e20f, nan), poly({0.0f, 0.0f, 1.0f}));
        }
        checkExamples<T>(cls(), "vPoly{2,3,7}", B, same(T(0), T(7)), poly({T(2), T(3), T(7)}));
        checkExamples<T>(cls(), "vPoly{2,inf,7}", B, same(T(0), nan), poly({T(2), pinf, T(7)}));
        checkExamples<T>(cls(), "vPoly{0,1}", B, same(pinf, nan), poly({T(0), T(1)}));
    }

    template <typename T>
    void checkTriExamples()
    {
        T const nan = qnan<T>(), pinf = inf<T>();
        unsigned const W = narrowLanes<T>(cls());
        auto tri = [this](T peak, T frequency) {
            return [this, peak, frequency](T const* x, T* o, unsigned n) { simd->vTri(x, peak, frequency, o, n); };
        };
        auto same = [](std::initializer_list<std::pair<T, T>> l) {
            std::vector<Example<T>> v;
            for (auto const& [in, out] : l)
                v.push_back({in, out, out});
            return v;
        };
        checkExamples<T>(cls(), "vTri(0.5, 1)", W,
                         same({{T(0), T(0)},
                               {T(0.25), T(0.25)},
                               {T(0.5), T(0.5)},
                               {T(0.75), T(0.25)},
                               {T(-0.25), T(0.25)},
                               {T(1.5), T(0.5)},
                               {T(-0.5), T(0.5)},
                               {pinf, nan},
                               {nan, nan}}),
                         tri(T(0.5), T(1)));
        T const r = T(0.7071067811865476);
        checkExamples<T>(cls(), "vTri(1/sqrt2, 2)", W, same({{T(0.25), r}, {T(0.5), T(0)}, {T(0), T(0)}}),
                         tri(r, T(2)));
        checkExamples<T>(cls(), "vTri(1, 1)", W,
                         same({{T(0.25), T(0.5)}, {T(0.5), T(1)}, {T(1), T(0)}, {T(2.5), T(1)}}), tri(T(1), T(1)));
        checkExamples<T>(cls(), "vTri(-1, 1)", W, same({{T(0.25), T(-0.5)}, {T(0.5), T(-1)}}), tri(T(-1), T(1)));
        checkExamples<T>(cls(), "vTri(1, 0)", W, same({{T(123.25), T(0)}, {pinf, nan}}), tri(T(1), T(0)));
        checkExamples<T>(cls(), "vTri(1, 1) big", W, same({{T(16777216), T(0)}}), tri(T(1), T(1)));

        auto norm = [this](T const* x, T* o, unsigned n) { simd->vTriNorm(x, o, n); };
        T const belowHalf = std::nextafter(T(0.5), T(0));
        T const oneMinus = std::nextafter(T(1), T(0));
        T const oddBig = sizeof(T) == 4 ? T(8388609) : T(4503599627370497.0);
        std::vector<Example<T>> ex = same({{T(0.25), T(0.5)},
                                           {T(0.5), T(1)},
                                           {T(-0.5), T(1)},
                                           {T(1.75), T(0.5)},
                                           {T(3), T(0)},
                                           {-belowHalf, oneMinus},
                                           {oddBig + T(1), T(0)},
                                           {pinf, nan},
                                           {nan, nan}});
        ex.push_back({belowHalf, T(1), oneMinus}); // main 1, tail 1 - ulp
        ex.push_back({oddBig, T(2), T(0)});
        ex.push_back({-oddBig, T(2), T(0)});
        checkExamples<T>(cls(), "vTriNorm", W, ex, norm);
    }
};

TEST_P(PolyTri, PolyMatchesPowerSum)
{
    for (unsigned m : {1u, 2u, 3u, 4u, 7u, 64u})
    {
        checkPoly<float>(m, polyInput<float>);
        checkPoly<double>(m, polyInput<double>);
    }
    checkPoly<float>(4, specialInput<float>);
    checkPoly<double>(4, specialInput<double>);
}

// Counts beyond the 64-register coefficient table are evaluated with the same arithmetic, reading
// the coefficients from c; nothing overflows the table.
TEST_P(PolyTri, PolyBeyondSixtyFourCoefficients)
{
    for (unsigned m : {65u, 100u, 300u})
    {
        checkPoly<float>(m, polyInput<float>);
        checkPoly<double>(m, polyInput<double>);
    }
}

// m = 0 has no constant term: nothing is written and neither x nor c is read.
TEST_P(PolyTri, PolyWithoutCoefficientsWritesNothing)
{
    for (unsigned n : {0u, 1u, 37u})
    {
        GuardedBuffer<float> out(n);
        GuardedBuffer<double> outd(n);
        simd->vPoly(static_cast<float const*>(nullptr), nullptr, 0, out.at(0), n);
        simd->vPoly(static_cast<double const*>(nullptr), nullptr, 0, outd.at(0), n);
        for (unsigned i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(bitsOf(GuardedBuffer<float>::canary()), bitsOf(out.raw()[i])) << cls().name << " n=" << n;
            EXPECT_EQ(bitsOf(GuardedBuffer<double>::canary()), bitsOf(outd.raw()[i])) << cls().name << " n=" << n;
        }
    }
    // n = 0 still reads the m coefficients, and nothing else.
    float const c[3] = {1, 2, 3};
    simd->vPoly(static_cast<float const*>(nullptr), c, 3, nullptr, 0);
}

TEST_P(PolyTri, TriangleWavesMatchReference)
{
    checkTri<float>(0.5f, 1.0f);
    checkTri<double>(0.5, 1.0);
    checkTri<double>(0.7071067811865476, 2.0);
    checkTri<float>(-1.5f, 3.0f);
    checkTri<double>(2.0, 0.0);
    checkTri<float>(0.25f, -1.75f);
    checkTri<double>(inf<double>(), 1.0);
    checkTriNorm<float>();
    checkTriNorm<double>();
}

TEST_P(PolyTri, WorkedExamples)
{
    checkPolyExamples<float>();
    checkPolyExamples<double>();
    checkTriExamples<float>();
    checkTriExamples<double>();
}

// The value just below one half takes the main-part rule in whole registers only: with n = 6 the
// 4-lane class gives 1 to its first four elements, the 8-lane classes give every element 1 - ulp.
TEST_P(PolyTri, TriNormSplitFollowsTheRegisterWidth)
{
    std::vector<float> x(6, 0.49999997f), out(6);
    simd->vTriNorm(x.data(), out.data(), 6);
    unsigned const W = narrowLanes<float>(cls());
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(i < 6 - 6 % W ? 1.0f : 0.99999994f, out[i]) << cls().name << " index " << i;
}

// The whole number is chosen by the instruction's own direction: MXCSR rounding up or toward zero
// changes nothing where every product and sum is exact.
TEST_P(PolyTri, RoundingDirectionIsInTheInstruction)
{
    for (unsigned mode : {_MM_ROUND_TOWARD_ZERO, _MM_ROUND_UP, _MM_ROUND_DOWN})
        for (unsigned n : {1u, 8u, 11u, 16u})
        {
            std::vector<double> x(n), tri(n), norm(n);
            for (unsigned i = 0; i < n; ++i)
                x[i] = i % 2 ? 1.75 : -0.625;
            {
                MxcsrScope scope(mode);
                simd->vTri(x.data(), 0.5, 1.0, tri.data(), n);
                simd->vTriNorm(x.data(), norm.data(), n);
            }
            for (unsigned i = 0; i < n; ++i)
            {
                EXPECT_EQ(i % 2 ? 0.25 : 0.375, tri[i]) << cls().name << " mode " << mode << " n=" << n << " i=" << i;
                EXPECT_EQ(i % 2 ? 0.5 : 0.75, norm[i]) << cls().name << " mode " << mode << " n=" << n << " i=" << i;
            }
        }
}

// Products beyond 2^23 (float) / 2^52 (double) are whole numbers already: the nearest whole number
// is the product itself in every rounding mode, main part and tail alike.
TEST_P(PolyTri, WholeProductsGiveZeroInEveryRoundingMode)
{
    auto check = [&](auto big) {
        using T = decltype(big);
        for (unsigned mode : {_MM_ROUND_NEAREST, _MM_ROUND_TOWARD_ZERO, _MM_ROUND_UP, _MM_ROUND_DOWN})
            for (T x : {big, -big, big + big})
            {
                unsigned const n = lanes<T>() + 1;
                std::vector<T> in(n, x), out(n, T(-1));
                {
                    MxcsrScope scope(mode);
                    simd->vTri(in.data(), T(0.5), T(1), out.data(), n);
                }
                for (unsigned i = 0; i < n; ++i)
                    EXPECT_EQ(T(0), out[i])
                        << cls().name << " " << typeName<T>() << " mode " << mode << " x=" << x << " i=" << i;
            }
    };
    check(8388609.0f);
    check(4503599627370497.0);
}

TEST_P(PolyTri, ParabolaWaveMatchesReference)
{
    for (double scale : {1.0, 0.3, -2.5, 1192.32})
        checkParabolaWave(scale);
}

// The two-parabola wave is the five passes it replaces in the wow modulator, bit for bit in each
// class: two triangles, two multiply-adds and the scale (multiplied, or multiplied and added).
TEST_P(PolyTri, ParabolaWaveEqualsItsFivePasses)
{
    unsigned const n = 3 * wideLanes<double>(cls()) + 5;
    std::vector<double> p(n), add(n), m(n), t(n), u(n), w(n), expected(n), out(n);
    for (double start : {0.0, 0.123456789, 0.99999, 1e6 + 0.4})
    {
        for (unsigned i = 0; i < n; ++i)
        {
            p[i] = start + 0.0371 * i;
            add[i] = 7.25 - 0.5 * i;
        }
        simd->vTri(p.data(), -0.5, 2.0, m.data(), n);
        simd->vTri(p.data(), 0.5, 1.0, t.data(), n);
        simd->vsMulsAdd(m.data(), -4.0, 2.0, u.data(), n);
        simd->vMulAdd(t.data(), u.data(), m.data(), w.data(), n);
        for (bool withAdd : {false, true})
        {
            if (withAdd)
                simd->vsMulAdd(w.data(), 13.8, add.data(), expected.data(), n);
            else
                simd->vsMul(w.data(), 13.8, expected.data(), n);
            simd->vParabolaWave(p.data(), 13.8, withAdd ? add.data() : nullptr, out.data(), n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(expected[i]), bitsOf(out[i]))
                    << cls().name << " start " << start << " add " << withAdd << " i " << i;
        }
    }
}

// The wave of a phase ramp is the wave of the wrapped ramp array (start + i step less its whole
// part toward zero), bit for bit, over every length around the block, from phases near and far
// from zero, with and without the added array.
TEST_P(PolyTri, ParabolaWaveRampEqualsTheWaveOfTheWrappedRamp)
{
    unsigned const W = wideLanes<double>(cls());
    struct Ramp
    {
        double start, step;
    };
    for (Ramp const r : {Ramp{0.0, 0.0}, Ramp{0.3, 1.1574074074074073e-05}, Ramp{0.9999, 0.000208333},
                         Ramp{0.5, 0.0371}, Ramp{1e6 + 0.25, 0.75}, Ramp{-0.2, 0.01}})
        for (unsigned n : {0u, 1u, W - 1, W, W + 1, 3 * W + 5, 515u})
        {
            std::vector<double> p(n), add(n), expected(n), out(n);
            for (unsigned i = 0; i < n; ++i)
            {
                double const x = r.start + double(i) * r.step;
                p[i] = x - std::trunc(x);
                add[i] = 3.5 - 0.25 * i;
            }
            for (bool withAdd : {false, true})
            {
                double const* a = withAdd ? add.data() : nullptr;
                simd->vParabolaWave(p.data(), 1192.32, a, expected.data(), n);
                simd->vParabolaWaveRamp(r.start, r.step, 1192.32, a, out.data(), n);
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ(bitsOf(expected[i]), bitsOf(out[i]))
                        << cls().name << " start " << r.start << " n " << n << " add " << withAdd << " i " << i;
            }
        }
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(PolyTri);

} // namespace
