// TNWSeamlessSwitcher<T>: switches a block-processing path between alternatives without clicks.
// A switch fades the signal out on the running alternative, changes the alternative and fades
// back in on the new one. The gain sin(fade x pi/2) is applied both before and after the
// alternative runs, so the path's total gain is its square and whatever the alternative keeps in
// its own state never meets an abrupt edge.
//
// The first request before any block switches at once. A request for the alternative already
// requested does nothing; one for the old alternative during the fade-out only redirects the
// switch (the fade carries on to silence and the old alternative fades back in).
//
// Threads: audio thread only. Construction allocates; requests, process and reset do not.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWResettable.h"
#include "dsp/checked/TNWChecked.h"

#include <functional>
#include <vector>

template <typename T>
class TNWSeamlessSwitcher : public TNWAudioBase
{
public:
    /// One alternative: processes n samples of every channel of the buffer in place.
    using Alternative = std::function<void(TNWAudioBuffer<T>& buffer, unsigned n)>;

    /// Fade times in milliseconds (0 jumps). Starts idle on alternative 0 with no request; an
    /// empty alternative is skipped when it runs.
    TNWSeamlessSwitcher(TNWAudioConfig const& config, double fadeOutMs, double fadeInMs,
                        std::vector<Alternative> alternatives);
    ~TNWSeamlessSwitcher() override;

    /// Asks for alternative `index` (see the class comment).
    void requestAlternative(unsigned index);
    /// Switches to `index` at once, without a fade.
    void selectImmediately(unsigned index);
    /// The running alternative.
    unsigned currentAlternative() const { return current; }

    /// Fades, runs the current alternative on n samples (n <= blockSize) of every channel, fades
    /// again and moves the switch on. Throws std::runtime_error "TNWChecked: value not valid" when
    /// a fade-out ends with no alternative requested.
    void process(TNWAudioBuffer<T>& buffer, unsigned n);

    /// Completes a running switch at once (same exception as process when nothing was requested),
    /// leaves the fade at 1 and forgets that blocks ran.
    void reset() override;

    bool isFading() const { return fading; }
    /// The alternative changed in the last block.
    bool wasJustSwitched() const { return justSwitched; }
    /// The fade's value (1 idle, 0 silent).
    T fadeValue() const { return fade.value(); }

private:
    void startFade(T target, double timeMs);
    /// `index` runs from now on, at full gain, with no switch in progress.
    void switchNow(unsigned index);
    void applyFade(TNWAudioBuffer<T>& buffer, unsigned n, bool sineReady);

    double fadeOutMs;
    double fadeInMs;
    bool started = false;
    bool fading = false;
    bool justSwitched = false;
    // The running fade heads for 1 (in) rather than 0 (out).
    bool fadingIn = false;
    TNWEasingFloat<T> fade;
    TNWArray<T> sine;
    std::vector<Alternative> alternatives;
    unsigned current = 0;
    TNWChecked<unsigned> pending;
};

extern template class TNWSeamlessSwitcher<double>;
