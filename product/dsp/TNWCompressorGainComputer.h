// The compressor's control path: from the detector (the key signal's magnitude with a short
// look-ahead history) to a linear gain per channel and sample, and the block's gain change for the
// gain-reduction meter. Table driven: compGainTable gives the target reduction from the amount and
// the level above threshold; the three timing tables set how fast the smoothed reduction follows
// it, by amount, level and the target's distance from the recent average. Attack and release
// multiply the resulting time constants.
//
// The product DSP object owns one. Each block its compressor stage sets the targets of the three
// eased values held here and processes them (processEasings), writes the block's inputs (the
// threshold and the makeup) and calls computeFromKey once per output channel with that channel's
// key (once for channel 0 with both channels' keys when the stereo link is on, then
// shareChannelZero; computePairFromKeys for an unlinked stereo pair). compute does the same from a
// detector the caller has written. The master mix and the sidechain blend belong to the product
// object and are passed in.
//
// Threads: built on the thread that builds the DSP object; compute and reset on the audio thread,
// allocating and locking nothing.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCircularBuffer.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWResettable.h"

#include "product/dsp/TNWConsec.h"
#include "product/dsp/TNWProductDspTables.h"
#include "product/dsp/kernels/TNWStageRecords.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class TNWCompressorGainComputer
{
public:
    /// config: the DSP rate's block size B, rate R and resetter, and C = config.numChannels
    /// channels of channelGain; outputChannels (Co) detector channels, histories and meter values.
    TNWCompressorGainComputer(TNWAudioConfig const& config, unsigned outputChannels);
    /// Holds pointers into itself (the kernels' calls): neither copied nor moved.
    TNWCompressorGainComputer(TNWCompressorGainComputer const&) = delete;
    TNWCompressorGainComputer& operator=(TNWCompressorGainComputer const&) = delete;

    /// Computes n (0 to B) gains of `channel` into channelGain, gainReductionDb[channel] and
    /// history `channel`, from detector channel 0 (L + n samples, the first L the look-ahead
    /// history). mixEasing (master mix 0 to 1) and sidechainBlendEasing must have been processed
    /// for this block. n = 0 changes nothing.
    void compute(unsigned n, unsigned channel, TNWEasingFloat<double> const& mixEasing,
                 TNWEasingFloat<double> const& sidechainBlendEasing);

    /// The key whose magnitude computeFromKey detects: per channel its last L samples (history)
    /// and the block's (block); with two channels the larger magnitude of the two (stereo link).
    struct Key
    {
        double const* history[2];
        double const* block[2];
        unsigned channels;
    };
    /// As compute, the detector formed from the key's magnitudes in the same kernel call as its
    /// levels (into detector channel 0).
    void computeFromKey(unsigned n, unsigned channel, Key const& key, TNWEasingFloat<double> const& mixEasing,
                        TNWEasingFloat<double> const& sidechainBlendEasing);

    /// As computeFromKey for channels 0 and 1 of a stereo pair that is not linked (first and
    /// second each one channel's key), their smoothings side by side in one kernel call so that
    /// the two serial chains overlap; the same results as two calls of computeFromKey.
    void computePairFromKeys(unsigned n, Key const& first, Key const& second, TNWEasingFloat<double> const& mixEasing,
                             TNWEasingFloat<double> const& sidechainBlendEasing);

    /// Refills every history with zeros. The timing rows stay: they depend on the amount only.
    void reset();

    /// Position between the timing-table columns for a level and a threshold (dB): 22 - m with
    /// m = -max(level, threshold) / 3 limited to 0 .. 22 (0 for NaN); 22 at 0 dBFS.
    static double timingPosition(double levelDb, double thresholdDb);

    /// The smoothing factor exp(-exp(exponent)) of one step for a rate exp(exponent), as the
    /// per-sample loop computes it.
    static double smoothingDecay(double exponent);

    /// Sets where the amount (0 to 20) and the attack and release multipliers head.
    void setAmountTarget(double amount, double rampFactor) { amountEasing.setTarget(amount, rampFactor); }
    void setAttackTarget(double multiplier, double rampFactor) { attackEasing.setTarget(multiplier, rampFactor); }
    void setReleaseTarget(double multiplier, double rampFactor) { releaseEasing.setTarget(multiplier, rampFactor); }
    /// Sets the three at once, without a ramp.
    void jumpTo(double amount, double attack, double release);
    /// Advances the three eased values by the block's n samples: before the block's inputs are
    /// written (the owner reads the amount for the threshold and makeup) and before compute.
    void processEasings(unsigned n);
    TNWEasingFloat<double> const& getAmountEasing() const noexcept { return amountEasing; }
    TNWEasingFloat<double> const& getAttackEasing() const noexcept { return attackEasing; }
    TNWEasingFloat<double> const& getReleaseEasing() const noexcept { return releaseEasing; }

    // The block's inputs, written by the owner before compute.
    /// Co channels of L + B samples: compute reads channel 0 (the key's magnitude, L samples of
    /// look-ahead history and then the block); between blocks all of it is free scratch.
    TNWAudioBuffer<double>& getDetectorBuffer() noexcept { return *detectorBuffer; }
    double* detectorInput() noexcept { return detectorBuffer->channel(0); }
    /// Threshold in dB per sample (B).
    double* thresholdInput() noexcept { return thresholdDb.data(); }
    /// Linear makeup per sample (B), or in element 0 only while amount and blend are steady.
    double* makeupInput() noexcept { return makeupGain.data(); }
    double const* getMakeupGain() const noexcept { return makeupGain.data(); }
    /// A steady threshold over n samples and a steady makeup.
    void setSteadyThresholdAndMakeup(double threshold, double makeup, unsigned n);

    // The block's results.
    /// C channels of B samples: the linear gain per sample.
    TNWAudioBuffer<double> const& getChannelGain() const noexcept { return channelGain; }
    /// Of an output channel: the block's gain change in dB (0 or negative) scaled by the master mix.
    float getGainReductionDb(unsigned channel) const noexcept { return gainReductionDb[channel]; }
    /// Of an output channel: the smoothed gain reduction in dB (>= 0), one value per sample; size
    /// B + W, starting full of zeros. While the channels share channel 0's gains the others'
    /// histories stand still.
    TNWCircularBuffer<double> const& getHistory(unsigned channel) const noexcept { return *grHistory[channel]; }
    /// With the stereo link on, after compute for channel 0: its n gains become every channel's.
    void shareChannelZero(unsigned n);
    /// Before the channels are computed apart again after they shared channel 0's gains: every
    /// channel takes channel 0's history (all that compute reads of it), as though it had followed
    /// it block by block. Nothing when they did not share.
    void separateChannels();

    /// The timing tables' rows interpolated at the amount last followed, and whether there is one.
    std::array<double, TNWProductDspTables::compTimingColumns> const& getTimingRowA() const noexcept
    {
        return timingRowA;
    }
    bool hasTimingRows() const noexcept { return cachedAmountValid; }

    /// Look-ahead L in samples: 24 samples at 88.2 kHz, rounded half away from zero.
    std::uint32_t const lookAhead;
    /// Length W of the moving average of the smoothed reduction: 80 samples at 88.2 kHz.
    std::uint32_t const averagingLength;
    /// Time unit of the timing tables per sample: 1000 / (640 R).
    double const timeScale;

private:
    /// Co channels of L + B samples: the detector of the block in channel 0.
    std::unique_ptr<TNWAudioBuffer<double>> detectorBuffer;
    /// The detector's peak over L + 1 samples, then its level in dB, in its output (B).
    std::unique_ptr<TNWConsecMax<double>> runningMax;
    /// Per output channel the smoothed gain reduction in dB (>= 0), one value per sample; size
    /// B + W, starting full of zeros.
    std::vector<std::unique_ptr<TNWCircularBuffer<double>>> grHistory;
    /// C channels of B samples: the linear gain per sample.
    TNWAudioBuffer<double> channelGain;
    /// Per output channel: the block's gain change in dB (0 or negative) scaled by the master mix.
    std::vector<float> gainReductionDb;
    /// Threshold in dB per sample (B), filled over the block by the compressor stage.
    TNWArray<double> thresholdDb;
    /// Linear makeup per sample (B), or in element 0 only while amount and blend are steady.
    TNWArray<double> makeupGain;
    /// Amount 0 to 20 (span 20, 200/3 per second, limited to 0..20).
    TNWEasingFloat<double> amountEasing;
    /// Attack and release multipliers of the time constants (span 4, 80/3 per second).
    TNWEasingFloat<double> attackEasing;
    TNWEasingFloat<double> releaseEasing;
    /// The 21 rows of compGainTable.
    std::array<double const*, TNWProductDspTables::compAmountRows> grTableRows;
    /// The timing tables' rows interpolated at cachedAmount.
    std::array<double, TNWProductDspTables::compTimingColumns> timingRowA{};
    std::array<double, TNWProductDspTables::compTimingColumns> timingRowB{};
    std::array<double, TNWProductDspTables::compTimingColumns> timingRowC{};
    double cachedAmount = 0.0;
    bool cachedAmountValid = false;
    /// Channels other than 0 took channel 0's gains (their histories are behind).
    bool sharingChannelZero = false;

    /// The column pair of two neighbouring timing columns' a, b and c (lane 0 the first column).
    TNWGainColumns makeColumnPair(double a0, double b0, double c0, double a1, double b1, double c1) const;

    /// The smoothing's constants from the time scale, computed once.
    struct RateConstants
    {
        explicit RateConstants(double timeScale);
        double lnTimeScale;
        /// The release's rate at its shortest time constant, and the logarithms (on the decay
        /// table's scale) above which a release surely takes that cap and below which it surely
        /// does not.
        double maxReleaseRate;
        double lnReleaseFree;
        double capSureScaled;
        double freeScaled;
    };
    /// A settled multiplier's scaled logarithm of its rate, kept while the multiplier stays.
    struct ScaledLnRate
    {
        /// Compared bit for bit: a NaN multiplier never matches and is converted every time.
        double of(double lnTimeScale, double multiplier) noexcept
        {
            return valid && multiplier == cachedMultiplier ? cached : convert(lnTimeScale, multiplier);
        }
        double convert(double lnTimeScale, double multiplier) noexcept;
        double cachedMultiplier = 0.0;
        double cached = 0.0;
        bool valid = false;
    };

    /// Interpolates the three timing rows at amount (0 to 20), and the settled terms from them.
    void interpolateTimingRows(double amount);
    /// The timing rows at alpha, unless they are already there.
    void followAmount(double alpha);

    // The steps of compute, in order.
    /// The detector's peak over the look-ahead window, in dB (silence gives -inf), for n samples,
    /// into runningMax's output.
    void measureLevels(unsigned n);
    /// The smoothed reduction in dB of n samples into y, from the levels and the channel's history
    /// (which then takes them in).
    void smoothReduction(unsigned n, unsigned channel, double* y);
    /// The same for channels 0 and 1 at once (their levels in runningMax's output and in
    /// secondLevels).
    void smoothReductionPair(unsigned n, double* y0, double* y1);
    /// A channel's smoothing call for n samples into y (record: smoothingCall or
    /// secondSmoothingCall): the history's last W values, their sum and the newest.
    void setUpSmoothing(unsigned n, unsigned channel, double* y, TNWGainSmoothing& record);
    /// After a channel's smoothing: its carried sum, and the history takes the n outputs y.
    void keepSmoothed(unsigned n, unsigned channel, double const* y, double sum);
    /// The smoothing, the meter's value and the gains, once the levels are measured.
    void computeFromLevels(unsigned n, unsigned channel, TNWEasingFloat<double> const& mixEasing,
                           TNWEasingFloat<double> const& sidechainBlendEasing);
    /// The reductions y in dB into the linear gain, with the makeup and the master mix, and the
    /// block's gain change for the meter from them.
    void applyMakeupAndMix(unsigned n, unsigned channel, double* y, TNWEasingFloat<double> const& mixEasing,
                           TNWEasingFloat<double> const& sidechainBlendEasing);

    /// The timing tables, built (on first use) by the constructor, never on the audio thread.
    TNWProductDspTables::CompTimingTable const* timingTableA;
    TNWProductDspTables::CompTimingTable const* timingTableB;
    TNWProductDspTables::CompTimingTable const* timingTableC;

    RateConstants const rateConstants;
    ScaledLnRate attackLn;
    ScaledLnRate releaseLn;

    /// What the stage kernels' smoothing reads that stays from block to block
    /// (pointers into this object's storage, the rates' constants, the tables), set once by the
    /// constructor; a block writes only its own fields.
    TNWGainSmoothing smoothingCall{};
    /// Channel 1's, when a stereo pair is smoothed side by side (its own levels and scratch).
    TNWGainSmoothing secondSmoothingCall{};

    /// The smoothing kernel reads these: one piece's targets, second-column weights and
    /// column indices, and a ramping amount's column pairs, one per sample of the piece.
    TNWArray<double> pieceTarget;
    TNWArray<double> pieceWeight;
    TNWArray<unsigned> pieceColumns;
    std::vector<TNWGainColumns> pieceColumnPairs;
    /// The same for channel 1 of a stereo pair, and its levels in dB (B; runningMax measures them
    /// with its own working space), with two or more output channels.
    TNWArray<double> secondPieceTarget;
    TNWArray<double> secondPieceWeight;
    TNWArray<unsigned> secondPieceColumns;
    std::vector<TNWGainColumns> secondPieceColumnPairs;
    TNWArray<double> secondLevels;
    /// At cachedAmount: every timing column with the next, and the gain table's row.
    std::array<TNWGainColumns, TNWProductDspTables::compTimingColumns> settledPairs{};
    std::array<double, TNWProductDspTables::compGainColumns> settledGainRow{};

    /// Per output channel: the sum of its history's newest W values as the last smoothing left it,
    /// and how many samples it has been carried since it was last summed afresh.
    struct RunningSum
    {
        double sum = 0.0;
        unsigned samples = 0;
        bool valid = false;
    };
    std::vector<RunningSum> runningSums;
    /// A steady makeup and its logarithm, kept while the makeup stays (NaN: none yet).
    double steadyMakeup = std::numeric_limits<double>::quiet_NaN();
    double steadyMakeupLn = 0.0;
    /// The longest stretch a carried sum runs before it is summed afresh.
    static constexpr unsigned exactSumInterval = 4096;
};
