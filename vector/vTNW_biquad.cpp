/*
 * Runs a cascade of second-order filter sections over float or double samples. Coefficients sit
 * six to a section and delays two to a section, with room for maxStages, while numStages says how
 * many are in use. setCoefficients fills the sections; process then hands whole blocks to the
 * active instruction-set class, and processSample takes one sample through plain code. Both carry
 * on from the same delays.
 */
#include "vector/vTNW_biquad.h"

#include "vector/TNWDispatch.h"

#include <algorithm>
#include <cstring>

namespace vTNW_biquad
{
namespace
{
template <typename T>
TNWArray<T> passThroughCoefficients(unsigned int maxStages)
{
    // Only b0 and a0 are set below; the other four terms rely on the allocation being zeroed,
    // which makes each section y = x.
    TNWArray<T> c(6 * maxStages, true);
    for (unsigned int s = 0; s < maxStages; ++s)
    {
        c[6 * s] = T(1);     // b0
        c[6 * s + 3] = T(1); // a0
    }
    return c;
}
} // namespace

template <typename T>
Biquad<T>::Biquad(unsigned int maxStagesIn)
    : maxStages(maxStagesIn),
      coefficients(passThroughCoefficients<T>(maxStagesIn)),
      delays(2 * maxStagesIn, true)
{
}

template <typename T>
Biquad<T>::Biquad(Biquad const& other)
    : maxStages(other.maxStages),
      numStages(other.numStages),
      coefficients(other.coefficients),
      delays(2 * other.maxStages, true)
{
    other.getDelays(delays.data());
}

template <typename T>
Biquad<T>& Biquad<T>::operator=(Biquad const& other)
{
    if (this == &other)
        return *this;
    // Everything that can fail is made first, so a failure leaves this cascade as it was.
    TNWArray<T> newDelays;
    if (maxStages != other.maxStages)
        newDelays = TNWArray<T>(2 * other.maxStages, true);
    TNWArray<T> newCoefficients;
    bool const reuseCoefficients = coefficients.size() == other.coefficients.size();
    if (!reuseCoefficients)
        newCoefficients = other.coefficients;

    if (maxStages != other.maxStages)
    {
        maxStages = other.maxStages;
        delays = std::move(newDelays);
    }
    numStages = other.numStages;
    if (reuseCoefficients)
        coefficients = other.coefficients; // same size: copies into the existing block
    else
        coefficients = std::move(newCoefficients);
    // Must follow the change of delays: with no section in use, getDelays writes 2 x
    // other.maxStages zeros, which the former block might not hold.
    other.getDelays(delays.data());
    return *this;
}

template <typename T>
Biquad<T>::~Biquad()
{
    delays.freeArray();
    coefficients.freeArray();
}

template <typename T>
void Biquad<T>::clear()
{
    delays.clear();
}

template <typename T>
void Biquad<T>::copyDelays(Biquad const& other)
{
    clear();
    // A source with no section in use still writes zeros for its maximum: maxStages 4 and
    // numStages 0 count as 8 values, not 0.
    unsigned int const incoming = other.numStages > 0 ? 2 * other.numStages : 2 * other.maxStages;
    if (incoming <= 2 * maxStages)
    {
        other.getDelays(delays.data());
        return;
    }
    // More state than this cascade has room for: take what fits (the sections in use come first;
    // a source with no section in use gives zeros, which clear() has already written).
    if (other.numStages > 0 && maxStages > 0)
        std::memcpy(delays.data(), other.delays.data(), sizeof(T) * 2 * maxStages);
}

template <typename T>
void Biquad<T>::getDelays(T* dst) const
{
    if (numStages > 0)
    {
        std::memcpy(dst, delays.data(), sizeof(T) * 2 * numStages);
        return;
    }
    std::fill(dst, dst + 2 * maxStages, T(0));
}

template <typename T>
void Biquad<T>::process(T* samples, unsigned int n)
{
    if (numStages == 0)
        return;
    vTNW_activeSIMD->vBiquadProcess(samples, n, coefficients.data(), delays.data(), numStages);
}

template <typename T>
void Biquad<T>::setCoefficients(unsigned int stages, double const* values)
{
    // A cascade has no room beyond its maximum: extra sections are ignored.
    stages = std::min(stages, maxStages);
    if (stages != numStages)
    {
        numStages = stages;
        // Going from 4 sections to 2 with a maximum of 4 zeroes delays 4 to 7, so the dropped
        // sections keep no old state; the first two play on with theirs.
        for (unsigned int i = 2 * stages; i < 2 * maxStages; ++i)
            delays[i] = T(0);
    }
    for (unsigned int s = 0; s < stages; ++s)
    {
        // Five values become six: section 1 reads values 5 to 9 and fills coefficients 6 to 11.
        // The values must already be divided by a0, which is stored as 1.
        T* c = coefficients.data() + 6 * s;
        double const* v = values + 5 * s;
        c[0] = static_cast<T>(v[0]);
        c[1] = static_cast<T>(v[1]);
        c[2] = static_cast<T>(v[2]);
        c[3] = T(1);
        c[4] = static_cast<T>(v[3]);
        c[5] = static_cast<T>(v[4]);
    }
}

template <typename T>
void Biquad<T>::processSample(T* sample)
{
    T x = *sample;
    for (unsigned int s = 0; s < numStages; ++s)
    {
        T const* c = coefficients.data() + 6 * s;
        T* d = delays.data() + 2 * s;
        // Transposed direct form II. With b0 = 1, a1 = -0.5 and the rest 0, an input of 1 gives y
        // = 1 and leaves d[0] = 0.5, so a following 0 gives 0.5.
        T const y = (c[0] * x) + d[0];
        // Needs the old d[1], so it has to come before the next line overwrites it.
        d[0] = ((x * c[1]) + d[1]) - (c[4] * y);
        d[1] = (c[2] * x) - (c[5] * y);
        x = y;
    }
    *sample = x;
}

template <typename T>
Scalar<T>::~Scalar() = default;

template <typename T>
void Scalar<T>::processSample(T* sample)
{
    Biquad<T>::processSample(sample);
}

template <typename T>
Vectorized<T>::Vectorized() : implementation(std::make_unique<Implementation>())
{
}

template <typename T>
Vectorized<T>::Vectorized(unsigned int maxStages)
    : Biquad<T>(maxStages),
      implementation(std::make_unique<Implementation>())
{
}

template <typename T>
Vectorized<T>::Vectorized(Vectorized const& other)
    : Biquad<T>(other),
      implementation(std::make_unique<Implementation>())
{
}

template <typename T>
Vectorized<T>& Vectorized<T>::operator=(Vectorized const& other)
{
    Biquad<T>::operator=(other);
    return *this;
}

template <typename T>
Vectorized<T>::~Vectorized()
{
    implementation.reset();
}

template <typename T>
void Vectorized<T>::clear()
{
    Biquad<T>::clear();
}

template <typename T>
void Vectorized<T>::copyDelays(Biquad<T> const& other)
{
    Biquad<T>::copyDelays(other);
}

template <typename T>
void Vectorized<T>::getDelays(T* dst) const
{
    Biquad<T>::getDelays(dst);
}

template <typename T>
void Vectorized<T>::process(T* samples, unsigned int n)
{
    // The qualified name matters: a plain process(samples, n) would call this function again
    // without end.
    Biquad<T>::process(samples, n);
}

template <typename T>
void Vectorized<T>::setCoefficients(unsigned int stages, double const* values)
{
    Biquad<T>::setCoefficients(stages, values);
}

// The member templates are defined in this source file, so another sample type needs its own
// instantiations here to link.
template class Biquad<float>;
template class Biquad<double>;
template class Scalar<float>;
template class Scalar<double>;
template class Vectorized<float>;
template class Vectorized<double>;
} // namespace vTNW_biquad
