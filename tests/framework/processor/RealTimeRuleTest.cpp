// The audio thread's rule (no allocation, lock, wait, blocking call or JUCE listener on it), with
// the real-time probe (RtProbe.h) linked into this program ahead of the C library: the worker's
// hand-over, the asynchronous-update queue, a latency changed inside a block, a linked parameter
// moved by MIDI, a MIDI learn that finds the asynchronous-update queue full, the product's DSP host
// switching HQ inside blocks, and reset on another thread.
#include "dsp/TNWSingleFunctionWorkThread.h"

#include "framework/processor/LockFreeAsyncUpdateQueue.h"

#include "plugin/RivetPublicDSPHost.h"

#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/RtProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <linux/futex.h>
#include <mutex>
#include <semaphore.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace ProcessorTest;
using namespace std::chrono_literals;

namespace
{
const RtProbeClient& probe()
{
    // Named here so that the program keeps the probe among its libraries whatever the linker's
    // habits; the client then finds it by name.
    [[maybe_unused]] static void (*const linked)(int) = &halden_rt_probe_mark;
    static const RtProbeClient client;
    return client;
}

std::string countsText(const HaldenRtCounts& counts)
{
    std::string text;
    for (int k = 0; k < haldenRtKindCount; ++k)
        if (counts.count[k] != 0)
            text += std::string(probe().kindName(k)) + " " + std::to_string(counts.count[k]) + "; ";
    return text.empty() ? "nothing" : text;
}

/// Runs `section` with the calling thread marked and returns what it counted; the first calls
/// counted go to standard error with their stacks.
template <typename Section>
HaldenRtCounts counted(Section&& section)
{
    probe().clear();
    {
        const RtProbeClient::Marked marked(probe());
        section();
    }
    const HaldenRtCounts counts = probe().read();
    if (rtProbeTotal(counts) != 0)
        probe().report(2);
    return counts;
}

HaldenRtCounts sum(HaldenRtCounts a, const HaldenRtCounts& b)
{
    for (int k = 0; k < haldenRtKindCount; ++k)
        a.count[k] += b.count[k];
    return a;
}

/// Runs JUCE's message loop on this thread until `condition` holds or 5 s have passed.
bool pumpUntil(const std::function<bool()>& condition)
{
    MessageLoopPump::until(condition, 5000);
    return condition();
}

/// Thread identities recorded without allocating (a JUCE listener may be called on the audio thread).
struct ThreadLog
{
    std::array<std::thread::id, 16> threads{};
    std::array<float, 16> values{};
    std::atomic<int> count{0};
    void add(float value = 0.0f)
    {
        const int i = count.load();
        if (i < int(threads.size()))
        {
            threads[std::size_t(i)] = std::this_thread::get_id();
            values[std::size_t(i)] = value;
        }
        count = i + 1;
    }
};
} // namespace

TEST(RealTimeProbe, CountsEveryKindOnAMarkedThreadOnly)
{
    ASSERT_TRUE(probe().active()) << "the probe is not loaded: every count below would read 0";
    std::mutex mutex;
    std::condition_variable condition;
    sem_t semaphore;
    sem_init(&semaphore, 0, 1);
    int futexWord = 0;
    const auto exercise = [&] {
        void* volatile block = std::malloc(24);
        std::free(block);
        int* volatile object = new int(3);
        delete object;
        mutex.lock();
        mutex.unlock();
        if (mutex.try_lock())
            mutex.unlock();
        {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait_for(lock, 1us);
        }
        sem_trywait(&semaphore);
        syscall(SYS_futex, &futexWord, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0); // not 1: returns at once
        usleep(1);
        static const int builtOnFirstUse = std::rand(); // the first (marked) run builds it
        (void)builtOnFirstUse;
    };
    const HaldenRtCounts marked = counted(exercise);
    for (int k = 0; k < haldenRtKindCount; ++k)
        EXPECT_GE(marked.count[k], 1u) << probe().kindName(k);

    probe().clear();
    exercise();
    EXPECT_EQ(rtProbeTotal(probe().read()), 0u) << "an unmarked thread counted " << countsText(probe().read());
    sem_destroy(&semaphore);
}

TEST(WorkerHandOver, APostWhileTheWorkerIsBusyNeitherWaitsNorLocks)
{
    TNWSingleFunctionWorkThread worker;
    // The running job ends only when released (or after a minute, should the posts wait for it).
    std::atomic<bool> started{false}, release{false}, ended{false};
    ASSERT_TRUE(worker.post([&] {
        started = true;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!release.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ended = true;
    }));
    while (!started.load())
        std::this_thread::sleep_for(100us);

    std::vector<int> order;
    order.reserve(3);
    std::array<bool, 3> accepted{};
    const HaldenRtCounts counts = counted([&] {
        for (int i = 0; i < 3; ++i)
            accepted[std::size_t(i)] = worker.post([&order, i] { order.push_back(i); });
    });
    const bool endedBeforeThePostsReturned = ended.load();
    release = true;
    worker.waitUntilIdle();

    EXPECT_EQ(rtProbeTotal(counts), 0u) << countsText(counts);
    EXPECT_FALSE(endedBeforeThePostsReturned) << "the posts waited for the running job";
    EXPECT_EQ(accepted, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerHandOver, AFullRingRefusesTheNextJobAndKeepsTheRest)
{
    TNWSingleFunctionWorkThread worker;
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    ASSERT_TRUE(worker.post([&] {
        while (!release.load())
            std::this_thread::sleep_for(100us);
        ++ran;
    }));
    for (std::uint32_t i = 1; i < TNWSingleFunctionWorkThread::capacity; ++i)
        EXPECT_TRUE(worker.post([&ran] { ++ran; })) << i;
    EXPECT_TRUE(worker.isBusy());
    EXPECT_FALSE(worker.post([&ran] { ran += 100; }));
    release = true;
    worker.waitUntilIdle();
    EXPECT_EQ(ran.load(), int(TNWSingleFunctionWorkThread::capacity));
    EXPECT_FALSE(worker.isBusy());
    EXPECT_TRUE(worker.post([&ran] { ++ran; })); // room again
    worker.waitUntilIdle();
    EXPECT_EQ(ran.load(), int(TNWSingleFunctionWorkThread::capacity) + 1);
}

TEST(AsyncUpdateQueue, APushNeitherWaitsNorLocks)
{
    // No message loop: the triggers reach no queue; what counts is the pushing thread.
    LockFreeAsyncUpdateQueue queue;
    int counter = 0;
    const HaldenRtCounts counts = counted([&] {
        for (int i = 0; i < 20; ++i)
        {
            queue.push([&counter](LockFreeAsyncUpdateQueue*) { ++counter; });
            queue.updatePending = false; // as a drain would: every push sends a trigger
        }
    });
    EXPECT_EQ(rtProbeTotal(counts), 0u) << countsText(counts);
    queue.triggerThread.waitUntilIdle();
    EXPECT_EQ(queue.fifo.pending(), 20);
}

TEST(ProcessorRealTime, ALatencyChangedInsideABlockReachesJuceOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Fixture f;
    f.fakes.initialLatency = 40;
    f.prepare();
    ASSERT_EQ(f.processor->getLatencySamples(), 40);

    struct LatencyListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                log.add();
        }
        ThreadLog log;
    } listener;
    f.processor->addListener(&listener);

    f.host().swapInNextProcess = 321;
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 512);
    juce::MidiBuffer midi;
    HaldenRtCounts counts{};
    std::thread audio([&] { counts = counted([&] { f.processor->processBlock(buffer, midi); }); });
    audio.join();

    EXPECT_EQ(rtProbeTotal(counts), 0u) << countsText(counts);
    EXPECT_EQ(f.host().latency.load(), 321);
    EXPECT_TRUE(pumpUntil([&] { return f.processor->getLatencySamples() == 321; }))
        << "the host never heard the new latency";
    f.processor->removeListener(&listener);
    ASSERT_EQ(listener.log.count.load(), 1);
    EXPECT_EQ(listener.log.threads[0], std::this_thread::get_id()) << "told on another thread than the message thread";
}

TEST(ProcessorRealTime, ALinkedParameterMovedByMidiReachesJuceOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Fixture f;
    f.prepare();
    // A value source, a gate and a target, wired as the processor's link pass wires them.
    RivetAudioParameter& source = *f.processor->parameters[param::compressionAmount];
    RivetAudioParameter& gate = *f.processor->parameters[param::sidechainListen];
    RivetAudioParameter& target = *f.processor->parameters[param::wowFlutterAmount];
    source.linkKind = RivetMetaParameter::linkValueSource;
    gate.linkKind = RivetMetaParameter::linkGate;
    source.links[target.index] = &target;
    gate.links[target.index] = &target;
    target.linkedFrom[source.index] = &source;
    target.linkedFrom[gate.index] = &gate;
    source.setValue(0.6f);
    gate.setValue(1.0f); // open: the target holds the source's value
    ASSERT_FALSE(target.active.load());

    struct ValueListener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float value) override { log.add(value); }
        void parameterGestureChanged(int, bool) override {}
        ThreadLog log;
    } listener;
    target.addListener(&listener);

    // A controller closes the gate inside a block: the target is free again, and the host must
    // hear its value, from the message thread.
    f.processor->runner().midiMap()[{MidiMessageType::controlChange, 20}] = gate.index;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 0), 10);
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 256);
    HaldenRtCounts counts{};
    std::thread audio([&] { counts = counted([&] { f.processor->processBlock(buffer, midi); }); });
    audio.join();

    EXPECT_EQ(rtProbeTotal(counts), 0u) << countsText(counts);
    EXPECT_TRUE(target.active.load());
    EXPECT_EQ(gate.getValue(), 0.0f);
    EXPECT_TRUE(pumpUntil([&] { return listener.log.count.load() >= 1; })) << "the host never heard the value";
    target.removeListener(&listener);
    ASSERT_EQ(listener.log.count.load(), 1);
    EXPECT_EQ(listener.log.threads[0], std::this_thread::get_id()) << "told on another thread than the message thread";
    EXPECT_FLOAT_EQ(listener.log.values[0], 0.6f);
}

// A learned entry that finds the message thread's queue full waits in the audio thread's table and
// goes over in a later block: neither block allocates, locks or waits.
TEST(ProcessorRealTime, ALearnThatFindsTheQueueFullWaitsWithoutAllocating)
{
    Fixture f;
    f.prepare();
    while (f.processor->asyncUpdateQueue.push([](LockFreeAsyncUpdateQueue*) {}))
        ;
    f.processor->midiLearnActive = true;
    f.processor->midiLearnTarget = 2;
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 256);
    juce::MidiBuffer learn, none;
    learn.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 10);
    HaldenRtCounts first{}, second{};
    std::thread audio([&] { first = counted([&] { f.processor->processBlock(buffer, learn); }); });
    audio.join();
    EXPECT_EQ(f.processor->runner().learnedEntriesWaiting(), 1);
    f.processor->asyncUpdateQueue.handleAsyncUpdate();
    std::thread later([&] { second = counted([&] { f.processor->processBlock(buffer, none); }); });
    later.join();
    EXPECT_EQ(rtProbeTotal(sum(first, second)), 0u) << countsText(sum(first, second));
    EXPECT_EQ(f.processor->runner().learnedEntriesWaiting(), 0);
    f.processor->asyncUpdateQueue.triggerThread.waitUntilIdle();
    f.processor->asyncUpdateQueue.handleAsyncUpdate();
    EXPECT_EQ(f.processor->pluginState.getMidiMap().at({MidiMessageType::controlChange, 20}), 2);
}

namespace
{
/// The plug-in's processor on the product's DSP host, prepared at 48 kHz for blocks of 256, past
/// its first blocks (which may set things up). This thread plays every part: the host's message
/// thread between blocks, the audio thread inside them, and the editor's timer and render thread,
/// which take the configuration records a swap publishes (they hold the replaced objects' meter
/// registries last).
struct ProductProcessor
{
    PresetTestSupport::ScratchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    RivetAudioProcessor p{makePublicDSPHost};
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 256);
    juce::MidiBuffer midi;
    RivetAudioProcessor::AudioParamsForUI record;
    int hostRateLatency = 0;

    ProductProcessor()
    {
        p.prepareToPlay(48000.0, 256);
        if (p.getDSPHost() == nullptr)
            throw std::runtime_error(p.getPreparationError().toStdString());
        for (int i = 0; i < 200; ++i)
            p.processBlock(buffer, midi);
        hostRateLatency = p.getDSPHost()->getLatencySamples();
    }

    bool hqActive() { return p.getDSPHost()->getLatencySamples() != hostRateLatency; }

    /// Blocks (the worker progressing between them) until HQ is as asked and `more` blocks on;
    /// whether it got there within 20 s. With `counts`, what the blocks counted is added there.
    bool runUntilHq(bool hq, int more, HaldenRtCounts* counts)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        int after = 0;
        while (after < more && std::chrono::steady_clock::now() < end)
        {
            p.timerHostInfo.take(record);
            p.renderHostInfo.takeInPlace();
            if (counts != nullptr)
                *counts = sum(*counts, counted([&] { p.processBlock(buffer, midi); }));
            else
                p.processBlock(buffer, midi);
            if (hqActive() == hq)
                ++after;
            std::this_thread::sleep_for(200us);
        }
        return after >= more;
    }
};
} // namespace

TEST(ProcessorRealTime, HqSwitchesInsideBlocksOnTheProductDspHost)
{
    // The message thread sets HQ Mode between blocks; each switch runs until its new latency
    // arrives, and on until the old object has been released.
    ProductProcessor f;
    HaldenRtCounts total{};
    int switches = 0;
    for (int toggle = 0; toggle < 6; ++toggle)
    {
        const bool hq = toggle % 2 == 0;
        f.p.parameters[param::hqMode]->setValue(hq ? 1.0f : 0.0f);
        switches += f.runUntilHq(hq, 100, &total);
    }
    EXPECT_EQ(switches, 6);
    EXPECT_EQ(rtProbeTotal(total), 0u) << countsText(total);
}

TEST(ProcessorRealTime, AnHqSwitchInTheFirstBlockAfterAResetIsBuiltOnTheWorker)
{
    // A host resets while playing, then its next block brings HQ Mode on: the switch takes the
    // worker and the fade, the block builds nothing. The oversampled object prebuilt at
    // preparation goes first (on and off again), so that the switch after the reset needs a build.
    ProductProcessor f;
    for (float hq : {1.0f, 0.0f})
    {
        f.p.parameters[param::hqMode]->setValue(hq);
        ASSERT_TRUE(f.runUntilHq(hq == 1.0f, 100, nullptr));
    }

    f.p.reset();
    f.p.parameters[param::hqMode]->setValue(1.0f);
    HaldenRtCounts total{};
    EXPECT_TRUE(f.runUntilHq(true, 1, &total)) << "the switch never happened";
    EXPECT_EQ(rtProbeTotal(total), 0u) << countsText(total);
}

TEST(ProcessorRealTime, ResetOnAnotherThreadWhileBlocksRun)
{
    Fixture f;
    f.prepare();
    RecordingEditor editor;
    f.processor->editorResetFifo.drain(&editor); // the render thread has drained once
    juce::MidiBuffer midi;
    std::atomic<bool> done{false};
    HaldenRtCounts counts{};
    int silentBlocks = 0;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(4, 128);
        for (int b = 0; b < 1500; ++b)
        {
            buffer.clear();
            buffer.setSample(0, 0, 1.0f);
            counts = sum(counts, counted([&] { f.processor->processBlock(buffer, midi); }));
            silentBlocks += buffer.getSample(0, 0) == 0.0f;
            std::this_thread::yield();
        }
        done = true;
    });
    int resets = 0;
    while (!done.load())
    {
        f.processor->reset();
        ++resets;
        std::this_thread::sleep_for(200us);
    }
    audio.join();

    EXPECT_EQ(rtProbeTotal(counts), 0u) << countsText(counts);
    EXPECT_EQ(int(f.host().callsOf(Call::reset).size()), resets);
    EXPECT_EQ(int(f.host().callsOf(Call::process).size()) + silentBlocks, 1500);
    f.processor->editorResetFifo.drain(&editor);
    EXPECT_EQ(editor.resets, std::min(resets, 99));
}
