// The element-wise maths of every instruction-set class the machine has: per function and
// precision, sampled points over the domain (uniform in the exponent, uniform over the range, and
// the edges: near 0, near overflow and underflow, large sin and cos arguments) against a long
// double reference, with the largest error printed and at most 1 ulp; and the special values,
// which must be the C library's.
#include "platform/maths/TNWPlatformRoutines.h"

#include "tests/platform/PlatformClasses.h"
#include "tests/support/UlpDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace P = tnw::platform;
using L = long double;
using tnwtest::PlatformClass;

// Passed to the routines as the element count too, which they take as a pointer to int.
constexpr int samples = 200000;

/// +-2^e with e uniform in [lo, hi] and a random mantissa: uniform in the exponent.
template <typename T>
T logUniform(std::mt19937_64& rng, double lo, double hi, bool signedValues)
{
    // The draw is made in double and only then narrowed to T, so lo = -149 reaches the smallest
    // float subnormal. The sign bit is drawn only when signedValues is true, so the flag also
    // changes how many random numbers are consumed.
    std::uniform_real_distribution<double> e(lo, hi);
    T const v = T(std::exp2(e(rng)));
    return signedValues && (rng() & 1) ? -v : v;
}

template <typename T>
T uniform(std::mt19937_64& rng, double lo, double hi)
{
    return T(std::uniform_real_distribution<double>(lo, hi)(rng));
}

// One row of the accuracy table. x and y are the arguments in mathematical order, as in pow(x, y)
// or atan2(x, y), and reference and sample use the same order.
template <typename T>
struct Function
{
    char const* name;
    // Hides each routine's own signature: one-argument functions ignore y, and pow swaps its
    // inputs here because vecPow takes the exponents before the bases.
    std::function<void(P::FloatingRoutines<T> const&, T*, T const*, T const*, int)> run; // out, x, y, n
    std::function<L(L, L)> reference;
    // One-argument functions leave the second value untouched, so it keeps whatever the caller put
    // there.
    std::function<void(std::mt19937_64&, T&, T&)> sample;
};

template <typename T>
std::vector<Function<T>> functions()
{
    bool const f = sizeof(T) == 4;
    // ln of the largest float is about 88.7228 and of the largest double about 709.7827, so
    // arguments up to maxExp still have finite results.
    double const maxExp = f ? 88.72 : 709.78, minExp = f ? -103.97 : -745.13; // beyond: +inf and 0
    double const maxTrig = f ? 1e4 : 1e9;
    // Binary exponents of the smallest subnormal and of the top binade; adding 0.999 to the latter
    // stays just below overflow, since 2^127.999 is still a finite float.
    int const minBinade = f ? -149 : -1074, maxBinade = f ? 127 : 1023;
    using R = P::FloatingRoutines<T>;
    return {
        {"exp", [](R const& r, T* o, T const* x, T const*, int n) { r.vecExp(o, x, &n); },
         [](L x, L) { return std::exp(x); },
         [=](std::mt19937_64& g, T& x, T&) {
             // Each branch gets about a quarter of the samples. In the first, the magnitude goes
             // up to -minExp with either sign, so positive arguments can pass maxExp, where the
             // result overflows T.
             int const k = int(g() % 4);
             x = k == 0   ? logUniform<T>(g, -40, std::log2(-minExp), true)
                 : k == 1 ? uniform<T>(g, minExp, maxExp)
                 : k == 2 ? uniform<T>(g, maxExp - 2, maxExp)
                          : uniform<T>(g, minExp, minExp + 30); // subnormal results
         }},
        {"log", [](R const& r, T* o, T const* x, T const*, int n) { r.vecLog(o, x, &n); },
         [](L x, L) { return std::log(x); },
         [=](std::mt19937_64& g, T& x, T&) {
             // Two eighths of the samples lie in 0.5 to 2, one eighth at 1 plus or minus a tiny
             // offset, and the other five eighths spread over every positive binade, subnormals
             // included.
             int const k = int(g() % 8);
             // Near 1 the result is small and the reduction's cancellation shows first.
             x = k < 2   ? uniform<T>(g, 0.5, 2.0)
                 : k < 3 ? T(1) + logUniform<T>(g, f ? -30 : -60, -2, true)
                         : logUniform<T>(g, minBinade, maxBinade + 0.999, false);
         }},
        {"sin", [](R const& r, T* o, T const* x, T const*, int n) { r.vecSin(o, x, &n); },
         [](L x, L) { return std::sin(x); },
         [=](std::mt19937_64& g, T& x, T&) {
             // The logarithmic half covers small arguments down to 2^-40; the uniform half falls
             // almost wholly on large ones, where reducing the argument by multiples of pi is
             // hardest.
             x = g() % 2 ? logUniform<T>(g, -40, std::log2(maxTrig), true) : uniform<T>(g, -maxTrig, maxTrig);
         }},
        {"cos", [](R const& r, T* o, T const* x, T const*, int n) { r.vecCos(o, x, &n); },
         [](L x, L) { return std::cos(x); },
         [=](std::mt19937_64& g, T& x, T&) {
             x = g() % 2 ? logUniform<T>(g, -40, std::log2(maxTrig), true) : uniform<T>(g, -maxTrig, maxTrig);
         }},
        {"sincos (sin)",
         [](R const& r, T* o, T const* x, T const*, int n) {
             // vecSinCos fills two arrays, so the cosines this row does not judge go to a scratch
             // array. The extra element keeps it from being empty when n is 0.
             std::vector<T> c(std::size_t(n) + 1);
             r.vecSinCos(o, c.data(), x, &n);
         },
         [](L x, L) { return std::sin(x); },
         [=](std::mt19937_64& g, T& x, T&) { x = uniform<T>(g, -maxTrig, maxTrig); }},
        {"sincos (cos)",
         [](R const& r, T* o, T const* x, T const*, int n) {
             // The mirror of the row above: sines go to scratch and cosines to the output being
             // judged.
             std::vector<T> s(std::size_t(n) + 1);
             r.vecSinCos(s.data(), o, x, &n);
         },
         [](L x, L) { return std::cos(x); },
         [=](std::mt19937_64& g, T& x, T&) { x = logUniform<T>(g, -40, std::log2(maxTrig), true); }},
        {"atan", [](R const& r, T* o, T const* x, T const*, int n) { r.vecAtan(o, x, &n); },
         [](L x, L) { return std::atan(x); },
         [=](std::mt19937_64& g, T& x, T&) { x = logUniform<T>(g, -60, 60, true); }},
        {"atan2", [](R const& r, T* o, T const* y, T const* x, int n) { r.vecAtan2(o, y, x, &n); },
         [](L y, L x) { return std::atan2(y, x); },
         [=](std::mt19937_64& g, T& y, T& x) {
             // Independent signs reach all four quadrants, and independent exponents let the ratio
             // y/x run from about 2^-60 to 2^60.
             y = logUniform<T>(g, -30, 30, true);
             x = logUniform<T>(g, -30, 30, true);
         }},
        {"pow", [](R const& r, T* o, T const* b, T const* e, int n) { r.vecPow(o, e, b, &n); },
         [](L b, L e) { return std::pow(b, e); },
         [=](std::mt19937_64& g, T& b, T& e) {
             // A negative base has a real power only for a whole exponent, so a quarter of the
             // samples pair the two. The largest magnitude is about 16^20 = 2^80, which a float
             // still holds.
             if (g() % 4 == 0)
             {
                 // Negative bases with whole exponents.
                 b = -logUniform<T>(g, -4, 4, false);
                 // The remainder is 0 to 40, giving whole exponents from -20 to 20. The cast to
                 // int comes before the subtraction because the generator's values are unsigned.
                 e = T(int(g() % 41) - 20);
                 return;
             }
             // For base 8 in float, log2 is 3 and span is 126 / 3 = 42, so the result stays
             // between 2^-126 and 2^126. The 1e-9 avoids a division by zero at base 1, and the cap
             // of 1000 below limits the huge spans of bases near 1.
             b = logUniform<T>(g, -20, 20, false);
             // An exponent that keeps the result inside the range, up to its edges.
             double const span = (f ? 126.0 : 1022.0) / std::fabs(std::log2(double(b)) + 1e-9);
             e = uniform<T>(g, -std::min(span, 1e3), std::min(span, 1e3));
         }},
    };
}

class MathAccuracy : public ::testing::TestWithParam<PlatformClass>
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, which would otherwise execute
        // instructions this processor lacks.
        if (!tnwtest::machineHas(GetParam()))
            GTEST_SKIP() << GetParam().name << " skipped: this processor does not support it";
    }

    template <typename T>
    void checkAccuracy(char const* typeName)
    {
        // The float and double tables have different types, so the choice must be made at compile
        // time; the explicit return type keeps this a reference to the table, not a copy.
        auto const& routines = [&]() -> P::FloatingRoutines<T> const& {
            if constexpr (sizeof(T) == 4)
                return P::routinesFor(GetParam().set).f32;
            else
                return P::routinesFor(GetParam().set).f64;
        }();
        for (Function<T> const& fn : functions<T>())
        {
            // The generator restarts from the same seed for each function, so all classes are
            // measured on the same points, and adding a row does not shift the samples of the
            // others.
            std::mt19937_64 rng(12345);
            // y starts at zero and stays so for one-argument functions, whose failure messages
            // therefore show a second argument of 0.
            std::vector<T> x(samples), y(samples), out(samples);
            for (int i = 0; i < samples; ++i)
                fn.sample(rng, x[i], y[i]);
            fn.run(routines, out.data(), x.data(), y.data(), samples);
            double worst = 0;
            int worstAt = 0;
            for (int i = 0; i < samples; ++i)
            {
                // The reference takes the sample already rounded to T, widened without loss, so
                // rounding the input is not counted as the routine's error.
                double const e = tnwtest::ulpDistance(out[i], fn.reference(L(x[i]), L(y[i])));
                if (!(e <= worst))
                {
                    worst = e;
                    worstAt = i;
                }
            }
            std::printf("%-11s %-6s %-13s largest error %.3f ulp\n", GetParam().name, typeName, fn.name, worst);
            // A failed expectation does not end the loop, so the remaining functions are still
            // measured and printed.
            EXPECT_LE(worst, 1.0) << fn.name << "(" << x[worstAt] << ", " << y[worstAt] << ") gave " << out[worstAt];
        }
    }

    template <typename T>
    void checkSpecialValues()
    {
        using Lim = std::numeric_limits<T>;
        T const inf = Lim::infinity(), nan = Lim::quiet_NaN();
        auto const& r = [&]() -> P::FloatingRoutines<T> const& {
            if constexpr (sizeof(T) == 4)
                return P::routinesFor(GetParam().set).f32;
            else
                return P::routinesFor(GetParam().set).f64;
        }();
        // The C library's result where it is NaN, infinite or zero (sign included); within 1 ulp
        // of the exact value where it is an ordinary number (atan of infinity, for example).
        auto expectLike = [](T got, T c, L exact, std::string const& what) {
            // The C library's result c picks the rule, not the routine's. Any NaN matches a NaN.
            // Zeros need the sign bit compared as well, because -0 == 0: sin(-0) must give -0.
            if (std::isnan(c))
                EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
            else if (std::isinf(c) || c == 0)
                EXPECT_TRUE(got == c && std::signbit(got) == std::signbit(c))
                    << what << " gave " << got << ", not " << c;
            else
                EXPECT_LE(tnwtest::ulpDistance(got, exact), 1.0) << what << " gave " << got;
        };
        // Negative zero is written -T(0) because T(-0) would negate an integer and give +0. 1000
        // overflows exp in both precisions, and the negative values make log give NaN.
        std::vector<T> const ones = {T(0),
                                     -T(0),
                                     inf,
                                     -inf,
                                     nan,
                                     T(1),
                                     T(-1),
                                     T(1000),
                                     T(-1000),
                                     Lim::denorm_min(),
                                     -Lim::denorm_min(),
                                     Lim::max(),
                                     -Lim::max(),
                                     T(1e30),
                                     T(-1e30)};
        int const n = int(ones.size());
        std::vector<T> out(ones.size());
        struct One
        {
            char const* name;
            // A pointer to a member that is itself a function pointer, so (r.*u.routine) first
            // reads the entry from the chosen class's table and then calls it.
            void (*P::FloatingRoutines<T>::*routine)(T*, T const*, int const*);
            // The same function in T, which decides the special cases, and below it in long
            // double, which measures ordinary results.
            T (*c)(T);
            L (*exact)(L);
        };
        One const unary[] = {
            {"exp", &P::FloatingRoutines<T>::vecExp, [](T v) { return std::exp(v); }, [](L v) { return std::exp(v); }},
            {"log", &P::FloatingRoutines<T>::vecLog, [](T v) { return std::log(v); }, [](L v) { return std::log(v); }},
            {"sin", &P::FloatingRoutines<T>::vecSin, [](T v) { return std::sin(v); }, [](L v) { return std::sin(v); }},
            {"cos", &P::FloatingRoutines<T>::vecCos, [](T v) { return std::cos(v); }, [](L v) { return std::cos(v); }},
            {"atan", &P::FloatingRoutines<T>::vecAtan, [](T v) { return std::atan(v); },
             [](L v) { return std::atan(v); }},
        };
        for (One const& u : unary)
        {
            (r.*u.routine)(out.data(), ones.data(), &n);
            for (int i = 0; i < n; ++i)
                expectLike(out[i], u.c(ones[i]), u.exact(L(ones[i])),
                           std::string(u.name) + "(" + std::to_string(ones[i]) + ")");
        }
        // Pairs for pow (C99 Annex F) and atan2: every combination of these.
        std::vector<T> const pair = {T(0),  -T(0),  inf,     -inf, nan,   T(1),   T(-1), T(2),
                                     T(-2), T(0.5), T(-0.5), T(3), T(-3), T(2.5), T(-8), T(1e-30)};
        // 16 values give 256 ordered pairs, each in both roles, such as pow(1, NaN) = 1, pow(-0,
        // -3) = -infinity and pow(-8, 2.5) = NaN.
        std::vector<T> a, b;
        for (T u : pair)
            for (T v : pair)
                a.push_back(u), b.push_back(v);
        int const m = int(a.size());
        out.resize(a.size());
        // The exponents b go before the bases a, so out[i] is a[i] to the power b[i]; swapping
        // them would compare against the wrong reference.
        r.vecPow(out.data(), b.data(), a.data(), &m);
        for (int i = 0; i < m; ++i)
            expectLike(out[i], std::pow(a[i], b[i]), std::pow(L(a[i]), L(b[i])),
                       "pow(" + std::to_string(a[i]) + ", " + std::to_string(b[i]) + ")");
        // Here the order is the usual one: a holds y and b holds x.
        r.vecAtan2(out.data(), a.data(), b.data(), &m);
        for (int i = 0; i < m; ++i)
            expectLike(out[i], std::atan2(a[i], b[i]), std::atan2(L(a[i]), L(b[i])),
                       "atan2(" + std::to_string(a[i]) + ", " + std::to_string(b[i]) + ")");
    }

    /// The results at the top of the range: finite wherever the exact value is, within 1 ulp.
    template <typename T>
    void checkTopOfTheRange()
    {
        using Lim = std::numeric_limits<T>;
        auto const& r = [&]() -> P::FloatingRoutines<T> const& {
            if constexpr (sizeof(T) == 4)
                return P::routinesFor(GetParam().set).f32;
            else
                return P::routinesFor(GetParam().set).f64;
        }();
        // exp from ln(max) - 0.02 up to the largest argument with a finite result (in several
        // vectors' worth, each lane position met), and that argument itself.
        T const top = T(std::log(L(Lim::max())));
        // Rounding ln(max) to T may land just above the true value, where exp overflows. The check
        // is done in long double, and if it fails one step towards zero gives the last argument
        // with a finite result.
        T const lastFinite = std::exp(L(top)) <= L(Lim::max()) ? top : std::nextafter(top, T(0));
        // 201 evenly spaced points plus the two added after the loop make 203, which leaves a
        // remainder for vectors of 2, 4, 8 or 16 elements.
        std::vector<T> x;
        for (int i = 0; i <= 200; ++i)
            x.push_back(lastFinite - T(0.02) * T(200 - i) / T(200));
        x.push_back(lastFinite);
        x.push_back(std::nextafter(lastFinite, T(0)));
        std::vector<T> out(x.size());
        int const n = int(x.size());
        r.vecExp(out.data(), x.data(), &n);
        for (int i = 0; i < n; ++i)
        {
            // Stops this helper at the first result that is not finite, so the pow checks below
            // are then not run.
            ASSERT_TRUE(std::isfinite(out[i])) << "exp(" << x[i] << ") gave " << out[i];
            EXPECT_LE(tnwtest::ulpDistance(out[i], std::exp(L(x[i]))), 1.0) << "exp(" << x[i] << ")";
        }
        // pow whose exact result is the largest finite value or just below it.
        std::vector<T> const bases{Lim::max(), Lim::max(), std::sqrt(Lim::max()), T(2), T(2), T(0.5)};
        // Matched to the bases by index. max_exponent is 128 for float, so 2^(128 - 0.01) and
        // 0.5^(-128 + 0.25) = 2^127.75 stay just under overflow. The 16 epsilons make up for a
        // square root that was rounded upwards.
        std::vector<T> const exponents{T(1),
                                       T(1) - Lim::epsilon(),
                                       T(2) - T(16) * Lim::epsilon(),
                                       T(Lim::max_exponent) - T(0.01),
                                       T(Lim::max_exponent) - T(0.5),
                                       -T(Lim::max_exponent) + T(0.25)};
        int const m = int(bases.size());
        out.resize(bases.size());
        r.vecPow(out.data(), exponents.data(), bases.data(), &m);
        for (int i = 0; i < m; ++i)
        {
            L const exact = std::pow(L(bases[i]), L(exponents[i]));
            // Guards the table above rather than the routine: a pair whose exact power exceeds the
            // largest T could not be required to give a finite result.
            ASSERT_LE(exact, L(Lim::max()));
            ASSERT_TRUE(std::isfinite(out[i])) << "pow(" << bases[i] << ", " << exponents[i] << ") gave " << out[i];
            EXPECT_LE(tnwtest::ulpDistance(out[i], exact), 1.0) << "pow(" << bases[i] << ", " << exponents[i] << ")";
        }
    }
};

TEST_P(MathAccuracy, FloatWithinOneUlp) { checkAccuracy<float>("float"); }

TEST_P(MathAccuracy, DoubleWithinOneUlp) { checkAccuracy<double>("double"); }

TEST_P(MathAccuracy, FiniteUpToTheLargestFiniteResult)
{
    // An ASSERT that fails inside the helper returns only from the helper, so the double run still
    // takes place after a float failure.
    checkTopOfTheRange<float>();
    checkTopOfTheRange<double>();
}

TEST_P(MathAccuracy, SpecialValuesAreTheCLibrarys)
{
    checkSpecialValues<float>();
    checkSpecialValues<double>();
}

// Every TEST_P above runs once for each entry of platformClasses(); SetUp then skips the entries
// this processor cannot run.
INSTANTIATE_TEST_SUITE_P(AllClasses, MathAccuracy, ::testing::ValuesIn(tnwtest::platformClasses()),
                         tnwtest::PlatformClassName());
} // namespace
