// The FIR convolution engines: the direct convolver and the zero-latency partitioned convolver
// against a plain full convolution, across call splits, skipped partitions, reset and bypass.
#include "dsp/TNWAudioBuffer.h"

#include "product/dsp/TNWDirectConvolver.h"
#include "product/dsp/TNWImpulseResponse.h"
#include "product/dsp/TNWPartitionedConvolver.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<float>>; // per channel

// The seed fixes the signal, so a failure can be repeated. One generator fills the channels in
// turn, so they differ and a mix-up between channels shows.
Signal randomSignal(unsigned channels, unsigned n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    Signal x(channels, std::vector<float>(n));
    for (auto& ch : x)
        for (auto& v : ch)
            v = dist(rng);
    return x;
}

/// Random taps falling off over the filter, scaled to keep the output near unit level.
std::vector<float> randomTaps(unsigned length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> dist(0.0f, 1.0f);
    std::vector<float> h(length);
    // The decay runs from 1 at the first tap to about 0.05 at the last. Its squares add up to
    // about length / 6, and the divisor squared is length / 4, so the expected energy is about two
    // thirds whatever the length. One tolerance can therefore serve for different filter lengths.
    for (unsigned k = 0; k < length; ++k)
        h[k] = dist(rng) * std::exp(-3.0f * k / length) / std::sqrt(float(length) / 4);
    return h;
}

/// y[n] = sum_k h[k] x[n - k], in double, the same filter on every channel.
Signal plainConvolution(Signal const& x, std::vector<float> const& h)
{
    Signal y(x.size(), std::vector<float>(x[0].size()));
    for (std::size_t c = 0; c < x.size(); ++c)
        for (std::size_t n = 0; n < x[c].size(); ++n)
        {
            double s = 0;
            // Stopping at k = n treats the input before the first sample as silence, which is also
            // the state of a convolver that is new or has just been reset.
            for (std::size_t k = 0; k < h.size() && k <= n; ++k)
                s += double(h[k]) * x[c][n - k];
            y[c][n] = static_cast<float>(s);
        }
    return y;
}

/// Call lengths that never cross a 128-sample staging block.
std::vector<unsigned> stagedSplits(unsigned total, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned> calls;
    unsigned staged = 0;
    for (unsigned done = 0; done < total;)
    {
        // What is left of the current block. It is at least 1, because the count wraps to 0 on
        // reaching 128, so the remainder below never divides by zero.
        unsigned const room = 128 - staged;
        // About one call in three fills the block exactly, and the rest take 1 to room samples.
        // With 100 staged, room is 28, and taking all 28 brings the count back to 0.
        unsigned const pick = (rng() % 3 == 0) ? room : 1 + rng() % room;
        unsigned const n = std::min(pick, total - done);
        calls.push_back(n);
        done += n;
        staged = (staged + n) % 128;
    }
    return calls;
}

/// Runs x through process(in, out, count, offset) call by call (in place when inPlace), in one
/// buffer holding the whole signal.
template <typename Process>
Signal run(Signal const& x, std::vector<unsigned> const& calls, bool inPlace, Process&& process)
{
    unsigned const channels = static_cast<unsigned>(x.size());
    unsigned const n = static_cast<unsigned>(x[0].size());
    TNWAudioBuffer<float> in(channels, n), out(channels, n);
    for (unsigned c = 0; c < channels; ++c)
        std::copy(x[c].begin(), x[c].end(), in.channel(c));
    // In place, a call overwrites only its own stretch, so later calls still find their input
    // untouched as long as process stays within count.
    TNWAudioBuffer<float>& target = inPlace ? in : out;
    unsigned offset = 0;
    // The counts must not add up to more than the signal's length, because the offset is not
    // checked here. Samples beyond their sum would not be processed.
    for (unsigned count : calls)
    {
        process(in, target, count, offset);
        offset += count;
    }
    Signal y(channels);
    for (unsigned c = 0; c < channels; ++c)
        y[c].assign(target.channel(c), target.channel(c) + n);
    return y;
}

// A failed assertion leaves only this helper, so the calling test carries on. The loops follow the
// size of a, so b must be at least as large.
void expectClose(Signal const& a, Signal const& b, double tolerance, char const* what)
{
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i)
            ASSERT_NEAR(a[c][i], b[c][i], tolerance) << what << " channel " << c << " sample " << i;
}
} // namespace

TEST(ImpulseResponse, NewRecordIsTheUnitImpulse)
{
    TNWImpulseResponse r(5);
    EXPECT_EQ(r.length, 5u);
    EXPECT_TRUE(r.isIdentity);
    EXPECT_EQ(std::vector<float>(r.taps.begin(), r.taps.end()), (std::vector<float>{1, 0, 0, 0, 0}));
}

TEST(DirectConvolver, EqualsThePlainConvolutionAcrossAnyCallSplit)
{
    // The filter is longer than the largest call, so even a full call of 64 samples needs history
    // from earlier calls: the oldest tap reaches back 76 samples.
    unsigned const L = 77, maxBlock = 64, total = 1000;
    auto const h = randomTaps(L, 1);
    auto const x = randomSignal(3, total, 2);
    auto const expected = plainConvolution(x, h);
    for (bool inPlace : {false, true})
    {
        TNWDirectConvolver conv(3, maxBlock, L);
        std::copy(h.begin(), h.end(), conv.response.taps.data());
        std::mt19937 rng(3);
        std::vector<unsigned> calls;
        for (unsigned done = 0; done < total;)
        {
            // Yields 0 to 64, so empty calls occur as well and must leave the history as it was.
            unsigned const n = std::min(total - done, static_cast<unsigned>(rng() % (maxBlock + 1)));
            calls.push_back(n);
            done += n;
        }
        std::size_t allocated = 0;
        auto const y = run(x, calls, inPlace, [&](auto& in, auto& out, unsigned n, unsigned offset) {
            // Counts around process alone, so the buffers and vectors the test itself allocates
            // stay out of the total.
            auto const before = CountingAllocator::allocations();
            conv.process(in.channels(), out.channels(), offset, n);
            allocated += CountingAllocator::allocations() - before;
        });
        EXPECT_EQ(allocated, 0u);
        expectClose(y, expected, 1e-5, inPlace ? "in place" : "separate");
    }
}

TEST(DirectConvolver, AppendedSamplesAreHistoryAcrossEveryWindowMove)
{
    // Calls that only take samples in (the lo-fi filters while unheard) and calls that filter,
    // mixed over many times the history's room, so that its window moves back often.
    unsigned const L = 4, maxBlock = 512, total = 20000;
    auto const h = randomTaps(L, 4);
    auto const x = randomSignal(2, total, 5);
    auto const expected = plainConvolution(x, h);
    TNWDirectConvolver conv(2, maxBlock, L);
    std::copy(h.begin(), h.end(), conv.response.taps.data());
    std::mt19937 rng(6);
    std::vector<float> out(maxBlock);
    for (unsigned done = 0; done < total;)
    {
        unsigned const n = std::min(total - done, 1 + static_cast<unsigned>(rng() % maxBlock));
        // Chosen once per call for both channels, so their histories advance by the same samples
        // in the same way.
        bool const filter = rng() % 2 == 0;
        for (unsigned c = 0; c < 2; ++c)
        {
            if (!filter)
            {
                // Nothing is compared for these samples, but the expected signal was computed from
                // the whole input. If one were lost, the first outputs of the next filtering call
                // would be wrong, since four taps reach back three samples.
                conv.appendChannel(c, x[c].data() + done, n);
                continue;
            }
            conv.processChannel(c, x[c].data() + done, out.data(), n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_NEAR(out[i], expected[c][done + i], 1e-5) << "channel " << c << " sample " << done + i;
        }
        done += n;
    }
}

TEST(PartitionedConvolver, EqualsThePlainFullConvolutionForRandomFiltersAndCalls)
{
    for (unsigned H : {512u, 2048u})
        for (unsigned channels : {1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message() << "H " << H << " channels " << channels);
            // Gives 2236 or 6844 samples, neither a multiple of 128, so the run also ends inside a
            // block. It is over three filter lengths long, so the last partition gets input to
            // work on.
            unsigned const total = 3 * H + 700;
            auto const h = randomTaps(H, H + channels);
            auto const x = randomSignal(channels, total, 10 + channels);
            auto const expected = plainConvolution(x, h);

            TNWPartitionedConvolver conv(channels, H);
            // A floor of -300 dB lies far below these taps, so no partition is skipped and the
            // result can be compared with the full convolution.
            conv.loadFilter(h.data(), H, -300.0f);
            for (unsigned p = 0; p < conv.getNumPartitions(); ++p)
                EXPECT_TRUE(conv.isPartitionActive(p));
            auto const calls = stagedSplits(total, H * channels);
            std::size_t allocated = 0;
            // Only the two-channel case runs in place; one and three channels write to a separate
            // buffer.
            auto const y = run(x, calls, channels == 2, [&](auto& in, auto& out, unsigned n, unsigned offset) {
                // A call may fill the staging block but not run past its end, and the caller has
                // to see to that.
                ASSERT_LE(n + conv.getStagedCount(), 128u);
                auto const before = CountingAllocator::allocations();
                conv.process(in, out, n, offset);
                allocated += CountingAllocator::allocations() - before;
            });
            EXPECT_EQ(allocated, 0u);
            expectClose(y, expected, 1e-5, "partitioned");
        }
}

TEST(PartitionedConvolver, BypassedAtConstructionAndAUnitTapZeroIsTheIdentity)
{
    auto const x = randomSignal(2, 1000, 5);
    auto const calls = stagedSplits(1000, 6);
    TNWPartitionedConvolver conv(2, 512);
    EXPECT_TRUE(conv.bypass);
    auto const untouched = run(
        x, calls, false, [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });
    // Exact equality, because a bypassed convolver must pass the samples through without any
    // arithmetic that could round them.
    EXPECT_EQ(untouched, x);

    std::vector<float> unit(512, 0.0f);
    unit[0] = 1.0f;
    // Forgets the first run before the filter is loaded, so the second run begins at the start of
    // a block, as the same list of calls requires.
    conv.reset();
    conv.loadFilter(unit.data(), 512, -96.0f);
    EXPECT_FALSE(conv.bypass);
    EXPECT_TRUE(conv.isPartitionActive(0));
    // 512 taps make four partitions of 128. The last three hold only zeros and are skipped, while
    // loading the filter has ended the bypass.
    for (unsigned p = 1; p < 4; ++p)
        EXPECT_FALSE(conv.isPartitionActive(p));
    auto const y = run(x, calls, true,
                       [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });
    expectClose(y, x, 1e-6, "unit impulse");
}

TEST(PartitionedConvolver, PartitionsBelowTheFloorAreSkipped)
{
    // Taps 256 and up 100 dB below the peak: with a floor of -96 dB only the head's taps remain.
    unsigned const H = 1024;
    auto h = randomTaps(H, 8);
    // Sets a known peak of 1, so the floor in dB can be read as an absolute level.
    h[3] = 1.0f;
    // The factor 1e-5 is -100 dB. Dividing by 128 as well keeps a whole partition below that level
    // even if its 128 taps add up in phase.
    for (unsigned k = 256; k < H; ++k)
        h[k] *= 1e-5f / 128;
    std::vector<float> headOnly(h.begin(), h.begin() + 256);
    auto const x = randomSignal(2, 2000, 9);
    auto const expected = plainConvolution(x, headOnly);

    TNWPartitionedConvolver conv(2, H);
    conv.loadFilter(h.data(), H, -96.0f);
    // Of the eight partitions, 0 and 1 hold taps 0 to 255 and stay active; the other six fall
    // under the floor.
    for (unsigned p = 0; p < conv.getNumPartitions(); ++p)
        EXPECT_EQ(conv.isPartitionActive(p), p < 2) << p;
    auto const y = run(x, stagedSplits(2000, 10), false,
                       [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });
    expectClose(y, expected, 1e-5, "head alone");
}

TEST(PartitionedConvolver, ASkippedSecondPartitionIsSkippedOnBothPaths)
{
    // Partition 1 50 dB below the peak and a floor of -40 dB: the aligned path leaves it out, and
    // the direct head must too, or unaligned calls would differ from aligned ones by its taps.
    unsigned const H = 512, total = 128 * 16;
    auto h = randomTaps(H, 21);
    h[0] = 1.0f;
    // Each tap is about 0.00316 / 128 = 2.5e-5. With alternating signs the 128 taps of a partition
    // add up in phase at half the sample rate, reaching 0.00316 or -50 dB there. One such tap on a
    // full-scale sample already exceeds the tolerance of 1e-5, so a path that still applied them
    // would show.
    for (unsigned k = 128; k < H; ++k)
        h[k] = (k % 2 == 0 ? 1.0f : -1.0f) * std::pow(10.0f, -50.0f / 20.0f) / 128.0f;
    std::vector<float> firstOnly(h.begin(), h.begin() + 128);
    auto const x = randomSignal(2, total, 22);
    auto const expected = plainConvolution(x, firstOnly);
    // Whole blocks, random splits and steady calls of 16 are held to the same expected signal, so
    // the aligned path and the direct head are both covered.
    for (auto const& calls :
         {std::vector<unsigned>(total / 128, 128u), stagedSplits(total, 23), std::vector<unsigned>(total / 16, 16u)})
    {
        TNWPartitionedConvolver conv(2, H);
        conv.loadFilter(h.data(), H, -40.0f);
        ASSERT_TRUE(conv.isPartitionActive(0));
        for (unsigned p = 1; p < conv.getNumPartitions(); ++p)
            ASSERT_FALSE(conv.isPartitionActive(p)) << p;
        auto const y = run(x, calls, false,
                           [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });
        expectClose(y, expected, 1e-5, "partition 0 alone");
    }
}

TEST(PartitionedConvolver, UnalignedCallsMatchAlignedCallsIncludingSwitches)
{
    unsigned const H = 768, total = 128 * 24;
    auto const h = randomTaps(H, 11);
    auto const x = randomSignal(2, total, 12);
    // Aligned throughout; then 37 + 91 pairs, switching to 128 and back every few blocks.
    std::vector<unsigned> aligned(total / 128, 128u), mixed;
    for (unsigned b = 0; b < total / 128; ++b)
    {
        // Blocks 0 to 2 are split, 3 to 5 are whole, 6 to 8 are split again, and so on. Since 37 +
        // 91 = 128, each change of path falls on a block boundary.
        if ((b / 3) % 2 == 0)
        {
            mixed.push_back(37);
            mixed.push_back(91);
        }
        else
            mixed.push_back(128);
    }
    auto process = [&](std::vector<unsigned> const& calls) {
        // Built anew for each list of calls, so the two runs start from the same empty history and
        // differ only in how the input is cut.
        TNWPartitionedConvolver conv(2, H);
        conv.loadFilter(h.data(), H, -300.0f);
        return run(x, calls, false,
                   [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });
    };
    // Compares the two paths with each other instead of with the plain convolution, which allows a
    // tighter tolerance.
    expectClose(process(mixed), process(aligned), 2e-6, "37/91/128 against 128");
}

TEST(PartitionedConvolver, AnImpulseAfterResetYieldsTheTaps)
{
    unsigned const H = 1024;
    auto const h = randomTaps(H, 13);
    TNWPartitionedConvolver conv(1, H);
    conv.loadFilter(h.data(), H, -300.0f);
    // Noise in whole blocks, then a short call: the last block's tail is accumulated and waits for
    // its inverse transform when the reset comes, which must forget it too.
    std::vector<unsigned> calls(8, 128u);
    // Leaves 10 samples staged, so the reset arrives in the middle of a block.
    calls.push_back(10);
    auto const noise = randomSignal(1, 8 * 128 + 10, 14);
    run(noise, calls, false,
        [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });

    conv.reset();
    EXPECT_EQ(conv.getStagedCount(), 0u);
    // The reset clears history but keeps the filter. No filter is loaded again before the impulse,
    // so its taps have to come from the earlier load.
    EXPECT_FALSE(conv.bypass);
    // The 300 samples beyond the filter's length must come out silent. Noise surviving the reset
    // would show there or as an error on top of the taps.
    Signal impulse(1, std::vector<float>(H + 300, 0.0f));
    impulse[0][0] = 1.0f;
    auto const y = run(impulse, stagedSplits(H + 300, 16), false,
                       [&](auto& in, auto& out, unsigned n, unsigned offset) { conv.process(in, out, n, offset); });
    for (unsigned k = 0; k < H + 300; ++k)
        ASSERT_NEAR(y[0][k], k < H ? h[k] : 0.0f, 1e-6) << k;
}
