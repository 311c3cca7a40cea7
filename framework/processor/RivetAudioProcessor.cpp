// Construction, identity, teardown, preparation, bus layouts and the forwarding of blocks and resets
// to the block runner.
#include "framework/processor/RivetAudioProcessor.h"

#include "product/data/RivetLayoutChannelCounts.h"
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetChannelLayouts.h"

#include <algorithm>
#include <stdexcept>

namespace
{
/// The product's supported main-bus pairs (input layout index, output layout index), in order.
constexpr std::array<std::pair<int, int>, 3> supportedMainBusPairs{{{0, 0}, {0, 1}, {1, 1}}};

/// How often the message thread reports what blocks changed (a latency, a linked value), while
/// blocks run and once no block has come for restingAfterTicks reports.
constexpr int announcementIntervalMs = 20;
constexpr int restingAnnouncementIntervalMs = 500;
constexpr int restingAfterTicks = 10;

/// The editor factory of the program, installed once by its entry point.
std::atomic<RivetAudioProcessor::EditorFactory> editorFactory{nullptr};

const RivetParameterDescription& describe(int index)
{
    return parameterDescriptions().at(static_cast<std::size_t>(index));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and teardown

void RivetAudioProcessor::setEditorFactory(EditorFactory factory) noexcept { editorFactory.store(factory); }

RivetAudioProcessor::EditorFactory RivetAudioProcessor::getEditorFactory() noexcept { return editorFactory.load(); }

juce::AudioProcessorEditor* RivetAudioProcessor::createEditor()
{
    const auto factory = getEditorFactory();
    return factory != nullptr ? factory(*this) : nullptr;
}

std::pair<int, int> RivetAudioProcessor::chooseDefaultLayoutIndices()
{
    const auto& counts = layoutChannelCounts();
    std::pair<int, int> chosen{-1, -1};
    int score = counts.at(-1) + counts.at(-1);
    for (const auto& pair : supportedMainBusPairs)
    {
        const int pairScore = counts.at(pair.first) + counts.at(pair.second);
        if (pairScore > score && pair.first < 2 && pair.second < 2)
        {
            chosen = pair;
            score = pairScore;
        }
    }
    return chosen;
}

juce::AudioProcessor::BusesProperties RivetAudioProcessor::makeBuses()
{
    // Each bus asks for the default pair on its own; the sidechain starts with the main input's set.
    return BusesProperties()
        .withInput("Input", layoutIndexToChannelSet(chooseDefaultLayoutIndices().first), true)
        .withOutput("Output", layoutIndexToChannelSet(chooseDefaultLayoutIndices().second), true)
        .withInput("Sidechain", layoutIndexToChannelSet(chooseDefaultLayoutIndices().first), true);
}

RivetAudioProcessor::RivetAudioProcessor(RivetDSPHostFactory factory)
    : juce::AudioProcessor(makeBuses()),
      dspHostFactory(std::move(factory)),
      parameterManager(*this, undoManager),
      presetController(std::make_shared<RivetPresetController>(*this, pluginState)),
      audioCpuUsage(std::make_shared<CPUUsage>()),
      renderCpuUsage(std::make_shared<CPUUsage>())
{
    construct();
}

void RivetAudioProcessor::construct()
{
    connectPresetController();
    // Loading reaches the plug-in state through the connections above; it must not (and does not)
    // emit presetsChanged, whose slot needs the parameters that do not exist yet.
    presetController->addDefaultSources();
    createParameters(defaultPresetValues());
    linkParameters();
    // What changes off the message thread and JUCE's listeners must hear (a latency after an HQ
    // switch inside a block, a linked value) is reported from the message thread's timer.
    announcer->startTimer(announcementIntervalMs);
    addHostMeterParameters();
}

void RivetAudioProcessor::connectPresetController()
{
    parameterManager.setPresetController(presetController);

    presetController->presetChangeStarted.connect(&RivetParameterManager::beginPresetChange, &parameterManager);
    presetController->presetChangeFinished.connect(&RivetParameterManager::endPresetChange, &parameterManager);
    presetController->presetUuidChanged.connect(&RivetPluginState::setLastPresetRecorded, &pluginState);
    presetController->presetsChanged.connect(&RivetAudioProcessor::updateParameterDefaults, this);
    pluginState.stateRestored.connect(&RivetAudioProcessor::midiMapUpdated, this);
}

RivetAudioProcessor::PresetValues RivetAudioProcessor::defaultPresetValues() const
{
    PresetValues values{};
    if (presetController->defaultPresetIndex < presetController->presets.size())
        values = presetController->presets[presetController->defaultPresetIndex].values;
    return values;
}

void RivetAudioProcessor::createParameters(const PresetValues& presetValues)
{
    for (int k = 0; k < parameterCount; ++k)
    {
        float plainDefault = describe(k).defaultValue;
        if (presetValues[std::size_t(k)].isValid())
            plainDefault = limitToRange(k, plainFromNormalised(k, presetValues[std::size_t(k)].get()));
        auto* parameter = new RivetAudioParameter(k, plainDefault);
        parameter->announcedByOwner = true;
        blockRunner.countWritesOf(*parameter);
        parameters[std::size_t(k)] = parameter;
        parameterUIs[std::size_t(k)] = parameter;
        addParameter(parameter);
    }
}

void RivetAudioProcessor::linkParameters()
{
    // None in this product's table; kept generic for the framework's other products.
    auto at = [this](int index) -> RivetAudioParameter& {
        if (!isParameterIndex(index))
            throw std::out_of_range("array::at");
        return *parameters[std::size_t(index)];
    };
    for (int j = 0; j < parameterCount; ++j)
    {
        const RivetParameterDescription& d = describe(j);
        if (!d.linkTargets.empty())
        {
            at(j).linkKind = RivetMetaParameter::linkGate;
            for (const auto& [key, targets] : d.linkTargets)
                for (int t : targets)
                {
                    at(key).links[t] = &at(t);
                    at(t).active = at(j).getValue() == 0.0f;
                }
        }
        else if (d.isLinkGroup)
        {
            at(j).linkKind = RivetMetaParameter::linkValueSource;
            for (int t : d.linkGroup)
                at(d.linkLeader).links[t] = &at(t);
        }
    }
    for (int v = 0; v < parameterCount; ++v)
    {
        const RivetParameterDescription& d = describe(v);
        if (d.customLinks.empty())
            continue;
        at(v).linkKind = RivetMetaParameter::linkToDSP;
        for (int t : d.customLinks)
            at(v).links[t] = &at(t);
    }
    for (RivetAudioParameter* p : parameters)
        for (auto& [t, target] : p->links)
            target->linkedFrom[p->index] = p;
    for (RivetAudioParameter* p : parameters)
        for (auto& [t, target] : p->links)
            target->linkedParameterChanged(p->index);
}

void RivetAudioProcessor::addHostMeterParameters()
{
    // Host meter parameters exist only for AAX hosts, which this build has none of.
    if (wrapperType != wrapperType_AAX)
        return;
    const auto& meters = hostMeterList();
    for (std::size_t i = 0; i < meters.size(); ++i)
    {
        const int kind = meters[i].kind;
        const auto category =
            static_cast<juce::AudioProcessorParameter::Category>(kind >= 0 && kind <= 5 ? 0x20000 + kind : 0x20005);
        addParameter(new juce::AudioParameterFloat(juce::ParameterID(juce::String(parameterCount + int(i)), 0),
                                                   juce::String(meters[i].name),
                                                   juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f,
                                                   juce::AudioParameterFloatAttributes().withCategory(category)));
    }
}

RivetAudioProcessor::~RivetAudioProcessor()
{
    // The announcer first: no callback reads a member from here on. Off the message thread, the
    // message thread deletes it, after a callback JUCE may have begun on it (where no message
    // thread runs, the call deletes it here).
    announcer->detach();
    if (!juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync([held = std::shared_ptr<Announcer>(std::move(announcer))] {});
    // Members go in reverse declaration order: the block runner with its MIDI map, then the
    // asynchronous queue with its trigger thread (nothing queued runs any more), the managers and
    // the preset controller, the rings, and the DSP host last.
}

void RivetAudioProcessor::updateParameterDefaults()
{
    const PresetValues presetValues = defaultPresetValues();
    for (int k = 0; k < parameterCount; ++k)
    {
        // Unlike at construction the mapped value is not limited to the range here.
        const TNWChecked<float>& v = presetValues[std::size_t(k)];
        parameters[std::size_t(k)]->defaultValue =
            v.isValid() ? plainFromNormalised(k, v.get()) : describe(k).defaultValue;
    }
}

void RivetAudioProcessor::setCurrentProgram(int index)
{
    if (index != 0 || presetController == nullptr)
        return;
    if (presetController->presets.empty())
    {
        juce::Logger::writeToLog("Halden Compressor 3: the default preset was not applied: no preset could be read ("
                                 + presetController->factoryFile().getFullPathName() + " is not there or not read).");
        return;
    }
    // The modified flag follows the parameters only while an editor watches them: brought up to
    // date first, so that a default preset that is current but was left since is applied again.
    presetController->updateModified({}, {});
    presetController->recallPreset(presetController->defaultPresetIndex, 1, true);
}

// ---------------------------------------------------------------------------------------------
// Identity

const juce::String RivetAudioProcessor::getName() const { return juce::String::fromUTF8(productName().c_str()); }

juce::StringArray RivetAudioProcessor::getAlternateDisplayNames() const
{
    juce::StringArray names;
    for (const std::string& name : alternateDisplayNames())
        names.add(juce::String::fromUTF8(name.c_str()));
    return names;
}

juce::String RivetAudioProcessor::getPageFileName() const { return "DigiPageTable.xml"; }

// ---------------------------------------------------------------------------------------------
// Layouts

int RivetAudioProcessor::channelSetToLayoutIndex(const juce::AudioChannelSet& set)
{
    return RivetChannelLayout::channelSetToLayoutIndex(set);
}

juce::AudioChannelSet RivetAudioProcessor::layoutIndexToChannelSet(int index)
{
    return RivetChannelLayout::layoutIndexToChannelSet(index);
}

bool RivetAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const juce::AudioChannelSet in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses[0];
    const juce::AudioChannelSet out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses[0];
    const juce::AudioChannelSet sidechain =
        layouts.inputBuses.size() < 2 ? juce::AudioChannelSet() : layouts.inputBuses[1];

    if (sidechain != in && channelSetToLayoutIndex(sidechain) != 0)
        return false;
    const std::pair<int, int> pair{channelSetToLayoutIndex(in), channelSetToLayoutIndex(out)};
    if (std::find(supportedMainBusPairs.begin(), supportedMainBusPairs.end(), pair) == supportedMainBusPairs.end())
        return false;
    return !in.isDisabled() && !out.isDisabled() && !in.isDiscreteLayout() && !out.isDiscreteLayout();
}

// ---------------------------------------------------------------------------------------------
// Preparation

TNWAbstractDSP::HostConfig RivetAudioProcessor::makeHostConfig(double sampleRate, int maximumBlockSize) const
{
    TNWAbstractDSP::HostConfig config;
    config.maxBlockSize = maximumBlockSize;
    config.sampleRate = sampleRate;
    if (getBusCount(true) > 0)
        config.numInputChannels = getChannelCountOfBus(true, 0);
    if (getBusCount(false) > 0)
        config.numOutputChannels = getChannelCountOfBus(false, 0);
    const BusesLayout layout = getBusesLayout();
    if (getBusCount(true) >= 2)
        config.numSidechainChannels = layout.getNumChannels(true, 1);
    if (const auto* bus = getBus(true, 0))
        config.inputLayoutIndex = channelSetToLayoutIndex(bus->getCurrentLayout());
    if (const auto* bus = getBus(false, 0))
        config.outputLayoutIndex = channelSetToLayoutIndex(bus->getCurrentLayout());
    if (const auto* bus = getBus(true, 1))
        config.sidechainLayoutIndex = channelSetToLayoutIndex(bus->getCurrentLayout());
    if (const auto* bus = getBus(true, 0))
        for (const auto type : bus->getCurrentLayout().getChannelTypes())
            config.inputChannelTypes.push_back(static_cast<std::int32_t>(type));
    const int wrapper = static_cast<int>(wrapperType);
    config.wrapperType = wrapper >= 1 && wrapper <= 8 ? wrapper : 0;
    return config;
}

void RivetAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const TNWAbstractDSP::HostConfig config = makeHostConfig(sampleRate, maximumExpectedSamplesPerBlock);

    blockRunner.markPreparation();
    if (dspHost != nullptr && config == dspHost->getHostConfig())
    {
        dspHost->reset();
        blockRunner.handNonRealtimeOver(*dspHost);
        // HQ Mode may have changed since the DSP host was built (a state restored meanwhile).
        blockRunner.handHqModeOverBeforeFirstBlock();
        return;
    }

    try
    {
        std::shared_ptr<RivetDSPHost> host;
        {
            const std::lock_guard<std::mutex> lock(dspHostMutex);
            const bool hqOn = parameters[param::hqMode]->getValue() == 1.0f;
            host = dspHostFactory(config, hqOn);
            dspHost = host;
        }
        for (RivetAudioParameter* p : parameters)
            p->dspHost = std::weak_ptr<RivetLinkedParameterHost>(host);

        publishHostInfo();
        host->dspChanged().connect(&RivetAudioProcessor::publishHostInfo, this);
        portLatency.store(host->getLatencySamples(), std::memory_order_relaxed);
        setLatencySamples(host->getLatencySamples());
        host->latencyChanged().connect(&RivetAudioProcessor::updateLatency, this);
        host->latencyChanged().connect(&RivetAudioProcessor::publishHostInfo, this);
        blockRunner.handNonRealtimeOver(*host);
        blockRunner.prepare(config);

        applyLayoutRules(config);
        preparationError.clear();
        audioThreadFifo.drain(this);
    }
    catch (const std::exception& e)
    {
        // A rate the DSP host refuses, or no memory: no DSP host until a later preparation
        // succeeds; blocks pass through untouched meanwhile.
        {
            const std::lock_guard<std::mutex> lock(dspHostMutex);
            dspHost.reset();
        }
        preparationError = juce::String::fromUTF8(e.what());
        portLatency.store(0, std::memory_order_relaxed);
        setLatencySamples(0);
        publishHostInfo();
        blockRunner.preparePassThrough(config);
    }
}

const LayoutOverride*
RivetAudioProcessor::findLayoutRule(const std::map<std::pair<std::int32_t, std::int32_t>, LayoutOverride>& rules,
                                    int input, int output)
{
    for (const std::pair<int, int>& key :
         {std::pair{input, output}, std::pair{input, -1}, std::pair{-1, output}, std::pair{-1, -1}})
        if (const auto found = rules.find(key); found != rules.end())
            return &found->second;
    return nullptr;
}

std::unordered_set<float> RivetAudioProcessor::excludedValuesFor(
    const std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>& availability, int inputs,
    int outputs)
{
    std::unordered_set<float> excluded;
    const std::pair<std::int32_t, std::int32_t> counts{inputs, outputs};
    for (const auto& [value, pairs] : availability)
        if (std::find(pairs.begin(), pairs.end(), counts) == pairs.end())
            excluded.insert(static_cast<float>(value));
    return excluded;
}

void RivetAudioProcessor::applyLayoutRules(const TNWAbstractDSP::HostConfig& config)
{
    const int in = config.inputLayoutIndex;
    const int out = config.outputLayoutIndex;
    for (int i = 0; i < parameterCount; ++i)
    {
        RivetAudioParameter* p = parameters[std::size_t(i)];
        if (p == nullptr)
            continue;
        const RivetParameterDescription& d = describe(i);

        const LayoutOverride* rule = findLayoutRule(d.layoutOverrides, in, out);

        if (rule != nullptr && (rule->mode == 0 || rule->mode == 2))
        {
            // Also when an earlier rule holds it already: the value goes in past the enabled flag.
            const float normalised = normalisedFromPlain(i, rule->value.get());
            p->setValueInternal(normalised);
            p->sendValueChangedMessageToListeners(normalised);
            p->enabled = false;
            p->layoutUnavailable = rule->mode == 2;
        }
        else
        {
            if (!p->enabled || !p->active)
            {
                p->enabled = true;
                const float normalised = p->getDefaultValue();
                p->setValue(normalised);
                p->sendValueChangedMessageToListeners(normalised);
            }
            if (rule != nullptr)
                p->layoutUnavailable = false;
        }

        p->excludedValues = excludedValuesFor(d.valueAvailability, config.numInputChannels, config.numOutputChannels);
    }
}

void RivetAudioProcessor::publishHostInfo()
{
    AudioParamsForUI info;
    if (const RivetDSPHost* host = dspHost.get())
    {
        const RivetDSPHost::ActiveDSPInfo active = host->getActiveDSPInfo();
        if (active.present)
        {
            const TNWAbstractDSP::HostConfig& config = host->getHostConfig();
            info.dspBlockSize = active.blockSize;
            info.hostBlockSize = config.maxBlockSize;
            info.dspSampleRate = active.sampleRate;
            info.hostSampleRate = config.sampleRate;
            info.numInputChannels = config.numInputChannels;
            info.numOutputChannels = config.numOutputChannels;
            info.latencySamples = host->getLatencySamples();
            info.inputLayoutIndex = config.inputLayoutIndex;
            info.outputLayoutIndex = config.outputLayoutIndex;
            info.meterMessaging = active.meterMessaging;
        }
    }
    // The records go in by exchange. On the audio thread (a swap inside a block) the meter
    // registry references they displace go to the timer: the last one of a replaced object's
    // registry frees its memory.
    const bool inBlock = blockRunner.inBlock();
    for (auto* handOver : {&timerHostInfo, &renderHostInfo})
    {
        AudioParamsForUI record = info;
        handOver->publishExchanging(record);
        // A full ring (no message loop has run for a long while) leaves it to be released here.
        if (inBlock)
            displacedMeterReferences.put(record.meterMessaging);
    }
}

void RivetAudioProcessor::updateLatency()
{
    if (dspHost == nullptr)
        return;
    const int latency = dspHost->getLatencySamples();
    // The latency port is written after this very block: offline the host compensates from the
    // sample of the swap on, whatever the pace of the message thread.
    portLatency.store(latency, std::memory_order_relaxed);
    // A swap inside a block: JUCE would tell the host and every listener from the audio thread,
    // taking their locks there. The timer reports it on the message thread instead.
    if (blockRunner.inBlock())
    {
        latencyAnnouncementPending.store(true, std::memory_order_release);
        return;
    }
    setLatencySamples(latency);
}

void RivetAudioProcessor::Announcer::detach()
{
    const std::lock_guard<std::mutex> lock(callbackMutex);
    processor = nullptr;
    // Here, where no callback runs: a running one could have started the timer again.
    stopTimer();
}

void RivetAudioProcessor::Announcer::timerCallback()
{
    const std::lock_guard<std::mutex> lock(callbackMutex);
    if (processor == nullptr)
        return;
    processor->announcePendingChanges();
    const std::uint32_t blocks = processor->blockRunner.blockCount();
    ticksWithoutBlocks = blocks != blocksSeen ? 0 : ticksWithoutBlocks + 1;
    blocksSeen = blocks;
    const int interval =
        ticksWithoutBlocks < restingAfterTicks ? announcementIntervalMs : restingAnnouncementIntervalMs;
    if (getTimerInterval() != interval)
        startTimer(interval);
}

void RivetAudioProcessor::announcePendingChanges()
{
    displacedMeterReferences.releaseAll();
    if (latencyAnnouncementPending.exchange(false, std::memory_order_acq_rel))
    {
        std::shared_ptr<RivetDSPHost> host;
        {
            const std::lock_guard<std::mutex> lock(dspHostMutex);
            host = dspHost;
        }
        if (host != nullptr)
            setLatencySamples(host->getLatencySamples());
    }
    for (RivetAudioParameter* p : parameters)
        if (p->hostAnnouncementPending.exchange(false, std::memory_order_acq_rel))
            p->sendValueChangedMessageToListeners(p->getValue());
}

// ---------------------------------------------------------------------------------------------
// Blocks and resets: the block runner's

void RivetAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    blockRunner.process(buffer, midi, RivetBlockRunner::processing);
}

void RivetAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    blockRunner.process(buffer, midi, RivetBlockRunner::bypassed);
}

void RivetAudioProcessor::processPorts(const Ports& ports, juce::MidiBuffer& midi, bool bypassed)
{
    blockRunner.processPorts(ports, midi, bypassed ? RivetBlockRunner::bypassed : RivetBlockRunner::processing);
}

void RivetAudioProcessor::reset() { blockRunner.reset(); }

void RivetAudioProcessor::announceMidiChanges()
{
    for (RivetAudioParameter* p : parameters)
        if (p->midiChangePending.exchange(false))
        {
            p->beginChangeGestureFrom(gestureFromValueSet);
            p->endChangeGestureFrom(gestureFromValueSet);
            p->sendValueChangedMessageToListeners(p->getValue());
        }
}

void RivetAudioProcessor::storeLearnedMidi(RivetBlockRunner::LearnedMidi learned)
{
    RivetMidiMap map = pluginState.getMidiMap();
    map[{static_cast<MidiMessageType>(learned.type), learned.number}] = learned.target;
    pluginState.setMidiMap(map);
    midiMapUpdated();
}
