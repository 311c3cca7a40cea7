// The delay-line reads at moving positions (vReadSixPoint, vReadQuadratic) on every class (two,
// four and eight samples per step), bit for bit: the six-point read against the plain formula and
// against each sample read alone, the quadratic one against its formula and against the platform's
// quadratic interpolation at positions p + i, which the chain ran before. Sweeps up and down whose
// integer part steps at every lane of a group, held and whole positions, jumps and groups out of
// order (which go two at a time), and every count around the group sizes.
#include "vector/vTNW_Platform.h"

#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
/// The six-point read's formula, sample by sample.
double plainSixPoint(double const* src, double position, unsigned i)
{
    int const k = int(position);
    double const f = position - double(k);
    double const* y = src + k + int(i) - 2;
    double const c1 = 16.0 * (y[3] - y[1]) + 2.0 * (y[0] - y[4]);
    double const c2 = 16.0 * (y[3] + y[1]) - y[0] - 30.0 * y[2] - y[4];
    double const c3 = -9.0 * y[0] + 39.0 * y[1] - 70.0 * y[2] + 66.0 * y[3] - 33.0 * y[4] + 7.0 * y[5];
    double const c4 = 13.0 * y[0] - 64.0 * y[1] + 126.0 * y[2] - 124.0 * y[3] + 61.0 * y[4] - 12.0 * y[5];
    double const c5 = 5.0 * (y[5] - y[0]) + 50.0 * (y[3] - y[2]) + 25.0 * (y[1] - y[4]);
    return y[2] + (f * 0.04166666666) * ((((c5 * f + c4) * f + c3) * f + c2) * f + c1);
}

double plainQuadratic(double const* src, double position, unsigned i)
{
    double const q = position + double(i);
    double const j = std::trunc(q);
    double const f = q - j;
    double const f2 = f * f;
    double const* a = src + long(j);
    return a[-1] * ((f2 - f) * 0.5) + a[0] * (1.0 - f2) + a[1] * ((f2 + f) * 0.5);
}

struct PositionCase
{
    char const* name;
    std::function<double(unsigned)> at;
};

std::vector<PositionCase> const positionCases = {
    {"slow sweep up", [](unsigned i) { return 1000.3 + 0.07 * i; }},
    {"sweep up stepping at every lane", [](unsigned i) { return 1000.01 + 0.13 * i; }},
    {"sweep down stepping at every lane", [](unsigned i) { return 1200.99 - 0.13 * i; }},
    {"steep sweep", [](unsigned i) { return 1000.5 + 0.93 * i; }},
    {"wow-like swing", [](unsigned i) { return 1500.0 + 400.0 * std::sin(0.002 * i); }},
    {"held", [](unsigned) { return 1234.625; }},
    {"whole positions", [](unsigned i) { return 1000.0 + double(i / 5); }},
    {"integer part k, k + 1 alternating", [](unsigned i) { return i % 2 ? 1001.1 : 1000.9; }},
    {"out of order within a group", [](unsigned i) { return i % 8 == 5 ? 999.5 : 1000.5; }},
    {"jumps", [](unsigned i) { return 1000.25 + 0.05 * i + (i % 37 == 36 ? 5.5 : 0.0); }},
    {"crossing zero", [](unsigned i) { return 3.0 - 0.55 * i; }},
};

std::vector<unsigned> const counts = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 64, 513};

class MovingRead : public tnwtest::SimdClassTest
{
protected:
    void SetUp() override
    {
        tnwtest::SimdClassTest::SetUp();
        if (IsSkipped())
            return;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        for (double& v : line)
            v = sample(rng);
    }

    /// Runs `read` on every position case and count, comparing each sample with `single`.
    template <typename Read, typename Single>
    void expectPerSample(Read read, Single single)
    {
        double const* src = line.data() + 2000;
        for (PositionCase const& c : positionCases)
            for (unsigned n : counts)
            {
                std::vector<double> p(n), out(n);
                for (unsigned i = 0; i < n; ++i)
                    p[i] = c.at(i);
                read(src, p.data(), out.data(), n);
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], single(src, p[i], i)) << c.name << ", n " << n << ", sample " << i;
            }
    }

    std::vector<double> line = std::vector<double>(6000);
};
} // namespace

TEST_P(MovingRead, SixPointReadEqualsThePlainFormulaAndEachSampleReadAlone)
{
    TNWSIMD const& kernels = *simd;
    auto read = [&kernels](double const* src, double const* p, double* out, unsigned n) {
        kernels.vReadSixPoint(src, p, out, n);
    };
    expectPerSample(read, plainSixPoint);
    expectPerSample(read, [&kernels](double const* src, double position, unsigned i) {
        // Sample i alone: the form an odd count's last sample takes.
        double result = 0.0;
        kernels.vReadSixPoint(src + i, &position, &result, 1);
        return result;
    });
}

TEST_P(MovingRead, SixPointReadOfASlowSweepWithJumps)
{
    // A slow sweep (integer part mostly steady, stepping now and then) with a jump of several
    // samples every 50th, even and odd counts.
    double const* src = line.data() + 1000;
    for (unsigned n : {1u, 2u, 7u, 512u, 513u})
    {
        std::vector<double> p(n), out(n);
        for (unsigned i = 0; i < n; ++i)
            p[i] = 1000.0 + 300.0 * std::sin(0.01 * double(i)) + (i % 50 == 49 ? 5.5 : 0.0);
        simd->vReadSixPoint(src, p.data(), out.data(), n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(out[i], plainSixPoint(src, p[i], i)) << "n " << n << " sample " << i;
    }
}

TEST_P(MovingRead, QuadraticReadEqualsThePlainFormulaAndThePlatformRoutine)
{
    TNWSIMD const& kernels = *simd;
    auto read = [&kernels](double const* src, double const* p, double* out, unsigned n) {
        kernels.vReadQuadratic(src, p, out, n);
    };
    expectPerSample(read, plainQuadratic);
    expectPerSample(read, [](double const* src, double position, unsigned i) {
        double const q = position + double(i);
        double result = 0.0;
        vTNW_vInterp(src, &q, &result, 1, 1);
        return result;
    });
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(MovingRead);
