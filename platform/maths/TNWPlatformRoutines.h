// The table of block routines of one instruction-set class. Each class's source builds one table
// with that class's flags; the functions of TNWPlatformVector.h call through the active table.
#pragma once

#include "platform/maths/TNWPlatformCPU.h"

namespace tnw::platform
{
using Stride = long;
using Length = unsigned long;

/// Split complex record: real parts first, imaginary parts second (not owned).
template <typename T>
struct SplitComplex
{
    T* realp;
    T* imagp;
};

/// The floating routines of one class for one element type, in the order of TNWPlatformVector.h.
template <typename T>
struct FloatingRoutines
{
    using Split = SplitComplex<T>;

    void (*add)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*mul)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*div)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*divScalar)(T const*, Stride, T const*, T*, Stride, Length);
    void (*mulScalar)(T const*, Stride, T const*, T*, Stride, Length);
    void (*addThenScale)(T const*, Stride, T const*, Stride, T const*, T*, Stride, Length);
    void (*scaleThenAdd)(T const*, Stride, T const*, T const*, T*, Stride, Length);
    void (*mulThenSub)(T const*, Stride, T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*neg)(T const*, Stride, T*, Stride, Length);
    void (*abs)(T const*, Stride, T*, Stride, Length);
    void (*frac)(T const*, Stride, T*, Stride, Length);
    void (*max)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*maxMag)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*min)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    void (*clip)(T const*, Stride, T const*, T const*, T*, Stride, Length);
    void (*thresholdToZero)(T const*, Stride, T const*, T*, Stride, Length);
    void (*threshold)(T const*, Stride, T const*, T*, Stride, Length);
    void (*thresholdSignedConstant)(T const*, Stride, T const*, T const*, T*, Stride, Length);
    void (*interpolateScalar)(T const*, Stride, T const*, Stride, T const*, T*, Stride, Length);
    void (*complexAbs)(Split const*, Stride, T*, Stride, Length);
    void (*complexMul)(Split const*, Stride, Split const*, Stride, Split const*, Stride, Length, int);
    void (*convolve)(T const*, Stride, T const*, Stride, T*, Stride, Length, Length);
    void (*distance)(T const*, Stride, T const*, Stride, T*, Stride, Length);

    void (*maxValue)(T const*, Stride, T*, Length);
    void (*minValue)(T const*, Stride, T*, Length);
    void (*maxMagValue)(T const*, Stride, T*, Length);
    void (*meanValue)(T const*, Stride, T*, Length);
    void (*rmsValue)(T const*, Stride, T*, Length);
    void (*sumValue)(T const*, Stride, T*, Length);
    void (*maxValueIndex)(T const*, Stride, T*, long*, Length);
    void (*maxMagValueIndex)(T const*, Stride, T*, long*, Length);
    void (*minValueIndex)(T const*, Stride, T*, long*, Length);

    void (*intToFloating)(int const*, Stride, T*, Stride, Length);
    void (*floatingToIntTrunc)(T const*, Stride, int*, Stride, Length);
    void (*floatingToIntNearest)(T const*, Stride, int*, Stride, Length);
    void (*floatingToShortTrunc)(T const*, Stride, short*, Stride, Length);
    void (*floatingToShortNearest)(T const*, Stride, short*, Stride, Length);
    void (*copyStrided)(int, T const*, int, T*, int);
    void (*interleavedToSplit)(T const*, Stride, Split const*, Stride, Length);
    void (*splitToInterleaved)(Split const*, Stride, T*, Stride, Length);

    void (*linearInterp)(T const*, T const*, Stride, T*, Stride, Length, Length);
    void (*quadraticInterp)(T const*, T const*, Stride, T*, Stride, Length, Length);
    void (*tableInterp)(T const*, Stride, T const*, T const*, T const*, Length, T*, Stride, Length);
    void (*indexLookup)(T const*, T const*, Stride, T*, Stride, Length);

    void (*runningSum)(T const*, Stride, T const*, T*, Stride, Length);
    void (*slidingSum)(T const*, Stride, T*, Stride, Length, Length);
    void (*reverse)(T*, Stride, Length);
    void (*ramp)(T const*, T const*, T*, Stride, Length);
    void (*clear)(T*, Stride, Length);
    void (*hannWindow)(T*, Length);

    void (*vecSin)(T*, T const*, int const*);
    void (*vecCos)(T*, T const*, int const*);
    void (*vecSinCos)(T*, T*, T const*, int const*);
    void (*vecExp)(T*, T const*, int const*);
    void (*vecLog)(T*, T const*, int const*);
    void (*vecAtan)(T*, T const*, int const*);
    void (*vecAtan2)(T*, T const*, T const*, int const*);
    void (*vecSqrt)(T*, T const*, int const*);
    void (*vecRsqrt)(T*, T const*, int const*);
    void (*vecFloor)(T*, T const*, int const*);
    void (*vecNearest)(T*, T const*, int const*);
    void (*vecCopySign)(T*, T const*, T const*, int const*);
    void (*vecPow)(T*, T const*, T const*, int const*);

    // The real FFT's passes between the half-length complex transform's interleaved bins and the
    // packed pair, with the twiddles cos(2 pi k / N) and -sin(2 pi k / N), scaled by a power of two.
    void (*fftRealUnpack)(T const*, T const*, T const*, unsigned long, T*, T*, T);
    void (*fftRealPack)(T const*, T const*, T const*, T const*, unsigned long, T*, T);
};

/// Every routine of one class.
struct RoutineTable
{
    InstructionSet set;
    FloatingRoutines<float> f32;
    FloatingRoutines<double> f64;
    void (*addInt)(int const*, Stride, int const*, Stride, int*, Stride, Length);
    void (*fillInt)(int const*, int*, Stride, Length);
    void (*doubleToFloat)(double const*, Stride, float*, Stride, Length);
    void (*floatToDouble)(float const*, Stride, double*, Stride, Length);
};

/// The table of a class (Generic for a class this build lacks, which never happens on x86-64).
RoutineTable const& routinesFor(InstructionSet set);

/// The active table: Generic until the load has chosen the processor's class.
extern RoutineTable const* activeRoutines;

template <typename T>
inline FloatingRoutines<T> const& active();
template <>
inline FloatingRoutines<float> const& active<float>()
{
    return activeRoutines->f32;
}
template <>
inline FloatingRoutines<double> const& active<double>()
{
    return activeRoutines->f64;
}
} // namespace tnw::platform
