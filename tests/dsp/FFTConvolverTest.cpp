// TNWFFTConvolver: the cost threshold and the agreement of its direct and FFT paths with a plain
// valid convolution.
#include "dsp/TNWFFTConvolver.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Zero-valued taps are enough here, because the expected threshold and FFT length are given per
// tap count alone. 265 and 337 taps share an FFT length of 1024, yet the longer filter has the
// lower threshold, 370 against 508.
TEST(FFTConvolver, DirectThresholdFollowsTheCostModel)
{
    struct Case
    {
        unsigned taps;
        int threshold;
    };
    for (Case c : {Case{521, 494}, Case{337, 370}, Case{265, 508}, Case{133, 630}})
    {
        TNWFFTConvolver conv(c.taps);
        std::vector<float> taps(c.taps, 0.0f);
        conv.setFilter(taps.data(), c.taps);
        EXPECT_EQ(conv.getDirectThreshold(), c.threshold) << "T " << c.taps;
        // The length is twice the tap count rounded up to a power of two: 521 taps give 1042,
        // hence 2048.
        EXPECT_EQ(conv.getFFTLength(), std::max(2u, 1u << static_cast<unsigned>(std::ceil(std::log2(2.0 * c.taps)))));
    }
}

TEST(FFTConvolver, BothPathsEqualThePlainValidConvolution)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (unsigned T : {1u, 3u, 133u, 521u})
    {
        std::vector<float> reversed(T);
        for (auto& v : reversed)
            v = dist(rng);
        TNWFFTConvolver conv(T);
        conv.setFilter(reversed.data(), T);
        // The floor of 2 keeps threshold - 1 at 1 or more, so no run has an empty block.
        unsigned const threshold = static_cast<unsigned>(std::max(conv.getDirectThreshold(), 2));
        for (unsigned n : {1u, threshold - 1, threshold, 2048u})
        {
            // A valid convolution needs T - 1 samples of history before the first output: T = 3
            // and n = 1 read three inputs.
            std::vector<float> in(n + T - 1);
            for (auto& v : in)
                v = dist(rng);
            // out[i] = sum h[k] in[i + T - 1 - k], h in natural order = reversed taps read backwards.
            std::vector<double> expected(n);
            double peak = 0;
            for (unsigned i = 0; i < n; ++i)
            {
                double s = 0;
                for (unsigned k = 0; k < T; ++k)
                    s += double(reversed[T - 1 - k]) * in[i + T - 1 - k];
                expected[i] = s;
                // The tolerance scales with the largest output, since samples that nearly cancel
                // would fail a tolerance relative to themselves.
                peak = std::max(peak, std::abs(s));
            }
            std::vector<float> direct(n), fft(n), chosen(n);
            // Counted only after the output vectors exist, so their own allocations stay out of
            // the comparison.
            auto const before = CountingAllocator::allocations();
            conv.processDirect(in.data(), direct.data(), n);
            conv.processFFT(in.data(), fft.data(), n);
            conv.process(in.data(), chosen.data(), n);
            EXPECT_EQ(CountingAllocator::allocations(), before);
            for (unsigned i = 0; i < n; ++i)
            {
                ASSERT_NEAR(direct[i], expected[i], 1e-5 * peak) << "T " << T << " n " << n << " i " << i;
                ASSERT_NEAR(fft[i], expected[i], 1e-5 * peak) << "T " << T << " n " << n << " i " << i;
                // Exact equality shows which path process took: with 521 taps, 493 samples go
                // direct and 494 use the FFT.
                ASSERT_EQ(chosen[i], n < static_cast<unsigned>(conv.getDirectThreshold()) ? direct[i] : fft[i]);
            }
        }
    }
}
