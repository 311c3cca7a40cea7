// The DSP host's threads under a sanitizer: the test thread plays the audio thread and toggles HQ
// hundreds of times at random block counts while the worker builds and releases DSP doubles, and a
// second thread keeps reading the reported latency. Built with ThreadSanitizer (and with
// AddressSanitizer) together with the host and the DSP foundation it runs.
#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace
{
using tnwtest::hostConfig;
using tnwtest::HostDriver;
using tnwtest::recordingFactory;
using Signals = std::vector<std::vector<float>>;

TEST(DspHostThreads, HqTogglesWhileBlocksRunAndLatencyIsRead)
{
    auto control = tnwtest::makeControl(17, 56);
    TNWPublicDSP host(hostConfig(48000.0, 64, 2, 2, 1), false, recordingFactory(control));
    tnwtest::SignalRecorder recorder;
    recorder.listen(host);
    HostDriver driver(host, 2, 1);
    Signals const in(2, tnwtest::sine(64, 1000.0, 48000.0, 0.5f));
    Signals const key{tnwtest::sine(64, 100.0, 48000.0, 0.5f)};
    Signals out(2, std::vector<float>(64));

    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!done.load())
        {
            int const latency = host.getLatencySamples();
            EXPECT_TRUE(latency == 17 || latency == 98) << latency;
            ++reads;
        }
    });

    std::mt19937 random(1234);
    // Up to 160 blocks of 32 samples on average: a switch asked for lands (its fade-out takes 2400
    // samples) or is called off by the next toggle.
    std::uniform_int_distribution<int> blocks(1, 160);
    std::uniform_int_distribution<unsigned> lengths(1, 64);
    for (int toggle = 0; toggle < 300; ++toggle)
    {
        driver.parameters[param::hqMode] = driver.parameters[param::hqMode] == 0.0f ? 1.0f : 0.0f;
        for (int b = blocks(random); b > 0; --b)
            driver.run(in, out, 0, lengths(random), &key, b % 2 == 0);
        if (toggle % 50 == 49)
            host.reset();
    }
    // Let the last switch finish: the mode then follows the parameter.
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool const wanted = driver.parameters[param::hqMode] == 1.0f;
    while ((host.isSwitchPending() || host.isHQActive() != wanted) && std::chrono::steady_clock::now() < end)
    {
        driver.run(in, out, 0, 64, &key);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    done = true;
    reader.join();

    EXPECT_FALSE(host.isSwitchPending());
    EXPECT_EQ(host.isHQActive(), wanted);
    EXPECT_EQ(host.getLatencySamples(), wanted ? 98 : 17);
    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(recorder.events.size(), 20u); // many switches went through, not only requests
    std::printf("%zu swaps, %ld latency reads\n", recorder.events.size() / 2, reads.load());
}

} // namespace
