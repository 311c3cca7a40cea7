// TNWBiquad<double>: a cascade of second-order sections on one channel, run through the vector
// library's biquad kernel. A new design (setFilter) or a set of raw coefficients (setCoefficients)
// is taken up at the next process. Without interpolation it starts from zero state. With
// interpolation the running filter and the new one run side by side while a crossfade moves the
// output from the old to the new over 150 ms; a design that arrives during a fade waits for it to
// end and then starts its own. Right after construction or reset a design is taken at once.
//
// TNWBiquadM<double>: one single-section filter per channel, reset together.
//
// Threads: audio thread only (built on the thread that builds the DSP object). Construction
// allocates; setFilter, setCoefficients, process and reset allocate nothing.
#pragma once

#include "vector/TNWArray.h"
#include "vector/vTNW_biquad.h"

#include "dsp/TNWBiquadDesign.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWResettable.h"

#include <memory>
#include <vector>

template <typename T>
class TNWBiquad : public TNWAudioBase
{
public:
    /// Room for maxStages sections, every one passing through, no design loaded yet. Registers
    /// with the configuration's resetter.
    TNWBiquad(TNWAudioConfig const& config, unsigned maxStages, bool interpolate);
    ~TNWBiquad() override;

    /// Designs (designBiquadCascade) at this filter's sample rate and loads the result for the next
    /// process. A design of more sections than maxStages is refused and changes nothing; returns
    /// whether it was taken. An unknown type loads no section (the signal passes).
    bool setFilter(unsigned type, bool invert, double frequency, double gainDb, double q, double order);
    /// Loads numSections sections of 5 values each (b0, b1, b2, a1, a2, with a0 = 1) like a design.
    /// More sections than maxStages are refused and change nothing; returns whether they were taken.
    bool setCoefficients(double const* values, unsigned numSections);

    /// Filters n samples in place (n <= blockSize).
    void process(T* io, unsigned n);

    /// Clears the filter states; an interpolated filter takes its next design at once.
    void reset() override;

    /// A filter without interpolation only: takes up a pending design as process would and gives
    /// the running cascade, so that a caller can run its recurrence (the unfused one the cascade
    /// documents) inside its own per-sample loop. Advancing its state there stands for process.
    vTNW_biquad::Biquad<T>& running();

    unsigned getMaxStages() const { return maxStages; }
    /// Sections of the latest design loaded (not necessarily running yet).
    unsigned getNumStages() const { return numStages; }
    /// A loaded design waits to be taken up by process.
    bool isPending() const { return pending; }
    /// A crossfade between the old and the new design is running.
    bool isFading() const { return crossfade && crossfade->isRamping(); }

private:
    void loadPassThrough();
    void takePending();
    void runActive(T* io, unsigned n);

    unsigned maxStages;
    bool interpolate;
    unsigned numStages = 0;
    TNWArray<double> coefficients; // 5 per stage: b0, b1, b2, a1, a2 divided by a0
    TNWArray<T> scratch;           // the input, filtered by `incoming`, during a fade
    std::vector<TNWBiquadSection> sections;
    vTNW_biquad::Vectorized<T> active;
    vTNW_biquad::Vectorized<T> incoming;
    std::unique_ptr<TNWEasingFloat<T>> crossfade;
    bool pending = true;
};

template <typename T>
class TNWBiquadM : public TNWAudioBaseM
{
public:
    /// numChannels single-section filters of the configuration's block size and sample rate,
    /// registered with this bank so that its reset resets them all.
    TNWBiquadM(TNWAudioConfig const& config, bool interpolate);
    ~TNWBiquadM() override;

    /// The filter of channel c (c < numChannels).
    TNWBiquad<T>& filter(unsigned c) { return *filters[c]; }
    TNWBiquad<T> const& filter(unsigned c) const { return *filters[c]; }

private:
    std::vector<std::unique_ptr<TNWBiquad<T>>> filters;
};

extern template class TNWBiquad<double>;
extern template class TNWBiquadM<double>;
