// An idle instance: the build tree's LV2 loaded in our LV2 host, activated, no audio and no editor.
// JUCE's plug-in message thread then has nothing to do, and it must sleep until it has: it is
// blocked waiting for its queue or the X connection, not looking every millisecond. Its voluntary
// context switches over two seconds count its wake-ups (a thread that sleeps 1 ms between looks
// makes about two thousand).
#include "tests/support/ThreadActivity.h"
#include "tools/lv2render/Lv2Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr const char* ourUri = "urn:tarnwell:halden-compressor-3";
// The build's copy of JUCE's message thread names it so (the kernel refuses JUCE's longer name).
constexpr const char* messageThreadName = "JUCE Plugin Msg";
} // namespace

TEST(IdleInstance, MessageThreadSleepsUntilItHasWork)
{
    setenv("LV2_PATH", HALDEN_BUILD_LV2_DIR, 1);
    HaldenLv2::Host host(ourUri, 48000.0, 512);
    const auto started = ThreadActivity::threadNamed(messageThreadName);
    ASSERT_TRUE(started.has_value()) << "the plug-in started no message thread";

    // What loading posted to the thread is done after a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto before = ThreadActivity::threadNamed(messageThreadName);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto after = ThreadActivity::threadNamed(messageThreadName);
    ASSERT_TRUE(before && after && before->tid == after->tid);
    EXPECT_LE(after->voluntary - before->voluntary, 10)
        << "the idle message thread woke " << after->voluntary - before->voluntary << " times in 2 s";
}
