#include "dsp/TNWSRC.h"

#include "vector/vTNW_FFT.h"
#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include "dsp/TNWKaiserWindow.h"
#include "dsp/TNWMagnitudeToFIR.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace
{
// A usable rate is a finite number of at least 8 kHz; there is no upper bound.
bool rateInBounds(double rate) { return std::isfinite(rate) && rate >= 8000.0; }

// The factor R > 1 when destRate / sourceRate (mode 1) or its inverse (mode 2) is a whole number,
// else mode 0.
struct WholeRatio
{
    int mode = 0;
    double factor = 0.0;
};
WholeRatio wholeRatio(double sourceRate, double destRate)
{
    double const up = destRate / sourceRate;
    if (up > 1.0 && up == std::floor(up))
        return {1, up};
    double const down = sourceRate / destRate;
    if (down > 1.0 && down == std::floor(down))
        return {2, down};
    return {};
}

// Euclid's algorithm on whole numbers held in doubles (exact below 2^53, and no conversion to a
// narrower integer type that a very high rate could overflow).
double greatestCommonDivisor(double a, double b)
{
    while (b != 0.0)
    {
        double const r = std::fmod(a, b);
        a = b;
        b = r;
    }
    return a;
}
} // namespace

std::uint16_t TNWSRC::setup(unsigned* sourceLength, unsigned* destLength, unsigned channels, int qualityType,
                            int phaseType, double sourceRate, double destRate)
{
    if (mSetupSuccess)
        throw std::runtime_error("TNWSRC: can't call setup twice");
    if (!rateInBounds(sourceRate))
        throw std::runtime_error("TNWSRC: source Sr is out of bounds");
    if (!rateInBounds(destRate))
        throw std::runtime_error("TNWSRC: dest Sr is out of bounds");
    // Exactly one length is the caller's; with both or neither there is nothing to derive.
    if ((sourceLength == nullptr) == (destLength == nullptr))
        return 1;

    mChannels = channels;
    mInputCount = 0;
    mOutputCount = 0;
    mSourceRate = std::floor(sourceRate);
    mDestRate = std::floor(destRate);

    double const ratio = mDestRate / mSourceRate;
    // A whole-number ratio of the rates as given is converted as that factor, also where flooring
    // would part them (a host rate of 44100.5 Hz and four times it): the whole-hertz rates would
    // then be nearly coprime and the polyphase filter millions of taps long.
    WholeRatio const whole = wholeRatio(sourceRate, destRate);
    if (whole.mode == 0 && ratio == 1.0)
    {
        mMode = 0;
        mFactor = 1.0;
        mIsFractional = false;
        unsigned const length = sourceLength != nullptr ? *sourceLength : *destLength;
        mMaxSourceLength = length;
        mMaxDestLength = length;
        mSetupSuccess = true;
        return 0;
    }
    if (whole.mode != 0)
    {
        mMode = whole.mode;
        mFactor = whole.factor;
    }
    else
    {
        mMode = ratio > 1.0 ? 1 : 2;
        mFactor = ratio > 1.0 ? ratio : 1.0 / ratio;
    }
    mIsFractional = mFactor != std::floor(mFactor);
    if (mIsFractional)
    {
        double const g = greatestCommonDivisor(std::trunc(mSourceRate), std::trunc(mDestRate));
        mUpFactor = static_cast<unsigned>(std::round(mDestRate / g));
        mDownFactor = static_cast<unsigned>(std::round(mSourceRate / g));
    }

    mPhaseType = phaseType;
    setFilterSpec(qualityType);
    designFilter();
    setLengths(sourceLength, destLength);

    unsigned const ceilR = static_cast<unsigned>(std::ceil(mFactor));
    mDestCapacity = mMaxDestLength + ceilR;
    mInputStage = TNWAudioBuffer<float>(mChannels, mMaxSourceLength);
    mSourceCirc = std::make_unique<TNWCircularBuffer<float>>(mChannels, mTapSpan + mMaxSourceLength + ceilR, false);
    mOutputStage = TNWAudioBuffer<float>(mChannels, mDestCapacity);
    mPhaseTaps = TNWArray<float>(mNumTaps, true);
    mSourceCirc->writeValue(mTapSpan, 0.0f);

    if (mIsFractional || mMode == 1)
    {
        // The taps of each polyphase branch s (mTaps[s], mTaps[s + L], ...) gathered once, branch
        // after branch, so that every output is one contiguous dot product. Up-conversion by a
        // whole number uses them (L = R) for the blocks it convolves directly.
        unsigned const L = mIsFractional ? mUpFactor : ceilR;
        mPhaseStart = TNWArray<unsigned>(L, true);
        unsigned next = 0;
        for (unsigned phase = 0; phase < L; ++phase)
        {
            mPhaseStart[phase] = next;
            for (unsigned k = phase; k < mNumTaps; k += L)
                mPhaseTaps[next++] = mTaps[k];
        }
    }

    if (mMode == 1 && !mIsFractional && !mUpByBranches)
    {
        mConvolver = std::make_unique<TNWFFTConvolver>(mNumTaps);
        mConvolver->setFilter(mTaps.data(), mNumTaps);
        mZeroStuffed = TNWArray<float>(mDestCapacity + mNumTaps - 1, true);
    }
    mSetupSuccess = true;
    return 0;
}

void TNWSRC::setFilterSpec(int qualityType)
{
    double const minRate = std::min(mSourceRate, mDestRate);
    double attenuation = 162.0;
    double passEdge = 0.93;
    double stopEdge = 1.02;
    switch (qualityType)
    {
    case 0:
        attenuation = 132.0;
        passEdge = std::clamp(40000.0 / minRate * 0.9771, 0.75, 0.9);
        stopEdge = 1.02;
        break;
    case 1:
        attenuation = 120.0;
        passEdge = std::clamp(38000.0 / minRate * 0.9771, 0.75, 0.9);
        stopEdge = 1.02;
        break;
    case 2:
        attenuation = 162.0;
        passEdge = 0.93;
        stopEdge = 1.02;
        break;
    case 3:
        attenuation = 168.0;
        passEdge = 0.93;
        stopEdge = 1.01;
        break;
    case 4:
        attenuation = 186.0;
        passEdge = 0.93;
        stopEdge = 1.01;
        break;
    case 5:
        attenuation = 192.0;
        passEdge = 0.93;
        stopEdge = 0.997;
        break;
    case 6:
        attenuation = 120.0;
        passEdge = 0.9070294784580499;
        stopEdge = 1.09297052154195;
        break;
    case 7:
        attenuation = 100.0;
        passEdge = 0.4985;
        stopEdge = 1.02;
        break;
    case 8:
        attenuation = 100.0;
        passEdge = 10000.0 / (minRate * 0.5);
        stopEdge = 1.02;
        break;
    default:
        break;
    }

    // g divides the frequencies (edges relative to the lower rate's Nyquist become relative to the
    // filter's own rate); the tap count is a multiple of 2h plus one.
    double divisor = 0.0;
    double lengthMultiple = 0.0;
    if (mIsFractional)
    {
        divisor = static_cast<double>(std::max(mUpFactor, mDownFactor));
        lengthMultiple = static_cast<double>(mDownFactor);
    }
    else
    {
        divisor = mFactor;
        lengthMultiple = static_cast<double>(static_cast<int>(mFactor));
    }
    if (mPhaseType == 1)
        attenuation += 12.0;

    // Kaiser's formulas, in this order (the rounding of each step decides the ceiling below).
    mCutoff = (passEdge + stopEdge) * (1.0 / divisor) * 0.5;
    double const transition = stopEdge * (1.0 / divisor) - mCutoff;
    double const twoH = 2.0 * lengthMultiple;
    double const taps = std::ceil((1.0 / transition) * ((attenuation - 7.95) / 14.357078426905355) / twoH) * twoH;
    mNumTaps = static_cast<unsigned>(taps) | 1u;
    mBeta = (attenuation - 8.7) * 0.1102;
    mAttenuation = attenuation;
}

void TNWSRC::designFilter()
{
    unsigned const T = mNumTaps;
    std::vector<double> h(T);
    std::vector<double> window(T);
    int const first = -static_cast<int>(T >> 1);
    for (unsigned i = 0; i < T; ++i)
    {
        double const n = static_cast<double>(first + static_cast<int>(i));
        double t = std::numbers::pi * mCutoff * n;
        double s = std::sin(t);
        if (t == 0.0)
        {
            s = 1.0;
            t = 1.0;
        }
        h[i] = s / t * mCutoff;
    }
    kaiserWindow(window.data(), T, false, mBeta);
    for (unsigned i = 0; i < T; ++i)
        h[i] *= window[i];

    if (mPhaseType == 1)
        makeMinimumPhase(h.data(), T);

    std::reverse(h.begin(), h.end());

    // Unit gain at DC, times the zero-stuffing factor when converting up.
    double sum = 0.0;
    for (double v : h)
        sum += v;
    double gain = 1.0 / sum;
    if (mIsFractional)
        gain *= static_cast<double>(static_cast<float>(mUpFactor));
    else if (mMode == 1)
        gain *= static_cast<double>(static_cast<float>(mFactor));
    if (gain != 1.0)
        for (double& v : h)
            v *= gain;

    mTaps = TNWArray<float>(T, false);
    for (unsigned i = 0; i < T; ++i)
        mTaps[i] = static_cast<float>(h[i]);
}

void TNWSRC::makeMinimumPhase(double* taps, unsigned numTaps)
{
    unsigned const P = static_cast<unsigned>(std::pow(2.0, std::ceil(std::log2(static_cast<double>(numTaps)))));
    TNWArray<double> re(P, true), im(P, true), spectrumRe(P, true), spectrumIm(P, true), response(P, true);
    std::copy(taps, taps + numTaps, re.data());
    vTNW_FFT::Fwd_CtoC<double> fft(P);
    fft.execute(re.data(), im.data(), spectrumRe.data(), spectrumIm.data());

    // Magnitudes limited to +-300 dB, so that the logarithm of the cepstrum stays finite.
    TNWMagnitudeToFIR designer(nullptr, P, false);
    for (unsigned k = 0; k < P / 2; ++k)
    {
        double const magnitude = std::sqrt(spectrumRe[k] * spectrumRe[k] + spectrumIm[k] * spectrumIm[k]);
        designer.magnitudes[k] = std::clamp(magnitude, 1.0e-15, 1.0e15);
    }
    designer.computeImpulseResponse(response.data(), false);
    std::copy(response.data(), response.data() + numTaps, taps);
}

void TNWSRC::setLengths(unsigned* sourceLength, unsigned* destLength)
{
    double const R = mFactor;
    double const pad = mIsFractional ? std::ceil(R) : 0.0;
    if (mMode == 1)
    {
        if (destLength != nullptr)
        {
            mMaxDestLength = *destLength;
            mMaxSourceLength = static_cast<unsigned>(std::ceil((pad + mMaxDestLength) / R));
        }
        else
        {
            mMaxSourceLength = *sourceLength;
            mMaxDestLength = static_cast<unsigned>(std::trunc(mMaxSourceLength * R) + pad);
        }
        mTapSpan = static_cast<unsigned>(std::ceil(static_cast<double>(mNumTaps) / R));
    }
    else
    {
        if (destLength != nullptr)
        {
            mMaxDestLength = *destLength;
            mMaxSourceLength = static_cast<unsigned>(std::trunc(mMaxDestLength * R) + pad);
        }
        else
        {
            mMaxSourceLength = *sourceLength;
            mMaxDestLength = static_cast<unsigned>(std::ceil((pad + mMaxSourceLength) / R));
        }
        mTapSpan = mNumTaps;
    }
    if (mIsFractional)
        mTapSpan = mNumTaps / mUpFactor;
}

int TNWSRC::processSrc(TNWAudioBuffer<float> const& source, unsigned n, TNWAudioBuffer<float>& dest,
                       unsigned* destLength, bool honourSilence)
{
    if (!mSetupSuccess)
        throw std::runtime_error("TNWSRC: mSetupSuccess != true");
    if (n > mMaxSourceLength)
        throw std::runtime_error("TNWSRC: sourceLength is too big");

    if (mMode == 0)
    {
        if (mIsFractional)
            throw std::runtime_error("TNWSRC: Fractional conversion but not up/down.");
        *destLength = n;
        if (&source != &dest)
            dest.copyFrom(source, n);
        return 0;
    }

    if (mMode == 2 && !mIsFractional)
    {
        if (mSourceCirc->size() - mSourceCirc->fillCount() < n)
            throw std::runtime_error("TNWSRC: processSrc(), mSourceCirc not enough free space");
    }
    else if (mMode == 1 && !mIsFractional)
    {
        unsigned const R = static_cast<unsigned>(mFactor);
        long long const nOut = (static_cast<long long>(mSourceCirc->fillCount()) + n - mTapSpan) * R;
        if (nOut > static_cast<long long>(mDestCapacity))
            throw std::runtime_error("TNWSRC: processSrc(), destLength too big");
    }

    // Straight from the caller's channels where it has one for every channel of ours; otherwise
    // through the input stage, which applies the channel rule.
    float const* const* input = source.channels();
    if (source.numChannels() < mChannels)
    {
        mInputStage.copyFrom(source, n);
        input = mInputStage.channels();
    }
    [[maybe_unused]] bool const stored = mSourceCirc->write(input, 0, n);
    assert(stored && "the history always has room for a maximum block");

    if (mIsFractional)
        processFractional(n, dest, destLength);
    else if (mMode == 1)
        processUp(n, dest, destLength, honourSilence);
    else
        processDown(n, dest, destLength, honourSilence);
    return 0;
}

bool TNWSRC::checkSilence(unsigned n, bool honourSilence)
{
    bool silent = false;
    if (honourSilence && mDetectSilence)
    {
        bool anySound = false;
        // The block just stored: the newest n samples of the history.
        unsigned const newest = mSourceCirc->readIndex() + mSourceCirc->fillCount() - n;
        for (unsigned c = 0; c < mChannels && !anySound; ++c)
        {
            float const* x = mSourceCirc->channel(c) + newest;
            for (unsigned i = 0; i < n; ++i)
                if (x[i] != 0.0f)
                {
                    anySound = true;
                    break;
                }
        }
        if (anySound)
            mSilentCount = 0;
        else
        {
            mSilentCount += n;
            // Silent output once the whole history is zeros: the filter has nothing left to ring.
            silent = mSilentCount >= mSourceCirc->fillCount();
            if (silent)
                mSilentCount = std::min(mSilentCount, mSourceCirc->size());
        }
    }
    mOutputSilent = silent;
    return silent;
}

void TNWSRC::writeZeros(TNWAudioBuffer<float>& dest, unsigned n) const
{
    unsigned const channels = std::min(mChannels, dest.numChannels());
    for (unsigned c = 0; c < channels; ++c)
        vTNW_vFill(dest.channel(c), 0.0f, n);
}

void TNWSRC::processUp(unsigned n, TNWAudioBuffer<float>& dest, unsigned* destLength, bool honourSilence)
{
    unsigned const R = static_cast<unsigned>(mFactor);
    unsigned const fill = mSourceCirc->fillCount();
    bool const silent = checkSilence(n, honourSilence);
    unsigned const nOut = (fill - mTapSpan) * R;
    if (nOut == 0)
    {
        *destLength = 0;
        return;
    }
    *destLength = nOut;
    if (silent)
        writeZeros(dest, nOut);
    else
    {
        unsigned const channels = std::min(mChannels, dest.numChannels());
        if (mUpByBranches)
        {
            // The zero-stuffed input's correlation with the taps, only its products with the
            // input samples formed, straight into the destination.
            for (unsigned c = 0; c < channels; ++c)
                vTNW_vUpsample(mSourceCirc->channel(c) + mSourceCirc->readIndex(), static_cast<int>(R), mTaps.data(),
                               mNumTaps, dest.channel(c), nOut);
        }
        else if (mConvolver->convolvesDirectly(nOut))
        {
            for (unsigned c = 0; c < channels; ++c)
                convolveUpDirectly(mSourceCirc->channel(c) + mSourceCirc->readIndex(), dest.channel(c), nOut);
        }
        else
        {
            // Zero-stuffed input (every R-th position; the others were zeroed at setup and are
            // never written), then the filter's valid convolution straight into the destination.
            unsigned const inputs = (nOut + mNumTaps - 1) / R;
            float* stuffed = mZeroStuffed.data();
            for (unsigned c = 0; c < channels; ++c)
            {
                float const* x = mSourceCirc->channel(c) + mSourceCirc->readIndex();
                for (unsigned i = 0; i < inputs; ++i)
                    stuffed[i * R] = x[i];
                mConvolver->process(stuffed, dest.channel(c), nOut);
            }
        }
    }
    mSourceCirc->drop(std::min(fill, nOut / R));
}

void TNWSRC::convolveUpDirectly(float const* x, float* out, unsigned nOut)
{
    // The zero-stuffed signal's convolution without its zeros: output R m + r only meets taps
    // s, s + R, ... (s = (R - r) mod R), against x[m + (r > 0) + k]. So each r is a plain
    // correlation of x with branch s, a quarter of the work at R = 4, its outputs then spread to
    // every R-th place. (The filter's length is 2 h R + 1, so no output reaches past the inputs
    // the stuffed buffer would hold.)
    unsigned const R = static_cast<unsigned>(mFactor);
    unsigned const perPhase = nOut / R;
    float* phaseOut = mOutputStage.channel(0);
    for (unsigned r = 0; r < R; ++r)
    {
        unsigned const s = (R - r) % R;
        unsigned const count = (mNumTaps - s + R - 1) / R;
        vTNW_vConv(x + (r > 0 ? 1 : 0), 1, mPhaseTaps.data() + mPhaseStart[s], 1, phaseOut, 1, perPhase, count);
        vTNW_vCopy(phaseOut, 1u, out + r, R, perPhase);
    }
}

void TNWSRC::processDown(unsigned n, TNWAudioBuffer<float>& dest, unsigned* destLength, bool honourSilence)
{
    int const R = static_cast<int>(mFactor);
    unsigned const fill = mSourceCirc->fillCount();
    bool const silent = checkSilence(n, honourSilence);
    int const outputs = (static_cast<int>(fill) - static_cast<int>(mNumTaps)) / R;
    if (outputs <= 0)
    {
        *destLength = 0;
        return;
    }
    unsigned const nOut = static_cast<unsigned>(outputs);
    *destLength = nOut;
    if (silent)
        writeZeros(dest, nOut);
    else
    {
        // Every R-th output only, one dot product each; two channels at once where two remain.
        // The window starts R + 1 samples after the read position, which with the up-converter's
        // alignment makes the pair's delay exactly (T - 1) / R host samples. The last window of a
        // block ends one past the newest sample: inside the doubled storage, at the value stored
        // one ring length earlier, which meets the smallest tap.
        // Straight into the destination where the channel rule maps channel c to channel c alone
        // (only the channels it keeps are computed); a mono converter feeding several channels
        // computes into the output stage and copies from there.
        bool const direct = mChannels != 1 || dest.numChannels() == 1;
        TNWAudioBuffer<float>& target = direct ? dest : mOutputStage;
        unsigned const channels = direct ? std::min(mChannels, dest.numChannels()) : mChannels;
        unsigned const start = mSourceCirc->readIndex() + static_cast<unsigned>(R) + 1;
        unsigned c = 0;
        for (; c + 1 < channels; c += 2)
            vTNW_vDownsample2(mSourceCirc->channel(c) + start, mSourceCirc->channel(c + 1) + start, R, mTaps.data(),
                              mNumTaps, target.channel(c), target.channel(c + 1), nOut);
        if (c < channels)
            vTNW_vDownsample(mSourceCirc->channel(c) + start, R, mTaps.data(), mNumTaps, target.channel(c), nOut);
        if (!direct)
            dest.copyFrom(mOutputStage, nOut);
    }
    mSourceCirc->drop(std::min(fill, static_cast<unsigned>(R) * nOut));
}

void TNWSRC::processFractional(unsigned /*n*/, TNWAudioBuffer<float>& dest, unsigned* destLength)
{
    std::uint32_t const L = mUpFactor;
    std::uint32_t const M = mDownFactor;
    std::uint32_t const fill = mSourceCirc->fillCount();
    // Products in 32-bit unsigned arithmetic, the rest in double.
    double const available = static_cast<double>(L * fill) + static_cast<double>(L * mInputCount)
                             - static_cast<double>(mNumTaps) - static_cast<double>(M * mOutputCount);
    double const outputs = std::ceil(available / static_cast<double>(M));
    if (outputs <= 0.0)
    {
        *destLength = 0;
        return;
    }
    unsigned const nOut = static_cast<unsigned>(outputs);
    assert(nOut <= mDestCapacity);
    *destLength = nOut;
    std::uint32_t const consumed =
        static_cast<std::uint32_t>(std::ceil(static_cast<double>(M * (mOutputCount + nOut)) / static_cast<double>(L)))
        - mInputCount;

    unsigned const read = mSourceCirc->readIndex();
    for (std::uint32_t o = mOutputCount; o < mOutputCount + nOut; ++o)
    {
        std::uint32_t const t = M * o;
        std::uint32_t const j = static_cast<std::uint32_t>(std::ceil(static_cast<double>(t) / static_cast<double>(L)));
        unsigned const phase = L * j - t; // 0 <= phase < L
        unsigned const count = (mNumTaps - phase) / L;
        float const* taps = mPhaseTaps.data() + mPhaseStart[phase];
        unsigned const offset = read + (j - mInputCount);
        for (unsigned c = 0; c < mChannels; ++c)
            vTNW_dotProduct(mSourceCirc->channel(c) + offset, taps, mOutputStage.channel(c) + (o - mOutputCount),
                            count);
    }

    mOutputCount += nOut;
    mSourceCirc->drop(std::min(fill, consumed));
    dest.copyFrom(mOutputStage, nOut);
    mInputCount += consumed;
    // Keeps the counters small; about once per second of output both return to the same phase.
    if (static_cast<double>(mOutputCount) > mDestRate)
    {
        mInputCount %= static_cast<std::uint32_t>(mSourceRate);
        mOutputCount %= static_cast<std::uint32_t>(mDestRate);
    }
}

double TNWSRC::getLatency() const
{
    if (!mSetupSuccess || mPhaseType == 1 || mMode == 0)
        return 0.0;
    double const span = (static_cast<double>(mNumTaps) - 1.0) * 0.5;
    if (mIsFractional)
        return span / static_cast<double>(mDownFactor);
    if (mMode == 1)
        return span;
    return span / mFactor;
}

void TNWSRC::reset(bool enableSilenceShortcut)
{
    if (!mSetupSuccess || mMode == 0)
        return;
    mSourceCirc->clear();
    mSourceCirc->writeValue(mTapSpan, 0.0f);
    mInputCount = 0;
    mOutputCount = 0;
    if (enableSilenceShortcut)
    {
        mSilentCount = mTapSpan;
        mOutputSilent = false;
        mDetectSilence = true;
    }
}
