#include "dsp/TNWEasingFloat.h"

#include "vector/vTNW_Algorithms.h"
#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/// ln 10 / 20: decibels to the exponent of a gain.
template <typename T>
constexpr T decibelExponent();
template <>
constexpr float decibelExponent<float>()
{
    return 0.115129255f;
}
template <>
constexpr double decibelExponent<double>()
{
    return 0.11512925464970228;
}

template <typename T>
constexpr T ln2 = T(0.69314718055994530942);
template <typename T>
constexpr T halfPi = T(1.57079632679489661923);
template <typename T>
constexpr T sqrt2 = T(1.41421356237309504880);

/// A sample count from a computed length: NaN and anything below 1 give 0, anything beyond the
/// counter's range its largest value (a zero or infinite rate must not make the conversion
/// undefined).
template <typename T>
unsigned int toSampleCount(T v)
{
    if (!(v > T(0)))
        return 0;
    if (v >= T(4294967295.0))
        return UINT_MAX;
    return static_cast<unsigned int>(v);
}
} // namespace

template <typename T>
TNWEasingFloat<T>::TNWEasingFloat(TNWAudioConfig const& config)
    : TNWAudioBase(config),
      rate(T(10.0 / config.sampleRate)),
      // One value at least: the operations are applied for one sample from construction on.
      values(std::max(config.blockSize, 1u), true)
{
    applyOperations(1);
}

template <typename T>
void TNWEasingFloat<T>::setTarget(T x, T rampFactor)
{
    // A NaN or infinite target would make the ramp length undefined; it is not a value to head for.
    if (!std::isfinite(x))
        return;
    if (jumpNext || std::isinf(rate))
    {
        jumpTo(x);
        return;
    }

    // A redirected ramp stays between the old and the new target: the carried slope must not
    // overshoot either.
    const bool running = ramping;
    rampLowerLimit = TNWChecked<T>();
    rampUpperLimit = TNWChecked<T>();
    if (running && current > target)
        rampLowerLimit = std::min(target, x);
    if (running && target > current)
        rampUpperLimit = std::max(target, x);

    if (x == current)
    {
        ramping = false;
        return;
    }
    const T minimumLength = std::ceil(span / rate * rampFactor);
    rampTo(toSampleCount(minimumLength), x);
}

template <typename T>
void TNWEasingFloat<T>::rampTo(unsigned int length, T x)
{
    const bool midRamp = ramping && rampLength > 0 && rampPosition < rampLength;
    target = x;
    const T c = current;
    const T d = rate;
    const double b = midRamp ? double(rampPosition) / double(rampLength) : 1.0;

    // The slope limit: |x - c| / rate samples at least, and never fewer than one.
    const T difference = x - c;
    const T limitedDifference = std::min(std::max(difference, -d), d);
    const unsigned int slopeLength = std::max(1u, toSampleCount(std::ceil(difference / limitedDifference)));
    rampLength = std::max(length, slopeLength);
    rampPosition = 0;

    // The old ramp's slope in normalised time at the point reached starts the new cubic.
    double f = 0.0;
    if (midRamp && b != 1.0)
        f = (3.0 * double(cubicA) * b + 2.0 * double(cubicB)) * b + double(cubicC);

    cubicD = c;
    cubicA = T(2.0 * (double(c) - double(x)) + f);
    cubicB = T(3.0 * (double(x) - double(c)) - 2.0 * f);
    cubicC = T(f);
    ramping = true;
}

template <typename T>
void TNWEasingFloat<T>::jumpTo(T v)
{
    current = v;
    target = v;
    output = v;
    ramping = false;
    rampLowerLimit = TNWChecked<T>();
    rampUpperLimit = TNWChecked<T>();
    applyOperations(1);
}

template <typename T>
T TNWEasingFloat<T>::limited(T v) const
{
    if (lowerLimit.isValid())
        v = std::max(v, lowerLimit.get());
    else if (rampLowerLimit.isValid())
        v = std::max(v, rampLowerLimit.get());
    if (upperLimit.isValid())
        v = std::min(v, upperLimit.get());
    else if (rampUpperLimit.isValid())
        v = std::min(v, rampUpperLimit.get());
    return v;
}

template <typename T>
void TNWEasingFloat<T>::processChanging(unsigned int n)
{
    assert(n <= values.size());
    if (ramping && rampPosition >= rampLength)
        ramping = false;

    // Settled as before: a block costs nothing (no operations, no refill).
    if (!ramping && settledAsBefore(n))
    {
        jumpNext = false;
        return;
    }

    if (ramping && n != 0)
    {
        bufferValid = false;
        T* u = values.data();
        // Normalised ramp time (position + 1 + i) / length: whole numbers divided once, so the
        // values do not depend on how the ramp is cut into blocks.
        const unsigned int inside = std::min(n, rampLength - rampPosition);
        vTNW_vRamp(T(rampPosition + 1u), T(1), u, inside);
        vTNW_vsDiv(u, T(rampLength), u, inside);
        if (inside < n)
            vTNW_vFill(u + inside, T(1), n - inside);
        rampPosition += inside;

        const T coefficients[4] = {cubicA, cubicB, cubicC, cubicD};
        vTNW_vPoly(u, coefficients, 4, u, n);

        const bool hasLower = lowerLimit.isValid() || rampLowerLimit.isValid();
        const bool hasUpper = upperLimit.isValid() || rampUpperLimit.isValid();
        if (hasLower || hasUpper)
        {
            constexpr T inf = std::numeric_limits<T>::infinity();
            const T lo =
                lowerLimit.isValid() ? lowerLimit.get() : (rampLowerLimit.isValid() ? rampLowerLimit.get() : -inf);
            const T hi =
                upperLimit.isValid() ? upperLimit.get() : (rampUpperLimit.isValid() ? rampUpperLimit.get() : inf);
            vTNW_vClip(u, lo, hi, u, n);
        }

        if (rampPosition == rampLength)
        {
            current = limited(target);
            u[n - 1] = current;
        }
        else
        {
            current = u[n - 1];
        }
    }

    output = current;
    applyOperations(n);
    jumpNext = false;
}

template <typename T>
bool TNWEasingFloat<T>::partnerRamps() const
{
    for (BinaryOperation const& op : binaryOperations)
        if (op.partner->isRamping())
            return true;
    return false;
}

template <typename T>
bool TNWEasingFloat<T>::partnersAsBefore() const
{
    for (std::size_t k = 0; k < binaryOperations.size(); ++k)
    {
        TNWEasingFloat const& partner = *binaryOperations[k].partner;
        if (partner.isRamping() || !(partner.output == settledPartners[k]))
            return false;
    }
    return true;
}

template <typename T>
void TNWEasingFloat<T>::addOperation(int code)
{
    unaryOperations.push_back(code);
    operationOrder.push_back({false, static_cast<unsigned int>(unaryOperations.size() - 1)});
    settledKnown = false;
}

template <typename T>
void TNWEasingFloat<T>::addOperation(int type, TNWEasingFloat* partner)
{
    if (partner == nullptr)
        return;
    for (BinaryOperation const& op : partner->binaryOperations)
        if (op.partner == this)
            return;
    binaryOperations.push_back({type, partner});
    operationOrder.push_back({true, static_cast<unsigned int>(binaryOperations.size() - 1)});
    settledPartners.resize(binaryOperations.size());
    settledKnown = false;
}

template <typename T>
void TNWEasingFloat<T>::applyOperations(unsigned int n)
{
    if (isRamping() && n != 0)
    {
        // Per sample: this value's ramp, or its settled value beside a ramping partner.
        if (!ramping)
        {
            vTNW_vFill(values.data(), output, n);
            bufferValid = false;
        }
        for (OperationEntry const& e : operationOrder)
        {
            if (e.binary)
                applyBinary(binaryOperations[e.position], n);
            else
                applyUnary(unaryOperations[e.position], n);
        }
        output = values[n - 1];
        settledKnown = false;
        return;
    }

    // Settled: one scalar pass; the buffer is refilled only when the value or the length changed.
    T x = output;
    settledFrom = x;
    for (std::size_t k = 0; k < binaryOperations.size(); ++k)
        settledPartners[k] = binaryOperations[k].partner->output;
    settledKnown = true;
    for (OperationEntry const& e : operationOrder)
    {
        if (e.binary)
        {
            BinaryOperation const& op = binaryOperations[e.position];
            const T p = op.partner->output;
            switch (op.type)
            {
            case 0:
                x = x * p;
                break;
            case 1:
                x = x / p;
                break;
            case 2:
                x = std::pow(x, p);
                break;
            case 3:
                x = std::pow(p, x);
                break;
            default:
                break;
            }
        }
        else
        {
            switch (unaryOperations[e.position])
            {
            case 0:
                x = std::exp(x * decibelExponent<T>());
                break;
            case 1:
                x = std::exp(x);
                break;
            case 2:
                x = std::pow(T(2), x);
                break;
            case 3:
                x = std::fabs(x);
                break;
            case 4:
                x = x * x;
                break;
            case 5:
                x = std::sqrt(x);
                break;
            case 6:
                x = std::pow(x, T(1) / T(3));
                break;
            case 7:
                x = std::pow(x, T(0.25));
                break;
            case 8:
                x = T(1) - x;
                break;
            case 9:
                x = std::log(x);
                break;
            default:
                break;
            }
        }
    }
    output = x;
    if (!(bufferValid && filledValue == output && filledCount >= n))
        vTNW_vFill(values.data(), output, n);
    filledValue = output;
    filledCount = n;
    bufferValid = true;
}

template <typename T>
void TNWEasingFloat<T>::applyUnary(int code, unsigned int n)
{
    T* u = values.data();
    switch (code)
    {
    case 0:
        vTNW_vsMul(u, decibelExponent<T>(), u, n);
        vTNW_vExp(u, u, n);
        break;
    case 1:
        vTNW_vExp(u, u, n);
        break;
    case 2:
        vTNW_vsMul(u, ln2<T>, u, n);
        vTNW_vExp(u, u, n);
        break;
    case 3:
        vTNW_vAbs(u, u, n);
        break;
    case 4:
        vTNW_vSq(u, n);
        break;
    case 5:
        vTNW_vSqrt(u, u, n);
        break;
    case 6:
        vTNW_vLog(u, u, n);
        vTNW_vsDiv(u, T(3), u, n);
        vTNW_vExp(u, u, n);
        break;
    case 7:
        vTNW_vLog(u, u, n);
        vTNW_vsMul(u, T(0.25), u, n);
        vTNW_vExp(u, u, n);
        break;
    case 8:
        vTNW_vsMulsAdd(u, T(-1), T(1), u, n);
        break;
    case 9:
        vTNW_vLog(u, u, n);
        break;
    default:
        break;
    }
}

template <typename T>
void TNWEasingFloat<T>::applyBinary(BinaryOperation const& op, unsigned int n)
{
    T* u = values.data();
    T const* p = op.partner->values.data();
    switch (op.type)
    {
    case 0:
        vTNW_vMul(p, u, n);
        break;
    case 1:
        vTNW_vDiv(u, p, u, n);
        break;
    case 2:
        vTNW_vPow(u, p, u, n);
        break;
    case 3:
        vTNW_vPow(p, u, u, n);
        break;
    default:
        break;
    }
}

template <typename T>
void TNWEasingFloat<T>::reset()
{
    jumpNext = true;
    TNWAudioBase::reset();
}

template <typename T>
void TNWEasingFloat<T>::crossfadeEqualPower(T* scratch, T const* to, T const* from, T* out, unsigned int n) const
{
    if (n == 0)
        return;
    if (isRamping())
    {
        if (to == from)
        {
            // One signal on both sides (possibly `out` too): out = to x (sin + cos), with
            // sin(theta) + cos(theta) = sqrt 2 x sin(theta + pi/4), so no input is needed twice.
            vTNW_vsMulsAdd(values.data(), halfPi<T>, halfPi<T> / T(2), scratch, n);
            vTNW_vSin(scratch, scratch, n);
            vTNW_vsMul(scratch, sqrt2<T>, scratch, n);
            vTNW_vMul(to, scratch, out, n);
            return;
        }
        // out = first x w1(theta) + second x w2(theta). When out is `from`, `from` must be scaled
        // first, before it is overwritten; otherwise `to` goes first.
        const bool fromFirst = out == from && out != to;
        T const* first = fromFirst ? from : to;
        T const* second = fromFirst ? to : from;
        auto weight = [&](bool sine) {
            vTNW_vsMul(values.data(), halfPi<T>, scratch, n);
            if (sine)
                vTNW_vSin(scratch, scratch, n);
            else
                vTNW_vCos(scratch, scratch, n);
        };
        weight(!fromFirst);
        vTNW_vMul(first, scratch, out, n);
        weight(fromFirst);
        vTNW_vMulAdd(second, scratch, out, out, n);
        return;
    }

    const T v = values[0];
    const std::size_t bytes = std::size_t(n) * sizeof(T);
    // Settled at an end the result is one input exactly, also when out already is that input.
    if (v == T(0))
    {
        if (from != out)
            std::memcpy(out, from, bytes);
        return;
    }
    if (v == T(1))
    {
        if (to != out)
            std::memcpy(out, to, bytes);
        return;
    }
    const T theta = v * halfPi<T>;
    vTNW_vsMulsMulAdd(to, std::sin(theta), from, std::cos(theta), out, n);
}

template class TNWEasingFloat<float>;
template class TNWEasingFloat<double>;
