// Platform radix-2 FFT on split-complex data.
//
// A setup is made once per transform length N = 2^log2n (never on the audio path) and serves
// transforms of exactly that length. Conventions, with X[k] = sum x[n] e^(-2 pi i k n / N) and
// the unnormalised inverse y[n] = sum X[k] e^(+2 pi i k n / N):
// - Complex transforms are unnormalised in both directions.
// - Real data of N values is held as N/2 pairs in a split array: realp[j] = x[2j], imagp[j] = x[2j + 1].
// - A real spectrum is held packed in N/2 pairs: realp[0] = DC, imagp[0] = Nyquist (both real),
//   realp[k], imagp[k] = bin k for 1 <= k < N/2.
// - The real forward transform on split pairs yields the packed form of 2X (twice the DFT); the
//   real inverse of a packed X yields y, the unnormalised inverse. Forward then inverse gives 2N x.
// - Real transforms need N >= 2; complex transforms accept N >= 1.
// - The setup carries its own working arrays: callers pass no scratch, and any array alignment is
//   accepted.
//
// Threads: making and destroying setups is serialised internally and may happen on any thread.
// A setup's transforms use its working arrays, so one setup serves one thread at a time;
// distinct setups may run on different threads at once. The complex transforms allocate nothing
// and take no lock, so a filter may be designed on the audio thread.
#pragma once

#include "platform/maths/TNWPlatformVector.h"

#include <memory>

namespace tnw::platform
{
enum class FFTDirection
{
    Forward = 1,
    Inverse = -1
};

/// Plans for one length and precision (float or double).
template <typename T>
class FFTSetup
{
public:
    /// Plans every transform of length 2^log2n (or takes the plans another setup of the length made);
    /// throws std::bad_alloc when planning fails.
    explicit FFTSetup(unsigned log2n);
    ~FFTSetup();
    FFTSetup(FFTSetup const&) = delete;
    FFTSetup& operator=(FFTSetup const&) = delete;

    unsigned log2Length() const { return log2n; }
    unsigned long length() const { return 1ul << log2n; }

    struct Plans;
    Plans const& planSet() const { return *plans; }

private:
    unsigned log2n;
    std::unique_ptr<Plans> plans;
};

/// Complex transform of N points from in to out (in == out: in place).
template <typename T>
void fftComplex(FFTSetup<T> const& setup, SplitComplex<T> const* in, SplitComplex<T> const* out,
                FFTDirection direction);

/// Real forward transform in place: z holds N real values as N/2 pairs; afterwards the packed 2X.
template <typename T>
void fftRealForward(FFTSetup<T> const& setup, SplitComplex<T> const* z);

/// Real inverse transform from a packed spectrum in to N real values as N/2 pairs in out
/// (in == out allowed); in is not changed unless it is out.
template <typename T>
void fftRealInverse(FFTSetup<T> const& setup, SplitComplex<T> const* in, SplitComplex<T> const* out);

/// Real forward transform of N contiguous values x into the packed X x scale (not doubled): N/2
/// values each in re and im. x is read completely before re and im are written. scale must be
/// a power of two (it is applied exactly, as a separate multiplication would be).
template <typename T>
void fftRealToPacked(FFTSetup<T> const& setup, T const* x, T* re, T* im, T scale = T(1));

/// Real inverse transform of a packed X (N/2 values each in re and im, not changed) into N
/// contiguous values y x scale (unnormalised for scale 1). scale must be a power of two: scaling
/// the spectrum by it scales every step of the transform exactly, so the result is the same as
/// multiplying y afterwards.
template <typename T>
void fftPackedToReal(FFTSetup<T> const& setup, T const* re, T const* im, T* y, T scale = T(1));

extern template class FFTSetup<float>;
extern template class FFTSetup<double>;
} // namespace tnw::platform
