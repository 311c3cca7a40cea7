// TNWSwitcheroo<T, S>: a two-state switch (S is bool here) that never jumps. A change of the
// requested state becomes a transition, and only when the transition has ended does the state
// flip; a request made during a transition waits and starts its own transition afterwards, from
// the new state.
//
// TNWCrossfaded<T, S> adds the eased value that runs from 0 to 1 during a transition; the owner
// mixes the old and the new signal by it: linearly (curve 0: x new + (1 - x) old) or with equal
// power (curve 1: the eased value's crossfadeEqualPower with scratch()).
//
// Per block the owner calls update() once, then processes crossfade() for the block.
//
// Threads: audio thread only. Construction allocates; nothing else does.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWEasingFloat.h"

template <typename T, typename S>
class TNWSwitcheroo
{
public:
    virtual ~TNWSwitcheroo() = default;

    /// Idle in state s at once.
    virtual void reset(S s);
    /// Transition time in milliseconds.
    virtual void setSwitchTime(float ms) { switchTimeMs = ms; }

    /// Asks for state s: compared with the state asked for last while a transition runs, else with
    /// the state in force; a difference leaves a request pending.
    void setTarget(S s);

    /// The state in force.
    S getState() const { return state; }
    /// The state asked for last.
    S getRequested() const { return requested; }
    bool isTransitioning() const { return transitioning; }
    /// A request waits to start a transition.
    bool isPending() const { return pending; }
    float getSwitchTime() const { return switchTimeMs; }

protected:
    S state{};
    S requested{};
    bool transitioning = false;
    bool pending = false;
    float switchTimeMs = 0.0f;
};

template <typename T, typename S>
class TNWCrossfaded : public TNWSwitcheroo<T, S>
{
public:
    /// Curve 0 linear, 1 equal power. Idle in the default state, transitions of 100 ms; the
    /// crossfade is built for blockSize and sampleRate without a resetter, limited to 0..1.
    TNWCrossfaded(unsigned blockSize, double sampleRate, int curve);

    /// Idle in state s; the crossfade back to 0 at once.
    void reset(S s) override;
    /// Span 1, rate 1000 / ms per second; 0 ms makes every transition jump.
    void setSwitchTime(float ms) override;

    /// Once per block before the crossfade is processed: ends a transition whose crossfade has
    /// stopped ramping (the state flips, the crossfade returns to 0), or starts one for a pending
    /// request.
    void update();

    /// The transition's progress 0..1; owners process it each block and may set its span and rate.
    TNWEasingFloat<T>& crossfade() { return fade; }
    TNWEasingFloat<T> const& crossfade() const { return fade; }
    /// Working space of the equal-power mix (blockSize values; empty for curve 0).
    T* scratch() { return scratchArray.data(); }
    int getCurve() const { return curve; }
    /// The state the running transition leads to.
    S getDestination() const { return destination; }

private:
    int curve;
    TNWEasingFloat<T> fade;
    TNWArray<T> scratchArray;
    S destination{};
    double sampleRate;
};

extern template class TNWSwitcheroo<float, bool>;
extern template class TNWCrossfaded<float, bool>;
