// TNW0002DSP: the product's signal chain as one DSP object, at the DSP's own rate (the host rate,
// or two or four times it in HQ mode). Per block, in this order: parameter targets and the Digital
// Ref meter, conversion to double, input gain, the digital-reference gain, hum and noise, crunch,
// the look-ahead compressor with its output shaper, lo-fi decimation, the lo-fi tone equaliser,
// wow and flutter, output gain, sidechain listen and, when oversampled, the alignment delay that
// makes the latency a whole number of host samples.
//
// Inside the chain the signal sits at the digital-reference level (-18 - drl dB); the output stage
// removes that gain again, so drl only moves the operating point of the level-dependent stages.
//
// The object needs as many main outputs as inputs (mono -> mono, mono -> stereo, stereo ->
// stereo); the constructor refuses a layout with more inputs than outputs.
//
// Threads: built and destroyed on the thread that builds DSP objects; process, reset and
// onPlaybackStarted on the thread that processes it (the audio thread), allocating and locking
// nothing: every array is sized by the constructor.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAbstractDSP.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWBiquad.h"
#include "dsp/TNWCircularBuffer.h"
#include "dsp/TNWDelay.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWSeamlessSwitcher.h"

#include "product/defs/TNWParameterTable.h"
#include "product/dsp/TNWCompressorGainComputer.h"
#include "product/dsp/TNWDirectConvolver.h"
#include "product/dsp/TNWFAMEQ.h"
#include "product/dsp/TNWShortDelay.h"
#include "product/dsp/TNWWowFlutterModulator.h"
#include "product/dsp/kernels/TNWStageRecords.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class TNW0002DSP : public TNWAbstractDSP
{
public:
    /// Builds the chain for `config` at the DSP rate: oversampling 0 (or 1) for the host rate, 2
    /// or 4 for HQ. Throws std::invalid_argument "TNW0002DSP: more main inputs than outputs" for a
    /// layout it cannot process, and the vector library's allocation error when memory fails.
    TNW0002DSP(HostConfig const& config, unsigned oversampling);
    /// A seed for the lo-fi noise's generators.
    struct NoiseSeed
    {
        std::uint32_t value;
    };
    /// The same chain with its noise generators' states drawn from a generator seeded with
    /// `seed` rather than from the operating system's random source, so that a render repeats
    /// sample for sample: the reference renders of the tests. The product never builds one.
    TNW0002DSP(HostConfig const& config, unsigned oversampling, NoiseSeed seed);
    ~TNW0002DSP() override;

    void process(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float>& output,
                 TNWAudioBuffer<float> const* sidechain, unsigned numSamples, bool sidechainActive) override;
    /// Clears the delay lines, the tone equaliser, the decimator histories, the look-ahead delays,
    /// the gain histories and the alignment delay, then the base reset (every eased value takes
    /// its next target at once, the listen switch completes).
    void reset() override;
    /// Wow and flutter restart at phase 0; the listen delay forgets what it auditioned.
    void onPlaybackStarted() override;
    /// The key hears the sidechain unless the blend is settled at the main signal alone and
    /// stays there (Sidechain External 0).
    bool listensToSidechain() const override;

    /// The latency an object built for `config` and `oversampling` reports, without building it.
    static unsigned latencyFor(HostConfig const& config, unsigned oversampling);

    /// Noise level before the mix for Lo-Fi Amount lf (percent) and Lo-Fi Noise Gain lfng (dB).
    static double noiseLevelTarget(float lf, float lfng);
    /// Wow rotation frequency in Hz for a Wow/Flutter Speed value; 0 for anything but 0, 1, 2
    /// (after truncation), NaN and infinities included.
    static double wowRateForSpeed(float wfs);

    // Derived numbers, fixed at construction (all at the DSP rate).
    unsigned const channels;                         ///< C = Co: main output channels
    unsigned const humLength;                        ///< samples of one hum period
    std::array<unsigned, 2> const decimationFactors; ///< hold factors of the two lo-fi paths
    unsigned const toneFftSize;                      ///< tone equaliser filter length
    unsigned const toneBins;                         ///< toneFftSize / 2
    double const noiseScale;                         ///< generator value to uniform noise
    unsigned const wowMaxOffset;                     ///< bound of the summed wow and flutter offset, samples

    // Read access for tests and the editor-independent render checks.
    /// L: the compressor's look-ahead.
    unsigned getLookAhead() const noexcept { return compressor.lookAhead; }
    unsigned getLatencyPadding() const noexcept { return unsigned(latencyPadding); }
    double const* getHumTable() const noexcept { return humTable.data(); }
    TNWEasingFloat<double> const& getNoiseLevelEasing() const noexcept { return noiseLevelEasing; }
    TNWEasingFloat<double> const& getTiltMakeupEasing() const noexcept { return tiltMakeupEasing; }
    TNWEasingFloat<double> const& getSidechainBlendEasing() const noexcept { return sidechainBlendEasing; }
    TNWEasingFloat<double> const& getCrunchDriveEasing() const noexcept { return crunchDriveEasing; }
    /// The tilt section designed on channel 0 (b0, b1, b2, a1, a2 with a0 = 1), copied to the rest.
    std::array<double, 5> const& getTiltCoefficients() const noexcept { return tiltCoefficients; }
    double const* getToneTargetDb() const noexcept { return toneTargetDb.data(); }
    double const* getToneFrequencies() const noexcept { return toneFrequencies.data(); }
    /// Tone curves handed to the equaliser since construction.
    unsigned getToneDesignCount() const noexcept { return toneDesignCount; }
    unsigned getHumPosition() const noexcept { return humPosition; }
    bool isStereoLinked() const noexcept { return stereoLinked; }
    TNWCompressorGainComputer const& getCompressor() const noexcept { return compressor; }
    unsigned getCurrentListenAlternative() const noexcept { return listenSwitcher.currentAlternative(); }
    /// Pre-emphasis section (b0, b1, a1): the crunch's emphasis filter, inverted after the saturator.
    std::array<double, 3> const& getPreEmphasis() const noexcept { return preEmphasis; }

private:
    /// Stage-level access for the chain checks and the per-stage benchmarks.
    friend struct TNW0002DSPStageAccess;

    TNW0002DSP(HostConfig const& config, unsigned oversampling, std::optional<std::uint32_t> noiseSeed);

    // The steps of construction, in order.
    void configureEasedValues();
    void setUpToneEqualiser();
    /// From a freshly seeded generator, or one seeded with `seed` where given.
    void seedNoiseGenerators(std::optional<std::uint32_t> seed);
    void buildHumTable();
    void setUpDecimators();
    void designCrunchFilters();
    void clearCrunchStates();
    void setUpLookAheadAndLatency();

    /// No eased value ramps, no tilt filter loads or fades, the listen switch rests, and the key
    /// would be taken as this block took it.
    bool everythingSettled() const;
    /// This block's key is the main signal itself (keyFromMain).
    bool keyIsMain() const;

    // The stages of process, in chain order.
    void setTargets(unsigned n);
    void publishDigitalReference(TNWAudioBuffer<float> const& input, unsigned n);
    void convertInput(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float> const* sidechain, unsigned n);
    /// The input gain, then the input meter.
    void applyInputGain(unsigned n);
    void applyDigitalReference(unsigned n);
    void addHumAndNoise(unsigned n);
    void crunch(unsigned n);
    /// The drive's target and ramp, and the makeup that follows it (per sample while it ramps).
    void updateCrunchDrive(unsigned n);
    /// Channels c0 and c0 + 1 (or c0 alone, in both lanes, when it is the last) through the
    /// crunch: pre-emphasis, saturator, de-emphasis with makeup, high-pass, crossfade by the mix.
    void crunchChannelPair(unsigned c0, unsigned n);
    void compressorStage(unsigned n);
    /// The compressor's targets, the tilt and the blend, and their eased values for the block.
    void updateCompressorTargets(unsigned n);
    /// The key: blend, tilt and its makeup, and the sidechain meter.
    void buildKey(unsigned n);
    /// The detector and the gain computer, channel by channel or linked.
    void detectAndComputeGain(unsigned n);
    /// The gain-reduction meter and the host's meter value.
    void publishGainReduction();
    /// The delayed main signal times the gain, shaped and mixed.
    void applyCompressorGain(unsigned n);
    void updateTilt();
    void prepareGainInputs(unsigned n);
    void lofiStage(unsigned n);
    /// n samples of `in` through channel c of a lo-fi path's filter and its hold by factor, into path.
    void decimate(double const* in, double* path, TNWDirectConvolver& filter, unsigned c, unsigned factor, unsigned n);
    /// Unheard paths: the newest inputs into lofiRecent only.
    void keepLofiHistory(unsigned n);
    /// Heard again: the filters take their histories from lofiRecent.
    void loadLofiHistory();
    void toneStage(unsigned n);
    void wowStage(unsigned n);
    /// Channel c's wet block crossfaded with its dry input (the delay line at o, as read unmodulated).
    void mixWowWithDry(unsigned c, int o, unsigned n);
    void outputStage(unsigned n);
    void listenStage(unsigned n);
    void alignAndConvert(TNWAudioBuffer<float>& output, unsigned n);

    // Shared conventions.
    /// Every channel of `buffer` scaled by an eased value: sample by sample while it ramps, else by
    /// its value, and not at all (no call) when that is exactly 1.
    void applyGain(TNWEasingFloat<double> const& gain, TNWAudioBuffer<double>& buffer, unsigned n)
    {
        if (gain.isRamping() || gain.value() != 1.0)
            scaleChannels(gain, buffer, n, false);
    }
    /// The same, removing the digital reference's gain instead of applying it.
    void divideByDigitalReference(TNWAudioBuffer<double>& buffer, unsigned n)
    {
        if (digitalRefEasing.isRamping() || digitalRefEasing.value() != 1.0)
            scaleChannels(digitalRefEasing, buffer, n, true);
    }
    static void scaleChannels(TNWEasingFloat<double> const& gain, TNWAudioBuffer<double>& buffer, unsigned n,
                              bool divide);
    static void crossfade(TNWEasingFloat<double> const& w, double* dry, double const* wet, unsigned n);
    bool changed(unsigned index) const noexcept { return parameterSlots[index].changed; }
    float value(unsigned index) const noexcept { return parameterSlots[index].value; }
    bool metersActive() const noexcept { return meteringActive.value; }
    void listenNormal(TNWAudioBuffer<double>& buffer, unsigned n);
    void listenAudition(TNWAudioBuffer<double>& buffer, unsigned n);

    // Members, in the order they are built (and released in reverse).
    /// This block runs on what the last unsteady block decided (process); every stage then skips
    /// its targets, its eased values and the constants they give.
    bool steady = false;
    /// At the end of the last unsteady block everything was settled, and how long that block was.
    bool planSettled = false;
    unsigned plannedSamples = 0;
    TNWAudioBuffer<double> mainBuffer;
    TNWEasingFloat<double> mixEasing;
    std::vector<double const*> wowReadPointers;
    TNWEasingFloat<double> inputGainEasing;
    TNWEasingFloat<double> outputGainEasing;
    TNWEasingFloat<double> digitalRefEasing;
    bool sidechainPresent = false;
    TNWAudioBuffer<double> sidechainBuffer;
    /// This block's key is mainBuffer itself (no sidechain heard, no tilt): sidechainBuffer is not filled.
    bool keyFromMain = false;
    TNWBiquadM<double> tiltFilters;
    std::array<double, 5> tiltCoefficients{1.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<TNWBiquadSection> tiltDesign = std::vector<TNWBiquadSection>(1);
    TNWArray<double> blendDb;
    /// The threshold and makeup of a settled amount and blend, kept until either moves (NaN: none
    /// yet).
    struct SteadyGainInputs
    {
        double amount = std::numeric_limits<double>::quiet_NaN();
        double blend = std::numeric_limits<double>::quiet_NaN();
        double threshold = 0.0;
        double makeup = 1.0;
    } steadyGainInputs;
    TNWEasingFloat<double> sidechainBlendEasing;
    TNWEasingFloat<double> tiltMakeupEasing;
    TNWSeamlessSwitcher<double> listenSwitcher;
    TNWDelay<double> listenDelay;
    bool listenDelayUsed = false;
    std::array<unsigned, 5> const wowParameterIndices{param::wowFlutterPhase, param::wowFlutterSpeed,
                                                      param::wowFlutterAmount, param::wowFlutterMix, param::masterMix};
    WowFlutterOscillator wowModulation{0.0, 13.8, 1.0};
    WowFlutterOscillator flutterModulation{0.0, 2.14, 18.0};
    /// The two ramps' steps and factors at the speed and depth last read as ramps.
    TNWWowFlutterModulator::RampTerms wowRampTerms, flutterRampTerms;
    /// The read's kernel call: what stays from block to block set at construction, a block
    /// writes its ramps, origin and length.
    TNWWowRead wowReadCall{};
    TNWArray<double> wowCrossfadeScratch;
    TNWEasingFloat<double> wowRateEasing;
    TNWEasingFloat<double> wowPhaseEasing;
    TNWEasingFloat<double> wowDepthEasing;
    TNWEasingFloat<double> wowMixEasing;
    std::unique_ptr<TNWCircularBuffer<double>> wowDelayLine;
    TNWAudioBuffer<double> wowDry;
    TNWWowFlutterModulator wowModulator;
    std::unique_ptr<TNWFAMEQ<float, double>> toneEq;
    TNWArray<double> toneBaseDb;
    TNWArray<double> toneAmountDb;
    TNWArray<double> toneFrequencies;
    TNWArray<double> toneTargetDb;
    TNWAudioBuffer<float> toneIo;
    bool toneBaseReady = false;
    unsigned toneDesignCount = 0;
    unsigned humPosition = 0;
    TNWArray<double> humTable;
    TNWArray<double> noiseBlock;
    TNWArray<double> noiseLevel;
    TNWEasingFloat<double> noiseLevelEasing;
    TNWArray<int> noiseState;
    /// The generators' states as doubles, working space of the hum and noise kernel.
    TNWArray<double> noiseStates;
    TNWEasingFloat<double> lofiAmountEasing;
    TNWEasingFloat<double> lofiTypeEasing;
    TNWAudioBuffer<double> lofiPaths;
    TNWAudioBuffer<double> lofiWeights;
    std::unique_ptr<TNWDirectConvolver> lofiHighRate;
    std::unique_ptr<TNWDirectConvolver> lofiLowRate;
    /// While the lo-fi paths are not heard, per channel the newest inputs their filters would keep
    /// (oldest first), how many of them there are since the last reset, and whether the filters'
    /// own histories lag behind them (then loaded from here when the paths are next heard).
    TNWAudioBuffer<double> lofiRecent;
    unsigned lofiRecentCount = 0;
    bool lofiHistoryPending = false;
    TNWEasingFloat<double> crunchDriveEasing;
    TNWAudioBuffer<double> crunchBuffer;
    TNWArray<double> crunchMakeup;
    /// Per pair of channels (a last odd channel in both lanes) the crunch's three sections: their
    /// coefficients, fixed at construction, and their states, which the crunch kernel carries on
    /// from block to block.
    std::vector<TNWCrunchPair> crunchPairs;
    std::array<double, 3> preEmphasis{};
    bool stereoLinked = false;
    std::unique_ptr<TNWShortDelay> sidechainDelay;
    std::unique_ptr<TNWShortDelay> mainDelay;
    /// mainDelay's channels' histories, which the compressor's gain moves on.
    std::vector<double*> mainDelayHistories;
    TNWCompressorGainComputer compressor;
    /// The gain-reduction meter of the block part so far, per channel (channel 0 alone when
    /// linked), dB; the part is open while its chunks go on.
    std::vector<float> partReductionDb;
    bool reductionPartOpen = false;
    /// The Digital Ref meter of the block part so far: its peak input level and its frames.
    struct ReferencePart
    {
        bool open = false;
        float peak = 0.0f;
        float frames = 0.0f;
    } referencePart;
    /// C x B each: the shaped signal, then the delayed signal times the gain, channel after channel.
    TNWAudioBuffer<double> shaperScratch;
    /// The gain's kernel call: what stays from block to block set with the look-ahead delays, a
    /// block writes its length and whether it replaces the signal.
    TNWDelayedGain delayedGainCall{};
    int latencyPadding = 0;
    std::unique_ptr<TNWShortDelay> latencyDelay;
};
