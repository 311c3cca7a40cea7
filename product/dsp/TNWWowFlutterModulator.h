// Wow and flutter: the delay offsets that imitate a turntable's speed errors. Wow runs at the
// record's rotation frequency, flutter at 18 times it; the wow-and-flutter stage reads its delay
// line at these offsets. The product DSP object holds one oscillator per modulation and one
// modulator with the block buffers, and renders wow, then flutter added to it, every block in
// which the effect is heard.
//
// The wave is a smooth periodic curve from two parabolas (no trigonometric function): 8t^2 below
// t = 0.25 and 1 - 2(1 - 2t)^2 above, t being the distance of the phase from the nearest whole
// cycle; 0 at phase 0, 1 at phase 0.5, continuous in slope. The offset is divided by the speed,
// so the pitch deviation stays the same at every record speed.
//
// Threads: built on the thread that builds the DSP object; modulate on the audio thread,
// allocating and locking nothing.
#pragma once

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWResettable.h"

#include <limits>

/// One modulation's state: its phase in cycles ([0, 1) between blocks), its depth constant and
/// its frequency as a multiple of the rotation frequency.
struct WowFlutterOscillator
{
    double phase = 0.0;
    double depth = 0.0;
    double rateMultiple = 1.0;
};

class TNWWowFlutterModulator
{
public:
    /// config: the DSP rate's block size B and rate R, config.numChannels (C) channels.
    explicit TNWWowFlutterModulator(TNWAudioConfig const& config);

    /// Renders n (<= B) offsets in samples into the first `channels` (<= C) channels of
    /// wowReadPositions (accumulate: added to what they hold). speed: the rotation frequency in Hz
    /// per sample; phaseOffset: the phase lead of each further channel in cycles; depth: 0 to 1.
    /// Both eased values must have been processed for the block. Advances oscillator.phase.
    /// speedSteady: one speed, speed[0], over the whole block (the phase then advances as a ramp
    /// and speed[1 ..] is not read).
    void modulate(unsigned channels, WowFlutterOscillator& oscillator, double const* speed, unsigned n, bool accumulate,
                  TNWEasingFloat<double> const& phaseOffset, TNWEasingFloat<double> const& depth,
                  bool speedSteady = false);

    /// A modulation's offsets over a block at one speed (Hz) and one depth: the wave of the wrapped
    /// phase start + i x step, times factor (the vector library's wave ramp).
    struct Ramp
    {
        double start;
        double step;
        double factor;
    };
    Ramp steadyRamp(WowFlutterOscillator const& oscillator, double speed, double depth) const;
    /// A ramp's step and factor with the speed and depth they were formed for.
    struct RampTerms
    {
        double speed = std::numeric_limits<double>::quiet_NaN();
        double depth = std::numeric_limits<double>::quiet_NaN();
        double step = 0.0;
        double factor = 0.0;
    };
    /// steadyRamp, with its step and factor taken from `kept` while speed and depth are the ones
    /// they were formed for (compared bit for bit: the same values, without the divisions).
    Ramp steadyRamp(WowFlutterOscillator const& oscillator, double speed, double depth, RampTerms& kept) const
    {
        if (!(speed == kept.speed && depth == kept.depth))
        {
            Ramp const ramp = steadyRamp(oscillator, speed, depth);
            kept = {speed, depth, ramp.step, ramp.factor};
            return ramp;
        }
        return {oscillator.phase + kept.step, kept.step, kept.factor};
    }
    /// The oscillator's phase moved on past n samples of the ramp.
    static void advance(WowFlutterOscillator& oscillator, Ramp const& ramp, unsigned n);
    /// Whether modulate renders a block as one ramp: one speed, a settled depth and every channel on
    /// channel 0's phase.
    static bool rendersAsRamp(bool speedSteady, TNWEasingFloat<double> const& phaseOffset,
                              TNWEasingFloat<double> const& depth)
    {
        return speedSteady && !depth.isRamping() && sharesPhase(phaseOffset);
    }

    /// Whether every channel shares channel 0's phase (no lead, none ramping), and so its offsets.
    static bool sharesPhase(TNWEasingFloat<double> const& phaseOffset)
    {
        return !phaseOffset.isRamping() && phaseOffset.value() == 0.0;
    }

    /// The wave at t = distance of the phase from the nearest whole cycle (0 to 0.5).
    static double wave(double t);

    double const sampleRate;
    /// C channels of B: each channel's phase, then its wave.
    TNWAudioBuffer<double> wowPhaseScratch;
    /// 2 channels of B: working arrays.
    TNWAudioBuffer<double> wowShapeScratch;
    /// C channels of B: the result, delay offsets in samples.
    TNWAudioBuffer<double> wowReadPositions;

private:
    // The steps of modulate, in order.
    /// One speed, one depth and one phase for every channel: the offsets of n samples of every
    /// channel straight from the ramp (the oscillator's phase is left to advance).
    void writeRampOffsets(unsigned channels, Ramp const& ramp, unsigned n, bool accumulate);
    /// The phases of n samples of the first `computed` channels into wowPhaseScratch, wrapped to
    /// [0, 1), from the phase of channel 0 (advanced by `a` x speed per sample) and each further
    /// channel's lead.
    void advancePhases(unsigned computed, WowFlutterOscillator& oscillator, double const* speed, double a, unsigned n,
                       bool speedSteady, TNWEasingFloat<double> const& phaseOffset);
    /// Each of the first `computed` channels' phases into its offsets in place: the wave, times
    /// the depth and `scale`, divided by the speed.
    void shapeOffsets(unsigned computed, double const* speed, unsigned n, double scale,
                      TNWEasingFloat<double> const& depth, bool speedSteady);
};
