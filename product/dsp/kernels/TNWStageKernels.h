// TNWStageKernels: the product's stage kernels of one instruction-set class, a table of functions.
// Loops that the vector library's block routines cannot express, because each sample depends on
// the one before (the compressor's gain smoothing, the crunch's filters and saturator) or because
// they join several of its passes into one (the compressor's detector from the key's magnitudes to
// its levels, the reductions turned into gains with the meter's largest, hum and noise, the gain on
// the delayed block with the shaper, the wow and flutter read). The records they take are plain
// data (TNWStageRecords.h).
//
// Each class's table is built from the same kernel templates (StageKernels.inl,
// SmoothingKernels.inl) in a source of its own, compiled with that class's flags and the vector
// library's traits of the class (vector/kernels/); the program runs the table of the vector
// library's active class (stageKernels()), so every kernel of a block runs the one class chosen at
// load, and a test takes any class's table by its name (stageKernelsFor). Every class gives the same
// results bit for bit, with two exceptions: the gain smoothing of the AVX2 and AVX-512 classes fuses
// its multiply-adds, and the noise of the FMA classes is added in one rounding (TNWHumAndNoise).
//
// Adding a kernel: its template beside the others, a member here, and one line in each class's
// table (TNWStageKernels<class>.cpp).
//
// Threads: any thread; the kernels keep no state. stageKernels() must not run while
// vTNW_vSSETestInit or vTNW_wrapperReset replaces the vector library's active object.
#pragma once

#include "platform/maths/TNWPlatformCPU.h"

#include "product/dsp/kernels/TNWStageRecords.h"

struct TNWStageKernels
{
    /// Two channels through the crunch, sample by sample, a channel in each lane (TNWCrunchPair):
    /// first-order pre-emphasis, the saturator (tnw_crunch_curve::saturate, TNWCrunchCurve.h),
    /// first-order de-emphasis, makeup and a second-order high-pass. The sections' states are read
    /// from the record and written back.
    void (*crunchPair)(TNWCrunchPair& run, unsigned n);

    /// The peak of every window of peak.window values of peak.in into peak.out (TNWWindowPeak,
    /// its scale and firsts unused): the largest value of each window as a > b ? a : b finds it
    /// over spans that double from pass to pass, so a NaN stands only where that comparison keeps
    /// it.
    void (*windowPeak)(TNWWindowPeak const& peak);

    /// The peak of every window of peak.window values of peak.in, as its logarithm times
    /// peak.scale (TNWWindowPeak): the largest value of each window as a > b ? a : b finds it over
    /// spans that double from pass to pass (so a NaN stands only where that comparison keeps it),
    /// then the logarithm of each run of equal peaks (vTNW_vLog) and the product with the scale.
    /// A peak of 0 gives -inf.
    void (*windowPeakLog)(TNWWindowPeak const& peak);

    /// The compressor's detector: the key's magnitudes over the look-ahead history and the block,
    /// then windowPeakLog over them (TNWDetectorLevels).
    void (*detectLevels)(TNWDetectorLevels const& detector);

    /// The compressor's block of reductions in dB turned into linear gains with a steady makeup
    /// and mix, in one pass and one exponential; returns the block's largest reduction
    /// (TNWGainFinish).
    double (*finishGain)(TNWGainFinish const& block);

    /// Hum and noise added to every channel of a block, the generators' states advanced
    /// (TNWHumAndNoise).
    void (*humAndNoise)(TNWHumAndNoise const& block);

    /// A gain on blocks delayed by a few samples and a shaper's table after it (TNWDelayedGain).
    void (*shapeDelayedGain)(TNWDelayedGain const& gain);

    /// A delay line read at the positions of two wave-ramp modulations (TNWWowRead).
    void (*wowRead)(TNWWowRead const& read);

    /// The compressor's gain smoothing over one block (TNWGainSmoothing); returns the sum of the
    /// newest W outputs as the smoothing carried it.
    double (*smoothGain)(TNWGainSmoothing const& block);

    /// Two channels' gain smoothings over the same block side by side, sample by sample in turn,
    /// so that their serial chains overlap: each channel's outputs exactly as smoothGain gives
    /// them alone; sums[0] and sums[1] as smoothGain returns them.
    void (*smoothGainPair)(TNWGainSmoothing const& first, TNWGainSmoothing const& second, double* sums);

    /// The smoothing factor exp(-exp(exponent)) of one step, as the smoothing computes it from the
    /// decay table (TNWGainSmoothing::decayTable).
    double (*smoothingDecay)(double exponent, double const* decayTable);
};

/// The table of a class; null for Generic, which has none.
TNWStageKernels const* stageKernelsFor(tnw::platform::InstructionSet set);

/// The table of the vector library's active class (vTNW_activeClass).
TNWStageKernels const& stageKernels();
