// The test signal of the CPU comparisons with peer plug-ins: independent seeded pink noise on L and
// R with a 250 ms 1 kHz burst at -6 dBFS at the start of every second.
#pragma once

#include "tests/support/TestSignals.h"

#include <cstdint>
#include <vector>

namespace benchsupport
{
struct PeerComparisonSignal
{
    std::vector<float> left, right;

    PeerComparisonSignal(double seconds, double rate, float noiseRms, std::uint32_t seedLeft, std::uint32_t seedRight)
    {
        auto const length = std::size_t(seconds * rate);
        left = tnwtest::pinkNoise(length, seedLeft, noiseRms);
        right = tnwtest::pinkNoise(length, seedRight, noiseRms);
        tnwtest::Signal const burst = tnwtest::sine(std::size_t(0.25 * rate), 1000.0, rate, 0.5f);
        for (std::size_t second = 0; second < std::size_t(seconds); ++second)
            for (std::size_t i = 0; i < burst.size() && second * std::size_t(rate) + i < length; ++i)
            {
                left[second * std::size_t(rate) + i] += burst[i];
                right[second * std::size_t(rate) + i] += burst[i];
            }
    }
};
} // namespace benchsupport
