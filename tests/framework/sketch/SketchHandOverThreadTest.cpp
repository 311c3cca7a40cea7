// The sketch's hand-overs between the message thread and the render thread, on two real threads and
// (second target) under ThreadSanitizer: the value cells never lose the newest pair, a setting's
// flag never announces a value older than one already seen, and the
// three-slot hand-over of the disabled table, taken in place, only ever hands out whole, newer copies.
#include "framework/processor/RivetHostInfoHandOver.h"
#include "framework/sketch/SketchValueCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace juce;

TEST(SketchHandOver, ValueCellKeepsThePairWrittenDuringAnIntake)
{
    SketchValueCell cell;
    std::atomic<bool> done{false};
    constexpr int writes = 20000;
    std::thread writer([&] {
        for (int i = 1; i <= writes; ++i)
            cell.exchange({float(i), float(i - 1)});
        done = true;
    });
    float seen = 0.0f;
    while (!done.load() || cell.load().latest != seen)
    {
        const SketchValueCell::Pair pair = cell.load();
        ASSERT_GE(pair.latest, seen); // never a pair older than one taken
        if (pair.earlier != pair.latest)
            cell.settle(pair); // a failed settle leaves the newer pair in place
        seen = pair.latest;
    }
    writer.join();
    EXPECT_EQ(cell.load().latest, float(writes));
}

TEST(SketchHandOver, InPlaceTakeHandsOutWholeNewerCopies)
{
    RivetHostInfoHandOver<std::vector<int>> buffer;
    EXPECT_EQ(buffer.takeInPlace(), nullptr);
    buffer.publish({1});
    buffer.publish({2});
    EXPECT_TRUE(buffer.hasNew());
    EXPECT_EQ(buffer.takeInPlace()->front(), 2);
    EXPECT_FALSE(buffer.hasNew());
    EXPECT_EQ(buffer.takeInPlace()->front(), 2); // nothing new: the same copy

    std::thread writer([&] {
        for (int i = 3; i <= 20000; ++i)
            buffer.publish(std::vector<int>(8, i));
    });
    int last = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto* v = buffer.takeInPlace();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(std::all_of(v->begin(), v->end(), [&](int x) { return x == v->front(); }));
        ASSERT_GE(v->front(), last);
        last = v->front();
    }
    writer.join();
    EXPECT_EQ(buffer.takeInPlace()->front(), 20000);
}

TEST(SketchHandOver, SettingChangeIsSeenWithItsValue)
{
    SketchSetting<int32_t> setting;
    EXPECT_FALSE(setting.consumeChange());
    std::thread writer([&] {
        for (int i = 1; i <= 20000; ++i)
            setting.set(i);
    });
    int32_t last = 0;
    while (last < 20000)
        if (setting.consumeChange())
        {
            const int32_t v = setting.get();
            ASSERT_GE(v, last); // the flag is raised after the value it announces
            last = v;
        }
    writer.join();
    setting.consumeChange(); // the last flag may trail the value already read
    EXPECT_FALSE(setting.consumeChange());
    EXPECT_EQ(setting.get(), 20000);
}
