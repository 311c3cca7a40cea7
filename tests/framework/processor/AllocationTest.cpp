// What runs on the audio thread allocates nothing: the mapping and snapping functions for every
// index, a parameter's setValue and getValue, a ring's push and drain of a small callable, and a
// post to the asynchronous-update queue. Counted by the replaced global operator new.

#include "product/defs/TNWParameterRules.h"

#include "framework/processor/LockFreeAsyncUpdateQueue.h"
#include "framework/processor/LockFreeFunctionFifo.h"
#include "framework/processor/RivetAudioParameter.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(AudioThreadAllocation, MappingAndSnapping)
{
    float sink = 0.0f;
    const std::size_t before = CountingAllocator::allocations();
    for (int i = 0; i < parameterCount; ++i)
        for (float n : {-0.5f, 0.0f, 0.3f, 1.0f, 2.0f})
        {
            const float p = plainFromNormalised(i, n);
            sink += normalisedFromPlain(i, p) + snapToDisplayPrecision(i, p);
            for (int mode : {0, 1, 2})
                sink += snapToStepGrid(i, mode, p) + float(stepRatioForValue(i, mode, p).numerator);
            sink += float(nextStepValue(i, true, p).denominator + nextStepValue(i, false, p).denominator);
        }
    EXPECT_EQ(CountingAllocator::allocations(), before);
    EXPECT_NE(sink, 0.0f);
}

TEST(AudioThreadAllocation, ParameterValues)
{
    std::vector<std::unique_ptr<RivetAudioParameter>> parameters;
    for (int i = 0; i < parameterCount; ++i)
        parameters.push_back(std::make_unique<RivetAudioParameter>(i));
    float sink = 0.0f;
    const std::size_t before = CountingAllocator::allocations();
    for (auto& p : parameters)
        for (float n : {0.1f, 0.7f, 0.7f, 1.0f})
        {
            p->setValue(n);
            sink += p->getValue() + p->setValueInternal(n) + p->plainValue() + p->takeAudioPreviousValue()
                    + p->audioValue();
        }
    EXPECT_EQ(CountingAllocator::allocations(), before);
    EXPECT_NE(sink, 0.0f);
}

TEST(AudioThreadAllocation, RingPushAndDrain)
{
    struct Target
    {
        int total = 0;
    };
    LockFreeFunctionFifo<Target> ring;
    Target target;
    int step = 3;
    const std::size_t before = CountingAllocator::allocations();
    for (int lap = 0; lap < 3; ++lap)
    {
        for (int i = 0; i < 99; ++i)
            ring.push([&step](Target* t) { t->total += step; }); // 8 bytes: held inside the std::function
        ring.drain(&target);
    }
    EXPECT_EQ(CountingAllocator::allocations(), before);
    EXPECT_EQ(target.total, 3 * 99 * 3);
}

TEST(AudioThreadAllocation, AsyncQueuePost)
{
    // No message loop here, so the trigger reaches no queue; what counts is the audio thread's side.
    LockFreeAsyncUpdateQueue queue;
    int counter = 0;
    const std::size_t before = CountingAllocator::allocations();
    for (int i = 0; i < 10; ++i)
    {
        queue.push([&counter](LockFreeAsyncUpdateQueue*) { ++counter; });
        queue.triggerThread.waitUntilIdle();
        queue.updatePending = false; // as a drain would, so that every push posts a trigger
    }
    EXPECT_EQ(CountingAllocator::allocations(), before);
}
