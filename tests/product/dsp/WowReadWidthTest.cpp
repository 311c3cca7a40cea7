// The wow reads at every width the processor runs (two, four and eight samples per step), bit for
// bit: the host-rate read against each sample read alone (which the wow read's own test holds to
// the plain formula), the oversampled one against its formula and against the platform's
// quadratic interpolation at positions p + i, which the chain ran before. Sweeps up and down whose
// integer part steps at every lane of a group, held and whole positions, jumps and groups out of
// order (which go two at a time), and every count around the group sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "product/dsp/TNWWowRead.h"
#include "vector/vTNW_Platform.h"

namespace
{
/// The host-rate read of sample i alone (the form an odd count's last sample takes).
double sixPointAlone(double const* src, double position, unsigned i)
{
    double result = 0.0;
    tnw::wowread::interpolate(src + i, &position, &result, 1, 2u);
    return result;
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

class WowReadWidth : public testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override
    {
        if (GetParam() > tnw::wowread::widestLanes())
            GTEST_SKIP() << "this processor does not run " << GetParam() << " samples per step ("
                         << (GetParam() == 8 ? "no AVX-512F" : "no AVX") << ")";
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

TEST_P(WowReadWidth, SixPointReadEqualsEachSampleReadAlone)
{
    unsigned const lanes = GetParam();
    expectPerSample([lanes](double const* src, double const* p, double* out,
                        unsigned n) { tnw::wowread::interpolate(src, p, out, n, lanes); },
                sixPointAlone);
}

TEST_P(WowReadWidth, QuadraticReadEqualsThePlainFormulaAndThePlatformRoutine)
{
    unsigned const lanes = GetParam();
    expectPerSample([lanes](double const* src, double const* p, double* out,
                        unsigned n) { tnw::wowread::interpolateQuadratic(src, p, out, n, lanes); },
                plainQuadratic);
    expectPerSample(
        [lanes](double const* src, double const* p, double* out, unsigned n) {
            tnw::wowread::interpolateQuadratic(src, p, out, n, lanes);
        },
        [](double const* src, double position, unsigned i) {
            double const q = position + double(i);
            double result = 0.0;
            vTNW_vInterp(src, &q, &result, 1, 1);
            return result;
        });
}

INSTANTIATE_TEST_SUITE_P(Lanes, WowReadWidth, testing::Values(2u, 4u, 8u),
                         [](testing::TestParamInfo<unsigned> const& info) {
                             return std::to_string(info.param) + "PerStep";
                         });
