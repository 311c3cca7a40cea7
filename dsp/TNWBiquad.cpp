#include "dsp/TNWBiquad.h"

#include "vector/vTNW.h"

#include <cassert>
#include <cstring>

namespace
{
// The coefficient crossfade's rate: a full fade lasts 150 ms (its distance of 1 over 20/3 per
// second), and 0.0375 s from the ramp factor never dominates.
constexpr double crossfadeRatePerSecond = 6.666666666666667;
constexpr double crossfadeRampFactor = 0.25;
} // namespace

template <typename T>
TNWBiquad<T>::TNWBiquad(TNWAudioConfig const& config, unsigned maxStagesIn, bool interpolateIn)
    : TNWAudioBase(config),
      maxStages(maxStagesIn),
      interpolate(interpolateIn),
      coefficients(5 * maxStagesIn, true),
      sections(maxStagesIn, TNWBiquadSection{}),
      active(maxStagesIn)
{
    loadPassThrough();
    if (interpolate)
    {
        scratch = TNWArray<T>(blockSize, true);
        incoming = vTNW_biquad::Vectorized<T>(maxStages);
        if (!members)
            members = std::make_shared<TNWResetter>();
        crossfade = std::make_unique<TNWEasingFloat<T>>(TNWAudioConfig{blockSize, sampleRate, members, 1});
        crossfade->span = T(1);
        crossfade->rate = static_cast<T>(crossfadeRatePerSecond / sampleRate);
        crossfade->reset(); // the first design is taken at once
    }
}

template <typename T>
TNWBiquad<T>::~TNWBiquad() = default;

template <typename T>
void TNWBiquad<T>::loadPassThrough()
{
    for (unsigned s = 0; s < maxStages; ++s)
    {
        double* c = coefficients.data() + 5 * s;
        c[0] = 1.0;
        c[1] = c[2] = c[3] = c[4] = 0.0;
    }
    numStages = 0;
    pending = true;
}

template <typename T>
bool TNWBiquad<T>::setFilter(unsigned type, bool invert, double frequency, double gainDb, double q, double order)
{
    // Checked before anything is touched: a design that does not fit leaves the filter as it was.
    if (biquadCascadeSectionCount(type, order) > maxStages)
        return false;
    loadPassThrough();
    unsigned const k = designBiquadCascade(sections, type, invert, sampleRate, frequency, gainDb, q, order);
    for (unsigned s = 0; s < k; ++s)
    {
        TNWBiquadSection const& x = sections[s];
        double* c = coefficients.data() + 5 * s;
        c[0] = x.b0 / x.a0;
        c[1] = x.b1 / x.a0;
        c[2] = x.b2 / x.a0;
        c[3] = x.a1 / x.a0;
        c[4] = x.a2 / x.a0;
    }
    numStages = k;
    return true;
}

template <typename T>
bool TNWBiquad<T>::setCoefficients(double const* values, unsigned numSections)
{
    if (numSections > maxStages)
        return false;
    loadPassThrough();
    if (numSections > 0) // an empty set may come with a null pointer
        std::memcpy(coefficients.data(), values, sizeof(double) * 5 * numSections);
    numStages = numSections;
    return true;
}

template <typename T>
void TNWBiquad<T>::runActive(T* io, unsigned n)
{
    vTNW_vBiquadProcess(io, n, active.getCoefficients().data(), active.getState().data(), active.getNumStages());
}

template <typename T>
void TNWBiquad<T>::takePending()
{
    if (pending)
    {
        // Every new design starts from silence.
        active.clear();
        active.setCoefficients(numStages, coefficients.data());
        pending = false;
    }
}

template <typename T>
vTNW_biquad::Biquad<T>& TNWBiquad<T>::running()
{
    assert(!interpolate);
    takePending();
    return active;
}

template <typename T>
void TNWBiquad<T>::process(T* io, unsigned n)
{
    assert(n <= blockSize);
    if (!interpolate)
    {
        takePending();
        runActive(io, n);
        return;
    }

    bool started = false;
    if (pending && !crossfade->isRamping())
    {
        incoming.setCoefficients(numStages, coefficients.data());
        incoming.clear();
        crossfade->jumpTo(T(0));
        crossfade->setTarget(T(1), T(crossfadeRampFactor));
        pending = false;
        started = true;
    }
    if (!started && !crossfade->isRamping())
    {
        runActive(io, n);
        return;
    }

    // Old and new filter side by side, the new one on a copy of the input.
    std::memcpy(scratch.data(), io, sizeof(T) * n);
    runActive(io, n);
    vTNW_vBiquadProcess(scratch.data(), n, incoming.getCoefficients().data(), incoming.getState().data(),
                        incoming.getNumStages());
    crossfade->process(n);
    if (crossfade->isRamping())
        vTNW_vCrossfade(scratch.data(), io, crossfade->buffer(), io, n);
    else
    {
        T const x = crossfade->value();
        if (x == T(1))
            std::memcpy(io, scratch.data(), sizeof(T) * n);
        else if (x != T(0))
            vTNW_vsCrossfade(scratch.data(), io, x, io, n);
    }
    if (!crossfade->isRamping())
        active = incoming; // same maximum: copies coefficients and state, allocates nothing
}

template <typename T>
void TNWBiquad<T>::reset()
{
    active.clear();
    if (interpolate)
        incoming.clear();
    TNWAudioBase::reset(); // the crossfade: its next target is taken at once
}

template <typename T>
TNWBiquadM<T>::TNWBiquadM(TNWAudioConfig const& config, bool interpolate) : TNWAudioBaseM(config)
{
    members = std::make_shared<TNWResetter>();
    filters.reserve(numChannels);
    for (unsigned c = 0; c < numChannels; ++c)
        filters.push_back(
            std::make_unique<TNWBiquad<T>>(TNWAudioConfig{blockSize, sampleRate, members, 1}, 1u, interpolate));
}

template <typename T>
TNWBiquadM<T>::~TNWBiquadM() = default;

template class TNWBiquad<double>;
template class TNWBiquadM<double>;
