/*
 * Prepares sliding-window peak calls for the stage kernels, which do the arithmetic. The
 * constructor ties one record to this object's arrays, and each request then fills in only its
 * input, window, length and scale. The three entry points share that record, so their calls must
 * not overlap.
 */
#include "product/dsp/TNWConsec.h"

#include "product/dsp/kernels/TNWStageKernels.h"

#include <cassert>

TNWConsecMax<double>::TNWConsecMax(unsigned maxBlockLength, unsigned maxLookAheadLength,
                                   TNWStageKernels const* kernelTable)
    : TNWConsec<double>(maxBlockLength),
      prefixMax(maxBlockLength + maxLookAheadLength, true),
      suffixMax(maxBlockLength + maxLookAheadLength, true),
      blockLimit(maxBlockLength),
      lookAheadLimit(maxLookAheadLength),
      kernels(kernelTable),
      runFirsts(maxBlockLength, true)
{
    // Set once and reused by every call, so these arrays must keep their storage for the object's
    // life.
    record.out = output.data();
    record.scratch[0] = prefixMax.data();
    record.scratch[1] = suffixMax.data();
    record.firsts = runFirsts.data();
}

TNWStageKernels const& TNWConsecMax<double>::table() const { return kernels != nullptr ? *kernels : stageKernels(); }

TNWWindowPeak& TNWConsecMax<double>::call(double const* input, unsigned window, unsigned n, double scale)
{
    // These limits keep the window + n - 1 samples read within the scratch size: n = 64 with
    // window = 25 gives 88, or 64 + 24.
    assert(n >= 1 && n <= blockLimit && window >= 1 && window - 1 <= lookAheadLimit);
    record.in = input;
    record.window = window;
    record.n = n;
    record.scale = scale;
    return record;
}

void TNWConsecMax<double>::process(double const* input, unsigned window, unsigned n)
{
    table().windowPeak(call(input, window, n, 1.0));
}

void TNWConsecMax<double>::processLog(double const* input, unsigned window, unsigned n, double scale)
{
    table().windowPeakLog(call(input, window, n, scale));
}

void TNWConsecMax<double>::processKeyLog(double const* const (&history)[2], double const* const (&block)[2],
                                         unsigned channels, unsigned lookAhead, unsigned n, double* detected,
                                         double scale, double* levels)
{
    TNWDetectorLevels& key = keyRecord;
    key.history[0] = history[0];
    key.history[1] = history[1];
    key.block[0] = block[0];
    key.block[1] = block[1];
    key.channels = channels;
    key.lookAhead = lookAhead;
    key.detected = detected;
    key.peak = call(detected, lookAhead + 1, n, scale);
    // key.peak is a copy, so redirecting it leaves record.out on output for later calls.
    if (levels != nullptr)
        key.peak.out = levels;
    table().detectLevels(key);
}
