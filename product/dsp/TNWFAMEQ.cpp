#include "product/dsp/TNWFAMEQ.h"

#include "vector/vTNW.h"

#include "dsp/TNWKaiserWindow.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace
{
/// Largest magnitude (dB) still taken as a flat curve.
constexpr double flatLimitDb = 1e-6;
/// Magnitudes are clipped to +-this before the design.
constexpr double designLimitDb = 300.0;
/// Crossfade rate per second: a full crossfade in 75 ms.
constexpr double defaultCrossfadeRate = 13.333333333333334;
/// The ramp-time argument the product uses for its parameter ramps.
constexpr float rampFactor = 0.25f;
/// Filters up to this length run on the direct convolvers.
constexpr unsigned directLimit = 256;
} // namespace

template <typename S, typename D>
void TNWFAMEQ<S, D>::setup(TNWAudioConfig const& config, unsigned length, bool linear, double windowShape)
{
    assert(length >= 2 && (length & (length - 1)) == 0);
    channels = config.numChannels;
    sampleRate = config.sampleRate;
    blockSize = config.blockSize;
    firLength = length;
    numBins = length / 2;
    linearPhase = linear;
    newWeight = TNWArray<float>(blockSize, true);

    // The crossfade is the equaliser's own: a reset of the owner must not cut it short.
    crossfade = std::make_unique<TNWEasingFloat<float>>(TNWAudioConfig{blockSize, sampleRate, nullptr, channels});
    crossfade->span = 1.0f;
    crossfade->rate = static_cast<float>(defaultCrossfadeRate / sampleRate);
    crossfade->lowerLimit = 0.0f;
    crossfade->upperLimit = 1.0f;

    useDirect = firLength <= directLimit;
    if (useDirect)
    {
        convolverA.reset();
        convolverB.reset();
        directA = std::make_unique<TNWDirectConvolver>(channels, blockSize, firLength);
        directB = std::make_unique<TNWDirectConvolver>(channels, blockSize, firLength);
    }
    else
    {
        directA.reset();
        directB.reset();
        convolverA = std::make_unique<TNWPartitionedConvolver>(channels, firLength);
        convolverB = std::make_unique<TNWPartitionedConvolver>(channels, firLength);
    }

    designed = std::make_unique<TNWImpulseResponse>(firLength);
    makeIdentity();

    oldPathBuffer = TNWAudioBuffer<float>(channels, blockSize);
    floatIo = TNWAudioBuffer<float>(channels, blockSize);
    responseWork = TNWArray<double>(firLength, true);
    magnitudesDb = TNWArray<double>(numBins, true);
    oldWeight = TNWArray<float>(blockSize, true);
    window = TNWArray<double>(firLength, true);
    tapsFloat = TNWArray<float>(firLength, true);

    // Minimum phase: the falling half of a Kaiser window from tap 0 (beta 120 at H = 512);
    // linear phase: the full window around the centre.
    if (linearPhase)
        kaiserWindow(window.data(), firLength, false, windowShape * 30720.0 / firLength);
    else
        kaiserWindow(window.data(), firLength, true, windowShape * 61440.0 / firLength);

    designer = std::make_unique<TNWMagnitudeToFIR>(&sampleRate, firLength, linearPhase);

    if (linearPhase)
    {
        curveDelay = std::make_unique<TNWCircularBuffer<float>>(1, blockSize + firLength, false);
        curveDelay->writeValue(numBins, 0.0f);
    }
    else
    {
        curveDelay.reset();
    }
    tailCount = 0;

    designPending = false;
    filterReady = true;
    crossfading = false;
    activeIsA = true;
    firstProcess = true;
    activeIsIdentity = true;
    designCount = 0;
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::makeIdentity()
{
    vTNW_vClr(designed->taps.data(), firLength);
    designed->taps[linearPhase ? numBins : 0] = 1.0f;
    designed->isIdentity = true;
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::reset()
{
    loadPendingFilter(false);
    if (useDirect)
        (activeIsA ? directA : directB)->clearHistory();
    else
    {
        convolverA->reset();
        convolverB->reset();
    }
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::setCrossfadeTime(double ms)
{
    // 0 ms gives an infinite rate: the eased value then jumps and the crossfade ends in its block.
    // A negative or NaN time would give a rate no ramp can use: it counts as 0 ms.
    crossfade->rate =
        ms > 0.0 ? static_cast<float>(1000.0 / (ms * sampleRate)) : std::numeric_limits<float>::infinity();
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::getBinFrequencies(D* out) const
{
    for (unsigned i = 0; i < numBins; ++i)
        out[i] = D(i) * D(sampleRate) / D(firLength);
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::setMagnitudesDb(D const* curve)
{
    if (curve == nullptr)
        vTNW_vClr(magnitudesDb.data(), numBins);
    else
        for (unsigned i = 0; i < numBins; ++i)
            magnitudesDb[i] = double(curve[i]);

    if (crossfading)
        designPending = true; // coalesced: only the latest curve is designed once the crossfade ends
    else
        designFilter();
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::setResponse(D* frequencies, D const* curve, unsigned n)
{
    if (n == 0 || frequencies == nullptr || curve == nullptr)
    {
        setMagnitudesDb(nullptr);
        return;
    }
    D const nyquist = D(sampleRate / 2.0);
    for (unsigned k = 0; k < n; ++k)
        frequencies[k] = std::clamp(frequencies[k], D(1), nyquist);

    // Bin i at max(1, i / (H/2 - 1) x R / 2); between two points linear in log frequency. The
    // search for the surrounding points continues from the previous bin's.
    double* out = responseWork.data();
    unsigned lo = 0;
    double const lastBin = numBins > 1 ? double(numBins - 1) : 1.0;
    for (unsigned i = 0; i < numBins; ++i)
    {
        double const f = std::max(1.0, double(i) / lastBin * double(nyquist));
        if (double(frequencies[0]) >= f)
            out[i] = double(curve[0]);
        else if (f > double(frequencies[n - 1]))
            out[i] = double(curve[n - 1]);
        else
        {
            // frequencies[lo] < f <= frequencies[lo + 1] once the search stops.
            while (double(frequencies[lo + 1]) < f)
                ++lo;
            double const fLo = double(frequencies[lo]);
            double const fHi = double(frequencies[lo + 1]);
            double const v = (std::log(f) - std::log(fLo)) / (std::log(fHi) - std::log(fLo));
            out[i] = (1.0 - v) * double(curve[lo]) + v * double(curve[lo + 1]);
        }
    }
    // magnitudesDb takes the curve before the design reuses responseWork.
    for (unsigned i = 0; i < numBins; ++i)
        magnitudesDb[i] = out[i];
    if (crossfading)
        designPending = true;
    else
        designFilter();
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::designFilter()
{
    ++designCount;
    designPending = false;
    filterReady = true;

    // A not-a-number bin is taken as 0 dB: one bad value must not silence the filter for good.
    double largest = 0.0;
    double* m = designer->magnitudes.data();
    for (unsigned i = 0; i < numBins; ++i)
    {
        double const v = std::isnan(magnitudesDb[i]) ? 0.0 : std::clamp(magnitudesDb[i], -designLimitDb, designLimitDb);
        m[i] = v;
        largest = std::max(largest, std::fabs(v));
    }
    if (largest < flatLimitDb)
    {
        makeIdentity();
        return;
    }

    designer->computeImpulseResponse(responseWork.data(), true);
    vTNW_vMul(window.data(), responseWork.data(), firLength);
    vTNW_vCopy(responseWork.data(), tapsFloat.data(), firLength);
    vTNW_vCopy(tapsFloat.data(), designed->taps.data(), firLength);
    designed->isIdentity = false;
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::loadPendingFilter(bool withCrossfade)
{
    firstProcess = false;
    if (designPending && !crossfading)
        designFilter();
    if (!filterReady || crossfading)
        return;

    activeIsIdentity = designed->isIdentity;
    bool const targetIsA = !activeIsA;
    if (useDirect)
    {
        TNWDirectConvolver& target = targetIsA ? *directA : *directB;
        target.clearHistory();
        vTNW_vCopy(designed->taps.data(), target.response.taps.data(), firLength);
        target.response.isIdentity = designed->isIdentity;
    }
    else
    {
        TNWPartitionedConvolver& target = targetIsA ? *convolverA : *convolverB;
        target.reset();
        // The unit impulse at tap 0 is a pass-through; at the centre (linear phase) it is a delay.
        if (!designed->isIdentity || linearPhase)
            target.loadFilter(designed->taps.data(), firLength, partitionFloorDb);
        else
            target.bypass = true;
    }

    if (withCrossfade)
    {
        crossfade->jumpTo(0.0f);
        crossfade->setTarget(1.0f, rampFactor);
        crossfading = true;
    }
    else
    {
        crossfade->jumpTo(1.0f);
        activeIsA = !activeIsA;
        crossfading = false;
    }

    if (linearPhase)
    {
        curveDelay->clear();
        curveDelay->writeValue(numBins, 0.0f);
        tailCount = 0;
    }
    filterReady = false;
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::filterWith(bool setA, TNWAudioBuffer<float>& buffer, unsigned n)
{
    if (useDirect)
    {
        (setA ? directA : directB)->process(buffer, buffer, n);
        return;
    }
    TNWPartitionedConvolver& convolver = setA ? *convolverA : *convolverB;
    if (convolver.bypass)
        return;
    // No call may cross the convolver's 128-sample staging boundary.
    unsigned offset = 0;
    while (offset < n)
    {
        unsigned const room = TNWPartitionedConvolver::blockSize - convolver.getStagedCount();
        unsigned const count = std::min(room, n - offset);
        convolver.process(buffer, buffer, count, offset);
        offset += count;
    }
}

template <typename S, typename D>
void TNWFAMEQ<S, D>::computeWeights(float const* c, unsigned n)
{
    vTNW_vOneMinus(c, oldWeight.data(), n);
    vTNW_vSqrt(oldWeight.data(), oldWeight.data(), n);
    vTNW_vSqrt(c, newWeight.data(), n);
}

template <typename S, typename D>
bool TNWFAMEQ<S, D>::process(TNWAudioBuffer<float>& io, unsigned n)
{
    assert(n <= blockSize && io.numChannels() == channels);
    loadPendingFilter(!firstProcess);
    bool const result = activeIsIdentity ? linearPhase : true;
    if (n == 0)
        return result;

    if (!crossfading)
    {
        filterWith(activeIsA, io, n);
        return result;
    }

    // Both sets run; each path is weighted by the square root before and after its filter, so a
    // settled weight c gives c new(x) + (1 - c) old(x).
    crossfade->process(n);
    float const* c = crossfade->buffer();
    if (linearPhase)
    {
        curveDelay->write(&c, 0, n);
    }
    computeWeights(c, n);
    for (unsigned ch = 0; ch < channels; ++ch)
    {
        vTNW_vMul(io.channel(ch), oldWeight.data(), oldPathBuffer.channel(ch), n);
        vTNW_vMul(newWeight.data(), io.channel(ch), n);
    }
    filterWith(activeIsA, oldPathBuffer, n);
    filterWith(!activeIsA, io, n);
    if (linearPhase)
    {
        // The output weights follow the filters' latency of H / 2 samples.
        computeWeights(curveDelay->channel(0) + curveDelay->readIndex(), n);
    }
    for (unsigned ch = 0; ch < channels; ++ch)
        vTNW_vMulMulAdd(io.channel(ch), newWeight.data(), oldPathBuffer.channel(ch), oldWeight.data(), io.channel(ch),
                        n);

    if (crossfade->value() >= 1.0f)
    {
        if (linearPhase && tailCount < numBins)
            tailCount += n;
        else
        {
            activeIsA = !activeIsA;
            crossfading = false;
        }
    }
    if (linearPhase)
        curveDelay->drop(std::min(n, curveDelay->fillCount()));
    return true;
}

template <typename S, typename D>
bool TNWFAMEQ<S, D>::process(TNWAudioBuffer<D>& io, unsigned n)
{
    assert(n <= blockSize);
    auto convert = [n](auto const& from, auto& to) {
        unsigned const fromCount = from.numChannels();
        unsigned const toCount = to.numChannels();
        if (fromCount == 1)
        {
            for (unsigned c = 0; c < toCount; ++c)
                vTNW_vCopy(from.channel(0), to.channel(c), n);
            return;
        }
        for (unsigned c = 0; c < std::min(fromCount, toCount); ++c)
            vTNW_vCopy(from.channel(c), to.channel(c), n);
    };
    convert(io, floatIo);
    if (!process(floatIo, n))
        return false;
    convert(floatIo, io);
    return true;
}

template class TNWFAMEQ<float, double>;

unsigned toneEqualiserLength(double sampleRate)
{
    double const octaves = std::ceil(std::max(0.0, std::log2(sampleRate / 48000.0)));
    return 512u << static_cast<unsigned>(octaves);
}
