/*
 * Records requests for a state in setTarget and carries them out in update, which starts or ends a
 * fade. One call does at most one of the two, so a waiting request starts on the call after the
 * running transition ends. The state flips only at that end.
 */
#include "dsp/TNWCrossfaded.h"

#include <limits>

template <typename T, typename S>
void TNWSwitcheroo<T, S>::reset(S s)
{
    state = requested = s;
    transitioning = pending = false;
}

template <typename T, typename S>
void TNWSwitcheroo<T, S>::setTarget(S s)
{
    S const reference = transitioning ? requested : state;
    if (s != reference)
        pending = true;
    if (pending)
        requested = s;
}

template <typename T, typename S>
TNWCrossfaded<T, S>::TNWCrossfaded(unsigned blockSize, double sampleRateIn, int curveIn)
    : curve(curveIn),
      fade(TNWAudioConfig{blockSize, sampleRateIn, nullptr, 1}),
      sampleRate(sampleRateIn)
{
    fade.lowerLimit = T(0);
    fade.upperLimit = T(1);
    fade.jumpTo(T(0));
    fade.reset();
    if (curve == 1)
        scratchArray = TNWArray<T>(blockSize, true);
    setSwitchTime(100.0f);
}

template <typename T, typename S>
void TNWCrossfaded<T, S>::reset(S s)
{
    fade.jumpTo(T(0));
    TNWSwitcheroo<T, S>::reset(s);
    destination = s;
}

template <typename T, typename S>
void TNWCrossfaded<T, S>::setSwitchTime(float ms)
{
    fade.span = T(1);
    // At 100 ms and 48000 Hz this is 1/4800 per sample, so the ramp from 0 to 1 takes about 4800
    // samples.
    fade.rate = ms == 0.0f ? std::numeric_limits<T>::infinity() : static_cast<T>(T(1000) / ms / T(sampleRate));
    TNWSwitcheroo<T, S>::setSwitchTime(ms);
}

template <typename T, typename S>
void TNWCrossfaded<T, S>::update()
{
    if (this->transitioning && !fade.isRamping())
    {
        this->transitioning = false;
        this->state = destination;
        fade.jumpTo(T(0));
    }
    else if (!this->transitioning && this->pending)
    {
        this->transitioning = true;
        this->pending = false;
        destination = this->requested;
        // The factor 0.25 shortens only the minimum length; the slope limit still stretches the
        // ramp to about 1 / rate samples.
        fade.setTarget(T(1), T(0.25));
    }
}

template class TNWSwitcheroo<float, bool>;
template class TNWCrossfaded<float, bool>;
