// The audio processor's construction, identity, bus layouts and preparation, on the recording
// DSP host stand-in.
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "tests/framework/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
// The order of the input buses matters: the main input is bus 0 and the sidechain bus 1, as the
// processor declares them.
juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                                           const juce::AudioChannelSet& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.inputBuses.add(sidechain);
    layout.outputBuses.add(out);
    return layout;
}

/// Puts the processor's buses into (in, out) with a mono sidechain.
void setMainBuses(RivetAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    // An ASSERT in a helper leaves only the helper, so after a refused layout the calling test
    // goes on with the old buses and fails at its own checks.
    ASSERT_TRUE(p.setBusesLayout(layoutOf(in, out, juce::AudioChannelSet::mono())));
}

/// A user preset file whose only preset holds `values` (plain, by index).
void writeUserPreset(const PresetTestSupport::ScratchHome& home, const std::string& values)
{
    // The values are pasted into the JSON as they are, so they must already be a JSON object with
    // the parameter indices as string keys. Call this before constructing a processor, since the
    // constructor is what loads the presets. The fixed uuid is the one a test can expect as the
    // last recorded preset.
    PresetTestSupport::writeBytes(home.userFile(),
                                  R"({"KT3X":{"sections":[{"name":"Mine","presets":[{"name":"P",)"
                                  R"("note":"","url":"","uuid":"11111111-2222-4333-8444-555555555555",)"
                                  R"("values":)"
                                      + values + "}]}]}}");
}
} // namespace

TEST(AudioProcessorConstruction, IdentityAnswers)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    EXPECT_EQ(p.getName(), "Halden Compressor");
    const juce::StringArray names = p.getAlternateDisplayNames();
    ASSERT_EQ(names.size(), 6);
    const char* expected[] = {"Tnw Halden Compressor 3", "Halden Compressor 3", "KT 3", "KT3", "KT", "K"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], expected[i]);
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    // There is a single program, so selecting another is accepted without effect.
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Default");
    EXPECT_EQ(p.getPageFileName(), "DigiPageTable.xml");
    const auto curve = p.getResponseCurve(juce::AudioProcessor::CurveData::Type::EQ);
    EXPECT_FALSE(curve.curve);
    EXPECT_TRUE(curve.xMeterID.isEmpty() && curve.yMeterID.isEmpty());
    // Without the factory the plug-in's entry installs, there is no editor; with one, the
    // processor asks it and hands over what it makes.
    EXPECT_FALSE(p.hasEditor());
    EXPECT_EQ(p.createEditor(), nullptr);
    // Static, so that the lambda can write to it without capturing anything. The factory returns
    // null, just as createEditor does when no factory is set, so this pointer is the proof that
    // the factory was called, and with the right processor.
    static RivetAudioProcessor* asked = nullptr;
    RivetAudioProcessor::setEditorFactory([](RivetAudioProcessor& owner) -> juce::AudioProcessorEditor* {
        asked = &owner;
        return nullptr;
    });
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.createEditor(), nullptr);
    EXPECT_EQ(asked, &p);
    // The factory belongs to the class, not to this processor. Left in place, it would make
    // hasEditor answer true for processors in later tests.
    RivetAudioProcessor::setEditorFactory(nullptr);
    EXPECT_FALSE(p.hasEditor());
    EXPECT_FALSE(p.supportsDoublePrecisionProcessing());
    EXPECT_EQ(p.getDSPHost(), nullptr);
}

TEST(AudioProcessorConstruction, ParametersBusesAndFreshState)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    const auto& list = p.getParameters();
    ASSERT_EQ(list.size(), 24);
    for (int k = 0; k < parameterCount; ++k)
    {
        // JUCE's own list and the processor's parameters array must hold the same objects in the
        // same order, because code on both sides addresses a parameter by its index. The ID is
        // that index written as text.
        auto* parameter = dynamic_cast<RivetAudioParameter*>(list[k]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter, p.parameters[std::size_t(k)]);
        EXPECT_EQ(parameter->getParameterID(), juce::String(k));
        EXPECT_EQ(parameter->getName(100), juce::String::fromUTF8(parameterDescriptions().at(std::size_t(k)).name));
        EXPECT_EQ(parameter->getVersionHint(), parameterDescriptions().at(std::size_t(k)).versionHint);
        EXPECT_EQ(parameter->defaultValue.load(), parameterDescriptions().at(std::size_t(k)).defaultValue) << k;
    }
    EXPECT_EQ(p.parameters[param::resetMeters]->getVersionHint(), 0x30A00);
    EXPECT_EQ(p.parameters[param::preprocessInputGain]->getVersionHint(), 0x30C00);

    ASSERT_EQ(p.getBusCount(true), 2);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(true, 1)->getName(), "Sidechain");
    for (auto* bus : {p.getBus(true, 0), p.getBus(false, 0), p.getBus(true, 1)})
    {
        EXPECT_TRUE(bus->isEnabled());
        EXPECT_EQ(bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }

    // A new state records the product version it was created with and no preset, and has no
    // parameter locked.
    EXPECT_EQ(p.pluginState.element.getStringAttribute("InstantiationVersion"), "3.15.0");
    EXPECT_EQ(p.pluginState.element.getStringAttribute("LastPresetRecorded"), "");
    for (bool locked : p.pluginState.getParameterLockStates())
        EXPECT_FALSE(locked);
    // -1 stands for no parameter, since 0 is a valid index.
    EXPECT_EQ(p.midiLearnTarget.load(), -1);
    EXPECT_FALSE(p.midiLearnActive.load());
    EXPECT_TRUE(p.runner().midiMap().empty());
    EXPECT_EQ(p.audioCpuUsage->load.load(), -1.0f);
    EXPECT_EQ(p.renderCpuUsage->load.load(), -1.0f);
    EXPECT_EQ(p.drawingDocument, nullptr);
}

TEST(AudioProcessorConstruction, DefaultsFromTheDefaultPreset)
{
    PresetTestSupport::ScratchHome home;
    // Input Gain (1) far above its range, Master Mix (6) at 40, nothing for the others.
    writeUserPreset(home, R"({"1": 50.0, "6": 40.0})");
    FakeFactory fakes;
    // Built only after the preset file is in place: construction reads it, takes the defaults from
    // its preset and starts the parameters on them.
    RivetAudioProcessor p(fakes.factory());

    ASSERT_EQ(p.presetController->presets.size(), 1u);
    // The preset counts as the last one recorded although its values were only used as defaults.
    EXPECT_EQ(p.pluginState.element.getStringAttribute("LastPresetRecorded"), "11111111-2222-4333-8444-555555555555");
    EXPECT_FLOAT_EQ(p.parameters[param::inputGain]->defaultValue.load(), 12.0f); // limited to the range end
    EXPECT_FLOAT_EQ(p.parameters[param::masterMix]->defaultValue.load(), 40.0f);
    EXPECT_FLOAT_EQ(p.parameters[param::masterMix]->getValue(), 0.4f); // the parameter starts there
    EXPECT_FLOAT_EQ(p.parameters[param::compressionAmount]->defaultValue.load(),
                    50.0f); // table default: no value in the preset
    // Loading selected the preset without applying its values, and the undo history is empty.
    EXPECT_EQ(p.undoManager.getNumSets(), 0u);

    // After a change of the default preset the mapped value is not limited.
    p.updateParameterDefaults();
    // The preset still says 50 dB, which maps to (50 + 24) / 36, about 2.06. Construction cut that
    // to the end of the range, this path does not, so the default now lies above 12.
    EXPECT_GT(p.parameters[param::inputGain]->defaultValue.load(), 12.0f);
}

// The factory Default preset's values, mapped to normalised values when the file is read and back to
// plain ones at construction (15 % as 15.000001, 1x as 0.99999976), start every parameter on its
// display grid: exactly where a recall of the preset puts it, equal to the table's default.
TEST(AudioProcessorConstruction, DefaultPresetValuesStartOnTheDisplayGrid)
{
    PresetTestSupport::ScratchHome home;
    writeUserPreset(home, R"({"3": 15, "7": 1.0, "8": 1.0, "13": 0.0, "17": -18.0, "1": 0.0})");
    FakeFactory fakes;
    RivetAudioProcessor p(fakes.factory());
    for (const int index : {1, 3, 7, 8, 13, 17})
    {
        SCOPED_TRACE(index);
        const float start = p.parameters[size_t(index)]->plainValue();
        // The comparison is exact on purpose. A start at 15.000001 would pass a tolerance, yet the
        // first recall would move it to 15 and look like a change.
        EXPECT_EQ(start, parameterDescriptions().at(size_t(index)).defaultValue);
        // Sends the parameter its own value through the normal path, which snaps it. A value
        // already on the display grid comes back unchanged.
        p.parameters[size_t(index)]->setValue(p.parameters[size_t(index)]->getValue());
        EXPECT_EQ(p.parameters[size_t(index)]->plainValue(), start) << "a recall of the same value";
    }
}

TEST(AudioProcessorLayouts, DefaultPair)
{
    // Layout index 0 is mono and 1 is stereo, so the default is stereo in and stereo out.
    EXPECT_EQ(RivetAudioProcessor::chooseDefaultLayoutIndices(), std::make_pair(1, 1));
}

TEST(AudioProcessorLayouts, AcceptanceMatrix)
{
    Fixture f;
    using S = juce::AudioChannelSet;
    const S mono = S::mono(), stereo = S::stereo(), none = S::disabled();
    // One channel, like mono, but of type left. Together with the discrete pair it shows that
    // layouts are matched by channel type and not by channel count.
    S leftOnly;
    leftOnly.addChannel(S::left);
    struct Row
    {
        S in, out, sidechain;
        bool accepted;
    } rows[] = {
        {mono, mono, mono, true},
        {mono, stereo, mono, true},
        {stereo, stereo, stereo, true},
        {stereo, stereo, mono, true},
        {stereo, mono, stereo, false}, // stereo to mono
        {S::create5point1(), S::create5point1(), S::create5point1(), false},
        {leftOnly, stereo, mono, false}, // a left-only mono set
        {S::discreteChannels(2), stereo, mono, false},
        {stereo, S::discreteChannels(2), mono, false},
        {stereo, stereo, none, false}, // a disabled sidechain
        {mono, stereo, stereo, false}, // a stereo sidechain on a mono input
        {none, stereo, mono, false},
    };
    int row = 0;
    for (const Row& r : rows)
        EXPECT_EQ(f.processor->isBusesLayoutSupported(layoutOf(r.in, r.out, r.sidechain)), r.accepted)
            << "row " << row++;
}

// The second prepare asks for exactly what the existing host was built for, so the host is kept:
// one build and one reset over both calls. The non-realtime setting is passed on both times, as it
// can differ between two otherwise equal preparations.
TEST(AudioProcessorPreparation, SameConfigurationKeepsTheHost)
{
    Fixture f;
    f.fakes.initialLatency = 37;
    f.prepare();
    ASSERT_EQ(f.fakes.built.size(), 1u);
    EXPECT_EQ(f.processor->getLatencySamples(), 37);
    RivetAudioProcessor::AudioParamsForUI info;
    // A published record can be taken once. Taking it here empties the slot, so that the later
    // take shows whether the second prepare published anything.
    ASSERT_TRUE(f.processor->timerHostInfo.take(info));
    EXPECT_EQ(info.latencySamples, 37);
    EXPECT_EQ(info.hostBlockSize, 512);
    EXPECT_EQ(info.hostSampleRate, 48000.0);
    EXPECT_EQ(info.inputLayoutIndex, 1);

    // Makes the host's latency differ from the reported 37. If the second prepare read and
    // reported it again, the processor would answer 99.
    f.host().latency = 99;
    f.prepare();
    EXPECT_EQ(f.fakes.built.size(), 1u);
    EXPECT_EQ(f.host().callsOf(Call::reset).size(), 1u);
    EXPECT_EQ(f.host().callsOf(Call::nonRealtime).size(), 2u);
    EXPECT_FALSE(f.processor->timerHostInfo.take(info)); // nothing published again
    EXPECT_EQ(f.processor->getLatencySamples(), 37);     // nor reported again
}

// Each prepare changes one part of the configuration and the build count must rise by one each
// time: block size, sample rate, bus layout and finally the wrapper type. At the end the fixture's
// list is the sole owner of every host but the newest, so the processor has let go of the ones it
// replaced.
TEST(AudioProcessorPreparation, AnyChangedFieldRebuilds)
{
    Fixture f;
    f.prepare(48000.0, 512);
    // A copy, because host() refers to the current host and the next prepare replaces it.
    const TNWAbstractDSP::HostConfig first = f.host().config;
    EXPECT_EQ(first.numInputChannels, 2);
    EXPECT_EQ(first.numSidechainChannels, 2);
    EXPECT_EQ(first.sidechainLayoutIndex, 1);
    EXPECT_EQ(first.inputChannelTypes,
              (std::vector<std::int32_t>{juce::AudioChannelSet::left, juce::AudioChannelSet::right}));
    EXPECT_EQ(first.wrapperType, 0);

    f.prepare(48000.0, 256);
    EXPECT_EQ(f.fakes.built.size(), 2u);
    f.prepare(44100.0, 256);
    EXPECT_EQ(f.fakes.built.size(), 3u);
    // From stereo to mono in, with a mono sidechain: the input layout index drops from 1 to 0 and
    // the sidechain to one channel.
    setMainBuses(*f.processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    f.prepare(44100.0, 256);
    ASSERT_EQ(f.fakes.built.size(), 4u);
    EXPECT_EQ(f.host().config.inputLayoutIndex, 0);
    EXPECT_EQ(f.host().config.numSidechainChannels, 1);
    // The staging buffers are resized together with the build: one input channel, two output
    // channels, and 256 samples, the block size just prepared.
    EXPECT_EQ(f.processor->runner().stagingBuffers().input.numChannels(), 1u);
    EXPECT_EQ(f.processor->runner().stagingBuffers().output.numChannels(), 2u);
    EXPECT_EQ(f.processor->runner().stagingBuffers().sidechain.length(), 256u);
    // The stored copy differing only in the wrapper type.
    f.host().config.wrapperType = 2;
    f.prepare(44100.0, 256);
    EXPECT_EQ(f.fakes.built.size(), 5u);
    // The old hosts are released.
    for (std::size_t i = 0; i + 1 < f.fakes.built.size(); ++i)
        EXPECT_EQ(f.fakes.built[i].use_count(), 1) << i;
}

TEST(AudioProcessorPreparation, HQFlagOnlyAtExactlyOne)
{
    Fixture f;
    // A switch stores 0 or 1 only; anything below 1 builds without HQ.
    f.processor->parameters[param::hqMode]->setValue(0.4f);
    ASSERT_LT(f.processor->parameters[param::hqMode]->getValue(), 1.0f);
    f.prepare();
    EXPECT_FALSE(f.host().hqOn);
    f.processor->parameters[param::hqMode]->setValue(1.0f);
    // The new block size is needed here. With the same configuration the processor would keep the
    // existing host, and its hqOn flag would still be the one from the first build.
    f.prepare(48000.0, 256);
    EXPECT_TRUE(f.host().hqOn);
}

// The layout decides who controls the parameter. Mono to mono forces it to 0, mono to stereo
// forces it to 1, and both disable it so that sets are ignored. Stereo to stereo forces nothing.
// The steps run on one processor in sequence, so each also checks that the previous forcing leaves
// no trace.
TEST(AudioProcessorPreparation, CompStereoLinkFollowsTheLayout)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    RivetAudioParameter& link = *p.parameters[param::compStereoLink];
    using S = juce::AudioChannelSet;
    struct Step
    {
        S in, out;
        float value;
        bool enabled;
    } steps[] = {
        {S::mono(), S::mono(), 0.0f, false},
        {S::mono(), S::stereo(), 1.0f, false}, // directly from one forcing to the other
        {S::mono(), S::mono(), 0.0f, false},
        {S::stereo(), S::stereo(), 1.0f, true}, // back to the default, following its own value
    };
    int row = 0;
    for (const Step& s : steps)
    {
        setMainBuses(p, s.in, s.out);
        // A changed bus layout takes effect on the parameter at the next prepare.
        f.prepare();
        EXPECT_EQ(link.getValue(), s.value) << row;
        EXPECT_EQ(link.enabled.load(), s.enabled) << row;
        EXPECT_FALSE(link.layoutUnavailable.load()) << row;
        ++row;
    }
    // Accepted again now that the parameter is enabled. Under one of the mono layouts this set
    // would have been dropped.
    link.setValue(0.0f);
    EXPECT_EQ(link.getValue(), 0.0f);
}

TEST(AudioProcessorPreparation, EveryLayoutRuleHoldsAValue)
{
    for (const auto& d : parameterDescriptions())
        for (const auto& [key, rule] : d.layoutOverrides)
        {
            // These two modes are the ones that need a value, so a table entry without one fails
            // here. Rules of other modes may leave it empty.
            if (rule.mode == 0 || rule.mode == 2)
            {
                EXPECT_TRUE(rule.value.isValid()) << d.name;
            }
        }
}

TEST(AudioProcessorPreparation, SwapReportsLatencyOncePublishesTwice)
{
    Fixture f;
    f.prepare();
    RivetAudioProcessor::AudioParamsForUI info;
    // Takes the record left by prepare, so that the take after the swap can succeed only on a
    // newly published one.
    ASSERT_TRUE(f.processor->renderHostInfo.take(info));

    struct LatencyCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& d) override
        {
            // JUCE sends this callback for several kinds of change. Adding the flag counts just
            // the ones that include the latency.
            changes += d.latencyChanged;
        }
        int changes = 0;
    } counter;
    // Attached after prepare, so the latency reported there is not counted and the single change
    // comes from the swap.
    f.processor->addListener(&counter);
    f.host().swapTo(123);
    f.processor->removeListener(&counter);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(f.processor->getLatencySamples(), 123);
    ASSERT_TRUE(f.processor->renderHostInfo.take(info));
    EXPECT_EQ(info.latencySamples, 123);
}

// Publishing works without a DSP host. The record then carries 0 for block size and rate and -1
// for the layouts, because layout index 0 already means mono.
TEST(AudioProcessorPreparation, HostInfoBeforePreparation)
{
    Fixture f;
    f.processor->publishHostInfo();
    RivetAudioProcessor::AudioParamsForUI info;
    ASSERT_TRUE(f.processor->timerHostInfo.take(info));
    EXPECT_EQ(info.hostBlockSize, 0);
    EXPECT_EQ(info.hostSampleRate, 0.0);
    EXPECT_EQ(info.inputLayoutIndex, -1);
    EXPECT_EQ(info.outputLayoutIndex, -1);
    EXPECT_FALSE(f.processor->timerHostInfo.take(info));
}

TEST(AudioProcessorPreparation, RefusedBuildLeavesNoHostAndRecovers)
{
    Fixture f;
    // The first preparation succeeds with a latency of 12, so that the refused one has something
    // to undo: the old host has to go and the latency has to return to 0.
    f.fakes.initialLatency = 12;
    f.prepare();
    f.fakes.failWith = "TNWSRC: sample rate not supported";
    f.prepare(4000.0, 512);
    EXPECT_EQ(f.processor->getDSPHost(), nullptr);
    EXPECT_EQ(f.processor->getLatencySamples(), 0);
    EXPECT_EQ(f.processor->getPreparationError(), "TNWSRC: sample rate not supported");
    RivetAudioProcessor::AudioParamsForUI info;
    // Takes until nothing is left, so info ends up with the newest record. That one must describe
    // the unprepared state, not the preparation that worked.
    while (f.processor->timerHostInfo.take(info))
    {
    }
    EXPECT_EQ(info.hostSampleRate, 0.0);

    // Blocks pass through untouched.
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 100);
    const juce::AudioBuffer<float> before = buffer;
    juce::MidiBuffer midi;
    f.processor->processBlock(buffer, midi);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(buffer.getSample(c, i), before.getSample(c, i));

    // With the failure cleared the next prepare builds normally. The stored error text is emptied
    // too, so it always describes the latest attempt.
    f.fakes.failWith.clear();
    f.prepare(48000.0, 512);
    ASSERT_NE(f.processor->getDSPHost(), nullptr);
    EXPECT_EQ(f.processor->getLatencySamples(), 12);
    EXPECT_TRUE(f.processor->getPreparationError().isEmpty());
}

TEST(AudioProcessorPreparation, ARefusedRateCarriesTheInputToTheOutputsInEveryPortLayout)
{
    // The host's ports as the LV2 wrapper hands them over: outputs of their own, the outputs on
    // their inputs' buffers, the channels crossed (left out on the right input's buffer), and an
    // output left unconnected. Outputs of their own start with what an earlier block left there.
    enum class Layout
    {
        separate,
        inPlace,
        crossed,
        unconnectedRight
    };
    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out;
        Layout layout;
    };
    const auto stereo = juce::AudioChannelSet::stereo(), mono = juce::AudioChannelSet::mono();
    const Case cases[] = {{"stereo, separate", stereo, stereo, Layout::separate},
                          {"stereo, in place", stereo, stereo, Layout::inPlace},
                          {"stereo, crossed", stereo, stereo, Layout::crossed},
                          {"stereo, right unconnected", stereo, stereo, Layout::unconnectedRight},
                          {"mono to stereo, separate", mono, stereo, Layout::separate},
                          {"mono to stereo, in place", mono, stereo, Layout::inPlace}};
    for (const Case& c : cases)
    {
        // Adds the case's name to each failure below, including those in the inner loops.
        SCOPED_TRACE(c.name);
        Fixture f;
        // The buses are set before the refused prepare, since the pass-through has to follow the
        // channel counts in force at that moment.
        setMainBuses(*f.processor, c.in, c.out);
        f.fakes.failWith = "TNWSRC: sample rate not supported";
        f.prepare(7000.0, 256);
        ASSERT_EQ(f.processor->getDSPHost(), nullptr);

        // A block longer than prepared, past the pass-through's own room (4096) too.
        const int n = 5000;
        const int numIn = c.in.size();
        std::vector<std::vector<float>> inputs(2, std::vector<float>(std::size_t(n)));
        // 12345 is far outside the input signal, so a sample the pass-through failed to write
        // stands out instead of passing for silence.
        std::vector<std::vector<float>> outputs(2, std::vector<float>(std::size_t(n), 12345.0f));
        // The two channels have different slopes, so swapped channels are noticed: at sample 100
        // the left holds -0.2 and the right -0.1. The ramp repeats every 700 samples, which does
        // not divide 4096, so a second chunk read from the start of the block would be noticed as
        // well.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                inputs[std::size_t(ch)][std::size_t(i)] = float(ch + 1) * 0.001f * float(i % 700) - 0.3f;
        // Copied before processing, because in the shared layouts the outputs overwrite the input
        // buffers.
        const std::vector<std::vector<float>> expectedIn = inputs;
        std::vector<const float*> in{inputs[0].data(), inputs[1].data(), nullptr}; // the sidechain unconnected
        std::vector<float*> out{outputs[0].data(), outputs[1].data()};
        // With a mono input only the left output can share a buffer. The right one keeps its own
        // and has to be filled from the same input.
        if (c.layout == Layout::inPlace)
            out = {inputs[0].data(), numIn == 2 ? inputs[1].data() : outputs[1].data()};
        // The hardest case: writing the left output destroys the right input and the other way
        // round, so no order of plain channel copies gives the right result without saving one of
        // them first.
        if (c.layout == Layout::crossed)
            out = {inputs[1].data(), inputs[0].data()};
        if (c.layout == Layout::unconnectedRight)
            out[1] = nullptr;
        // Mono: the main input is one port, the sidechain follows it.
        if (numIn == 1)
            in = {inputs[0].data(), nullptr};
        juce::MidiBuffer midi;
        // The sample count is 5000 although 256 was prepared, so nothing here may rely on the
        // prepared size.
        f.processor->processPorts({in.data(), int(in.size()), out.data(), 2, n}, midi, false);

        for (int ch = 0; ch < 2; ++ch)
        {
            if (out[std::size_t(ch)] == nullptr)
                continue;
            // A mono input feeds both outputs, otherwise each output carries the input of the same
            // number.
            const std::vector<float>& source = expectedIn[std::size_t(numIn == 1 ? 0 : ch)];
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[std::size_t(ch)][i], source[std::size_t(i)]) << "output " << ch << ", sample " << i;
        }
        if (c.layout == Layout::unconnectedRight)
            EXPECT_EQ(outputs[1][0], 12345.0f);
    }
}

TEST(AudioProcessorPreparation, ARestoreWaitsForItsHqObjectWithoutHoldingBlocksOut)
{
    // A state holding HQ Mode restored before the first block: the DSP host is handed the value
    // while blocks are held out, then the processor waits for the object's build with blocks let
    // in (a block meanwhile runs on the object that exists), and asks the host to let a built
    // object take over before the first block.
    juce::MemoryBlock state;
    {
        // The source processor lives only long enough to produce the state, so the one under test
        // sees nothing of it but the bytes.
        Fixture source;
        source.processor->parameters[param::hqMode]->setValue(1.0f);
        source.processor->getStateInformation(state);
    }
    Fixture f;
    f.prepare();
    FakeDSPHost& host = f.host();
    // Keeps the fake's build from finishing. This stretches the waiting period, which could
    // otherwise be over before a block gets to run in it.
    host.holdSwitchBuild = true;
    // On a thread of its own, as the restore does not return until the build is released further
    // down.
    std::thread restorer([&] { restore(*f.processor, state); });
    // Waits until the restore has reached its wait for the build. A block sent earlier could fall
    // into the short period in which blocks are held out, and the test would then depend on
    // timing.
    while (!host.awaitingSwitchBuild.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 64);
    const juce::AudioBuffer<float> before = buffer;
    juce::MidiBuffer midi;
    f.processor->processBlock(buffer, midi);
    // Must come before the join: the restorer is waiting for this flag, and joining first would
    // block forever.
    host.holdSwitchBuild = false;
    restorer.join();
    // The block reached the DSP host (which passes the input through) instead of silence.
    EXPECT_EQ(host.callsOf(Call::process).size(), 1u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(0, i), before.getSample(0, i)) << i;
    // The first HQ value the host was given is already the restored one, and the takeover was
    // asked for exactly once.
    EXPECT_EQ(host.valuesOf(param::hqMode).front(), 1.0);
    EXPECT_EQ(host.switchCompletions.load(), 1);
}

TEST(AudioProcessorPreparation, WrapperTypes)
{
    using W = juce::AudioProcessor::WrapperType;
    // The wrapper type is set for the whole process and read by the next processor constructed.
    // The destructor puts it back even when an ASSERT leaves the test early. Being declared first,
    // it runs after the fixtures are gone.
    struct Restore
    {
        ~Restore() { juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined); }
    } restoreAfterwards;
    for (const auto& [wrapper, code] :
         {std::pair{W::wrapperType_VST3, 2}, std::pair{W::wrapperType_LV2, 8}, std::pair{W::wrapperType_Standalone, 6},
          std::pair{W::wrapperType_Undefined, 0}})
    {
        // Has to precede the fixture, whose processor picks the type up during construction.
        juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
        Fixture f;
        f.prepare();
        EXPECT_EQ(f.host().config.wrapperType, code);
        EXPECT_EQ(f.processor->getParameters().size(), 24);
    }

    // Under AAX a host meter parameter follows the 24 and shows the DSP's gain reduction.
    juce::AudioProcessor::setTypeOfNextNewPlugin(W::wrapperType_AAX);
    Fixture f;
    const auto& list = f.processor->getParameters();
    ASSERT_EQ(list.size(), 25);
    // The 24 regular parameters occupy indices 0 to 23, so the meter sits at index parameterCount.
    auto* meter = dynamic_cast<juce::AudioParameterFloat*>(list[parameterCount]);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->getParameterID(), "24");
    EXPECT_EQ(meter->getName(100), "Gain Reduction");
    EXPECT_EQ(meter->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    f.prepare();
    // Above the top of the normalised range on purpose: the host must see 1.0, not 1.7.
    f.host().meterValues = {1.7f};
    juce::AudioBuffer<float> buffer(4, 32);
    juce::MidiBuffer midi;
    f.processor->processBlock(buffer, midi);
    EXPECT_EQ(list[parameterCount]->getValue(), 1.0f);
    // With the master switch off the meter drops to 0, although the fake still reports 1.7.
    f.processor->parameters[param::masterOnOff]->setValue(0.0f);
    f.processor->processBlock(buffer, midi);
    EXPECT_EQ(list[parameterCount]->getValue(), 0.0f);
    // Meter parameters are not part of the host state.
    juce::MemoryBlock blob;
    f.processor->getStateInformation(blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
    EXPECT_FALSE(xml->hasAttribute("_24"));
}

TEST(AudioProcessorPreparation, LayoutRuleLookupOrder)
{
    auto rule = [](float v) {
        LayoutOverride r;
        r.value = v;
        return r;
    };
    // -1 in a key matches any layout on that side, and the rules are made to overlap so that the
    // choice shows. An exact pair wins over everything. For (0, 0) there is no exact rule, so {0,
    // -1} gives 2. For (1, 1) the rule {-1, 1} gives 3, and (1, 0) is left with the catch-all, 4.
    const std::map<std::pair<std::int32_t, std::int32_t>, LayoutOverride> rules{
        {{0, 1}, rule(1.0f)}, {{0, -1}, rule(2.0f)}, {{-1, 1}, rule(3.0f)}, {{-1, -1}, rule(4.0f)}};
    struct Row
    {
        int in, out;
        float value;
    } rows[] = {{0, 1, 1.0f}, {0, 0, 2.0f}, {1, 1, 3.0f}, {-1, 1, 3.0f}, {1, 0, 4.0f}, {-1, -1, 4.0f}};
    for (const Row& r : rows)
        EXPECT_EQ(RivetAudioProcessor::findLayoutRule(rules, r.in, r.out)->value.get(), r.value)
            << r.in << " " << r.out;
    // Without a catch-all a pair can go unmatched. The answer is then null, which a caller has to
    // check before reading the value.
    EXPECT_EQ(RivetAudioProcessor::findLayoutRule({{{0, 0}, rule(1.0f)}}, 1, 1), nullptr);
}

TEST(AudioProcessorPreparation, ExcludedValuesByChannelCounts)
{
    // Maps a parameter value to the (input, output) channel counts it is available for. The
    // function returns the opposite, the values to exclude. For 2 in and 2 out, value 3 lists {2,
    // 2} and stays, while 1 lists only {1, 1} and is excluded. Value 2 lists nothing, so it is
    // excluded for every pair.
    const std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> availability{
        {1, {{1, 1}}}, {2, {}}, {3, {{2, 2}, {1, 2}}}};
    EXPECT_EQ(RivetAudioProcessor::excludedValuesFor(availability, 2, 2), (std::unordered_set<float>{1.0f, 2.0f}));
    EXPECT_EQ(RivetAudioProcessor::excludedValuesFor(availability, 1, 1), (std::unordered_set<float>{2.0f, 3.0f}));
    EXPECT_EQ(RivetAudioProcessor::excludedValuesFor(availability, 1, 2), (std::unordered_set<float>{1.0f, 2.0f}));
    // An empty table means no restrictions: a value is excluded only if it has an entry that lacks
    // the pair.
    EXPECT_TRUE(RivetAudioProcessor::excludedValuesFor({}, 2, 2).empty());
}
