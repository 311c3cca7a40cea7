// The records and constants of the product's stage kernels (TNWStageKernels.h): plain data, filled
// by the caller, read by the kernels (which write back only the states noted).
//
// Threads: plain data; a record belongs to the thread that fills it.
#pragma once

/// One biquad section run on two channels at once, a channel in each lane: y = b0 x + s1;
/// s1 = (b1 x + s2) - a1 y; s2 = b2 x - a2 y. A first-order section has b2 = a2 = 0 (s2 unused).
struct alignas(16) TNWLanePairSection
{
    double b0[2], b1[2], b2[2], a1[2], a2[2], s1[2], s2[2];
};

/// Two channels through the crunch (TNWStageKernels::crunchPair). `drive` and `makeup` are per
/// sample while the drive ramps, else one value each; `out` may be `in` (each sample is written
/// after every read of it).
struct TNWCrunchPair
{
    TNWLanePairSection pre; ///< first order
    TNWLanePairSection de;  ///< first order
    TNWLanePairSection hp;  ///< second order
    double const* in[2];
    double* out[2];
    double const* drive;
    double const* makeup;
    bool ramping;
};

/// A block of hum and noise added to every channel (TNWStageKernels::humAndNoise). For sample i of
/// channel c, with the level L (level[i] while perSample, else level[0]):
///   x = hum[(humPosition + i) mod humLength] x L + x, rounded after the product and the sum;
///   x = u x L + x, fused in the FMA classes, u = (double(a) + double(b)) x noiseScale, where the
///   generators' states, each first advanced one step (s x 69069 + 2147846086 modulo 2^32, taken
///   as a signed integer), pair as a = state[2i], b = state[2i + 1] for an even c and as
///   a = state[i], b = state[2n - 1 - i] for an odd c.
struct TNWHumAndNoise
{
    double* const* channels; ///< numChannels channels of n samples, added to in place
    unsigned numChannels;
    unsigned n;
    int* state;        ///< 2n generator states
    double const* hum; ///< the hum table, humLength values
    unsigned humLength;
    unsigned humPosition; ///< where the block starts in the table (below humLength)
    double const* level;
    bool perSample;
    double noiseScale;
    double* humBlock; ///< n values, working space
    double* states;   ///< 2n values, working space
};

/// A gain on a block delayed by a few samples, then a shaper's table
/// (TNWStageKernels::shapeDelayedGain). Each channel's block delayed by `delay` (its history, then
/// the block's first n - delay samples) times its gain, d x g, goes into `products`, channel after
/// channel; the history moves on by the block (it becomes the last `delay` samples of history and
/// block); all products, side by side, are read through the table as vTNW_vTabi reads them, at x x
/// scale + offset, into `shaped`. With `replace` the shaped signal replaces each block, else its
/// products do.
struct TNWDelayedGain
{
    double* const* block;      ///< channels blocks of n samples
    double* const* history;    ///< channels histories of `delay` samples, oldest first
    double const* const* gain; ///< channels gains of n samples
    unsigned channels;
    unsigned n;
    unsigned delay;
    double const* table;
    unsigned tableSize;
    double scale;
    double offset;
    bool replace;
    double* products; ///< channels x n values
    double* shaped;   ///< channels x n values (with `replace`, not always written)
};

/// A delay line read at positions that two slow modulations move (TNWStageKernels::wowRead). The
/// offsets are two wave ramps, as vTNW_vParabolaWaveRamp forms them: the first, with factor[0],
/// then the second, with factor[1], added to it; limited to 0 .. maxOffset as vTNW_vClip limits,
/// and made read positions origin - offset (x (-1) + origin, as vTNW_vsMulsAdd forms it), into
/// `positions`. Every channel's window is then read at those positions as vTNW_vReadSixPoint reads
/// (or vTNW_vReadQuadratic, with `quadratic`).
struct TNWWowRead
{
    double start[2];
    double step[2];
    double factor[2];
    double maxOffset;
    double origin;
    double* positions;           ///< n values
    double const* const* source; ///< channels windows of the delay line
    double* const* out;          ///< channels outputs of n samples
    unsigned channels;
    unsigned n;
    bool quadratic;
};

/// The peak of every window of `window` consecutive values (TNWStageKernels::windowPeak): out[i] =
/// the largest of in[i] .. in[i + window - 1]; or as a logarithm (TNWStageKernels::windowPeakLog):
/// out[i] = ln(that peak) x scale, the logarithm taken once per run of equal peaks.
struct TNWWindowPeak
{
    double const* in;   ///< window + n - 1 values
    unsigned window;    ///< 1 or more
    unsigned n;         ///< outputs, 1 or more
    double scale;       ///< the logarithm's factor (20 / ln 10 for decibels of a magnitude)
    double* out;        ///< n outputs
    double* scratch[2]; ///< window + n - 1 values each, working space
    double* firsts;     ///< n values, working space
};

/// The compressor's detector over one block (TNWStageKernels::detectLevels): the key's magnitude,
/// its look-ahead history first and then the block, written into `detected` (L + n values: |x|,
/// or with two channels the larger of |x0| and |x1|, each magnitude the value with its sign bit
/// cleared), then the peak of every window of L + 1 of them as a level in dB, as windowPeakLog
/// gives it (`peak`, whose `in` is `detected`, `window` L + 1 and `n` the block's length).
struct TNWDetectorLevels
{
    double const* history[2]; ///< the key's last L samples before the block, per channel
    double const* block[2];   ///< the block's n samples, per channel
    unsigned channels;        ///< 1 or 2
    unsigned lookAhead;       ///< L
    double* detected;         ///< L + n values
    TNWWindowPeak peak;
};

/// The end of the compressor's control path for one block (TNWStageKernels::finishGain): `y` holds
/// n smoothed reductions in dB (>= 0); the kernel returns the largest of them (0 for none above
/// it) and replaces each by the linear gain exp(y x slope + offset), the exponential as vTNW_vExp
/// computes it (for a steady makeup M and mix mu: slope -mu ln 10 / 20, offset mu ln M).
struct TNWGainFinish
{
    double* y;
    unsigned n;
    double slope;
    double offset;
};

/// The compressor's gain smoothing: its tables' shapes and the decay table's scale.
namespace tnw_gain_smoothing
{
/// The gain table: 21 amount rows of 64 columns (the level above threshold in dB).
inline constexpr unsigned gainColumns = 64;
inline constexpr unsigned amountRows = 21;
/// The timing tables: 21 amount rows of 23 columns each, stored row after row.
inline constexpr unsigned timingColumns = 23;
/// The decay table: entry k holds the degree-5 polynomial (6 coefficients, constant term first) of
/// exp(-exp(x0 + t/32)) in t at x0 = decayTableLow + k/32, for x0 from -24 to 0.
inline constexpr double decayTableLow = -24.0;
inline constexpr double decayTableHigh = 0.0;
inline constexpr double decayTableStepsPerUnit = 32.0;
inline constexpr unsigned decayTableSize = unsigned((decayTableHigh - decayTableLow) * decayTableStepsPerUnit) + 1;
inline constexpr unsigned decayCoefficients = 6;
/// Samples of one piece of the smoothing: the terms that do not depend on the outputs are prepared
/// for this many at a time; the scratch arrays hold this many.
inline constexpr unsigned piece = 64;
} // namespace tnw_gain_smoothing

/// What a smoothing step reads of two timing columns at an amount, one in each lane: a + b, a - b
/// and b / W on the decay table's scale (32 per unit of the exponent), c and 0.75 c.
struct alignas(16) TNWGainColumns
{
    double aPlusB[2], aMinusB[2], slope[2], c[2], cRelease[2];
};

/// One block of the compressor's gain smoothing (TNWStageKernels::smoothGain). Each output follows
/// the target from the gain table at the sample's level above threshold with a time constant from
/// the timing tables (by level, threshold and the target's distance from the mean of the last W
/// outputs), times the attack or release multiplier.
struct TNWGainSmoothing
{
    unsigned n;               ///< samples (1 .. the block size)
    unsigned averagingLength; ///< W
    double const* level;      ///< n levels in dB
    double const* threshold;  ///< n thresholds in dB
    double const* recent;     ///< the last W outputs before the block, oldest first
    double sum;               ///< their sum
    double prev;              ///< the newest of them
    double* y;                ///< n outputs (the reduction in dB)
    /// The eased attack and release multipliers and the amount (0 .. 20): n values while each
    /// ramps, else its value in element 0.
    double const* attack;
    double const* release;
    double const* amount;
    bool attackRamps, releaseRamps, amountRamps;
    /// Settled multipliers' rates' logarithms on the decay table's scale (scaledLnRate).
    double lnAttack, lnRelease;
    /// ln of the time scale; the release's largest rate, and the logarithms (lnReleaseFree as an
    /// exponent, the others on the decay table's scale) below which a release is surely under that
    /// cap (lnReleaseFree, freeScaled) and above which it surely takes it (capSureScaled).
    double lnTimeScale, maxReleaseRate, lnReleaseFree, capSureScaled, freeScaled;
    double const* decayTable; ///< decayTableSize entries of decayCoefficients
    /// At the settled amount: each timing column with the next (timingColumns) and the gain table's
    /// two rows blended (gainColumns).
    TNWGainColumns const* settledColumns;
    double const* settledGainRow;
    double const* const* gainRows; ///< amountRows rows of gainColumns
    double const* timingTables[3]; ///< A, B, C: amountRows x timingColumns each
    /// Scratch of `piece` elements each.
    double* pieceTarget;
    double* pieceWeight;
    unsigned* pieceColumns;
    TNWGainColumns* pieceColumnPairs;
};
