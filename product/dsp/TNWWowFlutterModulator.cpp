#include "product/dsp/TNWWowFlutterModulator.h"

#include "vector/vTNW.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
/// Speeds below this are divided as this (the phase still advances with the true speed).
constexpr double minimumSpeedHz = 0.001;
} // namespace

TNWWowFlutterModulator::TNWWowFlutterModulator(TNWAudioConfig const& config)
    : sampleRate(config.sampleRate),
      wowPhaseScratch(config.numChannels, config.blockSize),
      wowShapeScratch(2, config.blockSize),
      wowReadPositions(config.numChannels, config.blockSize)
{
}

double TNWWowFlutterModulator::wave(double t)
{
    return t < 0.25 ? 8.0 * t * t : 1.0 - 2.0 * (1.0 - 2.0 * t) * (1.0 - 2.0 * t);
}

TNWWowFlutterModulator::Ramp TNWWowFlutterModulator::steadyRamp(WowFlutterOscillator const& oscillator, double speed,
                                                                double depth) const
{
    double const a = oscillator.rateMultiple / sampleRate;
    double const scale = oscillator.depth * sampleRate / (oscillator.rateMultiple * 1000.0);
    double const step = a * speed;
    return {oscillator.phase + step, step, depth * scale / std::max(speed, minimumSpeedHz)};
}

void TNWWowFlutterModulator::advance(WowFlutterOscillator& oscillator, Ramp const& ramp, unsigned n)
{
    double const last = ramp.start + double(n - 1) * ramp.step;
    oscillator.phase = last - std::trunc(last);
}

void TNWWowFlutterModulator::modulate(unsigned channels, WowFlutterOscillator& oscillator, double const* speed,
                                      unsigned n, bool accumulate, TNWEasingFloat<double> const& phaseOffset,
                                      TNWEasingFloat<double> const& depth, bool speedSteady)
{
    assert(channels <= wowPhaseScratch.numChannels() && n <= wowPhaseScratch.length());
    if (n == 0 || channels == 0)
        return;

    // Phase of channel 0: phase + a (speed[0] + ... + speed[i]), wrapped to [0, 1).
    double const a = oscillator.rateMultiple / sampleRate;
    bool const ownPhases = !sharesPhase(phaseOffset);
    double const scale = oscillator.depth * sampleRate / (oscillator.rateMultiple * 1000.0);
    if (rendersAsRamp(speedSteady, phaseOffset, depth))
    {
        Ramp const ramp = steadyRamp(oscillator, speed[0], depth.value());
        writeRampOffsets(channels, ramp, n, accumulate);
        advance(oscillator, ramp, n);
        return;
    }

    // Channel k leads channel k - 1 by the offset; with no offset every channel shares channel 0.
    unsigned const computed = ownPhases ? channels : 1;
    advancePhases(computed, oscillator, speed, a, n, speedSteady, phaseOffset);

    // With the depth and the speed steady, depth, scale and the division by the speed are one
    // factor, applied as each channel's wave is formed, in one pass per channel.
    if (speedSteady && !depth.isRamping())
    {
        double const factor = depth.value() * scale / std::max(speed[0], minimumSpeedHz);
        for (unsigned k = 0; k < channels; ++k)
        {
            double* out = wowReadPositions.channel(k);
            vTNW_vParabolaWave(wowPhaseScratch.channel(k), factor, accumulate ? out : nullptr, out, n);
        }
        return;
    }

    shapeOffsets(computed, speed, n, scale, depth, speedSteady);
    for (unsigned k = 0; k < channels; ++k)
    {
        double const* source = wowPhaseScratch.channel(ownPhases ? k : 0);
        if (accumulate)
            vTNW_vAdd(source, wowReadPositions.channel(k), n);
        else
            vTNW_vCopy(source, wowReadPositions.channel(k), n);
    }
}

void TNWWowFlutterModulator::writeRampOffsets(unsigned channels, Ramp const& ramp, unsigned n, bool accumulate)
{
    // One speed, one depth and one phase for every channel: the phase is a ramp, wrapped, and the
    // offsets are its wave times one factor, formed in one pass without a phase array.
    for (unsigned k = 0; k < channels; ++k)
    {
        double* out = wowReadPositions.channel(k);
        if (k > 0 && !accumulate)
            vTNW_vCopy(wowReadPositions.channel(0), out, n);
        else
            vTNW_vParabolaWaveRamp(ramp.start, ramp.step, ramp.factor, accumulate ? out : nullptr, out, n);
    }
}

void TNWWowFlutterModulator::advancePhases(unsigned computed, WowFlutterOscillator& oscillator, double const* speed,
                                           double a, unsigned n, bool speedSteady,
                                           TNWEasingFloat<double> const& phaseOffset)
{
    double* p0 = wowPhaseScratch.channel(0);
    if (speedSteady)
    {
        // One speed over the block: the phase moves by the same step every sample, a ramp (no
        // serial running sum).
        double const step = a * speed[0];
        vTNW_vRamp(oscillator.phase + step, step, p0, n);
    }
    else
    {
        vTNW_vRunningSum(speed, a, p0, n);
        vTNW_vsAdd(p0, a * speed[0] + oscillator.phase, p0, n);
    }
    vTNW_vFrac(p0, p0, n);
    oscillator.phase = p0[n - 1];

    for (unsigned k = 1; k < computed; ++k)
    {
        double* pk = wowPhaseScratch.channel(k);
        if (phaseOffset.isRamping())
            vTNW_vAdd(wowPhaseScratch.channel(k - 1), phaseOffset.buffer(), pk, n);
        else
            vTNW_vsAdd(wowPhaseScratch.channel(k - 1), phaseOffset.value(), pk, n);
        vTNW_vFrac(pk, pk, n);
    }
}

void TNWWowFlutterModulator::shapeOffsets(unsigned computed, double const* speed, unsigned n, double scale,
                                          TNWEasingFloat<double> const& depth, bool speedSteady)
{
    for (unsigned k = 0; k < computed; ++k)
    {
        double* p = wowPhaseScratch.channel(k);
        // With t = |p - round(p)| and m = |2p - round(2p)| (2t below t = 0.25, 1 - 2t above),
        // both parabolas are wave = t (2 + 4m) - m: t (2 + 8t) - 2t = 8t^2 below, and
        // t (6 - 8t) - (1 - 2t) = 1 - 2(1 - 2t)^2 above.
        vTNW_vParabolaWave(p, 1.0, nullptr, p, n);
        if (depth.isRamping())
            vTNW_vMul(depth.buffer(), p, n);
        else if (depth.value() != 1.0)
            vTNW_vsMul(p, depth.value(), p, n);
        vTNW_vsMul(p, scale, p, n);
    }

    // The offset is inversely proportional to the speed (at least minimumSpeedHz).
    double* u = wowShapeScratch.channel(0);
    if (speedSteady)
        vTNW_vFill(u, std::max(speed[0], minimumSpeedHz), n);
    else
        vTNW_vThreshold(speed, minimumSpeedHz, u, n, false);
    for (unsigned k = 0; k < computed; ++k)
        vTNW_vDiv(wowPhaseScratch.channel(k), u, wowPhaseScratch.channel(k), n);
}
