#include "TNWCompressorGainComputer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "TNWPlatformCPU.h"
#include "TNWScalarExp.h"
#include "vTNW.h"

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
    double const* e0 = table[k0].c;
    double const* e1 = table[k1].c;
    auto pair = [&](unsigned a) -> DoublePair { return _mm_loadh_pd(_mm_load_sd(e0 + a), e1 + a); };
    DoublePair const t2 = t * t;
    DoublePair const low = pair(0) + pair(1) * t;
    DoublePair const mid = pair(2) + pair(3) * t;
    DoublePair const high = pair(4) + pair(5) * t;
    return low + t2 * (mid + t2 * high);
}
} // namespace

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
      timingTableB(&TNWProductDspTables::compTimingTableB()), timingTableC(&TNWProductDspTables::compTimingTableC())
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
}

// The per-sample smoothing (step 3), compiled twice: for every processor, and with AVX2 and FMA
// for those that have them, where the multiply-adds of the serial chain may be fused (one
// instruction and one rounding: a shorter chain). The build keeps fusion off everywhere else; the
// two forms differ by rounding only, and each gives the same results run after run.
[[gnu::always_inline]] inline void TNWCompressorGainComputer::smoothBody(unsigned n, double const* level,
                                                                         double const* recent, double sum,
                                                                         double prev, double* y)
{
    unsigned const W = averagingLength;
    double const* amount = amountEasing.buffer();
    double const* attack = attackEasing.buffer();
    double const* release = releaseEasing.buffer();
    double const* threshold = thresholdDb.data();

    // The time constant enters only as timeScale / tau, so the smoothing factor is
    // exp(-exp(ln(timeScale / multiplier) - a T -+ b d)): no division on the serial chain, and the
    // logarithms of the multipliers come once per block unless they ramp.
    double const lnTimeScale = std::log(timeScale);
    bool const attackRamps = attackEasing.isRamping();
    bool const releaseRamps = releaseEasing.isRamping();
    // A multiplier of 0 (or below) makes tau 0: the rate is infinite and the step jumps (release
    // is then held at its shortest time constant).
    auto lnRate = [lnTimeScale](double multiplier) {
        return multiplier > 0.0 ? lnTimeScale - std::log(multiplier) : std::numeric_limits<double>::infinity();
    };
    double lnAttack = lnRate(attack[0]);
    double lnRelease = lnRate(release[0]);
    double const maxReleaseRate = timeScale / minimumReleaseTau;
    double const inverseW = 1.0 / double(W);
    // A release whose rate would exceed the cap is the cap, whatever by how much: where the
    // exponent is clearly above the cap's logarithm (by far more than the exponential's error),
    // the rate's exponential is not needed and the decay is the cap's.
    tnw::DoublePair const releaseCap{maxReleaseRate, maxReleaseRate};
    tnw::DoublePair const cappedDecay = decay(releaseCap);
    double const lnReleaseCapSure = std::log(maxReleaseRate) + 1e-9;
    // Below this every release is surely under the cap (by far more than the rounding).
    double const lnReleaseFree = std::log(maxReleaseRate) - 1e-9;
    DecayEntry const* const decayEntries = decayTable().data();

    // 3. The smoothed reduction, sample by sample: each step depends on the previous output and
    // on the running average of the last W outputs. What does not (the target, the columns, the
    // rows) is computed beside that chain.
    for (unsigned i = 0; i < n; ++i)
    {
        double const L = level[i];
        double const theta = threshold[i];
        double const alpha = amount[i];

        double T = 0.0;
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
            T = t0 + (t1 - t0) * fr;
        }

        double const j = columnPosition(L, theta);
        auto const i0 = static_cast<unsigned>(j);
        unsigned const i1 = std::min(i0 + 1, lastTimingColumn);
        double const wj = j - double(i0);

        if (!cachedAmountValid || alpha != cachedAmount)
        {
            cachedAmount = alpha;
            cachedAmountValid = true;
            interpolateTimingRows(alpha);
        }
        if (attackRamps)
            lnAttack = lnRate(attack[i]);
        if (releaseRamps)
            lnRelease = lnRate(release[i]);

        // Attack: tau = exp(a T + b d) x attack, target T + cc d. Release: tau = max(0.015,
        // exp(a T - b d) x release), target T + 0.75 cc d. A tau of 0 gives rate +inf: y = target.
        // With d = T - sum/W, the exponent of the rate is k + beta sum and the target t - g sum,
        // with k, beta, t and g known before the sum is, so that only one multiply-add of each
        // lies on the chain from the sum to the next output. Both columns at once, one in each
        // lane (the arithmetic of each lane is that of one column on its own).
        using tnw::DoublePair;
        DoublePair const a{timingRowA[i0], timingRowA[i1]};
        DoublePair const b{timingRowB[i0], timingRowB[i1]};
        DoublePair const cc{timingRowC[i0], timingRowC[i1]};
        DoublePair const beta = b * inverseW;
        DoublePair const kAttack = lnAttack - (a + b) * T;
        DoublePair const kRelease = lnRelease - (a - b) * T;
        DoublePair const ccRelease = 0.75 * cc;
        DoublePair const tAttack = T + cc * T;
        DoublePair const tRelease = T + ccRelease * T;
        DoublePair const gAttack = cc * inverseW;
        DoublePair const gRelease = ccRelease * inverseW;
        // The column blend y = (1 - wj) y_i0 + wj y_i1 as the sum of the lanes.
        DoublePair const weights{1.0 - wj, wj};

        bool const rising = T - sum * inverseW >= 0.0; // d >= 0
        DoublePair const s{sum, sum};
        DoublePair const exponent = rising ? kAttack + beta * s : kRelease - beta * s;
        DoublePair decayFactor;
        if (!rising && exponent[0] > lnReleaseCapSure && exponent[1] > lnReleaseCapSure)
            decayFactor = cappedDecay; // both columns at the release's shortest time constant
        else if (inDecayTable(exponent) &&
                 (rising || (exponent[0] < lnReleaseFree && exponent[1] < lnReleaseFree)))
            decayFactor = decayOfExponent(exponent, decayEntries);
        else
        {
            DoublePair rate = tnw::scalarExp(exponent);
            if (!rising)
                rate = releaseCap < rate ? releaseCap : rate; // std::min
            decayFactor = decay(rate);
        }
        DoublePair target = rising ? tAttack - gAttack * s : tRelease - gRelease * s;
        target = 0.0 < target ? target : DoublePair{0.0, 0.0}; // std::max(0, target)
        // y_q = target + (prev - target) x decay, weighted: the weighted parts are ready before
        // the decay is.
        DoublePair const yq = weights * target + (weights * (prev - target)) * decayFactor;
        double const yi = yq[0] + yq[1];

        sum = (sum - (i < W ? recent[i] : y[i - W])) + yi;
        y[i] = yi;
        prev = yi;
    }
}

void TNWCompressorGainComputer::smoothPlain(unsigned n, double const* level, double const* recent, double sum,
                                            double prev, double* y)
{
    smoothBody(n, level, recent, sum, prev, y);
}

// Fusion is allowed for this function alone (the build's -ffp-contract=off holds everywhere else).
[[gnu::target("avx2,fma"), gnu::optimize("fp-contract=fast")]] void
TNWCompressorGainComputer::smoothFma(unsigned n, double const* level, double const* recent, double sum, double prev,
                                     double* y)
{
    smoothBody(n, level, recent, sum, prev, y);
}

void TNWCompressorGainComputer::compute(unsigned n, unsigned channel, TNWEasingFloat<double> const& mixEasing,
                                        TNWEasingFloat<double> const& sidechainBlendEasing)
{
    if (n == 0)
        return;

    // 1. Level: the detector's peak over the look-ahead window, in dB (silence gives -inf).
    runningMax->process(detectorBuffer->channel(0), lookAhead + 1, n);
    // A peak holds while it stays in the window, so the peaks come in runs of equal values: the
    // logarithm runs once per run (each run's first value gathered, converted, spread back; the
    // same values as converting every sample).
    double* level = runningMax->output.data();
    double* firsts = levelRuns.data();
    firsts[0] = level[0];
    unsigned runs = 1;
    for (unsigned i = 1; i < n; ++i)
    {
        firsts[runs] = level[i];
        runs += level[i] != level[i - 1] ? 1u : 0u;
    }
    vTNW_vLog(firsts, firsts, runs);
    vTNW_vsMul(firsts, decibelsPerNeper, firsts, runs);
    // Backwards, so that each comparison still sees the peaks before they are replaced.
    unsigned run = runs - 1;
    for (unsigned i = n - 1; i > 0; --i)
    {
        bool const starts = level[i] != level[i - 1];
        level[i] = firsts[run];
        run -= starts ? 1u : 0u;
    }
    level[0] = firsts[0];

    // 2. The history's last W values (contiguous in the ring) and their sum.
    TNWCircularBuffer<double>& history = *grHistory[channel];
    unsigned const size = history.size();
    unsigned const W = averagingLength;
    double const* recent = history.channel(0) + (history.writeIndex() + size - W) % size;
    double sum = 0.0;
    vTNW_sum(recent, &sum, W);
    double prev = history.channel(0)[(history.writeIndex() + size - 1) % size];

    double* y = channelGain.channel(channel);
    if (fusedSmoothing)
        smoothFma(n, level, recent, sum, prev, y);
    else
        smoothPlain(n, level, recent, sum, prev, y);

    double const* newest = y;
    history.write(&newest, 0, n);

    // 4.-5. Gain change in dB (the reduction negated) and the meter value: the smallest change is
    // the largest reduction, negated.
    double largest = 0.0;
    vTNW_max(y, &largest, n);
    gainReductionDb[channel] = static_cast<float>(mixEasing.value()) * static_cast<float>(-largest);

    // 6.-8. Steady makeup M and master mix mu: the gain (exp(-c y) M)^mu is exp(mu (ln M - c y)),
    // one pass and one exponential (mu = 0: exactly 1).
    bool const makeupRamps = amountEasing.isRamping() || sidechainBlendEasing.isRamping();
    if (!makeupRamps && !mixEasing.isRamping())
    {
        double const mu = mixEasing.value();
        if (mu == 0.0)
            vTNW_vFill(y, 1.0, n);
        else
        {
            vTNW_vsMulsAdd(y, -nepersPerDecibel * mu, mu * std::log(makeupGain[0]), y, n);
            vTNW_vExp(y, y, n);
        }
        return;
    }

    // 6.-7. Linear, with the makeup; the negation rides on the conversion factor (exactly).
    vTNW_vsMul(y, -nepersPerDecibel, y, n);
    vTNW_vExp(y, y, n);
    if (makeupRamps)
        vTNW_vMul(makeupGain.data(), y, n);
    else
        vTNW_vsMul(y, makeupGain[0], y, n);

    // 8. The master mix scales the whole gain change in dB, makeup included.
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
