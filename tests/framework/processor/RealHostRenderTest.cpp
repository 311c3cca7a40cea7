// The whole processor with the product's DSP host: rendering at 48 kHz with HQ off and on, the
// power switch's delayed dry path, non-finite input, rates refused and taken, HQ Mode before the
// first block (and blocks that come while its object is built), the latency a format reads after
// each block, and a bounce that sounds as playback from the same position did.
#include "framework/processor/RivetAudioProcessor.h"

#include "plugin/RivetPublicDSPHost.h"

#include "tests/framework/processor/PresetTestSupport.h"
#include "tests/framework/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/// A test signal per channel: two sines, different in each channel.
float signalAt(int channel, int i)
{
    const double t = double(i) / rate;
    return float(0.3 * std::sin(2.0 * M_PI * (220.0 + 110.0 * channel) * t) + 0.1 * std::sin(2.0 * M_PI * 3170.0 * t));
}

/// Renders `seconds` of the signal from its start (main and sidechain) in blocks; `poison` may spoil input samples.
std::vector<std::vector<float>> render(RivetAudioProcessor& p, double seconds,
                                       const std::function<void(juce::AudioBuffer<float>&, int)>& poison = {})
{
    const int total = int(seconds * rate);
    std::vector<std::vector<float>> out(2);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        juce::AudioBuffer<float> buffer(4, block);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, signalAt(c % 2, start + i));
        if (poison)
            poison(buffer, start);
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            out[std::size_t(c)].insert(out[std::size_t(c)].end(), buffer.getReadPointer(c),
                                       buffer.getReadPointer(c) + block);
    }
    return out;
}

bool allFinite(const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        for (float x : channel)
            if (!std::isfinite(x))
                return false;
    return true;
}
} // namespace

TEST(AudioProcessorWithDSPHost, RendersAndPowerOffIsTheDelayedInput)
{
    for (bool hq : {false, true})
    {
        PresetTestSupport::ScratchHome home;
        RivetAudioProcessor p{makePublicDSPHost};
        p.parameters[param::hqMode]->setValue(hq ? 1.0f : 0.0f);
        p.prepareToPlay(rate, block);
        ASSERT_NE(p.getDSPHost(), nullptr) << p.getPreparationError();
        const int latency = p.getLatencySamples();
        EXPECT_EQ(latency, p.getDSPHost()->getLatencySamples());

        const auto processed = render(p, 0.25);
        EXPECT_TRUE(allFinite(processed)) << hq;

        p.parameters[param::masterOnOff]->setValue(0.0f);
        const auto off = render(p, 0.5);
        // After the 50 ms fade (and the latency) the output is the input, delayed.
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = int(0.1 * rate) + latency; i < int(off[0].size()); ++i)
                worst = std::max(worst, std::abs(off[std::size_t(c)][std::size_t(i)] - signalAt(c, i - latency)));
        EXPECT_LT(worst, 1e-5f) << "HQ " << hq << ", latency " << latency;
    }
}

TEST(AudioProcessorWithDSPHost, NonFiniteInputGivesFiniteOutput)
{
    PresetTestSupport::ScratchHome home;
    RivetAudioProcessor p{makePublicDSPHost};
    p.prepareToPlay(rate, block);
    ASSERT_NE(p.getDSPHost(), nullptr);
    const float values[] = {std::nanf(""), INFINITY, -INFINITY};
    const auto out = render(p, 0.5, [&values](juce::AudioBuffer<float>& b, int start) {
        if (start < int(0.1 * rate) || start >= int(0.2 * rate))
            return;
        for (int c = 0; c < 4; ++c)
            for (int i = c; i < b.getNumSamples(); i += 7)
                b.setSample(c, i, values[(i + c) % 3]);
    });
    EXPECT_TRUE(allFinite(out));
    // And the chain still passes sound afterwards.
    float energy = 0.0f;
    for (std::size_t i = out[0].size() - 4800; i < out[0].size(); ++i)
        energy += out[0][i] * out[0][i];
    EXPECT_GT(energy, 0.0f);
}

TEST(AudioProcessorWithDSPHost, RatesAndOddBlocks)
{
    PresetTestSupport::ScratchHome home;
    RivetAudioProcessor p{makePublicDSPHost};
    p.prepareToPlay(4000.0, 512); // below what the converters take
    EXPECT_EQ(p.getDSPHost(), nullptr);
    EXPECT_FALSE(p.getPreparationError().isEmpty());
    EXPECT_EQ(p.getLatencySamples(), 0);

    for (double r : {8000.0, 44100.0, 384000.0})
    {
        p.prepareToPlay(r, 512);
        ASSERT_NE(p.getDSPHost(), nullptr) << r << ": " << p.getPreparationError();
        const auto host = p.getDSPHost();
        p.prepareToPlay(r, 512);
        EXPECT_EQ(p.getDSPHost(), host); // the same configuration keeps the host
        juce::MidiBuffer midi;
        for (int n : {1, 17, 4099, 0, 512})
        {
            juce::AudioBuffer<float> buffer(4, n);
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(c, i, signalAt(c % 2, i));
            p.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(c, i))) << r << " " << n;
        }
    }
}

TEST(AudioProcessorWithDSPHost, RatesBeyondTheProductAreRefusedAndFractionalRatesPrepare)
{
    PresetTestSupport::ScratchHome home;
    RivetAudioProcessor p{makePublicDSPHost};
    p.getParameters()[param::hqMode]->setValue(1.0f); // HQ: the converters are in the path
    // The first failure ends the test: a refused fractional rate would otherwise design a filter of
    // millions of taps.
    for (double r : {768000.0, 1234567.8})
    {
        p.prepareToPlay(r, 512);
        ASSERT_EQ(p.getDSPHost(), nullptr) << r;
        EXPECT_EQ(p.getPreparationError(), "TNWPublicDSP: host sample rate is out of bounds");
        EXPECT_EQ(p.getLatencySamples(), 0);
        // As after any failed preparation, blocks pass through untouched.
        juce::AudioBuffer<float> buffer(4, 256);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(c, i, signalAt(c % 2, i));
        const juce::AudioBuffer<float> before(buffer);
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(buffer.getSample(c, i), before.getSample(c, i));
    }

    // A fractional rate prepares as the whole rate below it does.
    p.prepareToPlay(44100.0, 512);
    ASSERT_NE(p.getDSPHost(), nullptr);
    const int wholeLatency = p.getLatencySamples();
    p.prepareToPlay(44100.5, 512);
    ASSERT_NE(p.getDSPHost(), nullptr) << p.getPreparationError();
    EXPECT_EQ(p.getLatencySamples(), wholeLatency);
    EXPECT_TRUE(p.getPreparationError().isEmpty());
}

// HQ Mode asked for before the first block, by a state restored after preparation or by a value
// set before a preparation that keeps the configuration: the oversampled object is built there,
// its latency is reported at once, and the first block runs it (no fade, no wait in silence).
TEST(AudioProcessorWithDSPHost, HqAskedForBeforeTheFirstBlockIsBuiltThere)
{
    PresetTestSupport::ScratchHome home;
    juce::MemoryBlock state;
    int hqLatency = 0;
    {
        RivetAudioProcessor source{makePublicDSPHost};
        source.parameters[param::hqMode]->setValue(1.0f);
        source.prepareToPlay(rate, block);
        hqLatency = source.getLatencySamples();
        source.getStateInformation(state);
    }
    for (const bool restored : {true, false})
    {
        SCOPED_TRACE(restored ? "a state restored after preparation" : "a value set before a preparation");
        RivetAudioProcessor p{makePublicDSPHost};
        p.prepareToPlay(rate, block);
        ASSERT_NE(p.getLatencySamples(), hqLatency);
        if (restored)
        {
            p.setStateInformation(state.getData(), int(state.getSize()));
        }
        else
        {
            p.releaseResources();
            p.parameters[param::hqMode]->setValue(1.0f);
            p.prepareToPlay(rate, block);
        }
        EXPECT_EQ(p.getLatencySamples(), hqLatency);
        const auto out = render(p, 0.25);
        std::size_t quiet = 0, longest = 0;
        for (std::size_t i = std::size_t(hqLatency) + 64; i < out[0].size(); ++i)
        {
            quiet = std::abs(out[0][i]) < 1e-3f ? quiet + 1 : 0;
            longest = std::max(longest, quiet);
        }
        EXPECT_LT(longest, 8u) << "the first blocks did not run HQ";
    }
}

// Offline, the latency a format reads after each block (LV2's latency port) is the new object's
// from the block in which the HQ switch swaps it in: the switch asked for at a block's start swaps
// where its 50 ms fade-out ends (2400 samples later), and HQ asked for with the first block swaps
// before that block's first sample. JUCE's own figure follows through the message thread.
TEST(AudioProcessorWithDSPHost, OfflineTheLatencyForThePortChangesInTheBlockOfTheSwap)
{
    PresetTestSupport::ScratchHome home;
    int hostRateLatency = 0, hqLatency = 0;
    {
        RivetAudioProcessor probe{makePublicDSPHost};
        probe.prepareToPlay(rate, block);
        hostRateLatency = probe.getLatencySamples();
        probe.parameters[param::hqMode]->setValue(1.0f);
        probe.releaseResources();
        probe.prepareToPlay(rate, block);
        hqLatency = probe.getLatencySamples();
    }
    ASSERT_NE(hostRateLatency, hqLatency);

    RivetAudioProcessor p{makePublicDSPHost};
    p.setNonRealtime(true);
    p.prepareToPlay(rate, block);
    EXPECT_EQ(p.getPortLatencySamples(), hostRateLatency);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(4, block);
    const auto runBlock = [&] {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, signalAt(c % 2, i));
        p.processBlock(buffer, midi);
    };
    for (int b = 0; b < 10; ++b)
        runBlock();
    p.parameters[param::hqMode]->setValue(1.0f);
    const int swapBlock = 2400 / block; // counted from the block that asks
    for (int b = 0; b <= swapBlock + 2; ++b)
    {
        runBlock();
        EXPECT_EQ(p.getPortLatencySamples(), b < swapBlock ? hostRateLatency : hqLatency) << "block " << b;
    }

    // HQ with the first block of a render.
    RivetAudioProcessor first{makePublicDSPHost};
    first.setNonRealtime(true);
    first.prepareToPlay(rate, block);
    first.parameters[param::hqMode]->setValue(1.0f);
    juce::AudioBuffer<float> one(4, block);
    first.processBlock(one, midi);
    EXPECT_EQ(first.getPortLatencySamples(), hqLatency);
}

// A host that restores a state holding HQ Mode before its first block and keeps calling for blocks
// meanwhile (an LV2 restore may run beside run(), a VST3 host's setState beside process): the
// blocks that come while the HQ object is built run on the object that exists, not in silence,
// and HQ takes over through the switch's fade.
TEST(AudioProcessorWithDSPHost, BlocksDuringTheBuildOfARestoresHqModeSound)
{
    PresetTestSupport::ScratchHome home;
    juce::MemoryBlock state;
    int hqLatency = 0;
    {
        RivetAudioProcessor source{makePublicDSPHost};
        source.parameters[param::hqMode]->setValue(1.0f);
        source.prepareToPlay(rate, block);
        hqLatency = source.getLatencySamples();
        source.getStateInformation(state);
    }
    RivetAudioProcessor p{makePublicDSPHost};
    p.prepareToPlay(rate, block);
    std::thread restorer([&] { p.setStateInformation(state.getData(), int(state.getSize())); });
    // The blocks begin once the restore is under way: while it holds the processor to hand HQ Mode
    // over, or a millisecond after it has set the value (or, at the latest, after 20 ms).
    const auto start = std::chrono::steady_clock::now();
    auto handed = std::chrono::steady_clock::time_point::max();
    for (auto now = start; now - start < std::chrono::milliseconds(20); now = std::chrono::steady_clock::now())
    {
        if (p.runner().resetHolds())
            break;
        if (handed == std::chrono::steady_clock::time_point::max() && p.parameters[param::hqMode]->getValue() == 1.0f)
            handed = now;
        if (handed != std::chrono::steady_clock::time_point::max() && now - handed > std::chrono::milliseconds(1))
            break;
        std::this_thread::yield();
    }
    std::vector<float> out;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(4, block);
    for (int start = 0; start < int(0.5 * rate); start += block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, signalAt(c % 2, start + i));
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    restorer.join();
    for (int i = 0; i < 200 && p.getLatencySamples() != hqLatency; ++i)
    {
        p.processBlock(buffer, midi);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(p.getPortLatencySamples(), hqLatency) << "HQ never took over";
    std::size_t quiet = 0, longest = 0;
    for (std::size_t i = std::size_t(hqLatency) + 64; i < out.size(); ++i)
    {
        quiet = std::abs(out[i]) < 1e-3f ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    // At most the switch's dip (about 590 samples for this signal), where blocks held out while the
    // object was built were silent for its whole build.
    std::printf("longest quiet run %zu samples\n", longest);
    EXPECT_LT(longest, 700u) << "blocks were silenced while the HQ object was built";
}

// The wow and flutter start their phase when playback starts; an offline render starts it too,
// whatever ran before (blocks in real time since the preparation, a host's stopped pre-roll): a
// bounce from a position is what playback from it sounded like. Every setting but the wow's at
// its default, the noise at its lowest (the noise and the hum run on whatever the transport does);
// every way runs long enough before its render for the values set before the preparation to have
// eased in.
TEST(AudioProcessorWithDSPHost, ABounceSoundsAsPlaybackFromTheSamePosition)
{
    struct Way
    {
        const char* name;
        int realTimeBlocks; ///< stopped blocks of silence in real time since the preparation
        bool preparedAgain; ///< the host prepares again once it says it renders offline (VST3 hosts)
        int stoppedPreRoll; ///< offline blocks of silence with the transport stopped
        bool transport;     ///< the render plays the transport (else no play head at all)
    };
    const Way heard{"playback", 150, false, 0, true};
    const Way bounces[] = {
        {"a render without transport", 200, false, 0, false},
        {"a render with the transport from its first block", 200, false, 0, true},
        {"a stopped pre-roll, then the transport", 200, false, 30, true},
        {"prepared again offline, a stopped pre-roll, then the transport", 200, true, 17, true},
        {"prepared again offline, the transport from the first block", 200, true, 0, true},
    };
    const int renderBlocks = int(1.5 * rate) / block;

    const auto render = [&](const Way& way, bool offline) {
        PresetTestSupport::ScratchHome home;
        RivetAudioProcessor p{makePublicDSPHost};
        ProcessorTest::TestPlayHead head;
        p.setPlayHead(&head);
        p.parameters[param::wowFlutterAmount]->setValue(0.35f);
        p.parameters[param::loFiNoiseGain]->setValue(0.0f);
        p.prepareToPlay(rate, block);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer(4, block);
        const auto stopped = [&] {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying(false);
            info.setTimeInSamples(0);
            info.setTimeInSeconds(0.0);
            head.position = info;
            buffer.clear();
            p.processBlock(buffer, midi);
        };
        for (int b = 0; b < way.realTimeBlocks; ++b)
            stopped();
        p.setNonRealtime(offline);
        if (way.preparedAgain)
            p.prepareToPlay(rate, block);
        for (int b = 0; b < way.stoppedPreRoll; ++b)
            stopped();
        std::vector<std::vector<float>> out(2);
        for (int b = 0; b < renderBlocks; ++b)
        {
            const int start = b * block;
            if (way.transport)
            {
                juce::AudioPlayHead::PositionInfo info;
                info.setIsPlaying(true);
                info.setTimeInSamples(start);
                info.setTimeInSeconds(start / rate);
                head.position = info;
            }
            else
            {
                head.position = {};
            }
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample(c, i, signalAt(c % 2, start + i));
            p.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[std::size_t(c)].insert(out[std::size_t(c)].end(), buffer.getReadPointer(c),
                                           buffer.getReadPointer(c) + block);
        }
        p.setPlayHead(nullptr);
        return out;
    };

    const auto played = render(heard, false);
    for (const Way& way : bounces)
    {
        const auto bounced = render(way, true);
        double difference = 0.0, signal = 0.0;
        float worst = 0.0f;
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < played[c].size(); ++i)
            {
                const double d = double(bounced[c][i]) - double(played[c][i]);
                difference += d * d;
                signal += double(played[c][i]) * double(played[c][i]);
                worst = std::max(worst, float(std::abs(d)));
            }
        // The lo-fi quantiser's steps, where the noise tips a sample over one, are the rest.
        const double db = 10.0 * std::log10(difference / signal);
        std::printf("%s: difference %.1f dB below the signal, largest %.3g\n", way.name, db, double(worst));
        EXPECT_LT(db, -90.0) << way.name;
    }
}
