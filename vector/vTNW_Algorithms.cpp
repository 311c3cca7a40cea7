/*
 * Builds the exported array operations out of three sources: the platform's routines (P::), other
 * vTNW_ functions and the kernels of the active object. The work sits in templates in the unnamed
 * namespace, and the float and double overloads further down mostly forward to them. Many
 * operations run as several passes that use out as working storage, so out holds intermediate
 * values until the last pass, and an input read by a later pass must not share its memory. Several
 * helpers dereference vTNW_activeSIMD without a check, so the active object must be installed
 * before they are called.
 */
#include "vector/vTNW_Algorithms.h"

#include "platform/maths/TNWPlatformVector.h"

#include "vector/TNWDispatch.h"
#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace P = tnw::platform;

namespace
{
// Declared without a body, so using a constant with a type other than the two specialised below
// fails to compile.
template <typename T>
struct Constants;

// Each value is the one the level, phase and window conversions are defined with; they are
// written out rather than computed (20 / log(10) computed in double is one bit off).
template <>
struct Constants<float>
{
    // Turns a natural logarithm into decibels: for an amplitude of 10, 2.302585 x 8.685889 = 20.
    static constexpr float twentyOverLn10 = 8.68588924407959f;
    // The way back from decibels to an exponent of e: 20 x 0.115129 = 2.302585, and e to that
    // power is 10.
    static constexpr float ln10OverTwenty = 0.115129254758358f;
    static constexpr float ln2 = 0.6931471824645996f;
    static constexpr float pi = 3.1415927410125732f;
    static constexpr float twoPi = 6.2831854820251465f;
};

// Has one member more than the float version: twoOverPi is read only by vTNW_vWaveshapeAtan, which
// takes double, so a template that used it would not compile for float.
template <>
struct Constants<double>
{
    static constexpr double twentyOverLn10 = 8.685889638065037;
    static constexpr double ln10OverTwenty = 0.11512925464970228;
    static constexpr double ln2 = 0.6931471805599453;
    static constexpr double pi = 3.141592653589793;
    static constexpr double twoPi = 6.283185307179586;
    static constexpr double twoOverPi = 0.6366197723675814;
};

// out = ln(in) x c, in two passes.
template <typename T>
void scaledLog(T const* in, T c, T* out, unsigned int n)
{
    // in is read by this pass alone; the scaling then works on out. That is why butterworth can
    // pass the same array as in and out.
    vTNW_vLog(in, out, n);
    vTNW_vsMul(out, c, out, n);
}

// out = e^(in x c), in two passes.
template <typename T>
void expOfScaled(T const* in, T c, T* out, unsigned int n)
{
    // With c = ln(b) the result is b to the power in: for c = 0.693147 (ln 2) and in = 3 the
    // product is 2.0794 and the exponential gives 8.
    vTNW_vsMul(in, c, out, n);
    vTNW_vExp(out, out, n);
}

// std::fabs is an overloaded name from which runningMax could not deduce its Key type;
// magnitude<float> or magnitude<double> names one definite function.
template <typename T>
T magnitude(T v)
{
    return std::fabs(v);
}

// Carries the largest key met so far and stores it at every position, from the front, or from the
// back when reverse is set. With magnitudes as the key, {1, -3, 2} gives {1, 3, 3} forwards and
// {3, 3, 2} in reverse. Each input is read before the same position of out is written, so in and
// out may be the same array.
template <typename T, typename Key>
void runningMax(T const* in, T* out, unsigned int n, bool reverse, Key key)
{
    // Both directions start by reading an element, and for n = 0 the index n - 1 would wrap to the
    // largest unsigned value.
    if (n == 0)
        return;
    if (!reverse)
    {
        T m = key(in[0]);
        out[0] = m;
        for (unsigned int i = 1; i < n; ++i)
        {
            T const v = key(in[i]);
            // A NaN compares false, so a later NaN is skipped and the maximum carries on. A NaN in
            // the starting element stays in m, and then the whole output is NaN.
            if (v > m)
                m = v;
            out[i] = m;
        }
        return;
    }
    T m = key(in[n - 1]);
    out[n - 1] = m;
    // The test comes before the decrement, so the body sees n - 2 down to 0 without the unsigned
    // index dropping below zero. With n = 1 the body does not run.
    for (unsigned int i = n - 1; i-- > 0;)
    {
        T const v = key(in[i]);
        if (v > m)
            m = v;
        out[i] = m;
    }
}

// Magnitude response 1 / sqrt(1 + r^(2 x order)), where r is f / fc for a low-pass and fc / f for
// a high-pass. A low-pass of order 2 at f = 2 fc has r = 2, r^4 = 16 and a response of 1 /
// sqrt(17), about 0.2425. At f = fc the ratio is 1 and the response about 0.7071 whatever the
// order. fc and f must be in the same unit, and fc must not be zero for a low-pass.
template <typename T>
void butterworth(T fc, T order, bool highpass, T const* f, T* out, unsigned int n)
{
    // svDiv takes the scalar as numerator, giving fc / f per element. The low-pass multiplies by
    // one precomputed reciprocal instead of dividing for every element.
    if (highpass)
        vTNW_activeSIMD->svDiv(fc, f, out, n);
    else
        vTNW_vsMul(f, T(1) / fc, out, n);
    // The power is applied to the ratio itself, not to its square, hence twice the order.
    T const g = order + order;
    // Powers 0 and 1 need no logarithm. The fill for 0 also gives a defined result for a ratio of
    // 0, whose logarithm is not finite. A power of 1 (order 0.5) leaves the ratio as it is.
    if (g == T(0))
        vTNW_activeSIMD->vFill(out, T(1), n);
    else if (g != T(1))
    {
        // r^g is computed as e^(g x ln r), in place on out.
        scaledLog(out, g, out, n);
        vTNW_vExp(out, out, n);
    }
    vTNW_vsAdd(out, T(1), out, n);
    vTNW_vInvSqrt(out, out, n);
}

// Computes magnitude and angle, for example re = 3, im = 4 gives 5 and about 0.9273 radians. Block
// routines do the work when mag is a separate array; otherwise a scalar loop takes over.
template <typename T>
void cartToPolar(T const* re, T const* im, T* mag, T* phase, unsigned int n)
{
    // The distance pass fills the whole of mag before the angle pass reads re and im. If mag were
    // one of them, the angles would be computed from magnitudes.
    if (mag != re && mag != im)
    {
        vTNW_vDist(re, im, mag, n);
        vTNW_vAtan2(im, re, phase, n);
        return;
    }
    // mag overwrites an input: each element's inputs are read before its results are stored.
    for (unsigned int i = 0; i < n; ++i)
    {
        T const a = re[i];
        T const b = im[i];
        // A point at the origin gets angle 0 whatever the signs of its zeros; std::atan2(0.0,
        // -0.0) alone would return pi.
        T const angle = (a == T(0) && b == T(0)) ? T(0) : std::atan2(b, a);
        phase[i] = angle;
        mag[i] = std::sqrt(b * b + a * a);
    }
}

// The sine of the phase goes to im and the cosine to re, then both are multiplied in place by mag.
// mag = 2 with phase = pi / 2 gives re near 0 and im = 2.
template <typename T>
void polarToCart(T const* mag, T const* phase, T* re, T* im, unsigned int n)
{
    // re and im are overwritten here while mag is still to be read, so mag must not share memory
    // with either of them.
    vTNW_vSinCos(phase, im, re, n);
    vTNW_activeSIMD->vMul(mag, re, n);
    vTNW_activeSIMD->vMul(mag, im, n);
}

template <typename T>
void rangeToScaleOffset(TNWRange<T> from, TNWRange<T> to, T& s, T& o)
{
    s = (to.end - to.start) / (from.end - from.start);
    // Computes to.start - from.start x s with one rounding instead of two.
    o = std::fma(from.start, -s, to.start);
}

template <typename T>
T smallestNormal()
{
    // For floating-point types min() is the smallest positive normal number, about 1.18e-38 for
    // float, and not the most negative one.
    return std::numeric_limits<T>::min();
}

// The bodies of the exported operations that do more than one call, one template each; the float
// and double overloads below call them.

template <typename T>
bool allZero(T const* a, unsigned int n)
{
    // Written as a negated equality so that a NaN counts as non-zero. A negative zero counts as
    // zero, and n = 0 gives true.
    for (unsigned int i = 0; i < n; ++i)
        if (!(a[i] == T(0)))
            return false;
    return true;
}

// Compares by value, not by bits: +0 equals -0, and a NaN makes the result false even when a and b
// are the same array. Two empty arrays are equal.
template <typename T>
bool allEqual(T const* a, T const* b, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

template <typename T>
bool anyNaN(T const* a, unsigned int n)
{
    // A NaN is the one value that differs from itself. The test depends on IEEE comparisons, so
    // building with options that assume no NaN would let the compiler drop it.
    for (unsigned int i = 0; i < n; ++i)
        if (a[i] != a[i])
            return true;
    return false;
}

// Turns a into its running sums in place, with the first element included. The first value is
// folded into the second beforehand, and the first position is put back after the platform's sum.
// {1, 2, 3} becomes {1, 3, 3}, the sum then leaves 3 and 6 in the last two places, and restoring
// the 1 gives {1, 3, 6}.
template <typename T>
void inclusiveRunningSum(T* a, unsigned int n)
{
    // A single element is already its own sum, and the step below needs a[1] to exist.
    if (n < 2)
        return;
    // Must be saved before the call, which works in place and writes position 0 as well.
    T const first = a[0];
    a[1] = a[1] + a[0];
    T const one = 1;
    P::runningSum(a, 1, &one, a, 1, n);
    a[0] = first;
}

// Replaces values smaller in magnitude than the smallest normal number by +0, so -1e-40f loses its
// sign and a negative zero becomes a positive one. Normal values and infinities pass unchanged,
// and in may equal out.
template <typename T>
void flushSubnormals(T const* in, T* out, unsigned int n)
{
    T const tiny = smallestNormal<T>();
    for (unsigned int i = 0; i < n; ++i)
    {
        T const v = in[i];
        out[i] = std::fabs(v) < tiny ? T(0) : v; // NaN compares false and passes
    }
}

template <typename T>
void splitToComplex(T const* re, T const* im, TNWComplex<T>* out, unsigned int n)
{
    // The split-complex record holds non-const pointers, so const is cast away to build it. re and
    // im are the source of the conversion.
    P::SplitComplex<T> const z{const_cast<T*>(re), const_cast<T*>(im)};
    // The output is addressed as plain T values with a stride of 2, one re, im pair per element.
    // This relies on TNWComplex being two packed values, which TNWTypes.h asserts.
    P::splitToInterleaved(&z, 1, reinterpret_cast<T*>(out), 2, n);
}

// Spaces n points evenly with both ends included, so there are n - 1 steps: 0..1 with n = 5 has
// step 0.25 and gives 0, 0.25, 0.5, 0.75, 1.
template <typename T>
void linSpace(T* out, TNWRange<T> r, unsigned int n)
{
    // One point has no step: it is the start (the step formula would divide by zero).
    if (n == 1)
    {
        out[0] = r.start;
        return;
    }
    // With n = 0 the unsigned n - 1 wraps to a large divisor, not to zero, and the ramp is then
    // asked for no elements.
    T const step = (r.end - r.start) / static_cast<T>(n - 1u);
    vTNW_vRamp(r.start, step, out, n);
}

// The order of the comparison decides the NaN case: a NaN input is not less than s, so s is stored
// in its place.
template <typename T>
void minWithScalar(T const* in, T s, T* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = in[i] < s ? in[i] : s;
}

// memmove allows src and dst to overlap, which copyBlock below does not.
template <typename T>
void moveBlock(T const* src, T* dst, unsigned int n)
{
    // The C library requires valid pointers even for a size of 0, so an empty call, possibly with
    // null pointers, must not reach it.
    if (n != 0)
        std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void logBase2(T const* in, T* out, unsigned int n)
{
    vTNW_vLog(in, out, n);
    // Changes the base of the logarithm: for 8, 2.0794 / 0.693147 = 3.
    vTNW_vsDiv(out, Constants<T>::ln2, out, n);
}

template <typename T>
void powElementwise(T const* base, T const* exponent, T* out, unsigned int n)
{
    int const c = static_cast<int>(n);
    // The platform's power takes the exponent before the base and the count through a pointer to
    // int, so n must fit in an int. Swapping the two arrays would compile and compute
    // exponent^base.
    P::vecPow(out, exponent, base, &c);
}

// Raises each element to the same power through e^(p x ln x). That needs positive inputs even for
// whole powers: -3 with p = 2 has no real logarithm, while 3 gives e^(2.1972), which is 9 up to
// rounding.
template <typename T>
void constantPow(T const* in, T p, T* out, unsigned int n)
{
    // Any input, including 0 and NaN, gives 1 for p = 0, because in is not read.
    if (p == T(0))
    {
        vTNW_activeSIMD->vFill(out, T(1), n);
        return;
    }
    // Power 1 copies the values exactly, without the rounding of a logarithm and exponential, and
    // accepts any sign.
    if (p == T(1))
    {
        // memcpy must not be given overlapping arrays, and in place there is nothing to copy.
        if (in != out && n != 0)
            std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    scaledLog(in, p, out, n);
    vTNW_vExp(out, out, n);
}

// Divides by the period, keeps the fraction and scales back: 7.5 with period 2 becomes 3.75, then
// 0.75, then 1.5. The period must not be zero.
template <typename T>
void phaseWrap(T const* in, T period, T* out, unsigned int n)
{
    T const r = T(1) / period;
    vTNW_vsMul(in, r, out, n);
    vTNW_vFrac(out, out, n);
    vTNW_vsMul(out, period, out, n);
}

// Subtracts the nearest multiple of 2, which brings values into -1..1 by jumping to the other
// side: 1.5 is halved to 0.75, rounded to 1, turned into -2, and the sum is -0.5.
template <typename T>
void clipWrapII(T const* in, T* out, unsigned int n)
{
    vTNW_vsMul(in, T(0.5), out, n);
    vTNW_vRound(out, out, n);
    vTNW_vsMul(out, T(-2), out, n);
    // in is needed again after out was overwritten, so the two must be separate arrays.
    vTNW_activeSIMD->vAdd(out, in, out, n);
}

template <typename T>
void clipMirror(T const* in, T* out, unsigned int n)
{
    vTNW_vsMul(in, T(0.5), out, n);
    vTNW_vRound(out, out, n);
    vTNW_vsMul(out, T(2), out, n);
    vTNW_activeSIMD->vSub(out, in, out, n);
    // Taking the magnitude makes the direction of the subtraction above irrelevant; the sign comes
    // from in afterwards.
    vTNW_vAbs(out, out, n);
    vTNW_vCopySign(out, in, out, n);
}

template <typename T>
void wrapGreaterThan(T* x, T* thr, T* w, T* out, unsigned int n)
{
    // thr and w each point to a single value for the whole block, not to an array of n.
    T const t = *thr;
    T const negW = -*w;
    P::threshold<T>(x, 1, &t, out, 1, n);
    vTNW_vNeg(out, out, n);
    // w is read again here, after out has been written, so it must not point into out.
    vTNW_vsAdd(out, *w, out, n);
    // out = ((x + out) + (-w)) + out, each sum rounded on its own as in separate passes, without
    // using the caller's x or w as working space, so a second call wraps the same way.
    for (unsigned int i = 0; i < n; ++i)
    {
        // x is read after out has been filled, so x and out must be separate arrays.
        T const o = out[i];
        T s = x[i] + o;
        s = s + negW;
        out[i] = s + o;
    }
}

// Gives 0 or 1 per element, high in the middle half of each cycle: phase 0.1 becomes 0.35 and
// rounds to 0, 0.5 becomes 0.75 and rounds to 1, and 0.9 becomes 1.15, then 0.15, and rounds to 0.
// Without the quarter-cycle shift the high part would be the second half.
template <typename T>
void squareNorm(T* phase, T* out, unsigned int n)
{
    vTNW_vsAdd(phase, T(0.25), out, n);
    vTNW_vFrac(out, out, n);
    vTNW_vRound(out, out, n);
}

// Shapes a triangle with a power before rounding, so the exponent moves the switching point. A
// triangle value of 0.6 rounds to 1 with exponent 1, but with exponent 2 it becomes 0.36 and
// rounds to 0. exponent is an array with one entry per element.
template <typename T>
void squareNormBiased(T* phase, T* out, T* exponent, unsigned int n)
{
    vTNW_activeSIMD->vTriNorm(phase, out, n);
    int const c = static_cast<int>(n);
    // out serves as both base and result. The exponent comes before the base, and n must fit in an
    // int.
    P::vecPow(out, exponent, out, &c);
    vTNW_vRound(out, out, n);
}

// Computes 0.5 - 0.5 x cos(2 pi phase), a sine-shaped cycle between 0 and 1 that starts at its low
// point: phase 0 gives 0, 0.25 gives 0.5 and 0.5 gives 1.
template <typename T>
void sineNorm(T const* phase, T* out, unsigned int n)
{
    vTNW_vsMul(phase, Constants<T>::twoPi, out, n);
    vTNW_vCos(out, out, n);
    vTNW_vsMulsAdd(out, T(-0.5), T(0.5), out, n);
}

template <typename T>
void hann(T* w, unsigned int n, vTNW_vHann_Type type)
{
    P::hannWindow(w, n);
    // A Hann window averages one half over its period, so doubling brings the mean to 1. Other
    // types keep the window as the platform made it.
    if (type == vTNW_vHann_UnitMean)
        vTNW_vsMul(w, T(2), w, n);
}

// Computes sin(pi x) / (pi x), using x as working storage: afterwards x holds pi times its old
// values, with 1 where it was 0. x = 0.5 becomes 1.5708, its sine is 1 and the result about
// 0.6366. x and out must be separate, since the division needs both.
template <typename T>
void sincD(T* x, T* out, unsigned int n)
{
    vTNW_vsMul(x, Constants<T>::pi, x, n);
    vTNW_vSin(x, out, n);
    // At x = 0 the quotient would be 0 / 0. Setting both sides to 1 makes the division give the
    // limit, 1.
    for (unsigned int i = 0; i < n; ++i)
        if (x[i] == T(0))
        {
            out[i] = T(1);
            x[i] = T(1);
        }
    vTNW_vDiv(out, x, out, n);
}

// Complex exponential in split form: e^re is the magnitude, and the cosine and sine of im are
// multiplied by it. re = 0, im = pi gives mag = 1, outRe = -1 and outIm near 0. mag stays filled
// for the caller.
template <typename T>
void expComplex(T const* re, T const* im, T* mag, T* outRe, T* outIm, unsigned int n)
{
    // mag is written before im is read and is read again after outRe and outIm are written, so it
    // must not share memory with those three.
    vTNW_vExp(re, mag, n);
    vTNW_vSinCos(im, outIm, outRe, n);
    vTNW_activeSIMD->vMul(mag, outRe, n);
    vTNW_activeSIMD->vMul(mag, outIm, n);
}

template <typename T>
void mulOneMinus(T const* a, T const* b, T* out, unsigned int n)
{
    // Forms a x b - a, which the negation turns into a x (1 - b) without a temporary array: a = 8,
    // b = 0.25 gives 2 - 8 = -6, then 6.
    P::mulThenSub(a, 1, b, 1, a, 1, out, 1, n);
    vTNW_vNeg(out, out, n);
}

// Maps from onto to without clamping, so inputs outside from land outside to. For 20..40 onto
// 0..1, an input of 30 becomes 10, and 10 x 0.05 = 0.5. The ends of from must differ.
template <typename T>
void scaleRange(T const* in, TNWRange<T> from, T* out, TNWRange<T> to, unsigned int n)
{
    // Removing the start first makes an input equal to from.start come out as exactly to.start;
    // rangeToScaleOffset folds both shifts into one rounded offset instead.
    vTNW_vsAdd(in, -from.start, out, n);
    T const s = (to.end - to.start) / (from.end - from.start);
    vTNW_vsMulsAdd(out, s, to.start, out, n);
}

// Squares a Butterworth response of half the order, which gives 1 / (1 + r^order). Order 4 gives
// 0.5 at fc, and for a low-pass at twice fc it gives 1 / 17, about 0.0588.
template <typename T>
void linkwitzRiley(T fc, T order, bool highpass, T const* f, T* out, unsigned int n)
{
    butterworth(fc, order * T(0.5), highpass, f, out, n);
    vTNW_activeSIMD->vSq(out, n);
}

// Reduces the two ranges to one scale and offset for the whole block, then hands the lookup to the
// active class's extrapolating kernel. The ends of from must differ.
template <typename T>
void tabiExtrpRange(T const* x, TNWRange<T> from, TNWRange<T> to, T const* table, unsigned int M, T* out,
                    unsigned int n)
{
    T s, o;
    rangeToScaleOffset(from, to, s, o);
    vTNW_activeSIMD->vTabiExtrp(x, s, o, table, M, out, n);
}

// Bytewise copy for arrays that do not overlap; vTNW_vMove handles those that do. The empty case
// is skipped so that null pointers do not reach memcpy.
template <typename E>
void copyBlock(E const* src, E* dst, unsigned int n)
{
    if (n != 0)
        std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(E));
}

// Zero bytes represent 0 in the integer types and +0.0 in float and double, so one byte fill
// serves all the element types used below.
template <typename E>
void clearBlock(E* a, unsigned int n)
{
    if (n != 0)
        std::memset(a, 0, static_cast<std::size_t>(n) * sizeof(E));
}

template <typename E>
void fillEach(E* a, E v, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        a[i] = v;
}
} // namespace

bool vTNW_isZero(float const* a, unsigned int n) { return allZero(a, n); }
bool vTNW_isZero(double const* a, unsigned int n) { return allZero(a, n); }

bool vTNW_equals(float const* a, float const* b, unsigned int n) { return allEqual(a, b, n); }
bool vTNW_equals(double const* a, double const* b, unsigned int n) { return allEqual(a, b, n); }

bool vTNW_containsNaN(float const* a, unsigned int n) { return anyNaN(a, n); }
bool vTNW_containsNaN(double const* a, unsigned int n) { return anyNaN(a, n); }

// The platform takes the scale by address, so the address of the by-value parameter is passed; it
// is valid for the duration of the call.
void vTNW_vRunningSum(float const* in, float s, float* out, unsigned int n) { P::runningSum(in, 1, &s, out, 1, n); }
void vTNW_vRunningSum(double const* in, double s, double* out, unsigned int n) { P::runningSum(in, 1, &s, out, 1, n); }

void vTNW_vrsumMod(float* a, unsigned int n) { inclusiveRunningSum(a, n); }
void vTNW_vrsumMod(double* a, unsigned int n) { inclusiveRunningSum(a, n); }

void vTNW_vRunningMax(float const* in, float* out, unsigned int n, bool reverse)
{
    // The key is the value itself, so signs count: {1, -3, 2} gives {1, 1, 2}.
    runningMax(in, out, n, reverse, [](float v) { return v; });
}
void vTNW_vRunningMax(double const* in, double* out, unsigned int n, bool reverse)
{
    runningMax(in, out, n, reverse, [](double v) { return v; });
}

void vTNW_vRunningMaxMag(float const* in, float* out, unsigned int n, bool reverse)
{
    // The output holds magnitudes, not the signed elements they came from.
    runningMax(in, out, n, reverse, magnitude<float>);
}
void vTNW_vRunningMaxMag(double const* in, double* out, unsigned int n, bool reverse)
{
    runningMax(in, out, n, reverse, magnitude<double>);
}

void vTNW_vSlideWinSum(float const* in, float* out, unsigned int n, unsigned int w)
{
    P::slidingSum(in, 1, out, 1, n, w);
}
void vTNW_vSlideWinSum(double const* in, double* out, unsigned int n, unsigned int w)
{
    P::slidingSum(in, 1, out, 1, n, w);
}

void vTNW_vUndenormalize(float const* in, float* out, unsigned int n) { flushSubnormals(in, out, n); }
void vTNW_vUndenormalize(double const* in, double* out, unsigned int n) { flushSubnormals(in, out, n); }

void vTNW_vReverse(float* a, unsigned int n) { P::reverse(a, 1, n); }
void vTNW_vReverse(double* a, unsigned int n) { P::reverse(a, 1, n); }

// Positions arrive as floating-point values; a float represents every whole position exactly only
// up to 16777216.
void vTNW_vIndex(float const* table, float const* idx, float* out, unsigned int n)
{
    P::indexLookup(table, idx, 1, out, 1, n);
}
void vTNW_vIndex(double const* table, double const* idx, double* out, unsigned int n)
{
    P::indexLookup(table, idx, 1, out, 1, n);
}

void vTNW_vRealToComplex(float const* re, float const* im, TNWComplex<float>* out, unsigned int n)
{
    splitToComplex(re, im, out, n);
}
void vTNW_vRealToComplex(double const* re, double const* im, TNWComplex<double>* out, unsigned int n)
{
    splitToComplex(re, im, out, n);
}

void vTNW_vDist(float const* a, float const* b, float* out, unsigned int n) { P::distance(a, 1, b, 1, out, 1, n); }
void vTNW_vDist(double const* a, double const* b, double* out, unsigned int n) { P::distance(a, 1, b, 1, out, 1, n); }

void vTNW_vRamp(float start, float step, float* out, unsigned int n) { P::ramp(&start, &step, out, 1, n); }
void vTNW_vRamp(double start, double step, double* out, unsigned int n) { P::ramp(&start, &step, out, 1, n); }

void vTNW_vLinSpace(float* out, TNWRange<float> r, unsigned int n) { linSpace(out, r, n); }
void vTNW_vLinSpace(double* out, TNWRange<double> r, unsigned int n) { linSpace(out, r, n); }

void vTNW_vsMin(float const* in, float s, float* out, unsigned int n) { minWithScalar(in, s, out, n); }
void vTNW_vsMin(double const* in, double s, double* out, unsigned int n) { minWithScalar(in, s, out, n); }

// The maximum goes to the platform's threshold routine, while vTNW_vsMin above is a loop in this
// source; do not assume that the two treat a NaN alike.
void vTNW_vsMax(float const* in, float s, float* out, unsigned int n) { P::threshold(in, 1, &s, out, 1, n); }
void vTNW_vsMax(double const* in, double s, double* out, unsigned int n) { P::threshold(in, 1, &s, out, 1, n); }

void vTNW_vMove(float const* src, float* dst, unsigned int n) { moveBlock(src, dst, n); }
void vTNW_vMove(double const* src, double* dst, unsigned int n) { moveBlock(src, dst, n); }

void vTNW_vClr(float* a, int stride, unsigned int n) { P::clear(a, stride, n); }
void vTNW_vClr(double* a, int stride, unsigned int n) { P::clear(a, stride, n); }

// Amplitude 0.5 gives -0.693147 x 8.685889, about -6.02 dB. An amplitude of 0 has no finite level.
void vTNW_vAmpToDecibels(float const* in, float* out, unsigned int n)
{
    scaledLog(in, Constants<float>::twentyOverLn10, out, n);
}
void vTNW_vAmpToDecibels(double const* in, double* out, unsigned int n)
{
    scaledLog(in, Constants<double>::twentyOverLn10, out, n);
}

// Inverse of vTNW_vAmpToDecibels: -6.0206 x 0.115129 = -0.693147, and the exponential gives 0.5.
void vTNW_vDecibelsToAmp(float const* in, float* out, unsigned int n)
{
    expOfScaled(in, Constants<float>::ln10OverTwenty, out, n);
}
void vTNW_vDecibelsToAmp(double const* in, double* out, unsigned int n)
{
    expOfScaled(in, Constants<double>::ln10OverTwenty, out, n);
}

void vTNW_vLog2(float const* in, float* out, unsigned int n) { logBase2(in, out, n); }
void vTNW_vLog2(double const* in, double* out, unsigned int n) { logBase2(in, out, n); }

void vTNW_vExp2(float const* in, float* out, unsigned int n) { expOfScaled(in, Constants<float>::ln2, out, n); }
void vTNW_vExp2(double const* in, double* out, unsigned int n) { expOfScaled(in, Constants<double>::ln2, out, n); }

void vTNW_vExpConstBase(float base, float const* in, float* out, unsigned int n)
{
    // The logarithm of the base is taken once for the whole block, so base must be positive. Base
    // 10 with an input of 2 gives e^(4.60517) = 100.
    expOfScaled(in, std::log(base), out, n);
}
void vTNW_vExpConstBase(double base, double const* in, double* out, unsigned int n)
{
    expOfScaled(in, std::log(base), out, n);
}

void vTNW_vPow(float const* base, float const* exponent, float* out, unsigned int n)
{
    powElementwise(base, exponent, out, n);
}
void vTNW_vPow(double const* base, double const* exponent, double* out, unsigned int n)
{
    powElementwise(base, exponent, out, n);
}

void vTNW_vConstantPow(float const* in, float p, float* out, unsigned int n) { constantPow(in, p, out, n); }
void vTNW_vConstantPow(double const* in, double p, double* out, unsigned int n) { constantPow(in, p, out, n); }

void vTNW_vPhaseWrap(float const* in, float period, float* out, unsigned int n) { phaseWrap(in, period, out, n); }
void vTNW_vPhaseWrap(double const* in, double period, double* out, unsigned int n) { phaseWrap(in, period, out, n); }

// The same operation as vTNW_vPhaseWrap under another name; a change there changes this one too.
void vTNW_vConstantMod(float const* in, float period, float* out, unsigned int n)
{
    vTNW_vPhaseWrap(in, period, out, n);
}
void vTNW_vConstantMod(double const* in, double period, double* out, unsigned int n)
{
    vTNW_vPhaseWrap(in, period, out, n);
}

void vTNW_vClipWrapI(float const* in, float* out, unsigned int n) { vTNW_vFrac(in, out, n); }
void vTNW_vClipWrapI(double const* in, double* out, unsigned int n) { vTNW_vFrac(in, out, n); }

void vTNW_vClipWrapII(float const* in, float* out, unsigned int n) { clipWrapII(in, out, n); }
void vTNW_vClipWrapII(double const* in, double* out, unsigned int n) { clipWrapII(in, out, n); }

void vTNW_vClipMirror(float const* in, float* out, unsigned int n) { clipMirror(in, out, n); }
void vTNW_vClipMirror(double const* in, double* out, unsigned int n) { clipMirror(in, out, n); }

void vTNW_vWrapGreaterThan(float* x, float* thr, float* w, float* out, unsigned int n)
{
    wrapGreaterThan(x, thr, w, out, n);
}
void vTNW_vWrapGreaterThan(double* x, double* thr, double* w, double* out, unsigned int n)
{
    wrapGreaterThan(x, thr, w, out, n);
}

void vTNW_vSquareNorm(float* phase, float* out, unsigned int n) { squareNorm(phase, out, n); }
void vTNW_vSquareNorm(double* phase, double* out, unsigned int n) { squareNorm(phase, out, n); }

void vTNW_vSquareNormBiased(float* phase, float* out, float* exponent, unsigned int n)
{
    squareNormBiased(phase, out, exponent, n);
}
void vTNW_vSquareNormBiased(double* phase, double* out, double* exponent, unsigned int n)
{
    squareNormBiased(phase, out, exponent, n);
}

void vTNW_vSineNorm(float const* phase, float* out, unsigned int n) { sineNorm(phase, out, n); }
void vTNW_vSineNorm(double const* phase, double* out, unsigned int n) { sineNorm(phase, out, n); }

void vTNW_vHann(float* w, unsigned int n, vTNW_vHann_Type type) { hann(w, n, type); }
void vTNW_vHann(double* w, unsigned int n, vTNW_vHann_Type type) { hann(w, n, type); }

void vTNW_vSincD(float* x, float* out, unsigned int n) { sincD(x, out, n); }
void vTNW_vSincD(double* x, double* out, unsigned int n) { sincD(x, out, n); }

void vTNW_vExpComplex(float const* re, float const* im, float* mag, float* outRe, float* outIm, unsigned int n)
{
    expComplex(re, im, mag, outRe, outIm, n);
}
void vTNW_vExpComplex(double const* re, double const* im, double* mag, double* outRe, double* outIm, unsigned int n)
{
    expComplex(re, im, mag, outRe, outIm, n);
}

void vTNW_vCartToPolar(float const* re, float const* im, float* mag, float* phase, unsigned int n)
{
    cartToPolar(re, im, mag, phase, n);
}
void vTNW_vCartToPolar(double const* re, double const* im, double* mag, double* phase, unsigned int n)
{
    cartToPolar(re, im, mag, phase, n);
}

void vTNW_vPolarToCart(float const* mag, float const* phase, float* re, float* im, unsigned int n)
{
    polarToCart(mag, phase, re, im, n);
}
void vTNW_vPolarToCart(double const* mag, double const* phase, double* re, double* im, unsigned int n)
{
    polarToCart(mag, phase, re, im, n);
}

// Same computation as vTNW_vPolarToCart, with the same rule that mag must be separate from re and
// im.
void vTNW_vRect(float const* mag, float const* phase, float* re, float* im, unsigned int n)
{
    polarToCart(mag, phase, re, im, n);
}
void vTNW_vRect(double const* mag, double const* phase, double* re, double* im, unsigned int n)
{
    polarToCart(mag, phase, re, im, n);
}

void vTNW_vOneMinus(float const* in, float* out, unsigned int n) { vTNW_vsMulsAdd(in, float(-1), float(1), out, n); }
void vTNW_vOneMinus(double const* in, double* out, unsigned int n)
{
    vTNW_vsMulsAdd(in, double(-1), double(1), out, n);
}

void vTNW_vMulOneMinus(float const* a, float const* b, float* out, unsigned int n) { mulOneMinus(a, b, out, n); }
void vTNW_vMulOneMinus(double const* a, double const* b, double* out, unsigned int n) { mulOneMinus(a, b, out, n); }

void vTNW_vScale(float const* in, TNWRange<float> from, float* out, TNWRange<float> to, unsigned int n)
{
    scaleRange(in, from, out, to, n);
}
void vTNW_vScale(double const* in, TNWRange<double> from, double* out, TNWRange<double> to, unsigned int n)
{
    scaleRange(in, from, out, to, n);
}

void vTNW_vButterworthResp(float fc, float order, bool highpass, float const* f, float* out, unsigned int n)
{
    butterworth(fc, order, highpass, f, out, n);
}
void vTNW_vButterworthResp(double fc, double order, bool highpass, double const* f, double* out, unsigned int n)
{
    butterworth(fc, order, highpass, f, out, n);
}

void vTNW_vLinkwitzRileyResp(float fc, float order, bool highpass, float const* f, float* out, unsigned int n)
{
    linkwitzRiley(fc, order, highpass, f, out, n);
}
void vTNW_vLinkwitzRileyResp(double fc, double order, bool highpass, double const* f, double* out, unsigned int n)
{
    linkwitzRiley(fc, order, highpass, f, out, n);
}

void vTNW_vTabiExtrp(float const* x, TNWRange<float> from, TNWRange<float> to, float const* table, unsigned int M,
                     float* out, unsigned int n)
{
    tabiExtrpRange(x, from, to, table, M, out, n);
}
void vTNW_vTabiExtrp(double const* x, TNWRange<double> from, TNWRange<double> to, double const* table, unsigned int M,
                     double* out, unsigned int n)
{
    tabiExtrpRange(x, from, to, table, M, out, n);
}

void vTNW_vTabi(float const* x, TNWRange<float> from, TNWRange<float> to, float const* table, unsigned int M,
                float* out, unsigned int n)
{
    float s, o;
    rangeToScaleOffset(from, to, s, o);
    // Resolves to the overload that takes a scale and an offset, so this is not a recursive call.
    vTNW_vTabi(x, s, o, table, M, out, n); // the platform's lookup
}

void vTNW_vTabi(double const* x, TNWRange<double> from, TNWRange<double> to, double const* table, unsigned int M,
                double* out, unsigned int n)
{
    double s, o;
    rangeToScaleOffset(from, to, s, o);
    // Unlike the float overload, this one goes to the kernel of the active class, so the two
    // overloads can differ in more than precision.
    vTNW_activeSIMD->vTabi(x, s, o, table, M, out, n);
}

// The eight copies below share one rule: src and dst must not overlap.
void vTNW_vCopy(float const* src, float* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(double const* src, double* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(int const* src, int* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(unsigned int const* src, unsigned int* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(unsigned long const* src, unsigned long* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(bool const* src, bool* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(char const* src, char* dst, unsigned int n) { copyBlock(src, dst, n); }
void vTNW_vCopy(short const* src, short* dst, unsigned int n) { copyBlock(src, dst, n); }

void vTNW_vClr(float* a, unsigned int n) { clearBlock(a, n); }
void vTNW_vClr(double* a, unsigned int n) { clearBlock(a, n); }
void vTNW_vClr(unsigned int* a, unsigned int n) { clearBlock(a, n); }
void vTNW_vClr(int* a, unsigned int n) { clearBlock(a, n); }
void vTNW_vClr(char* a, unsigned int n) { clearBlock(a, n); }
void vTNW_vClr(short* a, unsigned int n) { clearBlock(a, n); }

void vTNW_vFill(unsigned int* a, unsigned int v, unsigned int n) { fillEach(a, v, n); }

void vTNW_vFill(int* a, int v, unsigned int n) { P::fillInt(&v, a, 1, n); }

void vTNW_vFill(char* a, char v, unsigned int n)
{
    // memset writes single bytes, which matches char, so n is also the size in bytes.
    if (n != 0)
        std::memset(a, v, n);
}

// Filled element by element, because a byte fill could produce only values whose two bytes are
// equal.
void vTNW_vFill(short* a, short v, unsigned int n) { fillEach(a, v, n); }

void vTNW_pause() { vTNW_activeSIMD->pause(); }

// Soft limiter kk x atan(in / kk) with kk = 2k / pi. The slope at 0 is 1, and since atan stays
// within pi / 2 the output stays within k. With k = 1, kk = 0.6366; an input of 1 becomes 1.5708,
// its arctangent is 1.0039 and the result about 0.639. k must not be zero, as kk is a divisor.
void vTNW_vWaveshapeAtan(double const* in, double k, double* out, unsigned int n)
{
    double const kk = k * Constants<double>::twoOverPi;
    vTNW_vsDiv(in, kk, out, n);
    vTNW_vAtan(out, out, n);
    vTNW_vsMul(out, kk, out, n);
}

void vTNW_vCartToPolarFast(float const* re, float const* im, float* mag, float* phase, unsigned int n)
{
    // Runs the same code as vTNW_vCartToPolar, so results and aliasing rules are identical.
    cartToPolar(re, im, mag, phase, n);
}

void vTNW_vRectFast(float const* mag, float const* phase, float* re, float* im, unsigned int n)
{
    polarToCart(mag, phase, re, im, n);
}

// Rotates towards higher indices: {1, 2, 3, 4} with shift 1 gives {4, 1, 2, 3}. The leading n -
// shift elements move up, then the tail of in fills the gap at the front.
template <typename T>
void vTNW_vCircShift(T const* in, unsigned int shift, T* out, unsigned int n)
{
    // Equal pointers are rejected before the length is looked at, so this throws even for n = 0.
    // Only the start addresses are compared; the caller must also keep partly overlapping arrays
    // out, because memcpy does not allow them.
    if (in == out)
        throw std::runtime_error("Overlapping arrays in vTNW_vCircShift");
    // A shift of n or more is not reduced modulo n: the call returns and leaves out untouched. The
    // test also keeps n - shift below from wrapping around.
    if (n <= shift)
        return;
    std::memcpy(out + shift, in, static_cast<std::size_t>(n - shift) * sizeof(T));
    std::memcpy(out, in + (n - shift), static_cast<std::size_t>(shift) * sizeof(T));
}

// The template's body lives in this source, so other sources can link only against the types
// instantiated here.
template void vTNW_vCircShift<float>(float const*, unsigned int, float*, unsigned int);
template void vTNW_vCircShift<double>(double const*, unsigned int, double*, unsigned int);
