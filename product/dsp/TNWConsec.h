// Running statistics over a sliding window of consecutive samples. TNWConsecMax<double> is the
// compressor's peak over its look-ahead window: output[i] is the largest of input[i] ..
// input[i + window - 1]. It runs the stage kernels' window peak (TNWStageKernels::windowPeak),
// whose passes over spans that double cost a few vector comparisons per sample whatever the window;
// processLog is the same peak followed by its logarithm, in one kernel call (windowPeakLog), which
// is how the compressor's detector reads its levels in dB.
//
// Threads: built with its owner (never on the audio thread); process and processLog on one thread
// at a time (the audio thread), allocating nothing.
#pragma once

#include "vector/TNWArray.h"

#include "product/dsp/kernels/TNWStageRecords.h"

struct TNWStageKernels;

template <typename T>
class TNWConsec
{
public:
    virtual ~TNWConsec() = default;
    TNWConsec(TNWConsec const&) = delete;
    TNWConsec& operator=(TNWConsec const&) = delete;

    /// Reads window + n - 1 samples of input and writes n results into `output`.
    virtual void process(T const* input, unsigned window, unsigned n) = 0;

    /// maxBlock values, zeroed at construction: the result of the last process.
    TNWArray<T> output;

protected:
    explicit TNWConsec(unsigned maxBlock) : output(maxBlock, true) {}
};

template <typename T>
class TNWConsecMax;

template <>
class TNWConsecMax<double> final : public TNWConsec<double>
{
public:
    /// Blocks of up to maxBlock results over windows of up to maxLookAhead + 1 samples. `kernels`
    /// is the table of one instruction-set class; null runs the active class's at every call.
    TNWConsecMax(unsigned maxBlock, unsigned maxLookAhead, TNWStageKernels const* kernels = nullptr);

    /// output[i] = the largest of input[i] .. input[i + window - 1], i < n (compared as a > b, so
    /// a NaN stands only where that comparison keeps it). Requires 1 <= n <= maxBlock and
    /// 1 <= window <= maxLookAhead + 1; window 1 copies the input.
    void process(double const* input, unsigned window, unsigned n) override;

    /// As process, then output[i] = ln(output[i]) x scale (a peak of 0 gives -inf), the logarithm
    /// taken once per run of equal peaks: the same values as taking it of every one.
    void processLog(double const* input, unsigned window, unsigned n, double scale);

    /// The magnitudes of a key (with two channels the larger of the two) over its last
    /// `lookAhead` samples (history) and the block's n (block) into `detected`, then processLog
    /// over them with a window of lookAhead + 1, in one kernel call (TNWDetectorLevels). The
    /// levels go into `levels` (n values) when given, else into `output`.
    void processKeyLog(double const* const (&history)[2], double const* const (&block)[2], unsigned channels,
                       unsigned lookAhead, unsigned n, double* detected, double scale, double* levels = nullptr);

    unsigned maxBlock() const noexcept { return blockLimit; }
    unsigned maxLookAhead() const noexcept { return lookAheadLimit; }

    /// The kernel's working space, maxBlock + maxLookAhead values each, zeroed at construction.
    TNWArray<double> prefixMax;
    TNWArray<double> suffixMax;

private:
    TNWStageKernels const& table() const;
    TNWWindowPeak& call(double const* input, unsigned window, unsigned n, double scale);

    unsigned blockLimit;
    unsigned lookAheadLimit;
    TNWStageKernels const* kernels;
    /// processLog's runs of equal peaks, maxBlock values.
    TNWArray<double> runFirsts;
    /// The kernel's records, pointing into this object's arrays.
    TNWWindowPeak record{};
    TNWDetectorLevels keyRecord{};
};
