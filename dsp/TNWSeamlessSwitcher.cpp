#include "dsp/TNWSeamlessSwitcher.h"

#include "vector/vTNW.h"

#include <cassert>
#include <limits>
#include <utility>

namespace
{
// The switcher's own resetter for its parts (the fade), whether or not its owner has one.
TNWAudioConfig withMembers(TNWAudioConfig config, std::shared_ptr<TNWResetter> const& members)
{
    config.resetter = members;
    return config;
}
} // namespace

template <typename T>
TNWSeamlessSwitcher<T>::TNWSeamlessSwitcher(TNWAudioConfig const& config, double fadeOut, double fadeIn,
                                            std::vector<Alternative> alternativesIn)
    : TNWAudioBase(config),
      fadeOutMs(fadeOut),
      fadeInMs(fadeIn),
      fade(withMembers(config, members = std::make_shared<TNWResetter>())),
      sine(config.blockSize, true),
      alternatives(std::move(alternativesIn))
{
    fade.jumpTo(T(1));
}

template <typename T>
TNWSeamlessSwitcher<T>::~TNWSeamlessSwitcher() = default;

template <typename T>
void TNWSeamlessSwitcher<T>::startFade(T target, double timeMs)
{
    fade.span = T(1);
    fade.rate = timeMs == 0.0 ? std::numeric_limits<T>::infinity() : static_cast<T>(1000.0 / timeMs / sampleRate);
    fade.setTarget(target, T(0.25));
}

template <typename T>
void TNWSeamlessSwitcher<T>::requestAlternative(unsigned index)
{
    if (pending.isValid() && pending.get() == index)
        return;
    pending = index;
    if (started)
    {
        fading = true;
        fadingIn = false;
        startFade(T(0), fadeOutMs);
        return;
    }
    switchNow(index);
}

template <typename T>
void TNWSeamlessSwitcher<T>::selectImmediately(unsigned index)
{
    pending = index;
    switchNow(index);
}

template <typename T>
void TNWSeamlessSwitcher<T>::switchNow(unsigned index)
{
    current = index;
    fading = false;
    justSwitched = true;
    fade.jumpTo(T(1));
}

template <typename T>
void TNWSeamlessSwitcher<T>::applyFade(TNWAudioBuffer<T>& buffer, unsigned n, bool sineReady)
{
    if (fade.isRamping())
    {
        if (!sineReady)
        {
            vTNW_vsMul(fade.buffer(), T(1.5707963267948966), sine.data(), n);
            vTNW_vSin(sine.data(), sine.data(), n);
        }
        for (unsigned c = 0; c < buffer.numChannels(); ++c)
            vTNW_vMul(sine.data(), buffer.channel(c), n);
    }
    else if (fade.value() == T(0))
    {
        for (unsigned c = 0; c < buffer.numChannels(); ++c)
            vTNW_vFill(buffer.channel(c), T(0), n);
    }
}

template <typename T>
void TNWSeamlessSwitcher<T>::process(TNWAudioBuffer<T>& buffer, unsigned n)
{
    assert(n <= blockSize);
    justSwitched = false;
    // Idle after a first block: the fade is settled at full gain and nothing is asked of it, so
    // the alternative runs alone.
    if (started && !fading && !fade.isRamping() && fade.value() == T(1))
    {
        if (current < alternatives.size() && alternatives[current])
            alternatives[current](buffer, n);
        return;
    }
    started = true;
    fade.process(n);

    applyFade(buffer, n, false);
    if (current < alternatives.size() && alternatives[current])
        alternatives[current](buffer, n);
    applyFade(buffer, n, true); // the same gain again: the sine is still in `sine`

    // The fade has run to its end once it settles; within the block that reaches the end it still
    // counts as ramping, but its value then already is exactly the target it heads for.
    T const v = fade.value();
    bool const rampDone = !fade.isRamping() || v == (fadingIn ? T(1) : T(0));
    if (!fading || !rampDone)
        return;
    if (v == T(0))
    {
        current = pending.get(); // a fade-out always follows a request
        justSwitched = true;
        fadingIn = true;
        startFade(T(1), fadeInMs);
    }
    else if (v == T(1))
        fading = false;
}

template <typename T>
void TNWSeamlessSwitcher<T>::reset()
{
    if (fading)
        switchNow(pending.get());
    started = false;
    TNWAudioBase::reset();
}

template class TNWSeamlessSwitcher<double>;
