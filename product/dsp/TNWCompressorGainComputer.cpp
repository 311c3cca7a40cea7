#include "product/dsp/TNWCompressorGainComputer.h"

#include "vector/vTNW.h"

#include "product/defs/TNWUnits.h"
#include "product/dsp/kernels/TNWStageKernels.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
namespace smoothing = tnw_gain_smoothing;
constexpr unsigned lastGainColumn = TNWProductDspTables::compGainColumns - 1;     // 63
constexpr unsigned lastAmountRow = TNWProductDspTables::compAmountRows - 1;       // 20
constexpr unsigned lastTimingColumn = TNWProductDspTables::compTimingColumns - 1; // 22
static_assert(TNWProductDspTables::compGainColumns == smoothing::gainColumns
              && TNWProductDspTables::compAmountRows == smoothing::amountRows
              && TNWProductDspTables::compTimingColumns == smoothing::timingColumns);
static_assert(sizeof(TNWProductDspTables::CompTimingTable)
              == sizeof(double) * smoothing::amountRows * smoothing::timingColumns);
using tnw_units::decibelsPerNeper;
using tnw_units::nepersPerDecibel;
/// The shortest release time constant (before the time scale), so release never jumps.
constexpr double minimumReleaseTau = 0.015;

/// The smoothing factor straight from the rate's exponent: exp(-exp(x)) from one table and one
/// polynomial, for the exponents the smoothing meets (rates from about 4e-11 to 1), instead of an
/// exponential and then the decay polynomial one after the other on the serial chain. Entry k
/// holds the degree-5 Taylor polynomial of exp(-exp(x0 + t/32)) in t (|t| <= 1/2) at
/// x0 = decayTableLow + k/32, its coefficients computed in long double: the truncation is below
/// 2e-14 of the rate (the rate, 1 - the factor, is what the smoothing uses), where the rounding of
/// the factor itself stays as it was.
constexpr double decayTableLow = smoothing::decayTableLow;
constexpr double decayTableStepsPerUnit = smoothing::decayTableStepsPerUnit;
constexpr unsigned decayTableSize = smoothing::decayTableSize;
constexpr unsigned decayDegree = smoothing::decayCoefficients - 1;

struct DecayEntry
{
    double c[decayDegree + 1];
};
static_assert(sizeof(DecayEntry) == sizeof(double) * smoothing::decayCoefficients); // read as one array

/// timingPosition's rule.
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
    : lnTimeScale(std::log(timeScale)),
      maxReleaseRate(timeScale / minimumReleaseTau)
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
    return stageKernels().smoothingDecay(exponent, decayTable().data()->c);
}

TNWCompressorGainComputer::TNWCompressorGainComputer(TNWAudioConfig const& config, unsigned outputChannels)
    : lookAhead(static_cast<std::uint32_t>(std::lround(24.0 * config.sampleRate / 88200.0))),
      averagingLength(static_cast<std::uint32_t>(std::lround(80.0 * config.sampleRate / 88200.0))),
      timeScale(1000.0 / (640.0 * config.sampleRate)),
      detectorBuffer(std::make_unique<TNWAudioBuffer<double>>(outputChannels, config.blockSize + lookAhead)),
      runningMax(std::make_unique<TNWConsecMax<double>>(config.blockSize, lookAhead)),
      channelGain(config.numChannels, config.blockSize),
      gainReductionDb(outputChannels, 0.0f),
      thresholdDb(config.blockSize, true),
      makeupGain(config.blockSize, true),
      amountEasing(config),
      attackEasing(config),
      releaseEasing(config),
      timingTableA(&TNWProductDspTables::compTimingTableA()),
      timingTableB(&TNWProductDspTables::compTimingTableB()),
      timingTableC(&TNWProductDspTables::compTimingTableC()),
      rateConstants(timeScale),
      pieceTarget(smoothing::piece, true),
      pieceWeight(smoothing::piece, true),
      pieceColumns(smoothing::piece, true),
      pieceColumnPairs(smoothing::piece),
      runningSums(outputChannels)
{
    if (outputChannels >= 2)
    {
        secondPieceTarget = TNWArray<double>(smoothing::piece, true);
        secondPieceWeight = TNWArray<double>(smoothing::piece, true);
        secondPieceColumns = TNWArray<unsigned>(smoothing::piece, true);
        secondPieceColumnPairs.resize(smoothing::piece);
        secondLevels = TNWArray<double>(config.blockSize, true);
    }
    decayTable(); // built here, never on the audio thread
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

    TNWGainSmoothing& block = smoothingCall;
    block.averagingLength = averagingLength;
    block.level = runningMax->output.data();
    block.threshold = thresholdDb.data();
    block.attack = attackEasing.buffer();
    block.release = releaseEasing.buffer();
    block.amount = amountEasing.buffer();
    block.lnTimeScale = rateConstants.lnTimeScale;
    block.maxReleaseRate = rateConstants.maxReleaseRate;
    block.lnReleaseFree = rateConstants.lnReleaseFree;
    block.capSureScaled = rateConstants.capSureScaled;
    block.freeScaled = rateConstants.freeScaled;
    block.decayTable = decayTable().data()->c;
    block.settledColumns = settledPairs.data();
    block.settledGainRow = settledGainRow.data();
    block.gainRows = grTableRows.data();
    block.timingTables[0] = (*timingTableA)[0].data();
    block.timingTables[1] = (*timingTableB)[0].data();
    block.timingTables[2] = (*timingTableC)[0].data();
    block.pieceTarget = pieceTarget.data();
    block.pieceWeight = pieceWeight.data();
    block.pieceColumns = pieceColumns.data();
    block.pieceColumnPairs = pieceColumnPairs.data();

    // Channel 1 of a pair: the same but for its levels and scratch.
    if (outputChannels >= 2)
    {
        TNWGainSmoothing& second = secondSmoothingCall;
        second = block;
        second.level = secondLevels.data();
        second.pieceTarget = secondPieceTarget.data();
        second.pieceWeight = secondPieceWeight.data();
        second.pieceColumns = secondPieceColumns.data();
        second.pieceColumnPairs = secondPieceColumnPairs.data();
    }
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
        settledPairs[q] =
            makeColumnPair(timingRowA[q], timingRowB[q], timingRowC[q], timingRowA[q1], timingRowB[q1], timingRowC[q1]);
    }
    double const ac = std::clamp(amount, 0.0, double(lastAmountRow));
    auto const g = static_cast<unsigned>(ac);
    double const fg = ac - double(g);
    unsigned const g1 = std::min(g, lastAmountRow - 1) + 1;
    for (unsigned k = 0; k <= lastGainColumn; ++k)
        settledGainRow[k] = grTableRows[g][k] + (grTableRows[g1][k] - grTableRows[g][k]) * fg;
}

TNWGainColumns TNWCompressorGainComputer::makeColumnPair(double a0, double b0, double c0, double a1, double b1,
                                                         double c1) const
{
    double const inverseW = 1.0 / double(averagingLength);
    using Pair = double __attribute__((vector_size(16)));
    Pair const a{a0, a1}, b{b0, b1}, c{c0, c1};
    Pair const terms[5] = {(a + b) * decayTableStepsPerUnit, (a - b) * decayTableStepsPerUnit,
                           b * inverseW * decayTableStepsPerUnit, c, 0.75 * c};
    TNWGainColumns pair;
    std::memcpy(pair.aPlusB, &terms[0], sizeof(Pair));
    std::memcpy(pair.aMinusB, &terms[1], sizeof(Pair));
    std::memcpy(pair.slope, &terms[2], sizeof(Pair));
    std::memcpy(pair.c, &terms[3], sizeof(Pair));
    std::memcpy(pair.cRelease, &terms[4], sizeof(Pair));
    return pair;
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
    measureLevels(n);
    computeFromLevels(n, channel, mixEasing, sidechainBlendEasing);
}

void TNWCompressorGainComputer::computeFromKey(unsigned n, unsigned channel, Key const& key,
                                               TNWEasingFloat<double> const& mixEasing,
                                               TNWEasingFloat<double> const& sidechainBlendEasing)
{
    if (n == 0)
        return;
    runningMax->processKeyLog(key.history, key.block, key.channels, lookAhead, n, detectorBuffer->channel(0),
                              decibelsPerNeper);
    computeFromLevels(n, channel, mixEasing, sidechainBlendEasing);
}

void TNWCompressorGainComputer::computePairFromKeys(unsigned n, Key const& first, Key const& second,
                                                    TNWEasingFloat<double> const& mixEasing,
                                                    TNWEasingFloat<double> const& sidechainBlendEasing)
{
    if (n == 0)
        return;
    assert(secondLevels.size() >= n && channelGain.numChannels() >= 2);
    runningMax->processKeyLog(first.history, first.block, first.channels, lookAhead, n, detectorBuffer->channel(0),
                              decibelsPerNeper);
    runningMax->processKeyLog(second.history, second.block, second.channels, lookAhead, n, detectorBuffer->channel(1),
                              decibelsPerNeper, secondLevels.data());
    double* y0 = channelGain.channel(0);
    double* y1 = channelGain.channel(1);
    smoothReductionPair(n, y0, y1);
    applyMakeupAndMix(n, 0, y0, mixEasing, sidechainBlendEasing);
    applyMakeupAndMix(n, 1, y1, mixEasing, sidechainBlendEasing);
}

void TNWCompressorGainComputer::computeFromLevels(unsigned n, unsigned channel, TNWEasingFloat<double> const& mixEasing,
                                                  TNWEasingFloat<double> const& sidechainBlendEasing)
{
    double* y = channelGain.channel(channel);
    smoothReduction(n, channel, y);
    applyMakeupAndMix(n, channel, y, mixEasing, sidechainBlendEasing);
}

void TNWCompressorGainComputer::measureLevels(unsigned n)
{
    // The peak over the look-ahead window and its level in dB, in one call of a stage kernel
    // (which takes the logarithm once per run of equal peaks).
    runningMax->processLog(detectorBuffer->channel(0), lookAhead + 1, n, decibelsPerNeper);
}

void TNWCompressorGainComputer::setUpSmoothing(unsigned n, unsigned channel, double* y, TNWGainSmoothing& record)
{
    // The history's last W values and their sum: the ring keeps every value twice, so the W up to
    // the write position, read from the second copy on, are contiguous.
    TNWCircularBuffer<double> const& history = *grHistory[channel];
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

    double const lnTimeScale = rateConstants.lnTimeScale;
    record.n = n;
    record.recent = recent;
    record.sum = sum;
    record.prev = newestEnd[-1];
    record.y = y;
    record.attackRamps = attackEasing.isRamping();
    record.releaseRamps = releaseEasing.isRamping();
    record.amountRamps = amountEasing.isRamping();
    // Settled multipliers keep their logarithms from block to block.
    record.lnAttack = attackLn.of(lnTimeScale, record.attack[0]);
    record.lnRelease = releaseLn.of(lnTimeScale, record.release[0]);
}

void TNWCompressorGainComputer::keepSmoothed(unsigned n, unsigned channel, double const* y, double sum)
{
    RunningSum& running = runningSums[channel];
    running.sum = sum;
    running.samples += n;
    running.valid = std::isfinite(sum); // a non-finite sum is never carried
    grHistory[channel]->write(&y, 0, n);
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

void TNWCompressorGainComputer::smoothReduction(unsigned n, unsigned channel, double* y)
{
    // The timing rows (and what the smoothing reads of them) follow the amount: once here while
    // it is settled; a ramping amount is read sample by sample, and the rows end at its last value.
    bool const amountRamps = amountEasing.isRamping();
    if (!amountRamps)
        followAmount(amountEasing.buffer()[0]);
    setUpSmoothing(n, channel, y, smoothingCall);
    double const sum = stageKernels().smoothGain(smoothingCall);
    if (amountRamps)
        followAmount(amountEasing.buffer()[n - 1]);
    keepSmoothed(n, channel, y, sum);
}

void TNWCompressorGainComputer::smoothReductionPair(unsigned n, double* y0, double* y1)
{
    bool const amountRamps = amountEasing.isRamping();
    if (!amountRamps)
        followAmount(amountEasing.buffer()[0]);
    setUpSmoothing(n, 0, y0, smoothingCall);
    setUpSmoothing(n, 1, y1, secondSmoothingCall);
    double sums[2] = {0.0, 0.0};
    stageKernels().smoothGainPair(smoothingCall, secondSmoothingCall, sums);
    if (amountRamps)
        followAmount(amountEasing.buffer()[n - 1]);
    keepSmoothed(n, 0, y0, sums[0]);
    keepSmoothed(n, 1, y1, sums[1]);
}

void TNWCompressorGainComputer::applyMakeupAndMix(unsigned n, unsigned channel, double* y,
                                                  TNWEasingFloat<double> const& mixEasing,
                                                  TNWEasingFloat<double> const& sidechainBlendEasing)
{
    // The meter's gain change in dB is the reduction negated: the smallest change is the largest
    // reduction, negated, scaled by the mix.
    auto meter = [&](double largest) {
        gainReductionDb[channel] = static_cast<float>(mixEasing.value()) * static_cast<float>(-largest);
    };
    // Steady makeup M and master mix mu: the gain (exp(-c y) M)^mu is exp(mu (ln M - c y)), one
    // pass that also finds the largest reduction, and one exponential (mu = 0: exactly 1).
    bool const makeupRamps = amountEasing.isRamping() || sidechainBlendEasing.isRamping();
    if (!makeupRamps && !mixEasing.isRamping())
    {
        double const mu = mixEasing.value();
        if (mu == 0.0)
        {
            double largest = 0.0;
            vTNW_max(y, &largest, n);
            meter(largest);
            vTNW_vFill(y, 1.0, n);
            return;
        }
        if (!(makeupGain[0] == steadyMakeup))
        {
            steadyMakeup = makeupGain[0];
            steadyMakeupLn = std::log(steadyMakeup);
        }
        meter(stageKernels().finishGain(TNWGainFinish{y, n, -nepersPerDecibel * mu, mu * steadyMakeupLn}));
        return;
    }

    double largest = 0.0;
    vTNW_max(y, &largest, n);
    meter(largest);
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
