// Cascades of second-order (biquad) filter sections for float and double samples.
//
// A cascade owns the coefficients and the state of up to a fixed maximum number of sections and
// filters blocks in place through the active object's vBiquadProcess kernel, or one sample at a
// time with its own unfused recurrence (transposed direct form II):
//   y = b0 x + s1;  s1 = (b1 x + s2) - a1 y;  s2 = b2 x - a2 y.
// Layout, shared with vTNW_vBiquadProcess: 6 coefficients per section (b0, b1, b2, a0 = 1, a1, a2;
// a0 is never read) and 2 state values per section (s1, s2).
//
// Threads: one cascade per thread at a time; no internal locking. Only the constructors and
// assignment allocate.
#pragma once

#include "vector/TNWArray.h"

#include <memory>

namespace vTNW_biquad
{
template <typename T>
class Biquad
{
public:
    /// No room for sections.
    Biquad() = default;
    /// Room for maxStages sections, each passing its input through (b0 = a0 = 1), state zero, none
    /// in use.
    explicit Biquad(unsigned int maxStages);
    /// Same maximum, stage count and coefficients as other; other's state.
    Biquad(Biquad const& other);
    /// Takes other's maximum (reallocating the state when it differs), stage count, coefficients
    /// and state. On an allocation failure this cascade is left unchanged.
    Biquad& operator=(Biquad const& other);
    virtual ~Biquad();

    /// Sets every state value to zero.
    virtual void clear();
    /// Clears the state, then takes other's state (as other's getDelays gives it), limited to the
    /// values this cascade has room for.
    virtual void copyDelays(Biquad const& other);
    /// Writes the 2 x stage count state values in use, or 2 x maximum zeros when no section is in
    /// use.
    virtual void getDelays(T* dst) const;
    /// Filters n samples in place through the sections in use.
    virtual void process(T* samples, unsigned int n);
    /// Loads 5 values per section (b0, b1, b2, a1, a2, already divided by a0) for the first
    /// `stages` sections and puts them in use; a count above the maximum is limited to it. The state
    /// of sections that stay in use is kept; the sections beyond the new count are cleared.
    virtual void setCoefficients(unsigned int stages, double const* values);
    /// Filters one sample in place with the unfused recurrence.
    virtual void processSample(T* sample);

    /// 2 x stage count.
    unsigned int getDelayLength() const { return 2 * numStages; }
    /// 2 x maximum.
    unsigned int getMaxDelayLength() const { return 2 * maxStages; }

    /// Sections in use.
    unsigned int getNumStages() const { return numStages; }
    /// Room for sections.
    unsigned int getMaxStages() const { return maxStages; }
    /// 6 x maximum coefficients (b0, b1, b2, a0, a1, a2 per section).
    TNWArray<T> const& getCoefficients() const { return coefficients; }
    /// 2 x maximum state values (s1, s2 per section); writable so that a caller can run
    /// vTNW_vBiquadProcess on it or clear it.
    TNWArray<T> const& getState() const { return delays; }
    TNWArray<T>& getState() { return delays; }

protected:
    unsigned int maxStages = 0;
    unsigned int numStages = 0;
    TNWArray<T> coefficients;
    TNWArray<T> delays;
};

/// The cascade with its own per-sample recurrence.
template <typename T>
class Scalar : public Biquad<T>
{
public:
    Scalar() = default;
    explicit Scalar(unsigned int maxStages) : Biquad<T>(maxStages) {}
    ~Scalar() override;
    void processSample(T* sample) override;
};

/// The cascade used for block processing through the kernel.
template <typename T>
class Vectorized : public Biquad<T>
{
public:
    Vectorized();
    explicit Vectorized(unsigned int maxStages);
    Vectorized(Vectorized const& other);
    Vectorized& operator=(Vectorized const& other);
    ~Vectorized() override;

    void clear() override;
    void copyDelays(Biquad<T> const& other) override;
    void getDelays(T* dst) const override;
    void process(T* samples, unsigned int n) override;
    void setCoefficients(unsigned int stages, double const* values) override;

private:
    // Reserved per-object state of the block path (none is needed by the kernels today).
    struct Implementation
    {};
    std::unique_ptr<Implementation> implementation;
};

extern template class Biquad<float>;
extern template class Biquad<double>;
extern template class Scalar<float>;
extern template class Scalar<double>;
extern template class Vectorized<float>;
extern template class Vectorized<double>;
} // namespace vTNW_biquad
