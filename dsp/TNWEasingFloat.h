// TNWEasingFloat<T>: the smoothed control value behind every parameter that changes the sound
// (float in the DSP host, double in the product DSP). A new target is reached along a cubic ramp
// whose slope never exceeds `rate` per sample and which lasts at least span / rate x factor
// samples; a ramp that is redirected carries its slope into the new one, so the value never kinks
// and never overshoots the old or the new target. Each block the value is delivered as one value
// per sample while it (or a partner) ramps, or as one settled value.
//
// A chain of operations turns the ramped value into what the signal path needs: unary codes
//   0 decibels to gain, 1 exp, 2 two to the power x, 3 abs, 4 square, 5 square root,
//   6 cube root, 7 fourth root, 8 1 - x, 9 natural log (other codes are kept and ignored),
// and binary types with a partner value p: 0 x p, 1 x / p, 2 x to the power p, 3 p to the power x.
// A partner must be processed for the block before the value that uses it.
//
// Threads: used by the thread that processes its DSP object. Construction and addOperation
// allocate; setTarget, jumpTo, process, reset and crossfadeEqualPower allocate nothing.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWResettable.h"
#include "dsp/checked/TNWChecked.h"

#include <vector>

template <typename T>
class TNWEasingFloat : public TNWAudioBase
{
public:
    /// Buffer of blockSize values, value 0, span 1, rate 10 per second.
    explicit TNWEasingFloat(TNWAudioConfig const& config);

    /// Heads for `x`. After reset (until the next process), or with an infinite rate, jumps.
    /// Otherwise a ramp of max(ceil(span / rate x rampFactor), ceil(|x - value| / rate)) samples,
    /// kept within the old and the new target when it redirects a running ramp. A target equal to
    /// the current value stops any ramp. A non-finite x changes nothing.
    void setTarget(T x, T rampFactor);
    /// Sets the value to v at once: ends any ramp and applies the operations.
    void jumpTo(T v);
    /// Advances by n samples (n <= blockSize) and fills the first n values of buffer().
    void process(unsigned int n)
    {
        // Settled as before: a block costs nothing (no operations, no refill), and no call.
        if (!ramping && settledAsBefore(n))
        {
            jumpNext = false;
            return;
        }
        processChanging(n);
    }
    /// True while this value or any binary partner (recursively) ramps.
    bool isRamping() const { return ramping || (!binaryOperations.empty() && partnerRamps()); }
    /// Samples of this value's own ramp still to come: the ramp reaches its target at the last of
    /// them. 0 when it does not ramp.
    unsigned int rampSamplesLeft() const noexcept
    {
        return ramping && rampPosition < rampLength ? rampLength - rampPosition : 0u;
    }

    /// Appends a unary operation.
    void addOperation(int code);
    /// Appends a binary operation with `partner` (not owned). Ignored for a null partner and for a
    /// partner that already uses this value as its own partner.
    void addOperation(int type, TNWEasingFloat* partner);

    /// The value after the operations (the last sample of the block while ramping).
    T value() const noexcept { return output; }
    /// The block's values after the operations; valid for the n of the last process.
    T const* buffer() const noexcept { return values.data(); }

    /// Arms a jump: the next setTarget before the next process jumps.
    void reset() override;

    /// out = to x sin(v pi/2) + from x cos(v pi/2), v this value per sample while ramping. Any of
    /// to, from and out may be the same array; `scratch` holds n values of working space. Settled
    /// at 0 or 1 the result is exactly `from` or `to`.
    void crossfadeEqualPower(T* scratch, T const* to, T const* from, T* out, unsigned int n) const;

    /// Reference range of the value: a ramp lasts at least span / rate x rampFactor samples.
    T span = T(1);
    /// Largest change per sample (a rate per second divided by the sample rate).
    T rate;
    /// Optional user bounds on the ramp values; they take precedence over the ramp's own bounds.
    TNWChecked<T> lowerLimit;
    TNWChecked<T> upperLimit;

private:
    struct BinaryOperation
    {
        int type;
        TNWEasingFloat* partner;
    };
    struct OperationEntry
    {
        bool binary;
        unsigned int position;
    };

    void rampTo(unsigned int length, T x);
    /// process for a value that ramps, or settled anew.
    void processChanging(unsigned int n);
    bool partnerRamps() const;
    /// Settled, with the value and every partner's output as when the operations last ran for at
    /// least n samples: output and buffer are up to date.
    bool settledAsBefore(unsigned int n) const
    {
        return settledKnown && current == settledFrom && bufferValid && filledCount >= n
               && (binaryOperations.empty() || partnersAsBefore());
    }
    bool partnersAsBefore() const;
    void applyOperations(unsigned int n);
    void applyUnary(int code, unsigned int n);
    void applyBinary(BinaryOperation const& op, unsigned int n);
    T limited(T v) const;

    TNWArray<T> values;
    T filledValue = T(0);
    unsigned int filledCount = 0;
    bool bufferValid = false;
    T current = T(0);
    T target = T(0);
    bool ramping = false;
    unsigned int rampLength = 0;
    unsigned int rampPosition = 0;
    T cubicA = T(0), cubicB = T(0), cubicC = T(0), cubicD = T(0);
    bool jumpNext = false;
    TNWChecked<T> rampLowerLimit;
    TNWChecked<T> rampUpperLimit;
    T output = T(0);
    std::vector<int> unaryOperations;
    std::vector<BinaryOperation> binaryOperations;
    std::vector<OperationEntry> operationOrder;
    /// The value, and the partners' outputs, from which the settled output was last computed.
    bool settledKnown = false;
    T settledFrom = T(0);
    std::vector<T> settledPartners;
};

extern template class TNWEasingFloat<float>;
extern template class TNWEasingFloat<double>;
