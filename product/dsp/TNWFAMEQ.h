// TNWFAMEQ: an FIR equaliser driven by a magnitude curve in dB on equally spaced frequency bins.
// Each new curve is designed into a minimum-phase (or linear-phase) impulse response by FFT,
// windowed, and run on every channel by the zero-latency convolvers. A changed filter runs beside
// the old one while the two are crossfaded with square-root weights (75 ms by default), so updates
// never click; curves that arrive during a crossfade are coalesced and only the latest is designed
// once it ends. A flat curve is recognised before any FFT and, in minimum phase, leaves the signal
// untouched.
//
// TNWFAMEQBase<D> is the interface as a caller working in D (double) sees it; TNWFAMEQ<float, D>
// filters in single precision.
//
// Threads: setup (which allocates) on the thread that builds the owner; every other call on one
// thread at a time, in the product the audio thread: a design (one FFT of H points and the window)
// runs there at most once per block, never during a crossfade, and allocates nothing.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCircularBuffer.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWMagnitudeToFIR.h"
#include "dsp/TNWResettable.h"

#include "product/dsp/TNWDirectConvolver.h"
#include "product/dsp/TNWImpulseResponse.h"
#include "product/dsp/TNWPartitionedConvolver.h"

#include <cstdint>
#include <memory>

template <typename D>
class TNWFAMEQBase
{
public:
    /// Builds everything for config (block size B, rate R, C channels) and a filter of firLength
    /// taps (H, a power of two: 128 or more, a multiple of 128 from 256 on); windowShape scales
    /// the Kaiser window's beta. May be called again to rebuild.
    virtual void setup(TNWAudioConfig const& config, unsigned firLength, bool linearPhase, double windowShape) = 0;
    virtual ~TNWFAMEQBase() = default;
    /// Clears the signal state; a pending filter is loaded at once, a running crossfade goes on.
    virtual void reset() = 0;
    /// A full crossfade lasts ms milliseconds (0, negative or NaN: changes take effect at once).
    virtual void setCrossfadeTime(double ms) = 0;
    /// H / 2.
    virtual unsigned getNumBins() const = 0;
    /// Writes H / 2 bin frequencies: bin i at i R / H Hz.
    virtual void getBinFrequencies(D* out) const = 0;
    /// The new curve, H / 2 values in dB (null: flat).
    virtual void setMagnitudesDb(D const* magnitudesDb) = 0;
    /// A curve at n ascending frequencies (Hz; clipped in place to 1 .. R / 2), interpolated
    /// linearly in log frequency onto the bins and held flat beyond both ends. n = 0 is flat.
    virtual void setResponse(D* frequencies, D const* magnitudesDb, unsigned n) = 0;
    /// Filters n <= B samples of every channel in place. False only when the buffer was left
    /// untouched (minimum phase with the identity active).
    virtual bool process(TNWAudioBuffer<float>& io, unsigned n) = 0;
    /// The same on a D buffer, through a single-precision copy (converted back only when filtered).
    virtual bool process(TNWAudioBuffer<D>& io, unsigned n) = 0;

protected:
    TNWFAMEQBase() = default;
    TNWFAMEQBase(TNWFAMEQBase const&) = delete;
    TNWFAMEQBase& operator=(TNWFAMEQBase const&) = delete;
};

template <typename S, typename D>
class TNWFAMEQ final : public TNWFAMEQBase<D>
{
    static_assert(sizeof(S) == sizeof(float), "the convolvers filter in single precision");

public:
    TNWFAMEQ() = default;

    void setup(TNWAudioConfig const& config, unsigned firLength, bool linearPhase, double windowShape) override;
    ~TNWFAMEQ() override = default;
    void reset() override;
    void setCrossfadeTime(double ms) override;
    unsigned getNumBins() const override { return numBins; }
    void getBinFrequencies(D* out) const override;
    void setMagnitudesDb(D const* magnitudesDb) override;
    void setResponse(D* frequencies, D const* magnitudesDb, unsigned n) override;
    bool process(TNWAudioBuffer<float>& io, unsigned n) override;
    bool process(TNWAudioBuffer<D>& io, unsigned n) override;

    /// Partition floor handed to the partitioned convolvers (dB below the largest tap).
    float partitionFloorDb = -144.4944f;

    /// Designs run since setup (a flat curve counts as a design without an FFT).
    std::uint64_t getDesignCount() const { return designCount; }
    bool isCrossfading() const { return crossfading; }
    /// The latest designed filter (H taps).
    TNWImpulseResponse const& getDesignedFilter() const { return *designed; }

private:
    void designFilter();
    void loadPendingFilter(bool withCrossfade);
    /// Filters n samples of buffer in place with set A or B.
    void filterWith(bool setA, TNWAudioBuffer<float>& buffer, unsigned n);
    /// oldWeight = sqrt(1 - c), newWeight = sqrt(c).
    void computeWeights(float const* c, unsigned n);
    /// The unit impulse at the mode's centre tap, marked as identity.
    void makeIdentity();

    unsigned channels = 0;
    double sampleRate = 0.0;
    unsigned blockSize = 0;
    unsigned firLength = 0;
    unsigned numBins = 0;
    bool linearPhase = false;
    bool useDirect = false;
    std::unique_ptr<TNWEasingFloat<float>> crossfade;
    TNWArray<float> newWeight, oldWeight;
    TNWAudioBuffer<float> oldPathBuffer;
    TNWAudioBuffer<float> floatIo;
    std::unique_ptr<TNWPartitionedConvolver> convolverA, convolverB;
    std::unique_ptr<TNWDirectConvolver> directA, directB;
    std::unique_ptr<TNWImpulseResponse> designed;
    bool designPending = false;
    bool filterReady = false;
    bool crossfading = false;
    bool activeIsA = true;
    bool firstProcess = true;
    bool activeIsIdentity = true;
    TNWArray<double> magnitudesDb;
    TNWArray<double> responseWork;
    TNWArray<double> window;
    TNWArray<float> tapsFloat;
    std::unique_ptr<TNWMagnitudeToFIR> designer;
    std::unique_ptr<TNWCircularBuffer<float>> curveDelay;
    unsigned tailCount = 0;
    std::uint64_t designCount = 0;
};

extern template class TNWFAMEQ<float, double>;

/// The product's filter length at a sample rate: 512 up to 48 kHz, doubling with every doubling of
/// the rate beyond (1024 to 96 kHz, 2048 to 192 kHz, 4096 to 384 kHz), so the bins stay at least
/// as fine as 93.75 Hz.
unsigned toneEqualiserLength(double sampleRate);
