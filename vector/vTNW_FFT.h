// Fast Fourier transforms of power-of-two lengths: forward and inverse, real and complex, float
// and double. A transform object is made once for a length N (planning and allocation happen
// then, never on the audio path) and executed any number of times on caller-owned arrays.
//
// Definitions: X[k] = sum x[n] e^(-2 pi i k n / N); the unnormalised inverse y[n] = sum X[k]
// e^(+2 pi i k n / N), so y = N x when X is the transform of x.
//
// Packed real spectrum (N/2 values in each of re and im): re[0] = X[0] (DC), im[0] = X[N/2]
// (Nyquist), re[k], im[k] = X[k] for 1 <= k < N/2.
//
// Scaling of the results:
//   class      execute   executeRaw   executeTrue
//   Fwd_RtoC   X         X            X / N
//   Fwd_CtoC   X         X            X / N
//   Inv_CtoC   y / N     y            y
//   Inv_CtoR   y / N     y            y
// so forward execute then inverse execute (or executeTrue then executeTrue) returns the input.
//
// Lengths: a length that is not a power of two throws std::runtime_error("vTNW_FFT: FFT length is
// not a power of two"). Length 0 is accepted and its transforms write nothing; the real transforms
// of length 1 write nothing either (they need N >= 2); the complex ones of length 1 copy.
//
// Threads: one object's executes must not overlap (they use its work arrays); distinct objects
// may run on different threads at once. Construction may happen on any thread.
#pragma once

#include "platform/maths/TNWPlatformFFT.h"

#include "vector/TNWTypes.h"

#include <cstdint>

namespace vTNW_FFT
{
enum DataType : int
{
    Real = 0,
    Complex = 1
};

enum Scaling : int
{
    ScaleForward = 0, ///< the factor 1/N belongs to the forward transform
    ScaleInverse = 1  ///< the factor 1/N belongs to the inverse transform; any other value acts as ScaleForward
};

/// Smallest power of two not below n, in 32-bit unsigned arithmetic (0 for 0 and above 2^31).
unsigned int nextPowerOfTwo(unsigned int n);
/// Base-2 logarithm of n truncated to an integer; 0 for n = 0.
int log2Length(unsigned int n);

/// Per-length state, deletable through this base.
template <typename T>
class FFTDataBase
{
public:
    virtual ~FFTDataBase();

    std::int32_t log2N = 0; ///< log2 of the length, truncated
    std::uint32_t N = 0;    ///< the transform length

protected:
    FFTDataBase() = default;
};

/// The platform setup and work arrays of one transform length. The DSP runs transforms on them
/// directly (tnw::platform::fftRealForward etc. on `*setup` and `split`; see toPlatform).
template <DataType D, typename T>
class FFTData : public FFTDataBase<T>
{
public:
    /// Checks the length, plans the transforms and allocates the work arrays; throws
    /// std::runtime_error for a length that is not a power of two (before anything is made) and
    /// std::bad_alloc when planning or allocation fails (after releasing what was made).
    explicit FFTData(unsigned int N);
    ~FFTData() override;
    FFTData(FFTData const&) = delete;
    FFTData& operator=(FFTData const&) = delete;

    /// Makes a new setup for 2^log2n (releasing the current one).
    void init(unsigned int log2n);

    /// Work pair of (N & ~1) + 2 values per array: the split form of real data and the result of
    /// the real transforms.
    TNWSplitComplex<T> split{nullptr, nullptr};
    /// Scratch pair of tempLength values per array (4 x min(N, 16384)) for callers' own work
    /// around the transforms; the platform transforms carry their own working arrays.
    TNWSplitComplex<T> temp{nullptr, nullptr};
    unsigned long tempLength = 0;
    /// Plans for this length; null for length 0.
    tnw::platform::FFTSetup<T>* setup = nullptr;
};

/// The platform's view of a split pair.
template <typename T>
tnw::platform::SplitComplex<T> toPlatform(TNWSplitComplex<T> const& z)
{
    return {z.realp, z.imagp};
}

/// What the four transform classes share: the state of one length, made at construction and
/// released with the object, and the scale factor of each scaling convention.
template <DataType D, typename T, bool Forward>
class FFTTransform
{
public:
    explicit FFTTransform(unsigned int N);
    ~FFTTransform();
    FFTTransform(FFTTransform const&) = delete;
    FFTTransform& operator=(FFTTransform const&) = delete;

    /// The factor 1/N where the convention puts it on this direction, else 1.
    T getScale(Scaling s) const;
    FFTData<D, T>* getData() const { return static_cast<FFTData<D, T>*>(data); }

protected:
    FFTDataBase<T>* data;
};

/// Forward transform of N real values to the packed spectrum.
template <typename T>
class Fwd_RtoC : public FFTTransform<Real, T, true>
{
public:
    using FFTTransform<Real, T, true>::FFTTransform;

    /// re, im: N/2 values each, packed X.
    void execute(T const* in, T* re, T* im);
    void executeRaw(T const* in, T* re, T* im);
    /// Packed X / N.
    void executeTrue(T const* in, T* re, T* im);
    /// Leaves the packed 2X in the state's split pair; writes no caller array.
    void execute(T const* in);
};

/// Forward complex transform of N points.
template <typename T>
class Fwd_CtoC : public FFTTransform<Complex, T, true>
{
public:
    using FFTTransform<Complex, T, true>::FFTTransform;

    void execute(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm);
};

/// Inverse complex transform of N points.
template <typename T>
class Inv_CtoC : public FFTTransform<Complex, T, false>
{
public:
    using FFTTransform<Complex, T, false>::FFTTransform;

    void execute(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm);
    void executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm);
};

/// Inverse transform of a packed spectrum to N real values.
template <typename T>
class Inv_CtoR : public FFTTransform<Real, T, false>
{
public:
    using FFTTransform<Real, T, false>::FFTTransform;

    /// re, im: N/2 values each (packed, not changed); out: N values.
    void execute(T const* re, T const* im, T* out);
    void executeRaw(T const* re, T const* im, T* out);
    void executeTrue(T const* re, T const* im, T* out);
    /// No effect.
    void execute(T const*, T*) {}
};

/// Fwd_RtoC<T>::execute on a state without a transform object.
template <typename T>
void Fwd_RtoC_execute(FFTData<Real, T>* data, T const* in, T* re, T* im);
/// Inv_CtoR<T>::executeRaw on a state without a transform object.
template <typename T>
void Inv_CtoR_execute(FFTData<Real, T>* data, T const* re, T const* im, T* out);

extern template class FFTDataBase<float>;
extern template class FFTDataBase<double>;
extern template class FFTData<Real, float>;
extern template class FFTData<Real, double>;
extern template class FFTData<Complex, float>;
extern template class FFTData<Complex, double>;
extern template class FFTTransform<Real, float, true>;
extern template class FFTTransform<Real, double, true>;
extern template class FFTTransform<Complex, float, true>;
extern template class FFTTransform<Complex, double, true>;
extern template class FFTTransform<Real, float, false>;
extern template class FFTTransform<Real, double, false>;
extern template class FFTTransform<Complex, float, false>;
extern template class FFTTransform<Complex, double, false>;
extern template class Fwd_RtoC<float>;
extern template class Fwd_RtoC<double>;
extern template class Fwd_CtoC<float>;
extern template class Fwd_CtoC<double>;
extern template class Inv_CtoC<float>;
extern template class Inv_CtoC<double>;
extern template class Inv_CtoR<float>;
extern template class Inv_CtoR<double>;
} // namespace vTNW_FFT
