// TNWLatencySanitizer<T>: the extra output delay of a DSP object whose latency at the oversampled
// rate is not a whole multiple of the oversampling factor. TNWAbstractDSP::setLatency builds it;
// the DSP host pushes each output block through it.
//
// Threads: audio thread only. Construction and prepare allocate; process and reset do not.
#pragma once

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWDelay.h"
#include "dsp/TNWResettable.h"

template <typename T>
class TNWLatencySanitizer : public TNWAudioBaseM
{
public:
    /// For the configuration's channels, block size and rate; `oversamplingFactor` F. The delay
    /// line holds up to F - 1 samples of delay.
    TNWLatencySanitizer(TNWAudioConfig const& config, unsigned oversamplingFactor);
    ~TNWLatencySanitizer() override;

    /// Samples of delay added (at most F - 1).
    void setExtraDelay(unsigned samples);
    unsigned getExtraDelay() const { return extraDelay; }
    unsigned getOversamplingFactor() const { return oversamplingFactor; }

    /// Delays n samples of every channel of io (n <= blockSize) by the extra delay, in place.
    void process(TNWAudioBuffer<T>& io, unsigned n);

    /// Silence in the delay line.
    void reset() override;

    TNWDelay<T>& getDelay() { return delay; }

private:
    unsigned oversamplingFactor;
    unsigned extraDelay = 0;
    TNWDelay<T> delay;
};

extern template class TNWLatencySanitizer<float>;
