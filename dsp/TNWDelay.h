// TNWDelay<T>: a multichannel delay line (float or double) over an always-full circular buffer.
// Each block written pushes the oldest samples out; reads fetch the block just written, delayed by
// a whole number of samples, for all channels, per channel, or per sample (modulated).
//
// A read's delay plus fixedDelay must stay within maxDelay + blockSize - n (n the samples read);
// owners keep it within maxDelay. That is the caller's contract, checked by a debug assertion.
//
// Threads: audio thread only. prepare allocates; nothing else does.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCircularBuffer.h"

#include <memory>
#include <vector>

template <typename T>
class TNWDelay
{
public:
    TNWDelay() = default;
    virtual ~TNWDelay();

    /// Builds the line for numChannels channels, blocks of up to blockSize samples and delays of up
    /// to maxDelay samples (a circular buffer of maxDelay + blockSize, full of zeros), replacing
    /// any previous one.
    void prepare(unsigned numChannels, unsigned blockSize, unsigned maxDelay);

    /// Full of zeros again.
    virtual void clear();
    /// The whole line holds v.
    virtual void fillWith(T v);

    /// Pushes n samples of every channel of the line (`in` has at least as many channels).
    virtual void write(TNWAudioBuffer<T> const& in, unsigned n);
    /// Pushes n samples of one array; a line of several channels takes it into every channel.
    virtual void write(TNWArray<T> const& in, unsigned n);

    /// Channel c of `out` = the n samples just written to channel c, delayed by delay + fixedDelay.
    virtual void read(unsigned delay, TNWAudioBuffer<T>& out, unsigned n);
    /// As read, channel c delayed by delays[c] + fixedDelay.
    virtual void readPerChannel(unsigned const* delays, TNWAudioBuffer<T>& out, unsigned n);
    /// Channel 0 only.
    virtual void read(unsigned delay, TNWArray<T>& out, unsigned n);
    virtual void read(unsigned delay, T* out, unsigned n);
    /// Copies n values starting at source + distance - delay - fixedDelay.
    virtual void readFrom(T const* source, unsigned distance, unsigned delay, T* out, unsigned n);
    /// out[i] = source[trunc(base - fixedDelay + i - delays[i])], the index computed in T and
    /// truncated toward zero (no interpolation). With source = readStart(c) and base =
    /// readDistance(), delays of 0 give the block just written.
    virtual void readModulated(T const* source, T const* delays, T* out, unsigned n, T base);

    /// Start of channel c at the oldest sample (the source of readFrom and readModulated).
    T const* readStart(unsigned c) const;
    /// Distance from readStart to the start of the block just written, in the doubled storage.
    unsigned readDistance() const;

    bool isPrepared() const { return prepared; }
    TNWCircularBuffer<T>* getCircular() { return circular.get(); }
    TNWCircularBuffer<T> const* getCircular() const { return circular.get(); }

    /// Added to the delay of every read (samples); 0 unless the owner sets it.
    unsigned fixedDelay = 0;

private:
    void checkReach(unsigned delay, unsigned n) const;

    std::unique_ptr<TNWCircularBuffer<T>> circular;
    TNWArray<T> scratch;
    // One pointer per channel, all at the array being written by write(TNWArray): sized by prepare.
    std::vector<T const*> arraySources;
    bool prepared = false;
};

extern template class TNWDelay<float>;
extern template class TNWDelay<double>;
