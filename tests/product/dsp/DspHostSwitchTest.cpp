// The DSP host's HQ switch around the recording double: the active object sounding until the new
// one is ready, the fade-out, the swap at the sample where it ends (at every block size, offline and
// in real time), the announcements and the latency, the fade-in, the state handed to the new
// object, a switch called off by a request back (the fade turning back to full, the built object
// released or taken up again), toggles every block, a full worker queue, switches before the first
// block (and a block that comes during such a build), reset during a switch, an offline render
// beginning during one, no object built before a switch asks for it, destruction during a build,
// and a build that fails.
#include "product/defs/TNWParameterTable.h"

#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace
{
using tnwtest::activeDouble;
using tnwtest::DoubleControl;
using tnwtest::hostConfig;
using tnwtest::HostDriver;
using tnwtest::recordingFactory;
using Signals = std::vector<std::vector<float>>;

/// Polls until `condition` holds (the worker's progress), failing after a generous while.
template <typename Condition>
bool eventually(Condition condition)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// The longest run of samples below -60 dB (of the input's level 1) in `signal` from `from` on.
std::size_t longestQuietRun(std::vector<float> const& signal, std::size_t from = 0)
{
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < signal.size(); ++i)
    {
        run = std::abs(signal[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

/// A host at 48 kHz, stereo, blocks of 480 (or as made), on doubles of latency 17 (host rate) and
/// 56 (x4, 98 in host samples with the converters' 84), driven with a constant input of 1.
struct SwitchFixture : testing::Test
{
    std::shared_ptr<DoubleControl> control = std::make_shared<DoubleControl>();
    std::unique_ptr<TNWPublicDSP> host;
    std::unique_ptr<HostDriver> driver;
    unsigned int blockSize = 480;
    Signals in{2, tnwtest::dc(480, 1.0f)};
    Signals block{2, std::vector<float>(480)};
    std::vector<float> output; // channel 0 of every block run

    void make(bool hq, unsigned int maxBlock = 480, std::uint32_t workerQueue = TNWSingleFunctionWorkThread::capacity)
    {
        driver.reset();
        host.reset();
        blockSize = maxBlock;
        in.assign(2, tnwtest::dc(maxBlock, 1.0f));
        block.assign(2, std::vector<float>(maxBlock));
        host = std::make_unique<TNWPublicDSP>(hostConfig(48000.0, int(maxBlock), 2, 2), hq, recordingFactory(control),
                                              workerQueue);
        driver = std::make_unique<HostDriver>(*host, 2, 0);
        driver->parameters[param::hqMode] = hq ? 1.0f : 0.0f;
    }
    /// Blocks of n samples (the fixture's block size when 0).
    void run(unsigned int blocks = 1, unsigned int n = 0)
    {
        if (n == 0)
            n = blockSize;
        for (unsigned int b = 0; b < blocks; ++b)
        {
            driver->run(in, block, 0, n);
            output.insert(output.end(), block[0].begin(), block[0].begin() + n);
        }
    }
    /// Runs blocks (the worker progressing meanwhile) until `condition` holds.
    template <typename Condition>
    bool runUntil(Condition condition)
    {
        return eventually([&] {
            run();
            return condition();
        });
    }
    /// Until the switch has ended and the worker has released what it took over.
    void waitIdle()
    {
        ASSERT_TRUE(eventually([this] { return !host->isSwitchPending(); }));
        host->awaitSwitchBuild();
    }
};

TEST_F(SwitchFixture, SwitchWhilePlayingFadesOutSwapsAndFadesIn)
{
    make(false, 1000);
    tnwtest::SignalRecorder recorder;
    recorder.listen(*host);
    auto& events = recorder.events;

    run(4); // HQ off handed over: nothing to build
    waitIdle();
    EXPECT_FALSE(host->isUpcomingReady());
    EXPECT_EQ(host->getLatencySamples(), 17);
    EXPECT_EQ(output[479], 1.0f);

    host->setIsPlaying(true);
    host->getActiveDSP()->setPpqPositionAndBpm(12.5, 97.0);
    host->getActiveDSP()->setTimeInSeconds(3.25);
    host->getActiveDSP()->setFrameRate(5);
    host->getActiveDSP()->setNonRealtime(true);

    control->closeGate();
    std::size_t const request = output.size();
    driver->parameters[param::hqMode] = 1.0f;
    run(6); // 6000 samples while the build waits
    EXPECT_TRUE(host->isHQRequested());
    EXPECT_FALSE(host->isHQActive());
    EXPECT_EQ(host->getLatencySamples(), 17); // building

    // Until the new object is ready the active one sounds, untouched.
    for (std::size_t i = request; i < output.size(); ++i)
        ASSERT_EQ(output[i], 1.0f) << i - request;

    control->openGate();
    ASSERT_TRUE(eventually([this] { return host->isUpcomingReady(); }));
    EXPECT_EQ(host->getLatencySamples(), 98); // ready: the upcoming latency already
    EXPECT_TRUE(events.empty());

    // Ready: 2400 samples of fade-out (the double's output is the faded input times the fade
    // again), then the swap at the next sample, inside the block that holds it.
    std::size_t const start = output.size();
    run(2, 1000);
    EXPECT_TRUE(events.empty());
    run(1, 350);
    EXPECT_TRUE(events.empty());
    run(1, 1000); // the fade's last 50 samples, then the new object
    ASSERT_EQ(events, (std::vector<std::string>{"latency", "dsp"}));
    EXPECT_GT(output[start + 2398], 0.0f);
    EXPECT_LT(output[start + 2398], 1e-3f);
    EXPECT_EQ(output[start + 2399], 0.0f);
    std::size_t const swapAt = start + 2400;
    // The new object's output, delayed by its latency, rises with the fade from there.
    EXPECT_GT(output[swapAt + 98 + 300], 1e-3f);
    EXPECT_EQ(recorder.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    EXPECT_EQ(recorder.latencies, std::vector<int>{98});
    EXPECT_TRUE(host->isHQActive());
    EXPECT_EQ(host->getLatencySamples(), 98);

    // The new object's first block: every slot changed, the transport taken over.
    auto& fresh = activeDouble(*host);
    for (std::size_t i = 0; i < fresh.firstBlockSlots.size(); ++i)
        EXPECT_TRUE(fresh.firstBlockSlots[i].changed) << i;
    EXPECT_EQ(fresh.firstBlockSlots[16].value, 1.0f);
    EXPECT_TRUE(fresh.getPlaying());
    EXPECT_EQ(fresh.getPpq(), 12.5);
    EXPECT_EQ(fresh.getBpm(), 97.0);
    EXPECT_EQ(fresh.getTime(), 3.25);
    EXPECT_EQ(fresh.getFrameRate(), 5);
    EXPECT_TRUE(fresh.getNonRealtime());

    // Fade-in: the oversampled output rises to 1 (through the converters) within the fade and
    // the new latency.
    run(8);
    waitIdle();
    EXPECT_LT(output[swapAt + 1200], 0.5f);
    EXPECT_NEAR(output[swapAt + 2400 + 98 + 200], 1.0f, 1e-3f);
    EXPECT_NEAR(output.back(), 1.0f, 1e-3f);
    EXPECT_EQ(control->destroyedOn().back() == std::this_thread::get_id(), false);

    // Back to HQ off: the new host-rate double's output is exact, so the fade-in's 2400 samples
    // show: the faded input, delayed by 17, times the fade.
    events.clear();
    control->closeGate();
    driver->parameters[param::hqMode] = 0.0f;
    run(6);
    control->openGate();
    ASSERT_TRUE(eventually([this] { return host->isUpcomingReady(); }));
    run(1, 1); // the fade starts with this sample
    run(2);
    run(1, 399); // the fade-out's last sample
    EXPECT_TRUE(events.empty());
    run(1, 1); // the swap, then one sample
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(host->isHQActive());
    EXPECT_EQ(host->getLatencySamples(), 17);
    std::size_t const fadeIn = output.size() - 1;
    run(8);
    EXPECT_LT(output[fadeIn + 17 + 2398], 1.0f);
    EXPECT_EQ(output[fadeIn + 17 + 2399], 1.0f);
}

TEST_F(SwitchFixture, TheSwapLandsWhereTheFadeEndsAtEveryBlockSize)
{
    // HQ on, then off, at every block size, offline and in real time: each switch is quiet only
    // for its designed dip (the end of the fade-out, the new object's latency and the start of the
    // fade-in), the same length whatever the block; waiting for the next block would add up to a
    // block to it.
    std::array<std::size_t, 2> reference{}; // at blocks of 1: HQ off, HQ on
    for (bool const offline : {true, false})
        for (unsigned int const size : {1u, 64u, 480u, 1000u, 2048u, 8192u})
        {
            SCOPED_TRACE(testing::Message() << (offline ? "offline" : "real time") << ", blocks of " << size);
            output.clear();
            make(false, size);
            host->setNonRealtime(offline);
            for (bool const hq : {true, false})
            {
                std::size_t const from = output.size();
                run(std::max(1u, 9600u / size)); // settled
                driver->parameters[param::hqMode] = hq ? 1.0f : 0.0f;
                ASSERT_TRUE(eventually([&] {
                    run(std::max(1u, 960u / size)); // 20 ms of audio between looks at the worker
                    return host->isHQActive() == hq && !host->isSwitchPending();
                }));
                run(std::max(1u, 9600u / size)); // the fade-in done
                std::size_t const dip = longestQuietRun(output, from + 200);
                std::size_t& expected = reference[hq ? 1 : 0];
                if (expected == 0)
                    expected = dip;
                // Below -60 dB: the fade-out's last 240 samples or fewer, the new latency, the
                // fade-in's first 240 samples or fewer.
                EXPECT_LE(dip, 480u + (hq ? 98u : 17u)) << "HQ " << (hq ? "on" : "off");
                EXPECT_LE(dip, expected + 2) << "HQ " << (hq ? "on" : "off");
                EXPECT_GE(dip + 2, expected) << "HQ " << (hq ? "on" : "off");
            }
        }
}

TEST_F(SwitchFixture, ARequestBackBeforeTheBuildIsReadyCallsTheSwitchOff)
{
    make(false);
    run(2);
    waitIdle();
    control->closeGate();
    int const built = control->built.load();
    std::size_t const start = output.size();
    driver->parameters[param::hqMode] = 1.0f;
    run();
    driver->parameters[param::hqMode] = 0.0f; // back to the running object's mode
    run();
    EXPECT_FALSE(host->isHQRequested());
    control->openGate();
    // The object built meanwhile is released, never swapped in; the output was never faded.
    ASSERT_TRUE(runUntil([this] { return !host->isSwitchPending(); }));
    host->awaitSwitchBuild();
    EXPECT_FALSE(host->isHQActive());
    EXPECT_FALSE(host->isUpcomingReady());
    EXPECT_EQ(host->getLatencySamples(), 17);
    EXPECT_EQ(control->built.load(), built + 1);
    EXPECT_EQ(control->destroyed.load(), 1);
    EXPECT_NE(control->destroyedOn().back(), std::this_thread::get_id());
    for (std::size_t i = start; i < output.size(); ++i)
        ASSERT_EQ(output[i], 1.0f) << i - start;
}

TEST_F(SwitchFixture, ARequestBackDuringTheFadeOutTurnsTheFadeBackToFull)
{
    make(false);
    run(2);
    waitIdle();
    int const built = control->built.load();
    control->closeGate(); // the build is done between blocks, so the fade starts with the next
    driver->parameters[param::hqMode] = 1.0f;
    run();
    control->openGate();
    ASSERT_TRUE(eventually([this] { return host->isUpcomingReady(); }));
    std::size_t const fadeStart = output.size();
    run(2); // 960 of the fade-out's 2400 samples
    EXPECT_LT(output.back(), 0.9f);
    driver->parameters[param::hqMode] = 0.0f;
    run(8);
    // The running object never went: no swap, and the output rose back to 1 without a dip to
    // silence.
    EXPECT_FALSE(host->isHQActive());
    float lowest = 1.0f;
    for (std::size_t i = fadeStart; i < output.size(); ++i)
        lowest = std::min(lowest, output[i]);
    EXPECT_GT(lowest, 0.2f);
    EXPECT_EQ(output.back(), 1.0f);
    // Back at full, the object built for HQ is released on the worker.
    waitIdle();
    EXPECT_FALSE(host->isUpcomingReady());
    EXPECT_EQ(control->built.load(), built + 1);
    EXPECT_EQ(control->destroyed.load(), 1);
    EXPECT_EQ(host->getLatencySamples(), 17);
}

TEST_F(SwitchFixture, ARequestForthAgainTakesTheBuiltObjectUpWithoutANewBuild)
{
    make(false);
    run(2);
    waitIdle();
    tnwtest::SignalRecorder recorder;
    recorder.listen(*host);
    int const built = control->built.load();
    driver->parameters[param::hqMode] = 1.0f;
    run();
    ASSERT_TRUE(eventually([this] { return host->isUpcomingReady(); }));
    run(2);
    driver->parameters[param::hqMode] = 0.0f; // the fade turns back
    run();
    driver->parameters[param::hqMode] = 1.0f; // and down again, for the same object
    EXPECT_TRUE(runUntil([this] { return host->isHQActive() && !host->isSwitchPending(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"latency", "dsp"}));
    EXPECT_EQ(control->built.load(), built + 1);
}

TEST_F(SwitchFixture, TogglingEveryBlockKeepsTheSoundAndEndsInTheLastMode)
{
    // A host that asks for HQ and back every block: each request back calls the switch off before
    // it lands, so the running object sounds on through short dips, in real time and offline.
    for (bool const offline : {false, true})
    {
        SCOPED_TRACE(offline ? "offline" : "real time");
        output.clear();
        make(false, 512);
        host->setNonRealtime(offline);
        run(4);
        waitIdle();
        std::size_t const start = output.size();
        for (int b = 0; b < 200; ++b)
        {
            driver->parameters[param::hqMode] = b % 2 == 0 ? 1.0f : 0.0f;
            run();
            if (!offline)
                std::this_thread::sleep_for(std::chrono::microseconds(200)); // the worker's time
        }
        double sum = 0.0;
        for (std::size_t i = start; i < output.size(); ++i)
            sum += double(output[i]) * double(output[i]);
        EXPECT_GT(std::sqrt(sum / double(output.size() - start)), 0.8);
        EXPECT_LT(longestQuietRun(output, start), 1u);
        // The last request was for the running mode: the switch ends without landing.
        EXPECT_TRUE(runUntil([this] { return host->isHQRequestSettled(); }));
        EXPECT_FALSE(host->isHQActive());
    }
}

TEST_F(SwitchFixture, AFullWorkerQueueLosesNoRequest)
{
    // A worker that holds one job at a time, kept busy releasing the host-rate object: the switch
    // back asks for a build the queue refuses; the block path posts it again until there is room.
    make(false, 480, 1);
    run(2);
    waitIdle();
    control->closeDestroyGate();
    driver->parameters[param::hqMode] = 1.0f;
    ASSERT_TRUE(runUntil([this] { return host->isHQActive(); }));
    ASSERT_TRUE(eventually([this] { return control->destroying.load() == 1; }));
    int const built = control->built.load();
    driver->parameters[param::hqMode] = 0.0f;
    run(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run(10);
    EXPECT_EQ(control->built.load(), built); // refused: nothing is being built
    EXPECT_TRUE(host->isHQActive());
    EXPECT_FALSE(host->isHQRequested());
    EXPECT_FALSE(host->isHQRequestSettled());
    control->openDestroyGate();
    EXPECT_TRUE(runUntil([this] { return !host->isHQActive() && !host->isSwitchPending(); }));
    EXPECT_EQ(control->built.load(), built + 1);
    EXPECT_EQ(host->getLatencySamples(), 17);
}

TEST_F(SwitchFixture, HQModeHandedOverOnlyWhileUnsettledStillFollowsEveryToggle)
{
    // The processor hands HQ Mode over again only while the host's request is not settled, and
    // otherwise only when it changes: a request back while a switch runs calls it off, and the
    // mode ends as the parameter says.
    for (bool from : {false, true})
    {
        make(from);
        driver->changesOnly = true;
        run(2);
        waitIdle();
        run();
        EXPECT_TRUE(host->isHQRequestSettled());
        driver->parameters[param::hqMode] = from ? 0.0f : 1.0f;
        run();
        EXPECT_FALSE(host->isHQRequestSettled());               // the switch runs
        driver->parameters[param::hqMode] = from ? 1.0f : 0.0f; // back while it runs
        run();
        EXPECT_TRUE(runUntil([this] { return host->isHQRequestSettled(); }));
        EXPECT_EQ(host->isHQActive(), from);
        EXPECT_EQ(host->isHQRequested(), from);
        run(4);
        EXPECT_EQ(host->isHQActive(), from);
    }
}

TEST_F(SwitchFixture, RequestBeforeTheFirstBlockSwitchesAtOnce)
{
    for (bool hq : {false, true})
    {
        // The object of the other mode is built on the worker, never on the calling thread; once
        // it is built it takes over here, at once.
        make(hq);
        tnwtest::SignalRecorder recorder;
        recorder.listen(*host);
        driver->parameters[param::hqMode] = hq ? 0.0f : 1.0f;
        int const built = control->built.load();
        for (int i = 0; i < parameterCount; ++i)
            host->setParameter(i, driver->parameters[std::size_t(i)], TNWAbstractDSP::ParameterTransform::none);
        host->awaitSwitchBuild();
        EXPECT_TRUE(host->completeSwitchBeforeFirstBlock());
        EXPECT_EQ(host->isHQActive(), !hq);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"latency", "dsp"}));
        EXPECT_EQ(recorder.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
        EXPECT_EQ(control->built.load(), built + 1);
        waitIdle();
        output.clear();
        run(2);
        if (hq)
        {
            // The first block runs at host rate with the fade at 1: the input delayed by 17.
            for (std::size_t i = 0; i < 17; ++i)
                EXPECT_EQ(output[i], 0.0f);
            for (std::size_t i = 17; i < output.size(); ++i)
                ASSERT_EQ(output[i], 1.0f) << i;
        }
        else
        {
            EXPECT_NEAR(output.back(), 1.0f, 1e-3f);
        }
    }
}

TEST_F(SwitchFixture, ResetWaitsForARunningBuildThenSwaps)
{
    make(false);
    run(2, 100); // HQ off handed over
    waitIdle();
    control->closeGate();
    driver->parameters[param::hqMode] = 1.0f;
    run(1, 100); // building; fade still far from 0
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        control->openGate();
    });
    host->reset(); // waits for the build, then swaps
    opener.join();
    EXPECT_TRUE(host->isHQActive());
    EXPECT_EQ(host->getLatencySamples(), 98);
    output.clear();
    run(20);
    waitIdle();
    EXPECT_NEAR(output.back(), 1.0f, 1e-3f);
}

TEST_F(SwitchFixture, ResetCompletesAReadySwitchWithTheFadeNotAtZero)
{
    make(true);
    run(1, 32);
    driver->parameters[param::hqMode] = 0.0f;
    control->closeGate();
    run(1, 32);
    control->openGate();
    ASSERT_TRUE(eventually([this] { return host->isUpcomingReady(); }));
    EXPECT_TRUE(host->isSwitchPending());
    host->reset();
    EXPECT_FALSE(host->isHQActive());
    waitIdle();
}

TEST_F(SwitchFixture, TheOtherModesObjectIsBuiltWhenASwitchFirstAsksForIt)
{
    make(false);
    EXPECT_FALSE(host->isUpcomingReady());
    EXPECT_EQ(control->built.load(), 1);
    run(3); // HQ off handed over: nothing to build or release
    EXPECT_FALSE(host->isSwitchPending());
    EXPECT_EQ(control->built.load(), 1);
    EXPECT_EQ(control->destroyed.load(), 0);

    // The first request builds the oversampled object, on the worker while audio runs.
    driver->parameters[param::hqMode] = 1.0f;
    EXPECT_TRUE(runUntil([this] { return host->isHQActive(); }));
    waitIdle();
    EXPECT_EQ(control->built.load(), 2);
    EXPECT_EQ(control->destroyed.load(), 1);
    EXPECT_NE(control->destroyedOn().at(0), std::this_thread::get_id());
}

TEST_F(SwitchFixture, DestroyingTheHostWaitsForARunningBuild)
{
    make(false);
    run(2);
    waitIdle();
    control->closeGate();
    driver->parameters[param::hqMode] = 1.0f;
    run();
    ASSERT_TRUE(eventually([this] { return control->waiting.load() == 1; }));
    driver.reset();
    auto destroyed = std::async(std::launch::async, [this] { host.reset(); });
    EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    control->openGate();
    destroyed.get();
    EXPECT_EQ(control->built.load(), control->destroyed.load());
}

TEST_F(SwitchFixture, FailingBuildKeepsTheModeUntilTheParameterReturns)
{
    make(false);
    run(2);
    waitIdle();
    control->failOversampled = true;
    int const built = control->built.load();
    driver->parameters[param::hqMode] = 1.0f;
    std::size_t const start = output.size();
    run(2);
    waitIdle();
    run(); // the block path takes the failure up
    EXPECT_FALSE(host->isHQActive());
    EXPECT_FALSE(host->isHQRequested());
    EXPECT_FALSE(host->isSwitchPending());
    EXPECT_EQ(host->getLatencySamples(), 17);
    // The active object never stopped sounding.
    run(12);
    for (std::size_t i = start; i < output.size(); ++i)
        ASSERT_EQ(output[i], 1.0f) << i - start;
    EXPECT_GT(output.size(), start);

    // The parameter still says HQ: no new attempt. Back and forth: one.
    EXPECT_EQ(control->built.load(), built);
    control->failOversampled = false;
    run(4);
    EXPECT_FALSE(host->isHQRequested());
    driver->parameters[param::hqMode] = 0.0f;
    run();
    driver->parameters[param::hqMode] = 1.0f;
    run();
    EXPECT_TRUE(host->isHQRequested());
    EXPECT_TRUE(runUntil([this] { return host->isHQActive(); }));
    EXPECT_TRUE(host->isHQActive());
}

TEST_F(SwitchFixture, OfflineSwitchesTakeTheSameSamplesOnEveryRun)
{
    // HQ on (the prebuilt object), off again just after that swap (while the old object may still
    // be going on the worker), and on once more; every build takes 30 ms of wall-clock time, far
    // longer than the blocks take offline.
    auto const render = [this] {
        output.clear();
        make(false);
        host->setNonRealtime(true);
        control->buildMilliseconds = 30;
        tnwtest::SignalRecorder recorder;
        recorder.listen(*host);
        for (int b = 0; b < 90; ++b)
        {
            driver->parameters[param::hqMode] = (b >= 8 && b < 14) || b >= 40 ? 1.0f : 0.0f;
            run();
        }
        EXPECT_EQ(recorder.events.size(), 6u) << "three swaps";
        EXPECT_TRUE(host->isHQActive());
        return output;
    };
    std::vector<float> const first = render();
    std::vector<float> const second = render();
    ASSERT_EQ(first.size(), second.size());
    std::size_t differences = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differences += first[i] != second[i];
    EXPECT_EQ(differences, 0u);

    // Between fade-out and fade-in no more silence than one fade (2400 samples at 48 kHz).
    std::size_t longest = 0, zeros = 0;
    for (float x : first)
    {
        zeros = x == 0.0f ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
    }
    EXPECT_LE(longest, 2400u);
    EXPECT_NEAR(first.back(), 1.0f, 1e-3f);
}

TEST_F(SwitchFixture, OfflineARequestWithTheFirstBlockRunsTheNewModeFromIt)
{
    // As the processor delivers it: the block has begun, so the build goes to the worker; offline
    // it is awaited, and nothing has sounded yet, so the new object takes over without a fade.
    make(false);
    host->setNonRealtime(true);
    control->buildMilliseconds = 30;
    tnwtest::SignalRecorder recorder;
    recorder.listen(*host);
    driver->parameters[param::hqMode] = 1.0f;
    host->blockStarting();
    run();
    EXPECT_TRUE(host->isHQActive());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"latency", "dsp"}));
    run(9);
    // The oversampled double's output: the input through the converters, delayed by 98, never faded.
    for (std::size_t i = 98 + 200; i < output.size(); ++i)
        ASSERT_NEAR(output[i], 1.0f, 1e-3f) << i;
}

TEST_F(SwitchFixture, AnOfflineRenderBeginningCompletesAPendingSwitch)
{
    // Asked for while the host ran in real time, the build still going when the render begins:
    // the switch lands before the render's first sample, and the render starts at full level.
    make(false);
    run(2);
    waitIdle();
    control->closeGate();
    driver->parameters[param::hqMode] = 1.0f;
    run(2);
    EXPECT_FALSE(host->isHQActive());
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        control->openGate();
    });
    host->setNonRealtime(true); // waits for the build, then swaps
    opener.join();
    EXPECT_TRUE(host->isHQActive());
    EXPECT_EQ(host->getLatencySamples(), 98);
    output.clear();
    run(10);
    // The fresh oversampled double: silent for its latency, then the input, never faded.
    for (std::size_t i = 98 + 200; i < output.size(); ++i)
        ASSERT_NEAR(output[i], 1.0f, 1e-3f) << i;

    // A fade left half-way when a render begins is full at its first sample.
    make(false);
    run(2);
    waitIdle();
    driver->parameters[param::hqMode] = 1.0f;
    ASSERT_TRUE(runUntil([this] { return host->isHQActive(); })); // swapped: the fade rises
    host->setNonRealtime(true);
    output.clear();
    run(10);
    for (std::size_t i = 400; i < output.size(); ++i)
        ASSERT_NEAR(output[i], 1.0f, 1e-3f) << i;
}

TEST_F(SwitchFixture, ValuesBeforeTheFirstBlockAreHandedOverAtOnce)
{
    make(false);
    int const built = control->built.load();
    EXPECT_TRUE(host->setParameterBeforeFirstBlock(param::hqMode, 1.0f, TNWAbstractDSP::ParameterTransform::none));
    host->awaitSwitchBuild();
    EXPECT_TRUE(host->completeSwitchBeforeFirstBlock());
    EXPECT_TRUE(host->isHQActive());
    EXPECT_FALSE(host->isUpcomingReady());
    EXPECT_EQ(control->built.load(), built + 1);
    EXPECT_EQ(host->getLatencySamples(), 98);
    waitIdle(); // the host-rate object released

    // Once a block has begun nothing is done: the block's own hand-over brings the value.
    host->blockStarting();
    EXPECT_FALSE(host->setParameterBeforeFirstBlock(param::hqMode, 0.0f, TNWAbstractDSP::ParameterTransform::none));
    EXPECT_FALSE(host->completeSwitchBeforeFirstBlock());
    EXPECT_TRUE(host->isHQActive());
    EXPECT_FALSE(host->isSwitchPending());
    EXPECT_EQ(activeDouble(*host).getParameterSlots()[param::hqMode].value, 1.0f);

    // A reset starts over.
    host->reset();
    EXPECT_TRUE(host->setParameterBeforeFirstBlock(param::hqMode, 0.0f, TNWAbstractDSP::ParameterTransform::none));
    host->awaitSwitchBuild();
    EXPECT_TRUE(host->completeSwitchBeforeFirstBlock());
    EXPECT_FALSE(host->isHQActive());
    EXPECT_EQ(host->getLatencySamples(), 17);
}

TEST_F(SwitchFixture, AFirstBlockDuringABuildAskedBeforeItRunsOnTheObjectThatExists)
{
    // A restore asks for HQ before the first block; the first blocks come while the object is
    // still being built: they sound on the host-rate object, and HQ takes over through the fade.
    make(false);
    tnwtest::SignalRecorder recorder;
    recorder.listen(*host);
    control->closeGate();
    EXPECT_TRUE(host->setParameterBeforeFirstBlock(param::hqMode, 1.0f, TNWAbstractDSP::ParameterTransform::none));
    driver->parameters[param::hqMode] = 1.0f;
    run(4);
    EXPECT_FALSE(host->isHQActive());
    EXPECT_FALSE(host->completeSwitchBeforeFirstBlock()); // blocks have begun
    for (std::size_t i = 17; i < output.size(); ++i)
        ASSERT_EQ(output[i], 1.0f) << i;
    control->openGate();
    EXPECT_TRUE(runUntil([this] { return host->isHQActive() && !host->isSwitchPending(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"latency", "dsp"}));
    EXPECT_LT(*std::min_element(output.begin() + 17, output.end()), 1e-3f); // through the fade
    run(10);
    EXPECT_NEAR(output.back(), 1.0f, 1e-3f);
}

TEST_F(SwitchFixture, FailingBuildBeforeTheFirstBlockKeepsTheMode)
{
    make(true);
    control->failHostRate = true;
    driver->parameters[param::hqMode] = 0.0f;
    run(2);
    waitIdle();
    run();
    EXPECT_TRUE(host->isHQActive());
    EXPECT_FALSE(host->isSwitchPending());
    EXPECT_NEAR(output.back(), 1.0f, 1e-3f); // the fade was never down
}

} // namespace
