#include "TNWCompressorGainComputer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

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
} // namespace

TNWCompressorGainComputer::TNWCompressorGainComputer(TNWAudioConfig const& config, unsigned outputChannels)
    : lookAhead(static_cast<std::uint32_t>(std::lround(24.0 * config.sampleRate / 88200.0))),
      averagingLength(static_cast<std::uint32_t>(std::lround(80.0 * config.sampleRate / 88200.0))),
      timeScale(1000.0 / (640.0 * config.sampleRate)),
      detectorBuffer(std::make_unique<TNWAudioBuffer<double>>(outputChannels, config.blockSize + lookAhead)),
      runningMax(std::make_unique<TNWConsecMax<double>>(config.blockSize, lookAhead)),
      channelGain(config.numChannels, config.blockSize), gainReductionDb(outputChannels, 0.0f),
      thresholdDb(config.blockSize, true), makeupGain(config.blockSize, true), amountEasing(config),
      attackEasing(config), releaseEasing(config)
{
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
    double const over = levelDb > thresholdDb ? levelDb - thresholdDb : 0.0;
    double m = (-over - thresholdDb) / 3.0;
    if (!(m > 0.0))
        m = 0.0; // also NaN
    else if (m > double(lastTimingColumn))
        m = double(lastTimingColumn);
    return double(lastTimingColumn) - m;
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
    blend(TNWProductDspTables::compTimingTableA(), timingRowA.data());
    blend(TNWProductDspTables::compTimingTableB(), timingRowB.data());
    blend(TNWProductDspTables::compTimingTableC(), timingRowC.data());
}

void TNWCompressorGainComputer::compute(unsigned n, unsigned channel, TNWEasingFloat<double> const& mixEasing,
                                        TNWEasingFloat<double> const& sidechainBlendEasing)
{
    if (n == 0)
        return;

    // 1. Level: the detector's peak over the look-ahead window, in dB (silence gives -inf).
    runningMax->process(detectorBuffer->channel(0), lookAhead + 1, n);
    double* level = runningMax->output.data();
    vTNW_vLog(level, level, n);
    vTNW_vsMul(level, decibelsPerNeper, level, n);

    // 2. The history's last W values (contiguous in the ring) and their sum.
    TNWCircularBuffer<double>& history = *grHistory[channel];
    unsigned const size = history.size();
    unsigned const W = averagingLength;
    double const* recent = history.channel(0) + (history.writeIndex() + size - W) % size;
    double sum = 0.0;
    vTNW_sum(recent, &sum, W);
    double prev = history.channel(0)[(history.writeIndex() + size - 1) % size];

    double const* amount = amountEasing.buffer();
    double const* attack = attackEasing.buffer();
    double const* release = releaseEasing.buffer();
    double const* threshold = thresholdDb.data();
    double* y = channelGain.channel(channel);

    // 3. The smoothed reduction, sample by sample: each step depends on the previous output and
    // on the running average of the last W outputs.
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

        double const j = timingPosition(L, theta);
        auto const i0 = static_cast<unsigned>(j);
        unsigned const i1 = std::min(i0 + 1, lastTimingColumn);
        double const wj = j - double(i0);

        if (!cachedAmountValid || alpha != cachedAmount)
        {
            cachedAmount = alpha;
            cachedAmountValid = true;
            interpolateTimingRows(alpha);
        }

        double const avg = sum / double(W);
        double const d = T - avg;
        auto step = [&](unsigned q) {
            double const a = timingRowA[q];
            double const b = timingRowB[q];
            double const cc = timingRowC[q];
            double tau, target;
            if (d >= 0.0)
            {
                tau = std::max(0.0, std::exp(a * T + b * d) * attack[i]);
                target = std::max(0.0, T + cc * d);
            }
            else
            {
                tau = std::max(minimumReleaseTau, std::exp(a * T - b * d) * release[i]);
                target = std::max(0.0, T + 0.75 * cc * d);
            }
            return target + (prev - target) * std::exp(-timeScale / tau);
        };
        double const y0 = step(i0);
        double const yi = (i1 == i0) ? y0 : y0 + (step(i1) - y0) * wj;

        sum += yi - (i < W ? recent[i] : y[i - W]);
        y[i] = yi;
        prev = yi;
    }
    double const* newest = y;
    history.write(&newest, 0, n);

    // 4.-5. Gain change in dB and the meter value.
    vTNW_vNeg(y, y, n);
    double minimum = 0.0;
    vTNW_min(y, &minimum, n);
    gainReductionDb[channel] = static_cast<float>(mixEasing.value()) * static_cast<float>(minimum);

    // 6.-7. Linear, with the makeup.
    vTNW_vsMul(y, nepersPerDecibel, y, n);
    vTNW_vExp(y, y, n);
    if (amountEasing.isRamping() || sidechainBlendEasing.isRamping())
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
