#include "product/dsp/TNWCompressorGainComputer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/maths/TNWPlatformCPU.h"
#include "product/dsp/TNWPeakRuns.h"
#include "dsp/TNWScalarExp.h"
#include "vector/vTNW.h"

namespace
{
constexpr unsigned lastGainColumn = TNWProductDspTables::compGainColumns - 1;  // 63
constexpr unsigned lastAmountRow = TNWProductDspTables::compAmountRows - 1;    // 20
constexpr unsigned lastTimingColumn = TNWProductDspTables::compTimingColumns - 1; // 22
constexpr double decibelsPerNeper = 8.685889638065037;   // 20 / ln 10
constexpr double nepersPerDecibel = 0.11512925464970228; // ln 10 / 20
/// The shortest release time constant (before the time scale), so release never jumps.
constexpr double minimumReleaseTau = 0.015;

/// exp(-z) for z >= 0 (or +inf). Below 1/64, where the smoothing nearly always runs, a degree-6
/// Taylor polynomial (error below z^7 / 5040 < 5e-17) in Estrin's form, much shorter on the
/// serial chain than the library call.
inline double decay(double z)
{
    if (z < 0.015625)
    {
        double const z2 = z * z;
        double const high = (1.0 / 24.0 - z * (1.0 / 120.0)) + z2 * (1.0 / 720.0);
        return (1.0 - z) + z2 * ((0.5 - z * (1.0 / 6.0)) + z2 * high);
    }
    return tnw::scalarExp(-z);
}

/// decay of both lanes, each as decay gives it.
inline tnw::DoublePair decay(tnw::DoublePair z)
{
    if (!(z[0] < 0.015625 && z[1] < 0.015625))
        return tnw::DoublePair{decay(z[0]), decay(z[1])};
    tnw::DoublePair const z2 = z * z;
    tnw::DoublePair const high = (1.0 / 24.0 - z * (1.0 / 120.0)) + z2 * (1.0 / 720.0);
    return (1.0 - z) + z2 * ((0.5 - z * (1.0 / 6.0)) + z2 * high);
}

/// timingPosition, inline for the per-sample loop (no call per sample).
inline double columnPosition(double levelDb, double thresholdDb)
{
    double const over = levelDb > thresholdDb ? levelDb - thresholdDb : 0.0;
    double m = (-over - thresholdDb) / 3.0;
    if (!(m > 0.0))
        m = 0.0; // also NaN
    else if (m > double(lastTimingColumn))
        m = double(lastTimingColumn);
    return double(lastTimingColumn) - m;
}

/// The smoothing factor straight from the rate's exponent: exp(-exp(x)) from one table and one
/// polynomial, for the exponents the smoothing meets (rates from about 4e-11 to 1), instead of an
/// exponential and then the decay polynomial one after the other on the serial chain. Entry k
/// holds the degree-5 Taylor polynomial of exp(-exp(x0 + t/32)) in t (|t| <= 1/2) at
/// x0 = decayTableLow + k/32, its coefficients computed in long double: the truncation is below
/// 2e-14 of the rate (the rate, 1 - the factor, is what the smoothing uses), where the rounding of
/// the factor itself stays as it was.
constexpr double decayTableLow = -24.0;
constexpr double decayTableHigh = 0.0;
constexpr double decayTableStepsPerUnit = 32.0;
constexpr unsigned decayTableSize = unsigned((decayTableHigh - decayTableLow) * decayTableStepsPerUnit) + 1;
constexpr unsigned decayDegree = 5;

struct DecayEntry
{
    double c[decayDegree + 1];
};

std::array<DecayEntry, decayTableSize> const& decayTable()
{
    static std::array<DecayEntry, decayTableSize> const table = [] {
        std::array<DecayEntry, decayTableSize> t{};
        constexpr unsigned terms = decayDegree + 1;
        for (unsigned k = 0; k < decayTableSize; ++k)
        {
            long double const x0 = (long double)decayTableLow + (long double)k / (long double)decayTableStepsPerUnit;
            long double const u = std::exp(x0);
            long double const h = 1.0L / (long double)decayTableStepsPerUnit; // x = x0 + h t
            // g(t) = -u (e^(h t) - 1), then exp(g) as a power series in t, truncated at the degree.
            long double g[terms] = {};
            long double factorial = 1.0L, power = 1.0L;
            for (unsigned m = 1; m < terms; ++m)
            {
                factorial *= (long double)m;
                power *= h;
                g[m] = -u * power / factorial;
            }
            long double result[terms] = {1.0L};
            long double term[terms] = {1.0L}; // g^m / m!
            for (unsigned m = 1; m < terms; ++m)
            {
                long double next[terms] = {};
                for (unsigned a = 0; a < terms; ++a)
                    for (unsigned b = 1; a + b < terms; ++b)
                        next[a + b] += term[a] * g[b];
                for (unsigned a = 0; a < terms; ++a)
                {
                    term[a] = next[a] / (long double)m;
                    result[a] += term[a];
                }
            }
            long double const f0 = std::exp(-u);
            for (unsigned a = 0; a < terms; ++a)
                t[k].c[a] = double(f0 * result[a]);
        }
        return t;
    }();
    return table;
}

/// True when both exponents lie where the table serves (so never for NaN or infinities).
inline bool inDecayTable(tnw::DoublePair x)
{
    constexpr double top = decayTableHigh - 0.5 / decayTableStepsPerUnit;
    return x[0] >= decayTableLow && x[0] < top && x[1] >= decayTableLow && x[1] < top;
}

/// base + scale x the polynomials of two entries (lane 0 and lane 1) at t (in steps of the table
/// from each entry's exponent). Accurate for |t| <= 1/2, where the truncation is below 2e-14 of
/// the rate, and still within 2e-12 of it for |t| <= 1. The scale enters the polynomial's two
/// halves apart: where scale and base are ready before t's square is, the result is then only one
/// fused step behind the polynomial's inner part.
inline tnw::DoublePair scaledDecayPolynomial(tnw::DoublePair t, double const* e0, double const* e1,
                                             tnw::DoublePair scale, tnw::DoublePair base)
{
    using tnw::DoublePair;
    auto pair = [&](unsigned a) -> DoublePair { return _mm_loadh_pd(_mm_load_sd(e0 + a), e1 + a); };
    DoublePair const t2 = t * t;
    DoublePair const low = pair(0) + pair(1) * t;
    DoublePair const mid = pair(2) + pair(3) * t;
    DoublePair const high = pair(4) + pair(5) * t;
    DoublePair const scaledLow = base + scale * low;
    return scaledLow + (scale * t2) * (mid + t2 * high);
}

/// The polynomials alone.
inline tnw::DoublePair decayPolynomial(tnw::DoublePair t, double const* e0, double const* e1)
{
    return scaledDecayPolynomial(t, e0, e1, tnw::DoublePair{1.0, 1.0}, tnw::DoublePair{0.0, 0.0});
}

/// exp(-exp(x)) of both lanes, each in the table's range (inDecayTable).
inline tnw::DoublePair decayOfExponent(tnw::DoublePair x, DecayEntry const* table)
{
    using tnw::DoublePair;
    DoublePair const scaled = (x - decayTableLow) * decayTableStepsPerUnit;
    DoublePair const kd = scaled + tnw::detail::expShift;
    DoublePair const t = scaled - (kd - tnw::detail::expShift); // -1/2 .. 1/2
    __m128i const bits = _mm_castpd_si128(kd);
    auto const k0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bits));
    auto const k1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(bits, bits)));
    return decayPolynomial(t, table[k0].c, table[k1].c);
}

/// How a smoothing step finds its factor, for both columns at once: from the nearest table
/// entry's polynomial at t while the newest output moved the exponent by at most an entry's width
/// (|t| <= 1), at the release's cap where both columns surely take it, else straight from the
/// exponent. Exponents are on the decay table's scale.
struct DecayPaths
{
    tnw::DoublePair releaseCap;
    tnw::DoublePair cappedDecay;
    /// Below lnReleaseFree (an exponent) and freeScaled (scaled) a release is surely under the
    /// cap; above capSureScaled it surely takes it.
    double lnReleaseFree;
    double capSureScaled;
    double freeScaled;
    DecayEntry const* entries;

    /// base + away x the factor of a step whose exponent is `now`, t from the entry `nearest` (as
    /// the bits of the entry's index plus expShift).
    [[gnu::always_inline]] tnw::DoublePair step(tnw::DoublePair t, tnw::DoublePair nearest, tnw::DoublePair now,
                                                bool rising, tnw::DoublePair away, tnw::DoublePair base) const
    {
        bool const belowCap = rising || (now[0] < freeScaled && now[1] < freeScaled);
        if (belowCap && _mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), t), _mm_set1_pd(1.0))) == 3)
        {
            __m128i const bits = _mm_castpd_si128(nearest);
            auto const e0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bits));
            auto const e1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(bits, bits)));
            return scaledDecayPolynomial(t, entries[e0].c, entries[e1].c, away, base);
        }
        bool const capped = !rising && now[0] > capSureScaled && now[1] > capSureScaled;
        // Capped: both columns at the release's shortest time constant.
        tnw::DoublePair const factor = capped ? cappedDecay : direct(now, rising);
        return base + away * factor;
    }

    /// The direct path: the factor from the exponent itself.
    [[gnu::always_inline]] tnw::DoublePair direct(tnw::DoublePair scaledExponent, bool rising) const
    {
        tnw::DoublePair const exponent = scaledExponent * (1.0 / decayTableStepsPerUnit) + decayTableLow;
        if (inDecayTable(exponent) && (rising || (exponent[0] < lnReleaseFree && exponent[1] < lnReleaseFree)))
            return decayOfExponent(exponent, entries);
        tnw::DoublePair rate = tnw::scalarExp(exponent);
        if (!rising)
            rate = releaseCap < rate ? releaseCap : rate; // std::min
        return decay(rate);
    }
};

/// The logarithm of a rate timeScale / multiplier on the decay table's scale (exponent minus the
/// table's start, times its steps per unit). A multiplier of 0 (or below) makes tau 0: the rate is
/// infinite and the step jumps (release is then held at its shortest time constant).
inline double scaledLnRate(double lnTimeScale, double multiplier)
{
    double const ln = multiplier > 0.0 ? lnTimeScale - std::log(multiplier) : std::numeric_limits<double>::infinity();
    return (ln - decayTableLow) * decayTableStepsPerUnit;
}
} // namespace

double TNWCompressorGainComputer::ScaledLnRate::convert(double lnTimeScale, double multiplier) noexcept
{
    cachedMultiplier = multiplier;
    cached = scaledLnRate(lnTimeScale, multiplier);
    valid = true;
    return cached;
}

TNWCompressorGainComputer::RateConstants::RateConstants(double timeScale)
    : lnTimeScale(std::log(timeScale)), maxReleaseRate(timeScale / minimumReleaseTau)
{
    // A release whose rate would exceed the cap is the cap, whatever by how much: where the
    // exponent is clearly above the cap's logarithm (by far more than the exponential's error),
    // the rate's exponential is not needed and the decay is the cap's.
    double const lnReleaseCapSure = std::log(maxReleaseRate) + 1e-9;
    // Below this every release is surely under the cap (by far more than the rounding).
    lnReleaseFree = std::log(maxReleaseRate) - 1e-9;
    capSureScaled = (lnReleaseCapSure - decayTableLow) * decayTableStepsPerUnit;
    freeScaled = (lnReleaseFree - decayTableLow) * decayTableStepsPerUnit;
}

double TNWCompressorGainComputer::smoothingDecay(double exponent)
{
    tnw::DoublePair const x{exponent, exponent};
    if (inDecayTable(x))
        return decayOfExponent(x, decayTable().data())[0];
    return decay(tnw::scalarExp(exponent));
}

TNWCompressorGainComputer::TNWCompressorGainComputer(TNWAudioConfig const& config, unsigned outputChannels)
    : lookAhead(static_cast<std::uint32_t>(std::lround(24.0 * config.sampleRate / 88200.0))),
      averagingLength(static_cast<std::uint32_t>(std::lround(80.0 * config.sampleRate / 88200.0))),
      timeScale(1000.0 / (640.0 * config.sampleRate)),
      detectorBuffer(std::make_unique<TNWAudioBuffer<double>>(outputChannels, config.blockSize + lookAhead)),
      runningMax(std::make_unique<TNWConsecMax<double>>(config.blockSize, lookAhead)),
      channelGain(config.numChannels, config.blockSize), gainReductionDb(outputChannels, 0.0f),
      thresholdDb(config.blockSize, true), makeupGain(config.blockSize, true), levelRuns(config.blockSize, true),
      amountEasing(config), attackEasing(config), releaseEasing(config), timingTableA(&TNWProductDspTables::compTimingTableA()),
      timingTableB(&TNWProductDspTables::compTimingTableB()), timingTableC(&TNWProductDspTables::compTimingTableC()),
      rateConstants(timeScale), pieceTarget(smoothingPiece, true), pieceWeight(smoothingPiece, true), pieceColumns(smoothingPiece, true),
      pieceColumnPairs(smoothingPiece), runningSums(outputChannels)
{
    decayTable(); // built here, never on the audio thread
    fusedSmoothing = tnw::platform::processorHasFMA3() && tnw::platform::processorLevel() >= 8;
    for (unsigned c = 0; c < outputChannels; ++c)
        grHistory.push_back(std::make_unique<TNWCircularBuffer<double>>(1, config.blockSize + averagingLength, true));

    attackEasing.span = 4.0;
    attackEasing.rate = (80.0 / 3.0) / config.sampleRate;
    releaseEasing.span = 4.0;
    releaseEasing.rate = (80.0 / 3.0) / config.sampleRate;
    amountEasing.span = 20.0;
    amountEasing.rate = (200.0 / 3.0) / config.sampleRate;
    amountEasing.lowerLimit = 0.0;
    amountEasing.upperLimit = double(lastAmountRow);

    auto const& table = TNWProductDspTables::compGainTable();
    for (unsigned r = 0; r <= lastAmountRow; ++r)
        grTableRows[r] = table[r].data();
}

void TNWCompressorGainComputer::reset()
{
    for (auto& history : grHistory)
        history->clear();
    for (auto& running : runningSums)
        running.valid = false;
    sharingChannelZero = false;
}

double TNWCompressorGainComputer::timingPosition(double levelDb, double thresholdDb)
{
    return columnPosition(levelDb, thresholdDb);
}

void TNWCompressorGainComputer::interpolateTimingRows(double amount)
{
    // The eased amount is limited to 0..20, so both rows exist; row 20 blends with itself.
    auto const r = static_cast<unsigned>(std::floor(amount));
    assert(r <= lastAmountRow);
    double const fr = amount - double(r);
    unsigned const r1 = std::min(r + 1, lastAmountRow);
    unsigned const count = TNWProductDspTables::compTimingColumns;
    auto blend = [&](TNWProductDspTables::CompTimingTable const& table, double* row) {
        vTNW_vsMul(table[r].data(), 1.0 - fr, row, count);
        vTNW_vsMulAdd(table[r1].data(), fr, row, row, count);
    };
    blend(*timingTableA, timingRowA.data());
    blend(*timingTableB, timingRowB.data());
    blend(*timingTableC, timingRowC.data());

    // What the smoothing reads while the amount stays here: each column with the next one (the
    // last with itself), and the gain table's two rows blended (the bilinear interpolation's
    // amount step done once).
    for (unsigned q = 0; q < count; ++q)
    {
        unsigned const q1 = std::min(q + 1, lastTimingColumn);
        settledPairs[q] = makeColumnPair(timingRowA[q], timingRowB[q], timingRowC[q], timingRowA[q1], timingRowB[q1],
                                         timingRowC[q1]);
    }
    double const ac = std::clamp(amount, 0.0, double(lastAmountRow));
    auto const g = static_cast<unsigned>(ac);
    double const fg = ac - double(g);
    unsigned const g1 = std::min(g, lastAmountRow - 1) + 1;
    for (unsigned k = 0; k <= lastGainColumn; ++k)
        settledGainRow[k] = grTableRows[g][k] + (grTableRows[g1][k] - grTableRows[g][k]) * fg;
}

TNWCompressorGainComputer::ColumnPair TNWCompressorGainComputer::makeColumnPair(double a0, double b0, double c0,
                                                                                double a1, double b1,
                                                                                double c1) const
{
    double const inverseW = 1.0 / double(averagingLength);
    using tnw::DoublePair;
    DoublePair const a{a0, a1}, b{b0, b1}, c{c0, c1};
    return {(a + b) * decayTableStepsPerUnit, (a - b) * decayTableStepsPerUnit, b * inverseW * decayTableStepsPerUnit,
            c, 0.75 * c};
}

TNWCompressorGainComputer::ColumnPair TNWCompressorGainComputer::columnPair(double amount, unsigned column) const
{
    auto const r = static_cast<unsigned>(std::floor(amount));
    double const fr = amount - double(r);
    unsigned const r1 = std::min(r + 1, lastAmountRow);
    unsigned const next = std::min(column + 1, lastTimingColumn);
    auto at = [&](TNWProductDspTables::CompTimingTable const& table, unsigned q) {
        return table[r1][q] * fr + table[r][q] * (1.0 - fr);
    };
    return makeColumnPair(at(*timingTableA, column), at(*timingTableB, column), at(*timingTableC, column),
                          at(*timingTableA, next), at(*timingTableB, next), at(*timingTableC, next));
}

// The per-sample smoothing of the reduction, compiled twice: for every processor, and with AVX2 and FMA
// for those that have them, where the multiply-adds may be fused (one instruction and one
// rounding: a shorter chain) and the block-wise part vectorised. The build keeps fusion off
// everywhere else; the two forms differ by rounding only, and each gives the same results run
// after run.
//
// Each step depends on the previous output and on the running sum of the last W outputs. Only
// that chain runs sample by sample: the block is cut into pieces, and for each piece what does
// not depend on the outputs (the target T, the timing columns and their blend weight) is computed
// first, over the whole piece (prepareColumns), where the compiler can vectorise it. The chain is
// kept short: the sum before sample i is the part known a sample earlier plus the newest output
// (s = split + yIn); the smoothing factor comes from the table entry picked with the sum one
// output older, its polynomial evaluated at t = 32 (exponent - entry), which is split-known plus
// a multiple of yIn. So the chain runs from yIn through one multiply-add to t, the polynomial, the
// step and the sum of the two columns, while the choice of the entry and of the path run beside
// it. Where the newest output moved the exponent by more than an entry's width (a fast attack),
// near the release's cap or outside the table, the step takes the direct path.
[[gnu::always_inline]] inline void TNWCompressorGainComputer::prepareColumns(unsigned from, unsigned count,
                                                                             double const* level)
{
    double const* threshold = thresholdDb.data() + from;
    if (!amountEasing.isRamping())
        prepareSettledColumns(count, level + from, threshold);
    else
        prepareRampingColumns(from, count, level + from, threshold);
}

[[gnu::always_inline]] inline void TNWCompressorGainComputer::prepareSettledColumns(unsigned count, double const* level,
                                                                                    double const* threshold)
{
    double* T = pieceTarget.data();
    double* weight = pieceWeight.data();
    unsigned* column = pieceColumns.data();
    // The amount is settled: the gain table's row and the timing columns were blended for it
    // (interpolateTimingRows); every sample reads them by its first column.
    double const* G = settledGainRow.data();
    // Four samples at a time in the compiler's generic vectors (AVX where the caller has it),
    // the last ones padded; lane for lane the same arithmetic as one sample alone. The whole parts
    // are truncations (the values are never negative), converted four at once. The pieces are a
    // multiple of four long, so a padded tail's four results still fit in them.
    static_assert(smoothingPiece % 4 == 0);
    using Quad = tnw::DoubleQuad;
    using Whole = int __attribute__((vector_size(16)));
    Quad const zero{}, lastGain = zero + double(lastGainColumn), lastTiming = zero + double(lastTimingColumn);
    Whole const nextToLast = Whole{} + int(lastGainColumn - 1);
    for (unsigned i = 0; i < count; i += 4)
    {
        Quad L, theta;
        if (i + 4 <= count)
        {
            L = tnw::quadAt(level + i);
            theta = tnw::quadAt(threshold + i);
        }
        else
        {
            L = theta = zero;
            for (unsigned q = 0; i + q < count; ++q)
            {
                L[q] = level[i + q];
                theta[q] = threshold[i + q];
            }
        }
        auto const over = L > theta;
        Quad const above = over ? L - theta : zero;
        Quad const oc = above < lastGain ? above : lastGain;
        Whole const k = __builtin_convertvector(oc, Whole);
        Quad const fo = oc - __builtin_convertvector(k, Quad);
        Whole const k1 = (k < nextToLast ? k : nextToLast) + 1;
        Quad const g{G[k[0]], G[k[1]], G[k[2]], G[k[3]]};
        Quad const next{G[k1[0]], G[k1[1]], G[k1[2]], G[k1[3]]};
        tnw::quadAt(T + i) = over ? g + (next - g) * fo : zero;
        // columnPosition without branches.
        Quad m = (-above - theta) / 3.0;
        m = m > zero ? m : zero; // NaN too
        m = m < lastTiming ? m : lastTiming;
        Quad const j = lastTiming - m;
        Whole const i0 = __builtin_convertvector(j, Whole);
        tnw::quadAt(weight + i) = j - __builtin_convertvector(i0, Quad);
        std::memcpy(column + i, &i0, sizeof i0);
    }
}

[[gnu::always_inline]] inline void TNWCompressorGainComputer::prepareRampingColumns(unsigned from, unsigned count,
                                                                                    double const* level,
                                                                                    double const* threshold)
{
    double* T = pieceTarget.data();
    double* weight = pieceWeight.data();
    unsigned* column = pieceColumns.data();
    // The amount ramps: the tables are read at every sample's amount, and each sample's column
    // pair goes to the piece's own list.
    double const* amount = amountEasing.buffer() + from;
    for (unsigned i = 0; i < count; ++i)
    {
        double const L = level[i];
        double const theta = threshold[i];
        double const alpha = amount[i];
        double t = 0.0;
        if (L > theta)
        {
            double const ac = std::clamp(alpha, 0.0, double(lastAmountRow));
            auto const r = static_cast<unsigned>(ac);
            double const fr = ac - double(r);
            double const oc = std::min(L - theta, double(lastGainColumn));
            auto const k = static_cast<unsigned>(oc);
            double const fo = oc - double(k);
            unsigned const k1 = std::min(k, lastGainColumn - 1) + 1;
            unsigned const r1 = std::min(r, lastAmountRow - 1) + 1;
            double const* g0 = grTableRows[r];
            double const* g1 = grTableRows[r1];
            double const t0 = g0[k] + (g0[k1] - g0[k]) * fo;
            double const t1 = g1[k] + (g1[k1] - g1[k]) * fo;
            t = t0 + (t1 - t0) * fr;
        }
        T[i] = t;
        double const j = columnPosition(L, theta);
        auto const i0 = static_cast<unsigned>(j);
        weight[i] = j - double(i0);
        pieceColumnPairs[i] = columnPair(alpha, i0);
        column[i] = i;
    }
}

[[gnu::always_inline]] inline double TNWCompressorGainComputer::smoothBody(unsigned n, double const* level,
                                                                           double const* recent, double sum,
                                                                           double prev, double* y)
{
    using tnw::DoublePair;
    unsigned const W = averagingLength;
    double const* attack = attackEasing.buffer();
    double const* release = releaseEasing.buffer();

    // The time constant enters only as timeScale / tau, so the smoothing factor is
    // exp(-exp(ln(timeScale / multiplier) - a T -+ b d)): no division on the serial chain, and the
    // logarithms of the multipliers come once per block unless they ramp. Exponents are kept on
    // the decay table's scale: (exponent - its start) x its steps per unit.
    bool const attackRamps = attackEasing.isRamping();
    bool const releaseRamps = releaseEasing.isRamping();
    double const lnTimeScale = rateConstants.lnTimeScale;
    auto lnRateScaled = [lnTimeScale](double multiplier)
                            __attribute__((always_inline)) { return scaledLnRate(lnTimeScale, multiplier); };
    // Settled multipliers keep their logarithms from block to block.
    double const lnAttack = attackLn.of(lnTimeScale, attack[0]);
    double const lnRelease = releaseLn.of(lnTimeScale, release[0]);
    double const inverseW = 1.0 / double(W);
    DoublePair const releaseCap{rateConstants.maxReleaseRate, rateConstants.maxReleaseRate};
    // The capped decay is formed here, where the fused form fuses it as it does the steps.
    DecayPaths const paths{releaseCap,
                           decay(releaseCap),
                           rateConstants.lnReleaseFree,
                           rateConstants.capSureScaled,
                           rateConstants.freeScaled,
                           decayTable().data()};
    __m128d const lastEntry = _mm_set1_pd(double(decayTableSize - 1));

    // The outputs are kept in both lanes of a pair, as the lanes' sum leaves them and as both
    // columns read them.
    double split = sum;        // for sample 0 the whole sum is known
    DoublePair yIn{0.0, 0.0};   // the output that completes the sum (none for sample 0)
    DoublePair yPrev{prev, prev};
    // The sum one output older (split with the output before yIn in yIn's place) picks the entry.
    // It is kept as the previous step's split less its dropped value, plus that step's yIn and
    // yPrev: the newest output then reaches the entry through one add and one multiply-add.
    double olderKnown = sum;
    DoublePair olderNewest{0.0, 0.0};
    ColumnPair const* const pairs = amountEasing.isRamping() ? pieceColumnPairs.data() : settledPairs.data();
    for (unsigned from = 0; from < n; from += smoothingPiece)
    {
        unsigned const count = std::min(smoothingPiece, n - from);
        prepareColumns(from, count, level);
        double const* T = pieceTarget.data();
        double const* weight = pieceWeight.data();
        unsigned const* column = pieceColumns.data();

        // One step along attack or release: the output for sample i of the piece.
        // (Inlined: a lambda compiled on its own would not take the caller's instruction set.)
        auto step = [&](unsigned i, double s, bool rising) __attribute__((always_inline)) {
            ColumnPair const& c = pairs[column[i]];
            double const target = T[i];
            double const lnMultiplier = rising ? (attackRamps ? lnRateScaled(attack[from + i]) : lnAttack)
                                               : (releaseRamps ? lnRateScaled(release[from + i]) : lnRelease);
            // Attack: tau = exp(a T + b d) x attack, target T + cc d. Release: tau = max(0.015,
            // exp(a T - b d) x release), target T + 0.75 cc d. With d = T - sum / W the exponent
            // is k + slope x sum and the target goal - pull x sum. Both columns at once, one in
            // each lane.
            DoublePair const k = lnMultiplier - (rising ? c.aPlusB : c.aMinusB) * target;
            DoublePair const slope = rising ? c.slope : -c.slope;
            DoublePair const cc = rising ? c.c : c.cRelease;
            DoublePair const goal = target + cc * target;
            DoublePair const pull = cc * inverseW;
            // The column blend y = (1 - wj) y_i0 + wj y_i1 as the sum of the lanes.
            DoublePair const weights = DoublePair{1.0, 0.0} + DoublePair{-1.0, 1.0} * weight[i];

            // The entry nearest to the exponent with the sum one output older (held to the table;
            // a NaN to its start), and t for the exponent with the newest output.
            __m128d const predicted = (k + slope * olderKnown) + slope * olderNewest;
            __m128d const held = _mm_min_pd(_mm_max_pd(predicted, _mm_setzero_pd()), lastEntry);
            DoublePair const nearest = _mm_add_pd(held, _mm_set1_pd(tnw::detail::expShift));
            DoublePair const t = ((k - (nearest - tnw::detail::expShift)) + slope * split) + slope * yIn;
            // y_q = target + (prev - target) x decay, weighted. The weights are never negative,
            // so the weighted target is max(0, weighted sum); it and the weighted distance are
            // ready before the decay is, and join it inside its polynomial.
            DoublePair const weightedPull = weights * pull;
            DoublePair weightedTarget = (weights * goal - weightedPull * split) - weightedPull * yIn;
            weightedTarget = _mm_max_pd(weightedTarget, _mm_setzero_pd()); // std::max(0, target)
            DoublePair const away = weights * yPrev - weightedTarget;

            DoublePair const yq = paths.step(t, nearest, k + slope * s, rising, away, weightedTarget);
            return yq + DoublePair{yq[1], yq[0]};
        };
        // Samples first .. last - 1 of the piece, each dropping `old[i]` from the sum.
        auto run = [&](unsigned first, unsigned last, double const* old) __attribute__((always_inline)) {
            for (unsigned i = first; i < last; ++i)
            {
                double const s = split + yIn[0];
                bool const rising = T[i] - s * inverseW >= 0.0; // d >= 0
                DoublePair const yi = rising ? step(i, s, true) : step(i, s, false);
                olderKnown = split - old[i];
                olderNewest = yIn + yPrev;
                split = s - old[i];
                y[from + i] = yi[0];
                yPrev = yi;
                yIn = yi;
            }
        };
        // The history's values leave the sum first, then this block's outputs.
        unsigned const fromHistory = from < W ? std::min(count, W - from) : 0u;
        run(0, fromHistory, recent + from);
        run(fromHistory, count, y + from - W);
    }
    return split + yIn[0]; // the sum of the newest W outputs
}

double TNWCompressorGainComputer::smoothPlain(unsigned n, double const* level, double const* recent, double sum,
                                              double prev, double* y)
{
    return smoothBody(n, level, recent, sum, prev, y);
}

// Fusion is allowed for this function alone (the build's -ffp-contract=off holds everywhere else).
[[gnu::target("avx2,fma"), gnu::optimize("fp-contract=fast")]] double
TNWCompressorGainComputer::smoothFma(unsigned n, double const* level, double const* recent, double sum, double prev,
                                     double* y)
{
    return smoothBody(n, level, recent, sum, prev, y);
}

void TNWCompressorGainComputer::jumpTo(double amount, double attack, double release)
{
    amountEasing.jumpTo(amount);
    attackEasing.jumpTo(attack);
    releaseEasing.jumpTo(release);
}

void TNWCompressorGainComputer::processEasings(unsigned n)
{
    amountEasing.process(n);
    attackEasing.process(n);
    releaseEasing.process(n);
}

void TNWCompressorGainComputer::setSteadyThresholdAndMakeup(double threshold, double makeup, unsigned n)
{
    vTNW_vFill(thresholdDb.data(), threshold, n);
    makeupGain[0] = makeup;
}

void TNWCompressorGainComputer::shareChannelZero(unsigned n)
{
    for (unsigned c = 1; c < channelGain.numChannels(); ++c)
        vTNW_vCopy(channelGain.channel(0), channelGain.channel(c), n);
    sharingChannelZero = true;
}

void TNWCompressorGainComputer::separateChannels()
{
    if (!sharingChannelZero)
        return;
    sharingChannelZero = false;
    // The newest W values: the moving average's and the last output.
    TNWCircularBuffer<double> const& first = *grHistory[0];
    unsigned const W = averagingLength;
    double const* newest = first.channel(0) + first.readIndex() + first.size() - W;
    for (unsigned c = 1; c < grHistory.size(); ++c)
    {
        double const* sources[1] = {newest};
        grHistory[c]->write(sources, 0, W);
        runningSums[c].valid = false;
    }
}

void TNWCompressorGainComputer::compute(unsigned n, unsigned channel, TNWEasingFloat<double> const& mixEasing,
                                        TNWEasingFloat<double> const& sidechainBlendEasing)
{
    if (n == 0)
        return;
    double const* level = measureLevels(n);
    double* y = channelGain.channel(channel);
    smoothReduction(n, channel, level, y);
    measureGainChange(n, channel, y, mixEasing);
    applyMakeupAndMix(n, y, mixEasing, sidechainBlendEasing);
}

double* TNWCompressorGainComputer::measureLevels(unsigned n)
{
    runningMax->process(detectorBuffer->channel(0), lookAhead + 1, n);
    // A peak holds while it stays in the window, so the peaks come in runs of equal values: the
    // logarithm runs once per run (each run's first value gathered, converted, spread back; the
    // same values as converting every sample).
    double* level = runningMax->output.data();
    double* firsts = levelRuns.data();
    bool const wide = tnw::peakruns::wideAvailable();
    unsigned const runs = tnw::peakruns::gather(level, firsts, n, wide);
    vTNW_vLog(firsts, firsts, runs);
    vTNW_vsMul(firsts, decibelsPerNeper, firsts, runs);
    tnw::peakruns::spread(level, firsts, runs, n, wide);
    return level;
}

void TNWCompressorGainComputer::followAmount(double alpha)
{
    if (!cachedAmountValid || alpha != cachedAmount)
    {
        cachedAmount = alpha;
        cachedAmountValid = true;
        interpolateTimingRows(alpha);
    }
}

void TNWCompressorGainComputer::smoothReduction(unsigned n, unsigned channel, double const* level, double* y)
{
    // The history's last W values and their sum: the ring keeps every value twice, so the W up to
    // the write position, read from the second copy on, are contiguous.
    TNWCircularBuffer<double>& history = *grHistory[channel];
    unsigned const W = averagingLength;
    double const* newestEnd = history.channel(0) + history.writeIndex() + history.size();
    double const* recent = newestEnd - W;
    // The sum of those W values: summed afresh in order when this block covers the whole window, when
    // the history changed outside the smoothing, or after exactSumInterval samples; else the sum
    // the last block's smoothing ran on (its rounding drift stays far below the sum's own
    // precision over that span).
    RunningSum& running = runningSums[channel];
    double sum = running.sum;
    if (!running.valid || n >= W || running.samples >= exactSumInterval)
    {
        sum = 0.0;
        vTNW_sum(recent, &sum, W);
        running.samples = 0;
    }
    double const prev = newestEnd[-1];

    // The timing rows (and what the smoothing reads of them) follow the amount: once here while
    // it is settled; a ramping amount is read sample by sample, and the rows end at its last value.
    bool const amountRamps = amountEasing.isRamping();
    if (!amountRamps)
        followAmount(amountEasing.buffer()[0]);
    running.sum = fusedSmoothing ? smoothFma(n, level, recent, sum, prev, y) : smoothPlain(n, level, recent, sum, prev, y);
    running.samples += n;
    running.valid = std::isfinite(running.sum); // a non-finite sum is never carried
    if (amountRamps)
        followAmount(amountEasing.buffer()[n - 1]);

    double const* newest = y;
    history.write(&newest, 0, n);
}

void TNWCompressorGainComputer::measureGainChange(unsigned n, unsigned channel, double const* y,
                                                  TNWEasingFloat<double> const& mixEasing)
{
    // The gain change in dB is the reduction negated: the smallest change is the largest
    // reduction, negated.
    double largest = 0.0;
    vTNW_max(y, &largest, n);
    gainReductionDb[channel] = static_cast<float>(mixEasing.value()) * static_cast<float>(-largest);
}

void TNWCompressorGainComputer::applyMakeupAndMix(unsigned n, double* y, TNWEasingFloat<double> const& mixEasing,
                                                  TNWEasingFloat<double> const& sidechainBlendEasing)
{
    // Steady makeup M and master mix mu: the gain (exp(-c y) M)^mu is exp(mu (ln M - c y)), one
    // pass and one exponential (mu = 0: exactly 1).
    bool const makeupRamps = amountEasing.isRamping() || sidechainBlendEasing.isRamping();
    if (!makeupRamps && !mixEasing.isRamping())
    {
        double const mu = mixEasing.value();
        if (mu == 0.0)
            vTNW_vFill(y, 1.0, n);
        else
        {
            if (!(makeupGain[0] == steadyMakeup))
            {
                steadyMakeup = makeupGain[0];
                steadyMakeupLn = std::log(steadyMakeup);
            }
            vTNW_vsMulsAdd(y, -nepersPerDecibel * mu, mu * steadyMakeupLn, y, n);
            vTNW_vExp(y, y, n);
        }
        return;
    }

    // Otherwise: linear, with the makeup; the negation rides on the conversion factor (exactly).
    vTNW_vsMul(y, -nepersPerDecibel, y, n);
    vTNW_vExp(y, y, n);
    if (makeupRamps)
        vTNW_vMul(makeupGain.data(), y, n);
    else
        vTNW_vsMul(y, makeupGain[0], y, n);

    // Then the master mix scales the whole gain change in dB, makeup included.
    if (mixEasing.isRamping())
    {
        vTNW_vPow(y, mixEasing.buffer(), y, n);
        return;
    }
    double const mu = mixEasing.value();
    if (mu == 1.0)
        return;
    if (mu == 0.0)
    {
        vTNW_vFill(y, 1.0, n);
        return;
    }
    vTNW_vLog(y, y, n);
    vTNW_vsMul(y, mu, y, n);
    vTNW_vExp(y, y, n);
}
