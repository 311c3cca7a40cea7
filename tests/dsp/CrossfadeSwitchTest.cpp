// TNWCrossfaded<float, bool>: requests become transitions, a request during a transition waits for
// it to end, the state flips only when the crossfade has stopped ramping; a switch time of 0 jumps.
#include "dsp/TNWCrossfaded.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr unsigned kBlock = 480; // 10 ms at 48 kHz

/// One block as its owner runs it: update, then the crossfade's values for the block.
void block(TNWCrossfaded<float, bool>& x)
{
    x.update();
    x.crossfade().process(kBlock);
}
} // namespace

TEST(CrossfadeSwitch, RequestDuringATransitionWaitsForItToEnd)
{
    TNWCrossfaded<float, bool> x(kBlock, 48000.0, 0);
    EXPECT_EQ(x.getSwitchTime(), 100.0f);
    x.setSwitchTime(50.0f); // the DSP host's 50 ms
    x.reset(false);
    block(x);

    x.setTarget(true);
    EXPECT_TRUE(x.isPending());
    EXPECT_FALSE(x.getState());
    block(x); // the transition starts
    EXPECT_TRUE(x.isTransitioning());
    EXPECT_FALSE(x.isPending());
    EXPECT_TRUE(x.getDestination());
    EXPECT_FALSE(x.getState());
    // The smooth step over 2400 samples: after one block u = 480 / 2400.
    float const u = 480.0f / 2400.0f;
    EXPECT_NEAR(x.crossfade().value(), u * u * (3 - 2 * u), 1e-6);

    x.setTarget(false); // back to off while the transition runs: only pending
    EXPECT_TRUE(x.isPending());
    EXPECT_FALSE(x.getRequested());
    EXPECT_TRUE(x.isTransitioning());
    EXPECT_TRUE(x.getDestination());

    // 2400 samples end in the fifth block of the transition; the crossfade stops ramping in the
    // sixth, and the update after it flips the state.
    for (int k = 0; k < 4; ++k)
        block(x);
    EXPECT_EQ(x.crossfade().value(), 1.0f);
    EXPECT_TRUE(x.crossfade().isRamping());
    block(x);
    EXPECT_FALSE(x.crossfade().isRamping());
    EXPECT_FALSE(x.getState());
    EXPECT_TRUE(x.isTransitioning());

    x.update();
    EXPECT_TRUE(x.getState());
    EXPECT_FALSE(x.isTransitioning());
    EXPECT_EQ(x.crossfade().value(), 0.0f);
    EXPECT_TRUE(x.isPending());
    x.crossfade().process(kBlock);

    x.update(); // the next update starts the way back
    EXPECT_TRUE(x.isTransitioning());
    EXPECT_FALSE(x.getDestination());
    x.crossfade().process(kBlock);
    EXPECT_GT(x.crossfade().value(), 0.0f);
    EXPECT_LT(x.crossfade().value(), 1.0f);

    // A request for the state already requested changes nothing; reset makes it idle at once.
    x.setTarget(false);
    EXPECT_FALSE(x.isPending());
    x.reset(true);
    EXPECT_TRUE(x.getState());
    EXPECT_FALSE(x.isTransitioning());
    EXPECT_EQ(x.crossfade().value(), 0.0f);
}

TEST(CrossfadeSwitch, SwitchTimeZeroJumps)
{
    TNWCrossfaded<float, bool> x(kBlock, 48000.0, 1);
    ASSERT_NE(x.scratch(), nullptr); // equal power gets its working space
    x.setSwitchTime(0.0f);
    block(x);
    x.setTarget(true);
    x.update(); // starts and jumps
    EXPECT_TRUE(x.isTransitioning());
    EXPECT_EQ(x.crossfade().value(), 1.0f);
    EXPECT_FALSE(x.crossfade().isRamping());
    x.crossfade().process(kBlock);
    x.update(); // ends
    EXPECT_FALSE(x.isTransitioning());
    EXPECT_TRUE(x.getState());
}

TEST(CrossfadeSwitch, RunningAllocatesNothing)
{
    TNWCrossfaded<float, bool> x(kBlock, 48000.0, 1);
    std::size_t const before = allAllocations();
    for (int k = 0; k < 40; ++k)
    {
        if (k % 7 == 0)
            x.setTarget(k % 2 == 0);
        block(x);
    }
    x.reset(false);
    EXPECT_EQ(allAllocations(), before);
}
