#include "product/dsp/TNWProductDspTables.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace TNWProductDspTables
{
namespace
{
/// Monotone piecewise-cubic Hermite interpolation (PCHIP, Fritsch-Carlson slopes with the
/// weighted harmonic mean and the three-point end rule): keeps every interval monotone where the
/// data are, so a rising tuning row never dips between its measured points.
class Pchip
{
public:
    Pchip(std::vector<double> const& x, std::vector<double> const& y) : xs(x), ys(y), slopes(x.size(), 0.0)
    {
        std::size_t const k = xs.size();
        std::vector<double> h(k - 1), delta(k - 1);
        for (std::size_t i = 0; i + 1 < k; ++i)
        {
            h[i] = xs[i + 1] - xs[i];
            delta[i] = (ys[i + 1] - ys[i]) / h[i];
        }
        if (k == 2)
        {
            slopes[0] = slopes[1] = delta[0];
            return;
        }
        for (std::size_t i = 1; i + 1 < k; ++i)
        {
            if (delta[i - 1] * delta[i] <= 0.0)
                continue; // a local extremum or a flat piece: slope 0
            double const w1 = 2.0 * h[i] + h[i - 1];
            double const w2 = h[i] + 2.0 * h[i - 1];
            slopes[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
        }
        slopes[0] = endSlope(h[0], h[1], delta[0], delta[1]);
        slopes[k - 1] = endSlope(h[k - 2], h[k - 3], delta[k - 2], delta[k - 3]);
    }

    double operator()(double x) const
    {
        std::size_t i = 0;
        while (i + 2 < xs.size() && x > xs[i + 1])
            ++i;
        double const h = xs[i + 1] - xs[i];
        double const t = (x - xs[i]) / h;
        double const t2 = t * t;
        double const t3 = t2 * t;
        return (2.0 * t3 - 3.0 * t2 + 1.0) * ys[i] + (t3 - 2.0 * t2 + t) * h * slopes[i]
               + (-2.0 * t3 + 3.0 * t2) * ys[i + 1] + (t3 - t2) * h * slopes[i + 1];
    }

private:
    /// Slope at an end from the first two intervals (h0, d0 at the end, h1, d1 next to it).
    static double endSlope(double h0, double h1, double d0, double d1)
    {
        double const d = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (std::signbit(d) != std::signbit(d0) || d0 == 0.0)
            return 0.0;
        if (std::signbit(d0) != std::signbit(d1) && std::fabs(d) > std::fabs(3.0 * d0))
            return 3.0 * d0;
        return d;
    }

    std::vector<double> xs, ys, slopes;
};

// ---------------------------------------------------------------------------------------------
// Compressor gain table: measured rows 0, 10 and 20 at these levels above threshold (dB).

std::vector<double> const gainColumnsGiven = {0, 1, 2, 4, 8, 16, 32, 48, 63};
std::vector<double> const gainRow0 = {0, 0.5622, 1.135, 2.278, 4.364, 7.774, 11.17, 12.1, 12.33};
std::vector<double> const gainRow10 = {0, 0.7211, 1.442, 2.883, 5.784, 11.68, 20.7, 24.93, 26.32};
std::vector<double> const gainRow20 = {0, 0.7299, 1.451, 2.899, 6.022, 12.84, 26.22, 39.31, 51.4};

/// A full row of 64 columns through the measured columns; the measured values stay exact.
std::array<double, compGainColumns> gainRow(std::vector<double> const& given)
{
    Pchip const curve(gainColumnsGiven, given);
    std::array<double, compGainColumns> row{};
    for (std::size_t k = 0; k < compGainColumns; ++k)
        row[k] = curve(double(k));
    for (std::size_t g = 0; g < gainColumnsGiven.size(); ++g)
        row[std::size_t(gainColumnsGiven[g])] = given[g];
    return row;
}

/// Fills rows first + 1 .. last - 1 linearly in the amount between rows first and last.
template <std::size_t Columns>
void fillBetweenRows(std::array<std::array<double, Columns>, compAmountRows>& table, std::size_t first,
                     std::size_t last)
{
    for (std::size_t r = first + 1; r < last; ++r)
    {
        double const f = double(r - first) / double(last - first);
        for (std::size_t k = 0; k < Columns; ++k)
            table[r][k] = table[first][k] + (table[last][k] - table[first][k]) * f;
    }
}

CompGainTable buildGainTable()
{
    CompGainTable table{};
    table[0] = gainRow(gainRow0);
    table[10] = gainRow(gainRow10);
    table[20] = gainRow(gainRow20);
    fillBetweenRows(table, 0, 10);
    fillBetweenRows(table, 10, 20);
    return table;
}

// ---------------------------------------------------------------------------------------------
// Timing tables: measured rows at columns 0, 7, 8, 11, 14, 17, 20 and 22 (columns 0 to 7 hold
// one value: below -45 dB the timing no longer depends on the level).

std::vector<double> const timingColumnsGiven = {0, 7, 8, 11, 14, 17, 20, 22};

std::array<double, compTimingColumns> timingRow(std::vector<double> const& given)
{
    std::vector<double> const x(timingColumnsGiven.begin() + 1, timingColumnsGiven.end());
    std::vector<double> const y(given.begin() + 1, given.end());
    Pchip const curve(x, y);
    std::array<double, compTimingColumns> row{};
    for (std::size_t j = 0; j < 7; ++j)
        row[j] = given[0];
    for (std::size_t j = 7; j < compTimingColumns; ++j)
        row[j] = curve(double(j));
    for (std::size_t g = 0; g < timingColumnsGiven.size(); ++g)
        row[std::size_t(timingColumnsGiven[g])] = given[g];
    return row;
}

CompTimingTable buildTimingTable(std::vector<double> const& row0, std::vector<double> const* row10,
                                 std::vector<double> const& row20)
{
    CompTimingTable table{};
    table[0] = timingRow(row0);
    table[20] = timingRow(row20);
    if (row10 != nullptr)
    {
        table[10] = timingRow(*row10);
        fillBetweenRows(table, 0, 10);
        fillBetweenRows(table, 10, 20);
    }
    else
    {
        fillBetweenRows(table, 0, 20);
    }
    return table;
}

// ---------------------------------------------------------------------------------------------
// Tone curves: an eighth-order Butterworth magnitude in dB, limited below by a floor.

template <std::size_t Size>
std::array<double, Size> toneCurve(double cornerHz, double floorDb)
{
    std::array<double, Size> curve{};
    for (std::size_t k = 0; k < Size; ++k)
    {
        double const ratio = double(k) * toneTableSpacingHz / cornerHz;
        curve[k] = std::fmax(floorDb, -10.0 * std::log10(1.0 + std::pow(ratio, 16.0)));
    }
    return curve;
}
} // namespace

CompGainTable const& compGainTable()
{
    static CompGainTable const table = buildGainTable();
    return table;
}

CompTimingTable const& compTimingTableA()
{
    static std::vector<double> const row10 = {-0.1628, -0.1628, -0.1677, -0.1986, -0.1916, -0.1733, -0.1172, -0.1025};
    static CompTimingTable const table =
        buildTimingTable({-0.321, -0.321, -0.3159, -0.3436, -0.3867, -0.4014, -0.3765, -0.3877}, &row10,
                         {0.0302, 0.0302, 0.01877, -0.02868, -0.0384, -0.1398, -0.1177, -0.1091});
    return table;
}

CompTimingTable const& compTimingTableB()
{
    static CompTimingTable const table =
        buildTimingTable({-0.2475, -0.2475, -0.2552, -0.2525, -0.2511, -0.2171, -0.2313, -0.2209}, nullptr,
                         {-0.1837, -0.1837, -0.1936, -0.1501, -0.1235, -0.008349, 0.0003816, 0.007197});
    return table;
}

CompTimingTable const& compTimingTableC()
{
    static std::vector<double> const row10 = {0.5144, 0.5144, 0.5108, -0.1448, 0.01993, 2.948, 5.234, 6.472};
    static CompTimingTable const table =
        buildTimingTable({0.5154, 0.5154, 0.5376, 0.4577, 0.241, 0.6703, 0.5578, 0.5622}, &row10,
                         {8.378, 8.378, 8.378, 8.379, 8.379, 8.379, 8.011, 8.011});
    return table;
}

std::array<double, shaperTableSize> const& shaperTable()
{
    static std::array<double, shaperTableSize> const table = [] {
        // g(u) = u up to a, then a cubic a + h (t - t^3 / 3) over t = (u - a) / h in [0, 1] whose
        // slope 1 - t^2 falls from 1 to 0, so value and slope join both neighbours; flat from b.
        // a is chosen so that the cubic ends exactly at the ceiling: a + 2h / 3 = c.
        double const c = shaperCeiling;
        double const b = 1.3;
        double const a = 3.0 * c - 2.0 * b;
        double const h = b - a;
        std::array<double, shaperTableSize> t{};
        for (std::size_t k = 0; k < shaperTableSize; ++k)
        {
            double const x = (double(k) - 1023.0) / 511.5;
            double const u = std::fabs(x);
            double g;
            if (u <= a)
                g = u;
            else if (u < b)
            {
                double const s = (u - a) / h;
                g = a + h * (s - s * s * s / 3.0);
            }
            else
                g = c;
            t[k] = std::copysign(g, x);
        }
        return t;
    }();
    return table;
}

std::array<double, toneBaseSize> const& toneBaseCurve()
{
    static std::array<double, toneBaseSize> const curve = toneCurve<toneBaseSize>(15700.0, -45.0);
    return curve;
}

std::array<double, toneHalfAmountSize> const& toneHalfAmountCurve()
{
    static std::array<double, toneHalfAmountSize> const curve = toneCurve<toneHalfAmountSize>(8900.0, -60.0);
    return curve;
}

std::array<double, toneFullAmountSize> const& toneFullAmountCurve()
{
    static std::array<double, toneFullAmountSize> const curve = toneCurve<toneFullAmountSize>(8200.0, -62.0);
    return curve;
}
} // namespace TNWProductDspTables
