// Radix-2 transforms behind TNWPlatformFFT.h, on FFTW.
//
// FFTW's plans are tied to the arrays they were made for: executing one on other arrays needs the
// same alignment and, for split complex data, the same distance between the real and imaginary
// arrays. Callers' arrays promise neither, so every setup carries its own working arrays, planned
// once and executed on them. The real transforms read or write their real side straight from or
// into a caller's array whenever that array has FFTW's preferred alignment (a single array, so
// there is no distance to match), saving a copy.
// FFTW's planner is not thread-safe: planning and plan destruction hold one process-wide lock.
// The plans and twiddles of a length are made once and shared by every setup of that length (each
// keeps its own working arrays): the first setup of a length costs the planning, the others little.
//
// FFTW keeps global state of its own beside the plans: its planner, with the solvers it registered
// and the wisdom it gathered, made at the first planning and kept until fftw_cleanup. A plug-in's
// library comes and goes with its host's scans and projects, and FFTW would go with it: each load
// would leave a planner behind, lost. So FFTW is linked statically (platform/maths/CMakeLists.txt):
// the library that links this file holds a copy of FFTW of its own, with its symbols local to it
// (the plug-in exports its entry points alone), whose planner no other code in the process shares.
// When the last plans of a precision go, that planner is released (FFTW's cleanup, under the
// planner's lock) and the next setup makes a fresh one, importing the system wisdom again, so that
// plans, and results, are the same as before. fftw_cleanup would be unsafe on a shared libfftw3:
// it invalidates every plan of the process, another plug-in's among them. A program that calls
// FFTW itself beside this file shares the copy, and must keep a setup alive while its own plans
// live (the FFT benchmark does).
//
// The complex transforms are this file's own radix-2 passes over the setup's twiddles, not FFTW's:
// for some lengths FFTW's estimated complex plans take a buffer from the heap at every execution
// (its buffered solvers, when the buffer is too large for the stack), and the audio thread runs
// complex transforms when a filter is designed anew. Only designs run them, so their speed matters
// little; the real transforms, which the convolvers run every block, stay on FFTW.
//
// Plans are estimated, never measured: DSP objects are built when playback is prepared and again
// on an HQ switch, whose rebuild must finish inside its fade-out, so a setup may cost milliseconds,
// not the hundreds of milliseconds that measuring takes per length. An estimated plan is also the
// same plan in every process, so results do not change in their last bits from one run to the
// next. Where an administrator has stored wisdom for this machine (FFTW's fftw-wisdom tool writes
// the system wisdom files), it is imported once per process and estimated planning uses it.
#include "platform/maths/TNWPlatformFFT.h"

#include <cmath>
#include <cstring>
#include <fftw3.h>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace tnw::platform
{
namespace
{
std::mutex& plannerLock()
{
    static std::mutex m;
    return m;
}

constexpr unsigned planningFlags = FFTW_ESTIMATE;

template <typename T>
struct Fftw;

template <>
struct Fftw<float>
{
    using Plan = fftwf_plan;
    static void importSystemWisdom() { fftwf_import_system_wisdom(); }
    static void cleanup() { fftwf_cleanup(); }
    static void* malloc(std::size_t n) { return fftwf_malloc(n); }
    static void free(void* p) { fftwf_free(p); }
    static bool simdAligned(float const* p) { return fftwf_alignment_of(const_cast<float*>(p)) == 0; }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
    using Complex = fftwf_complex;
    static Plan planInterleaved(fftw_iodim64 const* d, Complex* in, Complex* out, int sign, unsigned f)
    {
        return fftwf_plan_guru64_dft(1, d, 0, nullptr, in, out, sign, f);
    }
    static void executeInterleaved(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
};

template <>
struct Fftw<double>
{
    using Plan = fftw_plan;
    static void importSystemWisdom() { fftw_import_system_wisdom(); }
    static void cleanup() { fftw_cleanup(); }
    static void* malloc(std::size_t n) { return fftw_malloc(n); }
    static void free(void* p) { fftw_free(p); }
    static bool simdAligned(double const* p) { return fftw_alignment_of(const_cast<double*>(p)) == 0; }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
    using Complex = fftw_complex;
    static Plan planInterleaved(fftw_iodim64 const* d, Complex* in, Complex* out, int sign, unsigned f)
    {
        return fftw_plan_guru64_dft(1, d, 0, nullptr, in, out, sign, f);
    }
    static void executeInterleaved(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
};
} // namespace

namespace
{
/// FFTW's planner of one precision, as this library uses it. Under the planner's lock.
template <typename T>
struct Planner
{
    /// Shared plan sets alive: FFTW's global state is released when the last one goes.
    static inline unsigned liveSets = 0;
    /// The system wisdom is in the planner (imported before its first plan since the last cleanup).
    static inline bool wisdomImported = false;

    /// Before planning: the system wisdom, once per planner; absent wisdom files are normal.
    static void prepare()
    {
        if (!wisdomImported)
            Fftw<T>::importSystemWisdom();
        wisdomImported = true;
    }
};

// What every setup of one length and precision shares, made once per process while any setup of
// that length exists: the plans, made on a working block of the same layout as every setup's own,
// and the real transforms' twiddles. FFTW executes a plan on other arrays of the same alignment
// and layout (its new-array functions, safe on any thread), so each setup needs only its own
// working arrays.
template <typename T>
struct SharedPlans
{
    using F = Fftw<T>;
    using P = typename F::Plan;
    unsigned long n = 0;
    T* block = nullptr;  // the block the plans were made on, laid out as a setup's
    T* cosine = nullptr; // cos(2 pi k / n), k < n/2: the real transforms' twiddles
    T* sine = nullptr;   // -sin(2 pi k / n)
    // The real transforms: a complex transform of n/2 points on x read as interleaved pairs.
    P forwardReal = nullptr; // x -> h
    P inverseReal = nullptr; // h -> x

    // Made and destroyed under the planner's lock (the last setup of the length goes under it).
    SharedPlans() { ++Planner<T>::liveSets; }
    ~SharedPlans()
    {
        for (P p : {forwardReal, inverseReal})
            if (p != nullptr)
                F::destroy(p);
        F::free(block);
        // The last plans of this precision: nothing of FFTW's is in use any more.
        if (--Planner<T>::liveSets == 0)
        {
            F::cleanup();
            Planner<T>::wisdomImported = false;
        }
    }
};

/// A setup's working block: real signal (n), bins 0 to n/2 interleaved (n + 2), complex real and
/// imaginary parts (n each), at fixed distances; then the twiddles (shared plans' block only).
/// FFTW recognises a problem it has wisdom for only when the layout matches, and executes a plan
/// on another block only when it does, so every block of a length is laid out alike.
unsigned long blockStride(unsigned long n)
{
    return (n + 2 + 15) & ~15ul; // keeps every array 64-byte aligned
}

template <typename T>
T* allocateBlock(unsigned long n, unsigned arrays)
{
    auto* block = static_cast<T*>(Fftw<T>::malloc(arrays * blockStride(n) * sizeof(T)));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

/// The shared plans of length 2^log2n, made when no setup of that length holds them. Called
/// under the planner's lock.
template <typename T>
std::shared_ptr<SharedPlans<T> const> sharedPlans(unsigned log2n)
{
    using F = Fftw<T>;
    static std::map<unsigned, std::weak_ptr<SharedPlans<T> const>> cache;
    if (auto existing = cache[log2n].lock())
        return existing;

    unsigned long const n = 1ul << log2n;
    unsigned long const stride = blockStride(n);
    auto p = std::make_shared<SharedPlans<T>>();
    p->n = n;
    p->block = allocateBlock<T>(n, 5);
    T* const x = p->block;
    T* const h = p->block + stride;
    p->cosine = p->block + 4 * stride;
    p->sine = p->cosine + stride / 2; // stride / 2 > n / 2, a multiple of 8
    // Twiddles from the extended-precision functions, each rounded once.
    for (unsigned long k = 0; k < n / 2; ++k)
    {
        long double const angle =
            2.0L * 3.141592653589793238462643383279502884L * static_cast<long double>(k) / static_cast<long double>(n);
        p->cosine[k] = static_cast<T>(std::cos(angle));
        p->sine[k] = static_cast<T>(-std::sin(angle));
    }

    unsigned const flags = planningFlags;
    if (n >= 2)
    {
        // 64-bit dimensions: every power-of-two length up to 2^31 can be planned.
        // FFTW's estimated half-length complex plans run its vector codelets, where its estimated
        // real plans of these lengths often do not: about twice as fast for the lengths the
        // convolvers use.
        fftw_iodim64 halfDim{static_cast<std::ptrdiff_t>(n / 2), 1, 1};
        auto* pairs = reinterpret_cast<typename F::Complex*>(x);
        auto* bins = reinterpret_cast<typename F::Complex*>(h);
        p->forwardReal = F::planInterleaved(&halfDim, pairs, bins, FFTW_FORWARD, flags);
        p->inverseReal = F::planInterleaved(&halfDim, bins, pairs, FFTW_BACKWARD, flags);
        if (p->forwardReal == nullptr || p->inverseReal == nullptr)
            throw std::bad_alloc();
    }
    cache[log2n] = p;
    return p;
}
} // namespace

template <typename T>
struct FFTSetup<T>::Plans
{
    using F = Fftw<T>;
    using P = typename F::Plan;
    std::shared_ptr<SharedPlans<T> const> shared;
    unsigned long n = 0;
    // This setup's working arrays (see blockStride).
    T* block = nullptr;
    T* x = nullptr;
    T* h = nullptr;
    T* re = nullptr;
    T* im = nullptr;
    T const* cosine = nullptr;
    T const* sine = nullptr;
    typename F::Complex* bins() const { return reinterpret_cast<typename F::Complex*>(h); }
    typename F::Complex* pairs() const { return reinterpret_cast<typename F::Complex*>(x); }

    ~Plans() { F::free(block); }
};

template <typename T>
FFTSetup<T>::FFTSetup(unsigned log2nIn) : log2n(log2nIn)
{
    unsigned long const n = 1ul << log2n;
    // Held until the end, so that a failure releases its partial plans under the lock too.
    std::lock_guard<std::mutex> lock(plannerLock());
    Planner<T>::prepare();
    auto p = std::make_unique<Plans>();
    p->shared = sharedPlans<T>(log2n);
    p->n = n;
    unsigned long const stride = blockStride(n);
    p->block = allocateBlock<T>(n, 4);
    p->x = p->block;
    p->h = p->block + stride;
    p->re = p->block + 2 * stride;
    p->im = p->block + 3 * stride;
    p->cosine = p->shared->cosine;
    p->sine = p->shared->sine;
    plans = std::move(p);
}

template <typename T>
FFTSetup<T>::~FFTSetup()
{
    std::lock_guard<std::mutex> lock(plannerLock());
    plans.reset();
}

namespace
{
// Forward transform of x (n values, read as n/2 complex pairs) into the setup's bins h.
template <typename T>
void realToBins(typename FFTSetup<T>::Plans const& p, T const* x)
{
    using F = Fftw<T>;
    if (F::simdAligned(x))
    {
        // Out of place, so x is only read.
        F::executeInterleaved(p.shared->forwardReal, reinterpret_cast<typename F::Complex*>(const_cast<T*>(x)),
                              p.bins());
        return;
    }
    std::memcpy(p.x, x, p.n * sizeof(T));
    F::executeInterleaved(p.shared->forwardReal, p.pairs(), p.bins());
}

// Inverse transform of the setup's bins h into y (n values).
template <typename T>
void binsToReal(typename FFTSetup<T>::Plans const& p, T* y)
{
    using F = Fftw<T>;
    if (F::simdAligned(y))
    {
        F::executeInterleaved(p.shared->inverseReal, p.bins(), reinterpret_cast<typename F::Complex*>(y));
        return;
    }
    F::executeInterleaved(p.shared->inverseReal, p.bins(), p.pairs());
    std::memcpy(y, p.x, p.n * sizeof(T));
}

// The half-length transform's bins to the packed pair and back, multiplied by scale (a power of
// two, so that the scaling is exact). These passes are the whole cost of the packed layout; they
// run as block routines of the processor's class.
template <typename T>
void unpack(typename FFTSetup<T>::Plans const& p, T* re, T* im, T scale)
{
    active<T>().fftRealUnpack(p.h, p.cosine, p.sine, p.n, re, im, scale);
}

template <typename T>
void pack(typename FFTSetup<T>::Plans const& p, T const* re, T const* im, T scale)
{
    active<T>().fftRealPack(re, im, p.cosine, p.sine, p.n, p.h, scale);
}
} // namespace

// In-place radix-2 decimation in time on (re, im): bit-reversed order, then log2(n) passes of
// butterflies with the twiddles e^(-+2 pi i k / n) (cosine[k] -+ i sine[k], sine holding -sin).
template <typename T>
void radix2(T* re, T* im, T const* cosine, T const* sine, unsigned long n, bool inverse) noexcept
{
    for (unsigned long i = 1, j = 0; i < n; ++i)
    {
        unsigned long bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    T const sign = inverse ? T(-1) : T(1);
    for (unsigned long length = 2; length <= n; length <<= 1)
    {
        unsigned long const half = length / 2;
        unsigned long const step = n / length;
        // Group by group, so that each pass runs over neighbouring samples.
        for (unsigned long start = 0; start < n; start += length)
        {
            T* const ra = re + start;
            T* const ia = im + start;
            T* const rb = ra + half;
            T* const ib = ia + half;
            for (unsigned long k = 0; k < half; ++k)
            {
                T const wr = cosine[k * step];
                T const wi = sign * sine[k * step];
                T const xr = rb[k] * wr - ib[k] * wi;
                T const xi = rb[k] * wi + ib[k] * wr;
                rb[k] = ra[k] - xr;
                ib[k] = ia[k] - xi;
                ra[k] += xr;
                ia[k] += xi;
            }
        }
    }
}

template <typename T>
void fftComplex(FFTSetup<T> const& setup, SplitComplex<T> const* in, SplitComplex<T> const* out, FFTDirection direction)
{
    auto const& p = setup.planSet();
    std::size_t const bytes = p.n * sizeof(T);
    std::memcpy(p.re, in->realp, bytes);
    std::memcpy(p.im, in->imagp, bytes);
    radix2(p.re, p.im, p.cosine, p.sine, p.n, direction == FFTDirection::Inverse);
    std::memcpy(out->realp, p.re, bytes);
    std::memcpy(out->imagp, p.im, bytes);
}

template <typename T>
void fftRealForward(FFTSetup<T> const& setup, SplitComplex<T> const* z)
{
    auto const& p = setup.planSet();
    unsigned long const half = p.n / 2;
    for (unsigned long j = 0; j < half; ++j)
    {
        p.x[2 * j] = z->realp[j];
        p.x[2 * j + 1] = z->imagp[j];
    }
    Fftw<T>::executeInterleaved(p.shared->forwardReal, p.pairs(), p.bins());
    unpack<T>(p, z->realp, z->imagp, T(2)); // the split form carries twice the spectrum
}

template <typename T>
void fftRealInverse(FFTSetup<T> const& setup, SplitComplex<T> const* in, SplitComplex<T> const* out)
{
    auto const& p = setup.planSet();
    unsigned long const half = p.n / 2;
    pack<T>(p, in->realp, in->imagp, T(1));
    Fftw<T>::executeInterleaved(p.shared->inverseReal, p.bins(), p.pairs());
    for (unsigned long j = 0; j < half; ++j)
    {
        out->realp[j] = p.x[2 * j];
        out->imagp[j] = p.x[2 * j + 1];
    }
}

template <typename T>
void fftRealToPacked(FFTSetup<T> const& setup, T const* x, T* re, T* im, T scale)
{
    auto const& p = setup.planSet();
    realToBins<T>(p, x);
    unpack<T>(p, re, im, scale);
}

template <typename T>
void fftPackedToReal(FFTSetup<T> const& setup, T const* re, T const* im, T* y, T scale)
{
    auto const& p = setup.planSet();
    pack<T>(p, re, im, scale);
    binsToReal<T>(p, y);
}

template class FFTSetup<float>;
template class FFTSetup<double>;
template void fftComplex(FFTSetup<float> const&, SplitComplex<float> const*, SplitComplex<float> const*, FFTDirection);
template void fftComplex(FFTSetup<double> const&, SplitComplex<double> const*, SplitComplex<double> const*,
                         FFTDirection);
template void fftRealForward(FFTSetup<float> const&, SplitComplex<float> const*);
template void fftRealForward(FFTSetup<double> const&, SplitComplex<double> const*);
template void fftRealInverse(FFTSetup<float> const&, SplitComplex<float> const*, SplitComplex<float> const*);
template void fftRealInverse(FFTSetup<double> const&, SplitComplex<double> const*, SplitComplex<double> const*);
template void fftRealToPacked(FFTSetup<float> const&, float const*, float*, float*, float);
template void fftRealToPacked(FFTSetup<double> const&, double const*, double*, double*, double);
template void fftPackedToReal(FFTSetup<float> const&, float const*, float const*, float*, float);
template void fftPackedToReal(FFTSetup<double> const&, double const*, double const*, double*, double);

} // namespace tnw::platform
