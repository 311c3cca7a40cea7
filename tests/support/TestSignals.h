// Test signals and measurements shared by the render checks and the benchmarks: makers for an
// impulse, sines, a multi-sine, seeded pink noise, silence, DC and a square wave, and the RMS, a
// Goertzel magnitude and the position of an impulse's peak.
//
// Header only (target tnw_test_support); every maker returns a new vector of float samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tnwtest
{

using Signal = std::vector<float>;

inline Signal silence(std::size_t length) { return Signal(length, 0.0f); }

inline Signal dc(std::size_t length, float level) { return Signal(length, level); }

/// `amplitude` at sample `position`, zeros elsewhere.
inline Signal impulse(std::size_t length, std::size_t position = 0, float amplitude = 1.0f)
{
    Signal s(length, 0.0f);
    if (position < length)
        s[position] = amplitude;
    return s;
}

inline Signal sine(std::size_t length, double frequency, double sampleRate, float amplitude = 1.0f, double phase = 0.0)
{
    Signal s(length);
    for (std::size_t i = 0; i < length; ++i)
        s[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / sampleRate + phase));
    return s;
}

/// The sum of equal-amplitude sines at `frequencies`, each of `amplitude`.
inline Signal multiSine(std::size_t length, std::vector<double> const& frequencies, double sampleRate, float amplitude)
{
    Signal s(length, 0.0f);
    for (double f : frequencies)
        for (std::size_t i = 0; i < length; ++i)
            s[i] += float(amplitude * std::sin(2.0 * std::numbers::pi * f * double(i) / sampleRate));
    return s;
}

/// Square wave of +-amplitude starting high.
inline Signal square(std::size_t length, double frequency, double sampleRate, float amplitude = 1.0f)
{
    Signal s(length);
    for (std::size_t i = 0; i < length; ++i)
    {
        double const phase = std::fmod(frequency * double(i) / sampleRate, 1.0);
        s[i] = phase < 0.5 ? amplitude : -amplitude;
    }
    return s;
}

/// Pink noise (Paul Kellet's economy filter on seeded white noise), scaled to `rmsLevel` RMS.
inline Signal pinkNoise(std::size_t length, std::uint32_t seed, float rmsLevel)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    Signal s(length);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double sumSquares = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        double const w = white(engine);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        double const v = b0 + b1 + b2 + w * 0.1848;
        s[i] = float(v);
        sumSquares += v * v;
    }
    double const rms = length > 0 ? std::sqrt(sumSquares / double(length)) : 0.0;
    double const gain = rms > 0.0 ? rmsLevel / rms : 0.0;
    for (float& v : s)
        v = float(v * gain);
    return s;
}

inline double rms(float const* x, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(x[i]) * double(x[i]);
    return n > 0 ? std::sqrt(sum / double(n)) : 0.0;
}

inline double rms(Signal const& x) { return rms(x.data(), x.size()); }

/// Amplitude of the component at `frequency` (Goertzel), normalised so that a full-length sine of
/// amplitude A at a bin frequency gives A.
inline double goertzel(float const* x, std::size_t n, double frequency, double sampleRate)
{
    double const w = 2.0 * std::numbers::pi * frequency / sampleRate;
    double const coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        double const s0 = double(x[i]) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double const power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return n > 0 ? 2.0 * std::sqrt(std::max(power, 0.0)) / double(n) : 0.0;
}

/// Index of the largest magnitude (the first one on ties).
inline std::size_t peakPosition(float const* x, std::size_t n)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

inline std::size_t peakPosition(Signal const& x) { return peakPosition(x.data(), x.size()); }

} // namespace tnwtest
