#include "product/dsp/TNW0002DSP.h"

#include "vector/vTNW_Algorithms.h"
#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"
#include "vector/vTNW_Sequences.h"

#include "dsp/TNWBiquadDesign.h"
#include "dsp/TNWRandom.h"

#include "product/defs/MeterIds.h"
#include "product/defs/TNWParameterRules.h"
#include "product/defs/TNWParameterTable.h"
#include "product/defs/TNWUnits.h"
#include "product/dsp/TNWProductDspTables.h"
#include "product/dsp/kernels/TNWCrunchCurve.h"
#include "product/dsp/kernels/TNWStageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace
{
constexpr double rampFactor = 0.25;
using tnw_units::decibelsPerNeper;
using tnw_units::degreesPerTurn;
using tnw_units::fractionPerPercent;
using tnw_units::nepersPerDecibel;
using tnw_units::percentPerWhole;

/// A percentage as a fraction, percent x 0.01.
double fractionOfPercent(double percent) { return percent * fractionPerPercent; }

/// Compression Amount's percent per amount, the amount (0 to 20) stepping through the gain
/// computer's 21 table rows.
constexpr double percentPerAmount = 5.0;

using MeterId::digitalReferenceFloor;

// The crunch around its saturator (the curves and their constants are the stage kernels',
// TNWCrunchCurve.h).
namespace crunchcurve
{
using namespace tnw_crunch_curve;
/// The drive from the crunch control's share (0 to 1): half of it above a floor.
constexpr double driveScale = 0.5;
constexpr double driveFloor = 0.0165;
/// The emphasis shelf: the share of the signal that the shelf shapes, and the overall gain.
constexpr double emphasisShelfShare = 0.8888908052782899;
constexpr double emphasisGain = 1.799906726569031;
} // namespace crunchcurve
using namespace crunchcurve;

// Halves away from zero, as every derived length of the chain is rounded.
unsigned roundHalfAway(double x) { return unsigned(std::lround(x)); }

unsigned outputChannelsOrThrow(TNWAbstractDSP::HostConfig const& config)
{
    if (config.numInputChannels > config.numOutputChannels)
        throw std::invalid_argument("TNW0002DSP: more main inputs than outputs");
    return unsigned(std::max(config.numOutputChannels, 0));
}

// 512 taps up to 48 kHz, doubled for every octave (or part of one) above.
unsigned toneLengthFor(double rate)
{
    unsigned length = 512;
    for (double top = 48000.0; top < rate; top *= 2.0)
        length *= 2;
    return length;
}

unsigned wowReachFor(double rate)
{
    return unsigned(std::ceil(2.0 * 13.8 * rate / 1000.0)) + unsigned(std::ceil(2.0 * 2.14 * rate / 18000.0));
}

// Channels of `source` converted into `destination` by the channel rule: equal counts channel by
// channel, a single source channel into every destination channel, else the first min(counts).
template <typename S, typename D>
void convertChannels(TNWAudioBuffer<S> const& source, TNWAudioBuffer<D>& destination, unsigned n)
{
    unsigned const from = source.numChannels();
    unsigned const to = destination.numChannels();
    if (from == 0)
        return;
    unsigned const count = from == 1 ? to : std::min(from, to);
    for (unsigned c = 0; c < count; ++c)
        vTNW_vCopy(source.channel(from == 1 ? 0 : c), destination.channel(c), n);
}

void configureEasing(TNWEasingFloat<double>& e, double span, double ratePerSecond, double sampleRate)
{
    e.span = span;
    e.rate = ratePerSecond / sampleRate;
}
} // namespace

TNW0002DSP::TNW0002DSP(HostConfig const& config, unsigned oversampling) : TNW0002DSP(config, oversampling, std::nullopt)
{
}

TNW0002DSP::TNW0002DSP(HostConfig const& config, unsigned oversampling, NoiseSeed seed)
    : TNW0002DSP(config, oversampling, std::optional<std::uint32_t>(seed.value))
{
}

TNW0002DSP::TNW0002DSP(HostConfig const& config, unsigned oversampling, std::optional<std::uint32_t> noiseSeed)
    : TNWAbstractDSP(
        config, oversampling, parameterSpecs.data(), unsigned(parameterCount), 1, MeterId::count,
        [](unsigned index, float value) {
            return index < unsigned(parameterCount) ? snapToDisplayPrecision(parameterSpecs[index], value) : value;
        },
        [](unsigned index, float value) { return normalisedFromPlain(int(index), value); }),
      channels(outputChannelsOrThrow(config)),
      humLength(roundHalfAway(sampleRate / 60.0)),
      decimationFactors{std::max(1u, unsigned(sampleRate / 22050.0)), std::max(1u, unsigned(sampleRate / 11025.0))},
      toneFftSize(toneLengthFor(sampleRate)),
      toneBins(toneFftSize / 2),
      noiseScale(std::sqrt(sampleRate / 44100.0) * std::pow(10.0, -90.0 / 20.0) * std::ldexp(1.0, -31)),
      wowMaxOffset(wowReachFor(sampleRate)),
      mainBuffer(channels, blockSize),
      mixEasing(configMain),
      wowReadPointers(channels, nullptr),
      inputGainEasing(configMain),
      outputGainEasing(configMain),
      digitalRefEasing(configMain),
      sidechainBuffer(channels, blockSize),
      tiltFilters(TNWAudioConfig{blockSize, sampleRate, resetter, channels}, true),
      blendDb(blockSize, true),
      sidechainBlendEasing(configMain),
      tiltMakeupEasing(configMain),
      listenSwitcher(configMain, 125.0, 250.0,
                     {[this](TNWAudioBuffer<double>& b, unsigned n) { listenNormal(b, n); },
                      [this](TNWAudioBuffer<double>& b, unsigned n) { listenAudition(b, n); }}),
      wowCrossfadeScratch(blockSize, true),
      wowRateEasing(configMain),
      wowPhaseEasing(configMain),
      wowDepthEasing(configMain),
      wowMixEasing(configMain),
      wowDry(channels, blockSize),
      wowModulator(TNWAudioConfig{blockSize, sampleRate, resetter, channels}),
      toneBaseDb(toneBins, true),
      toneAmountDb(toneBins, true),
      toneFrequencies(toneBins, true),
      toneTargetDb(toneBins, true),
      toneIo(channels, blockSize),
      humTable(humLength, true),
      noiseBlock(blockSize, true),
      noiseLevel(blockSize, true),
      noiseLevelEasing(configMain),
      noiseState(2 * blockSize, true),
      noiseStates(2 * blockSize, true),
      lofiAmountEasing(configMain),
      lofiTypeEasing(configMain),
      lofiPaths(2, blockSize),
      lofiWeights(2, blockSize),
      crunchDriveEasing(configMain),
      crunchBuffer(channels, blockSize),
      crunchMakeup(blockSize, true),
      crunchPairs((channels + 1) / 2),
      compressor(TNWAudioConfig{blockSize, sampleRate, resetter, channels}, channels),
      partReductionDb(std::max(channels, 1u), 0.0f),
      shaperScratch(2, channels * blockSize)
{
    configureEasedValues();
    // The tilt starts flat: no section on any channel.
    for (unsigned c = 0; c < channels; ++c)
        tiltFilters.filter(c).setCoefficients(tiltCoefficients.data(), 0);
    // The wow delay line: the block, the deepest wow and flutter offsets and the fixed read offset
    // of 4 samples, plus the 3 samples the interpolators reach beyond a read position.
    wowDelayLine = std::make_unique<TNWCircularBuffer<double>>(channels, blockSize + wowMaxOffset + 4 + 3, true);
    // What the wow and flutter read's kernel reads that stays from block to block.
    wowReadCall.maxOffset = double(wowMaxOffset);
    wowReadCall.positions = wowModulator.wowReadPositions.channel(0);
    wowReadCall.source = wowReadPointers.data();
    wowReadCall.out = mainBuffer.channels();
    wowReadCall.channels = channels;
    wowReadCall.quadratic = oversamplingFactor >= 2;
    setUpToneEqualiser();
    // The tables the audio path reads are statics that their first caller builds: here, off the
    // audio thread. A first block building them would overrun, and another instance's audio
    // thread arriving meanwhile would wait for it.
    TNWProductDspTables::shaperTable();
    TNWProductDspTables::toneBaseCurve();
    TNWProductDspTables::toneHalfAmountCurve();
    TNWProductDspTables::toneFullAmountCurve();
    seedNoiseGenerators(noiseSeed);
    buildHumTable();
    setUpDecimators();
    designCrunchFilters();
    setUpLookAheadAndLatency();
}

void TNW0002DSP::configureEasedValues()
{
    double const R = sampleRate;
    // Spans and rates (units per second, stored per sample).
    configureEasing(mixEasing, 1.0, 20.0 / 3.0, R);
    for (TNWEasingFloat<double>* gain : {&inputGainEasing, &outputGainEasing, &digitalRefEasing})
    {
        gain->jumpTo(1.0);
        configureEasing(*gain, 12.0, 80.0, R);
        gain->addOperation(0); // dB to gain
    }
    configureEasing(sidechainBlendEasing, 1.0, 10.0 / 3.0, R);
    configureEasing(tiltMakeupEasing, 1.0, 20.0 / 3.0, R);
    tiltMakeupEasing.jumpTo(1.0);
    configureEasing(wowRateEasing, 1.0, 1.0, R);
    configureEasing(wowPhaseEasing, 1.0, 1.0, R);
    configureEasing(wowDepthEasing, 1.0, 1.0, R);
    configureEasing(wowMixEasing, 1.0, 20.0 / 3.0, R);
    // The noise level and the lo-fi amount follow the mix.
    configureEasing(noiseLevelEasing, 1.0, 20.0 / 3.0, R);
    noiseLevelEasing.addOperation(0, &mixEasing);
    configureEasing(lofiAmountEasing, 1.0, 20.0 / 3.0, R);
    lofiAmountEasing.addOperation(0, &mixEasing);
    configureEasing(lofiTypeEasing, 1.0, 20.0 / 3.0, R);
    configureEasing(crunchDriveEasing, 0.33, 2.2, R);
}

void TNW0002DSP::setUpToneEqualiser()
{
    // Flat until the first block sets its curve.
    toneEq = std::make_unique<TNWFAMEQ<float, double>>();
    toneEq->setup(TNWAudioConfig{blockSize, sampleRate, resetter, channels}, toneFftSize, false, 1.0);
    toneEq->partitionFloorDb = -96.0f;
    toneEq->getBinFrequencies(toneFrequencies.data());
    toneEq->setMagnitudesDb(toneTargetDb.data());
}

void TNW0002DSP::seedNoiseGenerators(std::optional<std::uint32_t> seed)
{
    // Non-negative 31-bit seeds from a freshly seeded generator.
    TNWRandom random;
    if (seed.has_value())
        random.seed(*seed);
    for (unsigned i = 0; i < 2 * blockSize; ++i)
        noiseState[i] = int(random.next() & 0x7fffffffu);
}

void TNW0002DSP::buildHumTable()
{
    // One period of the mains hum, at exactly R / N Hz so that the table loops seamlessly.
    static constexpr std::array<int, 7> harmonics{1, 3, 5, 7, 9, 15, 21};
    static constexpr std::array<double, 7> amplitudes{
        1.9275249131909365e-05, 1.412537544622754e-05, 3.3496543915782776e-06, 2.884031503126609e-06,
        2.9512092266663884e-06, 2.691534803926914e-06, 1.6788040181225628e-06};
    double const R = sampleRate;
    double const f0 = R / double(humLength);
    for (unsigned i = 0; i < humLength; ++i)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < harmonics.size(); ++k)
            sum += amplitudes[k] * std::sin(2.0 * std::numbers::pi * harmonics[k] * f0 * double(i) / R);
        humTable[i] = sum;
    }
}

void TNW0002DSP::setUpDecimators()
{
    // Moving averages over the hold factors.
    lofiHighRate = std::make_unique<TNWDirectConvolver>(channels, blockSize, decimationFactors[0]);
    lofiLowRate = std::make_unique<TNWDirectConvolver>(channels, blockSize, decimationFactors[1]);
    for (TNWDirectConvolver* filter : {lofiHighRate.get(), lofiLowRate.get()})
    {
        filter->response.isIdentity = false;
        for (unsigned k = 0; k < filter->response.length; ++k)
            filter->response.taps[k] = 1.0f / float(filter->response.length);
    }
    lofiRecent = TNWAudioBuffer<double>(channels, std::max(lofiHighRate->tapsInUse(), lofiLowRate->tapsInUse()));
}

void TNW0002DSP::designCrunchFilters()
{
    // Emphasis around the saturator (so that it bites on the highs first), its exact inverse and a
    // DC-blocking high-pass. The emphasis is a first-order shelf with its pole at 22.05 kHz.
    double const R = sampleRate;
    double const e = std::exp(-2.0 * std::numbers::pi * 22050.0 / R);
    double const g = crunchcurve::emphasisShelfShare;
    double const K = crunchcurve::emphasisGain;
    double const b0 = K * (g * (1.0 + e) / 2.0 + (1.0 - g));
    double const b1 = -K * ((1.0 - g) * e + g * (1.0 + e) / 2.0);
    preEmphasis = {b0, b1, -e};
    std::vector<TNWBiquadSection> sections(biquadCascadeSectionCount(TNWBiquadButterworthHighPass, 2.0));
    unsigned const count =
        designBiquadCascade(sections, TNWBiquadButterworthHighPass, false, R, 16.0, 0.0, 0.7071067811865476, 2.0);
    // Without a section the high-pass passes the signal (b0 = 1 and nothing else).
    std::array<double, 5> hp{1.0, 0.0, 0.0, 0.0, 0.0};
    if (count == 1)
    {
        TNWBiquadSection const& s = sections[0];
        hp = {s.b0 / s.a0, s.b1 / s.a0, s.b2 / s.a0, s.a1 / s.a0, s.a2 / s.a0};
    }
    // b0, b1, b2, a1, a2 with a0 = 1; the emphasis sections are first order.
    double const pre[5] = {b0, b1, 0.0, -e, 0.0};
    double const de[5] = {1.0 / b0, -e / b0, 0.0, b1 / b0, 0.0};
    auto load = [](TNWLanePairSection& section, double const* c) {
        for (unsigned lane = 0; lane < 2; ++lane)
        {
            section.b0[lane] = c[0];
            section.b1[lane] = c[1];
            section.b2[lane] = c[2];
            section.a1[lane] = c[3];
            section.a2[lane] = c[4];
        }
    };
    for (TNWCrunchPair& pair : crunchPairs)
    {
        pair = TNWCrunchPair{};
        load(pair.pre, pre);
        load(pair.de, de);
        load(pair.hp, hp.data());
    }
    clearCrunchStates();
}

void TNW0002DSP::clearCrunchStates()
{
    for (TNWCrunchPair& pair : crunchPairs)
        for (TNWLanePairSection* section : {&pair.pre, &pair.de, &pair.hp})
            for (unsigned lane = 0; lane < 2; ++lane)
                section->s1[lane] = section->s2[lane] = 0.0;
}

void TNW0002DSP::setUpLookAheadAndLatency()
{
    unsigned const C = channels;
    // Look-ahead delays of the key and of the main signal.
    unsigned const L = compressor.lookAhead;
    sidechainDelay = std::make_unique<TNWShortDelay>(C, L);
    mainDelay = std::make_unique<TNWShortDelay>(C, L);
    for (unsigned c = 0; c < C; ++c)
        mainDelayHistories.push_back(mainDelay->history(c));

    // What the gain's kernel reads that stays from block to block.
    auto const& shaper = TNWProductDspTables::shaperTable();
    TNWDelayedGain& gain = delayedGainCall;
    gain.block = mainBuffer.channels();
    gain.history = mainDelayHistories.data();
    gain.gain = compressor.getChannelGain().channels();
    gain.channels = channels;
    gain.delay = L;
    gain.table = shaper.data();
    gain.tableSize = unsigned(shaper.size());
    gain.scale = 511.5;
    gain.offset = 1023.0;
    gain.shaped = shaperScratch.channel(0);
    gain.products = shaperScratch.channel(1);

    // Latency: look-ahead plus the wow read offset; oversampled, a whole number of host samples,
    // the difference made up by the alignment delay of the last stage.
    unsigned const F = oversamplingFactor;
    if (F >= 2)
    {
        unsigned const path = L + 2;
        setLatency((path + F - 1) / F * F);
        latencyPadding = int(getLatencySamples() - path);
        latencyDelay = std::make_unique<TNWShortDelay>(C, unsigned(latencyPadding));
    }
    else
    {
        setLatency(L + 4);
        latencyPadding = 0;
    }

    // The auditioned key is delayed by the whole latency.
    listenDelay.prepare(C, blockSize, getLatencySamples());
    listenDelay.fixedDelay = getLatencySamples();
}

TNW0002DSP::~TNW0002DSP() = default;

double TNW0002DSP::noiseLevelTarget(float lf, float lfng)
{
    if (lfng == -96.0f)
        return 5.963483198341269e-08;
    return std::exp((fractionOfPercent(lf) * 12.0 + double(lfng) - 12.0) * nepersPerDecibel);
}

double TNW0002DSP::wowRateForSpeed(float wfs)
{
    // Compared as a float: a NaN or an infinity never reaches an integer conversion.
    if (!(wfs > -1.0f && wfs < 3.0f))
        return 0.0;
    switch (int(wfs))
    {
    case 0:
        return 0.5555555820465088; // 33 1/3 RPM
    case 1:
        return 0.75; // 45 RPM
    case 2:
        return 1.2999999523162842; // 78 RPM
    default:
        return 0.0;
    }
}

// ---- Shared conventions -----------------------------------------------------------------------

void TNW0002DSP::scaleChannels(TNWEasingFloat<double> const& gain, TNWAudioBuffer<double>& buffer, unsigned n,
                               bool divide)
{
    bool const ramping = gain.isRamping();
    double const g = gain.value();
    for (unsigned c = 0; c < buffer.numChannels(); ++c)
    {
        double* x = buffer.channel(c);
        if (ramping)
            divide ? vTNW_vDiv(x, gain.buffer(), x, n) : vTNW_vMul(gain.buffer(), x, n);
        else
            divide ? vTNW_vsDiv(x, g, x, n) : vTNW_vsMul(x, g, x, n);
    }
}

void TNW0002DSP::crossfade(TNWEasingFloat<double> const& w, double* dry, double const* wet, unsigned n)
{
    if (w.isRamping())
    {
        vTNW_vCrossfade(wet, dry, w.buffer(), dry, n);
        return;
    }
    double const v = w.value();
    if (v == 0.0)
        return;
    if (v == 1.0)
        vTNW_vCopy(wet, dry, n);
    else
        vTNW_vsCrossfade(wet, dry, v, dry, n);
}

// ---- The chain --------------------------------------------------------------------------------

void TNW0002DSP::process(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float>& output,
                         TNWAudioBuffer<float> const* sidechain, unsigned numSamples, bool sidechainActive)
{
    unsigned const n = std::min(numSamples, blockSize);
    if (n == 0)
        return;
    TNWAudioBuffer<float> const* key = sidechainActive ? sidechain : nullptr;
    // A steady block: no parameter moved, every eased value stayed settled since the last block
    // that decided the stages' work, the sidechain comes or stays away as then, and that block was
    // at least as long (the settled values' buffers are filled that far). The stages then run on
    // what that block decided, without their targets, eased values and set-up.
    steady = planSettled && !slotsChanged && n <= plannedSamples
             && (key != nullptr && key->numChannels() > 0) == sidechainPresent;
    if (!steady)
        setTargets(n);
    publishDigitalReference(input, n);
    convertInput(input, key, n);
    applyInputGain(n);
    applyDigitalReference(n);
    addHumAndNoise(n);
    crunch(n);
    compressorStage(n);
    lofiStage(n);
    toneStage(n);
    wowStage(n);
    outputStage(n);
    listenStage(n);
    alignAndConvert(output, n);
    if (!steady)
    {
        planSettled = everythingSettled();
        plannedSamples = n;
    }
}

bool TNW0002DSP::keyIsMain() const
{
    // Without a sidechain to hear (none, or its blend settled at the main signal alone and no
    // audition of the key this block), with the tilt flat and its makeup at 1, the key is the main
    // signal as it stands: read in place, not copied.
    bool const sidechainUnheard =
        !sidechainPresent
        || (!sidechainBlendEasing.isRamping() && sidechainBlendEasing.value() == 1.0
            && value(param::sidechainListen) != 1.0f && listenSwitcher.currentAlternative() == 0);
    if (!sidechainUnheard || tiltMakeupEasing.isRamping() || tiltMakeupEasing.value() != 1.0)
        return false;
    for (unsigned c = 0; c < channels; ++c)
    {
        TNWBiquad<double> const& tilt = tiltFilters.filter(c);
        if (tilt.getNumStages() != 0 || tilt.isPending() || tilt.isFading())
            return false;
    }
    return true;
}

bool TNW0002DSP::everythingSettled() const
{
    for (TNWEasingFloat<double> const* e :
         {&mixEasing, &inputGainEasing, &outputGainEasing, &digitalRefEasing, &sidechainBlendEasing, &tiltMakeupEasing,
          &wowRateEasing, &wowPhaseEasing, &wowDepthEasing, &wowMixEasing, &noiseLevelEasing, &lofiAmountEasing,
          &lofiTypeEasing, &crunchDriveEasing, &compressor.getAmountEasing(), &compressor.getAttackEasing(),
          &compressor.getReleaseEasing()})
        if (e->isRamping())
            return false;
    for (unsigned c = 0; c < channels; ++c)
    {
        TNWBiquad<double> const& tilt = tiltFilters.filter(c);
        if (tilt.isPending() || tilt.isFading())
            return false;
    }
    // A tilt filter takes up its coefficients when it first runs: the key's decision, made before,
    // may change in the next block without anything else moving.
    return !listenSwitcher.isFading() && keyFromMain == keyIsMain();
}

void TNW0002DSP::setTargets(unsigned n)
{
    if (changed(param::masterMix))
        mixEasing.setTarget(double(value(param::masterMix)) / percentPerWhole, rampFactor);
    if (changed(param::inputGain))
        inputGainEasing.setTarget(value(param::inputGain), rampFactor);
    if (changed(param::outputGain))
        outputGainEasing.setTarget(value(param::outputGain), rampFactor);
    if (changed(param::digitalRefLevel))
        digitalRefEasing.setTarget(double(-18.0f - value(param::digitalRefLevel)), rampFactor);
    mixEasing.process(n);
}

void TNW0002DSP::publishDigitalReference(TNWAudioBuffer<float> const& input, unsigned n)
{
    if (!metersActive())
    {
        referencePart.open = false;
        return;
    }
    float peak = input.numChannels() == 0 ? digitalReferenceFloor : 0.0f;
    for (unsigned c = 0; c < input.numChannels(); ++c)
    {
        float p = 0.0f;
        vTNW_maxMag(input.channel(c), &p, n);
        peak = std::max(peak, p);
    }
    // A block part run in chunks reports once, its peak over every chunk and its whole length.
    float frames = float(n);
    if (chunkContinuesPart && referencePart.open)
    {
        peak = std::max(peak, referencePart.peak);
        frames += referencePart.frames;
    }
    referencePart = {!chunkEndsPart, peak, frames};
    if (!chunkEndsPart)
        return;
    // The comparisons also turn a NaN peak into the floor.
    if (!(peak >= digitalReferenceFloor))
        peak = digitalReferenceFloor;
    if (peak > 1.0f)
        peak = 1.0f;
    float const record[2] = {std::log(peak) * float(decibelsPerNeper), frames};
    meterMessaging->pushDataArray(MeterId::DigitalReference, record, 2);
}

void TNW0002DSP::convertInput(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float> const* sidechain, unsigned n)
{
    convertChannels(input, mainBuffer, n);
    sidechainPresent = sidechain != nullptr && sidechain->numChannels() > 0;
    // Unheard, the key is the main signal: the stage replaces the sidechain buffer whole.
    if (sidechainPresent && listensToSidechain())
        convertChannels(*sidechain, sidechainBuffer, n);
}

void TNW0002DSP::applyInputGain(unsigned n)
{
    if (!steady)
        inputGainEasing.process(n);
    applyGain(inputGainEasing, mainBuffer, n);
    if (metersActive())
        meterMessaging->pushAudioBufferChunk(MeterId::Input, mainBuffer, n, chunkContinuesPart, chunkEndsPart);
}

void TNW0002DSP::applyDigitalReference(unsigned n)
{
    // The chain works at the digital reference level: the main signal and the key scaled to it
    // (the output stage divides it out again).
    if (!steady)
        digitalRefEasing.process(n);
    applyGain(digitalRefEasing, mainBuffer, n);
    if (sidechainPresent)
        applyGain(digitalRefEasing, sidechainBuffer, n);
}

bool TNW0002DSP::listensToSidechain() const
{
    return value(param::sidechainExternal) != 0.0f || sidechainBlendEasing.isRamping()
           || sidechainBlendEasing.value() != 1.0;
}

unsigned TNW0002DSP::latencyFor(HostConfig const& config, unsigned oversampling)
{
    // As the constructor sets it: the look-ahead plus the wow read offset, oversampled made a
    // whole number of host samples.
    double const rate = config.sampleRate * double(std::max(oversampling, 1u));
    unsigned const L = static_cast<unsigned>(std::lround(24.0 * rate / 88200.0));
    unsigned const F = oversampling;
    return F >= 2 ? (L + 2 + F - 1) / F * F : L + 4;
}

void TNW0002DSP::addHumAndNoise(unsigned n)
{
    if (!steady)
    {
        if (changed(param::loFiAmount) || changed(param::loFiNoiseGain) || changed(param::digitalRefLevel))
            noiseLevelEasing.setTarget(noiseLevelTarget(value(param::loFiAmount), value(param::loFiNoiseGain)),
                                       rampFactor);
        noiseLevelEasing.process(n);
    }
    // The noise keeps its level relative to the signal when the digital reference moves: per
    // sample in `noiseLevel` while either ramps, else one value.
    bool const perSample = noiseLevelEasing.isRamping() || digitalRefEasing.isRamping();
    double level = noiseLevelEasing.value();
    if (perSample)
    {
        if (noiseLevelEasing.isRamping())
            vTNW_vCopy(noiseLevelEasing.buffer(), noiseLevel.data(), n);
        else
            vTNW_vFill(noiseLevel.data(), level, n);
        if (digitalRefEasing.isRamping())
            vTNW_vMul(digitalRefEasing.buffer(), noiseLevel.data(), n);
        else if (digitalRefEasing.value() != 1.0)
            vTNW_vsMul(noiseLevel.data(), digitalRefEasing.value(), noiseLevel.data(), n);
    }
    else if (digitalRefEasing.value() != 1.0)
        level *= digitalRefEasing.value();

    // Hum, read on from where the last block stopped, and noise from the generators' next states,
    // at the level, in one call of a stage kernel.
    TNWHumAndNoise block;
    block.channels = mainBuffer.channels();
    block.numChannels = channels;
    block.n = n;
    block.state = noiseState.data();
    block.hum = humTable.data();
    block.humLength = humLength;
    block.humPosition = humPosition;
    block.level = perSample ? noiseLevel.data() : &level;
    block.perSample = perSample;
    block.noiseScale = noiseScale;
    block.humBlock = noiseBlock.data();
    block.states = noiseStates.data();
    stageKernels().humAndNoise(block);
    for (humPosition += n; humPosition >= humLength;)
        humPosition -= humLength;
}

void TNW0002DSP::crunch(unsigned n)
{
    // Steady, the drive and its makeup stay as they are.
    if (!steady)
        updateCrunchDrive(n);
    // Two channels at a time, side by side in the lanes of one vector (a last odd channel runs in
    // both lanes).
    for (unsigned c0 = 0; c0 < channels; c0 += 2)
        crunchChannelPair(c0, n);
}

void TNW0002DSP::updateCrunchDrive(unsigned n)
{
    if (changed(param::loFiCrunch))
        crunchDriveEasing.setTarget(fractionOfPercent(value(param::loFiCrunch)) * driveScale + driveFloor, rampFactor);
    crunchDriveEasing.process(n);

    // The makeup undoes the upper slope's fall with the drive.
    if (crunchDriveEasing.isRamping())
    {
        vTNW_vsMulsAdd(crunchDriveEasing.buffer(), -1.0, positiveUpperSlope, crunchMakeup.data(), n);
        vTNW_vRec(crunchMakeup.data(), crunchMakeup.data(), n);
    }
    else
        crunchMakeup[0] = 1.0 / (positiveUpperSlope - crunchDriveEasing.value());
}

void TNW0002DSP::crunchChannelPair(unsigned c0, unsigned n)
{
    bool const ramping = crunchDriveEasing.isRamping();
    double const drive = crunchDriveEasing.value();
    bool const wetOnly = !mixEasing.isRamping() && mixEasing.value() == 1.0;

    unsigned const pair[2] = {c0, std::min(c0 + 1, channels - 1)};
    double* y[2] = {crunchBuffer.channel(pair[0]), crunchBuffer.channel(pair[1])};
    double* s[2] = {mainBuffer.channel(pair[0]), mainBuffer.channel(pair[1])};
    TNWCrunchPair& run = crunchPairs[c0 / 2];
    // A mix of exactly 1 writes the result in place of the signal (it would be copied there).
    run.in[0] = s[0];
    run.in[1] = s[1];
    run.out[0] = wetOnly ? s[0] : y[0];
    run.out[1] = wetOnly ? s[1] : y[1];
    run.drive = ramping ? crunchDriveEasing.buffer() : &drive;
    run.makeup = crunchMakeup.data();
    run.ramping = ramping;
    stageKernels().crunchPair(run, n);
    if (!wetOnly)
    {
        unsigned const lanes = pair[1] != pair[0] ? 2 : 1;
        for (unsigned lane = 0; lane < lanes; ++lane)
            crossfade(mixEasing, s[lane], y[lane], n);
    }
}

void TNW0002DSP::updateTilt()
{
    double const t = fractionOfPercent(value(param::sidechainTilt)) * -24.0;
    double target = 1.0;
    unsigned sections = 0;
    tiltCoefficients = {1.0, 0.0, 0.0, 0.0, 0.0};
    if (t != 0.0)
    {
        // Boosting the lows of the key makes the compressor react to the bass (and its makeup
        // lowers the key by 35 % of the boost); cutting them lets it follow the rest.
        double const frequency = t > 0.0 ? 60.0 : 150.0;
        target = std::pow(10.0, (t > 0.0 ? -0.35 : -0.25) * t / 20.0);
        if (designBiquadCascade(tiltDesign, TNWBiquadLowShelf, false, sampleRate, frequency, t, 0.7071067811865476, 2.0)
            == 1)
        {
            TNWBiquadSection const& s = tiltDesign[0];
            tiltCoefficients = {s.b0 / s.a0, s.b1 / s.a0, s.b2 / s.a0, s.a1 / s.a0, s.a2 / s.a0};
            sections = 1;
        }
    }
    for (unsigned c = 0; c < channels; ++c)
        tiltFilters.filter(c).setCoefficients(tiltCoefficients.data(), sections);

    // Every makeup change glides in 0.15 s, the return to 1 included.
    double const v = tiltMakeupEasing.value();
    if (target != v)
    {
        double const distance = std::abs(target - v);
        tiltMakeupEasing.span = distance;
        tiltMakeupEasing.rate = distance * (20.0 / 3.0) / sampleRate;
    }
    tiltMakeupEasing.setTarget(target, rampFactor);
}

void TNW0002DSP::prepareGainInputs(unsigned n)
{
    using namespace TNWProductDspTables;
    auto& c = compressor;
    auto const& amountEasing = c.getAmountEasing();
    bool const amountRamps = amountEasing.isRamping();
    bool const blendRamps = sidechainBlendEasing.isRamping();
    if (amountRamps || blendRamps)
    {
        double* amount = c.thresholdInput();
        double* makeup = c.makeupInput();
        // Per-sample amount: the eased buffer while it ramps, its value otherwise.
        double const* a = amountEasing.buffer();
        if (!amountRamps)
        {
            vTNW_vFill(blendDb.data(), amountEasing.value(), n);
            a = blendDb.data();
        }
        vTNW_vTabi(a, 1.0, 0.0, compMakeupTable.data(), unsigned(compMakeupTable.size()), makeup, n);
        vTNW_vTabi(a, 1.0, 0.0, compThresholdTable.data(), unsigned(compThresholdTable.size()), amount, n);
        if (blendRamps)
            vTNW_vLog(sidechainBlendEasing.buffer(), blendDb.data(), n);
        else
            vTNW_vFill(blendDb.data(), std::log(sidechainBlendEasing.value()), n);
        vTNW_vsMul(blendDb.data(), decibelsPerNeper, blendDb.data(), n);
        vTNW_vAdd(blendDb.data(), makeup, n);
        vTNW_vThreshold(makeup, 0.0, makeup, n, false);
        vTNW_vsMul(makeup, nepersPerDecibel, makeup, n);
        vTNW_vExp(makeup, makeup, n);
        return;
    }
    // Settled: looked up again only when the amount or the blend moved since the last block.
    double const amount = amountEasing.value();
    double const blend = sidechainBlendEasing.value();
    SteadyGainInputs& steady = steadyGainInputs;
    if (amount != steady.amount || blend != steady.blend)
    {
        double threshold = 0.0;
        double makeupDb = 0.0;
        vTNW_vTabi(&amount, 1.0, 0.0, compThresholdTable.data(), unsigned(compThresholdTable.size()), &threshold, 1);
        vTNW_vTabi(&amount, 1.0, 0.0, compMakeupTable.data(), unsigned(compMakeupTable.size()), &makeupDb, 1);
        // A blend of 0 (external key only) gives -inf dB: the makeup falls to 0 dB.
        double const total = makeupDb + decibelsPerNeper * std::log(blend);
        steady = {amount, blend, threshold, std::exp((total > 0.0 ? total : 0.0) * nepersPerDecibel)};
    }
    c.setSteadyThresholdAndMakeup(steady.threshold, steady.makeup, n);
}

void TNW0002DSP::compressorStage(unsigned n)
{
    if (!steady)
        updateCompressorTargets(n);
    // The main signal's look-ahead delay is read by applyCompressorGain, straight from its history
    // and the block; the key's by detectAndComputeGain: only the L + n samples it reads are written.
    buildKey(n);
    // Steady, the threshold and the makeup are those of the block that last set them.
    if (!steady)
        prepareGainInputs(n);
    detectAndComputeGain(n);
    publishGainReduction();
    applyCompressorGain(n);
}

void TNW0002DSP::updateCompressorTargets(unsigned n)
{
    auto& comp = compressor;
    if (changed(param::compressionAmount))
        comp.setAmountTarget(double(value(param::compressionAmount)) / percentPerAmount, rampFactor);
    if (changed(param::compAttack))
        comp.setAttackTarget(value(param::compAttack), rampFactor);
    if (changed(param::compRelease))
        comp.setReleaseTarget(value(param::compRelease), rampFactor);
    if (changed(param::compStereoLink))
        stereoLinked = numInputChannels == 1 ? numOutputChannels == 2 : value(param::compStereoLink) != 0.0f;

    // Sidechain blend: the share of the main signal in the key; without a key, the main alone.
    if (sidechainPresent)
        sidechainBlendEasing.setTarget(double(value(param::sidechainExternal) * -float(fractionPerPercent) + 1.0f),
                                       rampFactor);
    else
        sidechainBlendEasing.jumpTo(1.0);

    if (changed(param::sidechainTilt))
        updateTilt();

    sidechainBlendEasing.process(n);
    comp.processEasings(n);
}

void TNW0002DSP::buildKey(unsigned n)
{
    // Steady, the key is taken as the last unsteady block took it (everythingSettled holds the
    // decision to what it would be now).
    if (!steady)
    {
        tiltMakeupEasing.process(n);
        keyFromMain = keyIsMain();
    }
    if (!keyFromMain)
    {
        // The main signal blended with the sidechain, or the main alone.
        if (!sidechainPresent)
            sidechainBuffer.copyFrom(mainBuffer, n);
        else
            for (unsigned c = 0; c < channels; ++c)
                crossfade(sidechainBlendEasing, sidechainBuffer.channel(c), mainBuffer.channel(c), n);

        // The tilt and its makeup.
        for (unsigned c = 0; c < channels; ++c)
            tiltFilters.filter(c).process(sidechainBuffer.channel(c), n);
        applyGain(tiltMakeupEasing, sidechainBuffer, n);
    }

    // The sidechain meter, at the level outside the chain (the detector is free until the gain
    // computer's input is written).
    if (metersActive())
    {
        TNWAudioBuffer<double>& detector = compressor.getDetectorBuffer();
        detector.copyFrom(keyFromMain ? mainBuffer : sidechainBuffer, n);
        divideByDigitalReference(detector, n);
        meterMessaging->pushAudioBufferChunk(MeterId::Sidechain, detector, n, chunkContinuesPart, chunkEndsPart);
    }
}

void TNW0002DSP::detectAndComputeGain(unsigned n)
{
    // The detector over the look-ahead window (the key's history, then the block: its magnitudes,
    // their peaks and levels in one kernel call), and the gain computer: linked, once from the
    // louder channel for all.
    auto& comp = compressor;
    TNWAudioBuffer<double> const& key = keyFromMain ? mainBuffer : sidechainBuffer;
    if (stereoLinked && channels >= 2)
    {
        TNWCompressorGainComputer::Key const linked{
            {sidechainDelay->history(0), sidechainDelay->history(1)}, {key.channel(0), key.channel(1)}, 2};
        comp.computeFromKey(n, 0, linked, mixEasing, sidechainBlendEasing);
        comp.shareChannelZero(n);
    }
    else
    {
        comp.separateChannels();
        auto own = [&](unsigned c) {
            return TNWCompressorGainComputer::Key{{sidechainDelay->history(c), nullptr}, {key.channel(c), nullptr}, 1};
        };
        // A stereo pair's two smoothings side by side (their serial chains overlap).
        unsigned c = 0;
        if (channels == 2)
        {
            comp.computePairFromKeys(n, own(0), own(1), mixEasing, sidechainBlendEasing);
            c = 2;
        }
        for (; c < channels; ++c)
            comp.computeFromKey(n, c, own(c), mixEasing, sidechainBlendEasing);
    }
    for (unsigned c = 0; c < channels; ++c)
        sidechainDelay->keep(c, key.channel(c), n);
}

void TNW0002DSP::publishGainReduction()
{
    // The gain-reduction meter and the host's meter value: linked, channel 0's; else the mean.
    // A block part run in chunks reports once: per channel the largest reduction of its chunks.
    auto const& comp = compressor;
    bool const linked = stereoLinked && channels >= 2;
    unsigned const reported = linked ? 1 : channels;
    bool const gather = chunkContinuesPart && reductionPartOpen;
    for (unsigned c = 0; c < reported; ++c)
    {
        float const chunk = comp.getGainReductionDb(c);
        partReductionDb[c] = gather ? std::min(chunk, partReductionDb[c]) : chunk;
    }
    reductionPartOpen = !chunkEndsPart;
    float g = partReductionDb[0];
    if (!linked)
    {
        float sum = 0.0f;
        for (unsigned c = 0; c < channels; ++c)
            sum += partReductionDb[c];
        g = sum / float(channels);
    }
    hostMeterValues[0] = 1.0f - std::exp(g * float(nepersPerDecibel));
    if (chunkEndsPart && metersActive())
        meterMessaging->pushDataPoint(MeterId::GainReduction, g);
}

void TNW0002DSP::applyCompressorGain(unsigned n)
{
    // The main signal, delayed by exactly the look-ahead, times the gain (the history's piece and
    // the block's), then the output shaper over -2 .. 2, crossfaded by the mix.
    // The products of every channel side by side, so that one lookup covers them all: a short
    // block's channels would each be too short for the lookup's vector loop.
    // Settled at full mix the crossfade is the shaped signal alone: it replaces the block.
    bool const fullMix = !mixEasing.isRamping() && mixEasing.value() == 1.0;
    TNWDelayedGain& gain = delayedGainCall;
    gain.n = n;
    gain.replace = fullMix;
    stageKernels().shapeDelayedGain(gain);
    if (!fullMix)
        for (unsigned c = 0; c < channels; ++c)
            crossfade(mixEasing, mainBuffer.channel(c), gain.shaped + c * n, n);
}

void TNW0002DSP::decimate(double const* in, double* path, TNWDirectConvolver& filter, unsigned c, unsigned factor,
                          unsigned n)
{
    // Moving average of the last K samples in single precision, then a zero-order hold by K that
    // restarts at the block's first sample; the last n - floor(n / K) K samples stay averaged.
    float* scratch = filter.scratch.data();
    vTNW_vCopy(in, scratch, n);
    filter.processChannel(c, scratch, scratch, n);
    vTNW_vCopy(scratch, path, n);
    unsigned const held = n - n % factor;
    for (unsigned j = 0; j < held; j += factor)
    {
        double const v = path[j];
        for (unsigned k = 1; k < factor; ++k)
            path[j + k] = v;
    }
}

void TNW0002DSP::keepLofiHistory(unsigned n)
{
    unsigned const K = lofiRecent.length();
    for (unsigned c = 0; c < channels; ++c)
    {
        double* recent = lofiRecent.channel(c);
        double const* in = mainBuffer.channel(c);
        if (n >= K)
            std::memcpy(recent, in + (n - K), K * sizeof(double));
        else
        {
            // The older ones move up to make room for the block.
            std::memmove(recent, recent + n, (K - n) * sizeof(double));
            std::memcpy(recent + (K - n), in, n * sizeof(double));
        }
    }
    lofiRecentCount = std::min(lofiRecentCount + n, K);
    lofiHistoryPending = true;
}

void TNW0002DSP::loadLofiHistory()
{
    // The filters keep their inputs in single precision.
    unsigned const K = lofiRecent.length();
    float* recent = lofiHighRate->scratch.data();
    for (unsigned c = 0; c < channels; ++c)
    {
        vTNW_vCopy(lofiRecent.channel(c), recent, K);
        for (TNWDirectConvolver* filter : {lofiHighRate.get(), lofiLowRate.get()})
            filter->loadHistory(c, recent + K, lofiRecentCount);
    }
    lofiHistoryPending = false;
}

void TNW0002DSP::lofiStage(unsigned n)
{
    if (!steady)
    {
        if (changed(param::loFiAmount))
            lofiAmountEasing.setTarget(fractionOfPercent(value(param::loFiAmount)), rampFactor);
        if (changed(param::loFiType))
            lofiTypeEasing.setTarget(double(value(param::loFiType)) * 0.5, rampFactor);
        lofiAmountEasing.process(n);
        lofiTypeEasing.process(n);
    }

    // Settled at "Analog" the decimated paths are not heard: only the inputs their filters would
    // keep are kept, and handed to the filters when the paths are heard again.
    if (!lofiTypeEasing.isRamping() && lofiTypeEasing.value() == 0.0)
    {
        keepLofiHistory(n);
        return;
    }
    if (lofiHistoryPending)
        loadLofiHistory();

    // The paths' weights; steady, those the last block computed.
    double* w0 = lofiWeights.channel(0);
    double* w1 = lofiWeights.channel(1);
    if (!steady)
    {
        if (lofiAmountEasing.isRamping())
            vTNW_vsMulsAdd(lofiAmountEasing.buffer(), -2.0, 2.0, w0, n);
        else
            vTNW_vFill(w0, lofiAmountEasing.value() * -2.0 + 2.0, n);
        vTNW_vClip(w0, 0.0, 1.0, w0, n);
        vTNW_vOneMinus(w0, w1, n);
    }

    double* high = lofiPaths.channel(0);
    double* low = lofiPaths.channel(1);
    for (unsigned c = 0; c < channels; ++c)
    {
        decimate(mainBuffer.channel(c), high, *lofiHighRate, c, decimationFactors[0], n);
        decimate(mainBuffer.channel(c), low, *lofiLowRate, c, decimationFactors[1], n);
        vTNW_vMulMulAdd(high, w0, low, w1, high, n);
        crossfade(lofiTypeEasing, mainBuffer.channel(c), high, n);
    }
}

void TNW0002DSP::toneStage(unsigned n)
{
    using namespace TNWProductDspTables;
    double const scale = 0.08533333333333333; // one table entry per 11.71875 Hz
    auto lookup = [&](auto const& table, double* out) {
        vTNW_vTabi(toneFrequencies.data(), scale, 0.0, table.data(), unsigned(table.size()), out, toneBins);
    };
    if (changed(param::loFiAmount))
    {
        double const a = fractionOfPercent(value(param::loFiAmount));
        if (a == 0.0)
            vTNW_vFill(toneAmountDb.data(), 0.0, toneBins);
        else if (a > 0.5)
        {
            lookup(toneHalfAmountCurve(), toneTargetDb.data());
            lookup(toneFullAmountCurve(), toneAmountDb.data());
            double const w = (a - 0.5) * 2.0;
            vTNW_vsMulsMulAdd(toneAmountDb.data(), w, toneTargetDb.data(), 1.0 - w, toneAmountDb.data(), toneBins);
        }
        else
        {
            lookup(toneHalfAmountCurve(), toneTargetDb.data());
            vTNW_vsMul(toneTargetDb.data(), 2.0 * a, toneAmountDb.data(), toneBins);
        }
    }
    if (changed(param::loFiAmount) || changed(param::masterMix) || !toneBaseReady)
    {
        if (!toneBaseReady)
        {
            lookup(toneBaseCurve(), toneBaseDb.data());
            vTNW_vsAdd(toneBaseDb.data(), 1.32, toneBaseDb.data(), toneBins);
            toneBaseReady = true;
        }
        vTNW_vAdd(toneAmountDb.data(), toneBaseDb.data(), toneTargetDb.data(), toneBins);
        vTNW_vsMul(toneTargetDb.data(), fractionOfPercent(value(param::masterMix)), toneTargetDb.data(), toneBins);
        toneEq->setMagnitudesDb(toneTargetDb.data());
        ++toneDesignCount;
    }
    convertChannels(mainBuffer, toneIo, n);
    toneEq->process(toneIo, n);
    convertChannels(toneIo, mainBuffer, n);
}

void TNW0002DSP::wowStage(unsigned n)
{
    TNWCircularBuffer<double>& line = *wowDelayLine;
    line.write(mainBuffer.channels(), 0, n);

    if (!steady)
    {
        if (std::any_of(wowParameterIndices.begin(), wowParameterIndices.end(),
                        [this](unsigned i) { return changed(i); }))
        {
            if (changed(param::wowFlutterSpeed))
                wowRateEasing.setTarget(wowRateForSpeed(value(param::wowFlutterSpeed)), rampFactor);
            if (changed(param::wowFlutterAmount) || changed(param::masterMix))
            {
                // Wow/Flutter Amount's share of Master Mix, both percentages.
                double const depthPercent =
                    fractionOfPercent(value(param::wowFlutterAmount)) * double(value(param::masterMix));
                wowDepthEasing.setTarget(fractionOfPercent(depthPercent), rampFactor);
            }
            if (changed(param::wowFlutterPhase))
                wowPhaseEasing.setTarget(double(value(param::wowFlutterPhase)) / degreesPerTurn, rampFactor);
            if (changed(param::wowFlutterMix))
                wowMixEasing.setTarget(fractionOfPercent(value(param::wowFlutterMix)), rampFactor);
        }
        wowRateEasing.process(n);
        wowPhaseEasing.process(n);
        wowDepthEasing.process(n);
        wowMixEasing.process(n);
    }

    // Read geometry: from the oldest sample, o + i is input sample i delayed by 4 (2 oversampled).
    for (unsigned c = 0; c < channels; ++c)
        wowReadPointers[c] = line.channel(c) + line.readIndex();
    int const o = (oversamplingFactor >= 2 ? -2 : -4) + int(line.size() - n);

    bool const active = (wowDepthEasing.isRamping() || wowDepthEasing.value() != 0.0)
                        && (wowMixEasing.isRamping() || wowMixEasing.value() != 0.0);
    if (!active)
    {
        for (unsigned c = 0; c < channels; ++c)
            vTNW_vCopy(wowReadPointers[c] + o, mainBuffer.channel(c), n);
        return;
    }

    bool const speedSteady = !wowRateEasing.isRamping();
    bool const fullWet = !wowMixEasing.isRamping() && wowMixEasing.value() == 1.0;
    if (TNWWowFlutterModulator::rendersAsRamp(speedSteady, wowPhaseEasing, wowDepthEasing))
    {
        // One speed, one depth, every channel on one phase: the offsets are two wave ramps, and
        // the offsets, their limits and every channel's read are one call of a stage kernel.
        double const speed = wowRateEasing.value();
        double const depth = wowDepthEasing.value();
        auto const wow = wowModulator.steadyRamp(wowModulation, speed, depth, wowRampTerms);
        auto const flutter = wowModulator.steadyRamp(flutterModulation, speed, depth, flutterRampTerms);
        TNWWowRead& read = wowReadCall;
        read.start[0] = wow.start;
        read.step[0] = wow.step;
        read.factor[0] = wow.factor;
        read.start[1] = flutter.start;
        read.step[1] = flutter.step;
        read.factor[1] = flutter.factor;
        read.origin = double(o);
        read.n = n;
        stageKernels().wowRead(read);
        TNWWowFlutterModulator::advance(wowModulation, wow, n);
        TNWWowFlutterModulator::advance(flutterModulation, flutter, n);
        if (!fullWet)
            for (unsigned c = 0; c < channels; ++c)
                mixWowWithDry(c, o, n);
        return;
    }

    double* speed = wowCrossfadeScratch.data();
    if (speedSteady)
        speed[0] = wowRateEasing.value(); // the modulator reads no further
    else
        vTNW_vCopy(wowRateEasing.buffer(), speed, n);
    // Without a phase lead every channel has channel 0's offsets: the modulator renders that
    // channel alone and every channel reads at its positions.
    unsigned const rendered = TNWWowFlutterModulator::sharesPhase(wowPhaseEasing) ? 1 : channels;
    wowModulator.modulate(rendered, wowModulation, speed, n, false, wowPhaseEasing, wowDepthEasing, speedSteady);
    wowModulator.modulate(rendered, flutterModulation, speed, n, true, wowPhaseEasing, wowDepthEasing, speedSteady);

    for (unsigned c = 0; c < channels; ++c)
    {
        double* p = wowModulator.wowReadPositions.channel(c < rendered ? c : 0);
        // No setting can move the read outside the line: the offsets are held to the deepest
        // modulation the line was sized for.
        if (c < rendered)
        {
            vTNW_vClip(p, 0.0, double(wowMaxOffset), p, n);
            vTNW_vsMulsAdd(p, -1.0, double(o), p, n);
        }
        double const* src = wowReadPointers[c];
        double* out = mainBuffer.channel(c);
        if (oversamplingFactor < 2)
            vTNW_vReadSixPoint(src, p, out, n);
        else
            vTNW_vReadQuadratic(src, p, out, n);
        // Settled at full wet the crossfade leaves the wet signal as it is: no dry copy.
        if (!fullWet)
            mixWowWithDry(c, o, n);
    }
}

void TNW0002DSP::mixWowWithDry(unsigned c, int o, unsigned n)
{
    double* out = mainBuffer.channel(c);
    double* dry = wowDry.channel(c);
    vTNW_vCopy(wowReadPointers[c] + o, dry, n);
    wowMixEasing.crossfadeEqualPower(wowCrossfadeScratch.data(), out, dry, out, n);
}

void TNW0002DSP::outputStage(unsigned n)
{
    if (!steady)
        outputGainEasing.process(n);
    applyGain(outputGainEasing, mainBuffer, n);
    divideByDigitalReference(mainBuffer, n);
    if (metersActive())
        meterMessaging->pushAudioBufferChunk(MeterId::Output, mainBuffer, n, chunkContinuesPart, chunkEndsPart);
}

void TNW0002DSP::listenNormal(TNWAudioBuffer<double>&, unsigned)
{
    if (listenDelayUsed)
    {
        listenDelay.clear();
        listenDelayUsed = false;
    }
}

void TNW0002DSP::listenAudition(TNWAudioBuffer<double>& buffer, unsigned n)
{
    listenDelayUsed = true;
    divideByDigitalReference(buffer, n);
    listenDelay.write(buffer, n);
    listenDelay.read(0, buffer, n);
}

void TNW0002DSP::listenStage(unsigned n)
{
    if (!sidechainPresent)
        listenSwitcher.selectImmediately(0);
    else
        listenSwitcher.requestAlternative(value(param::sidechainListen) == 1.0f ? 1u : 0u);
    if (sidechainPresent && listenSwitcher.currentAlternative() == 1)
        mainBuffer.copyFrom(sidechainBuffer, n);
    listenSwitcher.process(mainBuffer, n);
}

void TNW0002DSP::alignAndConvert(TNWAudioBuffer<float>& output, unsigned n)
{
    if (latencyDelay)
        for (unsigned c = 0; c < channels; ++c)
            latencyDelay->delayInPlace(c, mainBuffer.channel(c), n);
    convertChannels(mainBuffer, output, n);
}

void TNW0002DSP::reset()
{
    wowDelayLine->clear();
    toneEq->reset();
    lofiHighRate->clearHistory();
    lofiLowRate->clearHistory();
    lofiRecentCount = 0;
    lofiHistoryPending = false;
    sidechainDelay->clear();
    mainDelay->clear();
    compressor.reset();
    clearCrunchStates();
    if (latencyDelay)
        latencyDelay->clear();
    planSettled = false;
    reductionPartOpen = false;
    referencePart.open = false;
    TNWAbstractDSP::reset();
}

void TNW0002DSP::onPlaybackStarted()
{
    wowModulation.phase = 0.0;
    flutterModulation.phase = 0.0;
    if (listenDelayUsed)
    {
        listenDelay.clear();
        listenDelayUsed = false;
    }
}
