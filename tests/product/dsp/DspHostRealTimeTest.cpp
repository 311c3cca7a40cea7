// The DSP host's HQ switch on the audio thread, counted by the real-time probe (RtProbe.h) linked
// into this program ahead of the C library: the request, the build job's hand-over, the fade, the
// swap inside a block with its announcements, the release job's hand-over, a switch called off by
// a request back (the fade turning, the built object released or taken up again) and a job the
// full worker queue refused, posted again, allocate, lock and wait for nothing.
#include "product/defs/TNWParameterTable.h"

#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/RtProbe.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using tnwtest::hostConfig;
using tnwtest::HostDriver;
using tnwtest::recordingFactory;
using Signals = std::vector<std::vector<float>>;

TEST(DspHostRealTime, SwitchesTakeNoLockAndAllocateNothingOnTheAudioThread)
{
    [[maybe_unused]] static void (*const linked)(int) = &halden_rt_probe_mark;
    RtProbeClient const probe;
    ASSERT_TRUE(probe.active()) << "the probe is not loaded";

    auto control = tnwtest::makeControl(17, 56);
    control->buildMilliseconds = 5;
    TNWPublicDSP host(hostConfig(48000.0, 128, 2, 2, 1), false, recordingFactory(control));
    tnwtest::SignalRecorder recorder;
    recorder.listen(host);
    recorder.events.reserve(64);
    recorder.threads.reserve(64);
    recorder.latencies.reserve(64);
    HostDriver driver(host, 2, 1);
    Signals const in(2, tnwtest::sine(128, 1000.0, 48000.0, 0.5f));
    Signals const key{tnwtest::sine(128, 100.0, 48000.0, 0.5f)};
    Signals out(2, std::vector<float>(128));

    // This thread is the audio thread, marked inside each block only; between blocks it lets the
    // worker build and release. Each switch runs until the mode follows and the worker is idle.
    probe.clear();
    int switched = 0;
    for (int toggle = 0; toggle < 6; ++toggle)
    {
        bool const hq = toggle % 2 == 0;
        driver.parameters[param::hqMode] = hq ? 1.0f : 0.0f;
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do
        {
            {
                RtProbeClient::Marked const marked(probe);
                host.blockStarting(); // as the processor tells it at every block
                driver.run(in, out, 0, 128, &key, toggle % 3 != 0);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while ((host.isSwitchPending() || host.isHQActive() != hq) && std::chrono::steady_clock::now() < end);
        switched += host.isHQActive() == hq;
    }
    HaldenRtCounts const counts = probe.read();
    if (rtProbeTotal(counts) != 0)
        probe.report(2);

    EXPECT_EQ(switched, 6);
    EXPECT_EQ(recorder.events.size(), 12u); // six swaps, each announced twice
    std::string text;
    for (int k = 0; k < haldenRtKindCount; ++k)
        if (counts.count[k] != 0)
            text += std::string(probe.kindName(k)) + " " + std::to_string(counts.count[k]) + "; ";
    EXPECT_EQ(rtProbeTotal(counts), 0u) << text;
}

TEST(DspHostRealTime, SwitchesCalledOffSwappedInsideBlocksAndRefusedJobsTakeNoLock)
{
    [[maybe_unused]] static void (*const linked)(int) = &halden_rt_probe_mark;
    RtProbeClient const probe;
    ASSERT_TRUE(probe.active()) << "the probe is not loaded";

    // A worker that holds one job at a time, so that its queue refuses a build while it releases.
    auto control = tnwtest::makeControl(17, 56);
    TNWPublicDSP host(hostConfig(48000.0, 700, 2, 2, 1), false, recordingFactory(control), 1);
    tnwtest::SignalRecorder recorder;
    recorder.listen(host);
    recorder.events.reserve(256);
    recorder.threads.reserve(256);
    recorder.latencies.reserve(256);
    HostDriver driver(host, 2, 1);
    Signals const in(2, tnwtest::sine(700, 1000.0, 48000.0, 0.5f));
    Signals const key{tnwtest::sine(700, 100.0, 48000.0, 0.5f)};
    Signals out(2, std::vector<float>(700));
    unsigned int part = 0;
    auto const block = [&](bool hq) {
        driver.parameters[param::hqMode] = hq ? 1.0f : 0.0f;
        {
            RtProbeClient::Marked const marked(probe);
            // Lengths that do not divide the fade: swaps land inside blocks.
            driver.run(in, out, 0, 1 + (part * 37) % 700, &key, part % 3 != 0);
        }
        ++part;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    auto const settle = [&](bool hq) {
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do
            block(hq);
        while ((host.isSwitchPending() || host.isHQActive() != hq) && std::chrono::steady_clock::now() < end);
        return host.isHQActive() == hq && !host.isSwitchPending();
    };

    probe.clear();
    // Toggled every block: switches called off before they land, fades turning back.
    for (int b = 0; b < 300; ++b)
        block(b % 2 == 0);
    EXPECT_TRUE(settle(false));
    // Switches that land inside blocks, one after another.
    for (bool const hq : {true, false, true})
        EXPECT_TRUE(settle(hq)) << hq;
    // The worker busy releasing: the next switch's build is refused and posted again.
    control->closeDestroyGate();
    EXPECT_TRUE(settle(false));
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (control->destroying.load() == 0 && std::chrono::steady_clock::now() < end)
        block(false);
    for (int b = 0; b < 20; ++b)
        block(true);
    control->openDestroyGate();
    EXPECT_TRUE(settle(true));

    HaldenRtCounts const counts = probe.read();
    if (rtProbeTotal(counts) != 0)
        probe.report(2);
    std::string text;
    for (int k = 0; k < haldenRtKindCount; ++k)
        if (counts.count[k] != 0)
            text += std::string(probe.kindName(k)) + " " + std::to_string(counts.count[k]) + "; ";
    EXPECT_EQ(rtProbeTotal(counts), 0u) << text;
    EXPECT_GE(recorder.events.size(), 10u);
}
} // namespace
