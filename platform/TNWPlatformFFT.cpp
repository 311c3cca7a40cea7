// Radix-2 transforms behind TNWPlatformFFT.h, on FFTW's split-array interface.
//
// Every transform is planned twice at setup: once for arrays with FFTW's preferred (SIMD)
// alignment, measured for speed, and once for arbitrary alignment. A transform picks the first
// plan when all of its arrays are so aligned, so callers may hand in offset pointers safely.
// FFTW's planner is not thread-safe: planning and plan destruction hold one process-wide lock.
#include "TNWPlatformFFT.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>
#include <new>

namespace tnw::platform
{
namespace
{
// One mutex serves both the float and the double setups. As a function-local static it is created
// on first use, so a setup built during static initialisation finds it ready.
std::mutex& plannerLock()
{
    static std::mutex m;
    return m;
}

// Lengths up to this size are measured at setup; longer ones take FFTW's estimate, which keeps the
// setup time of very long transforms bounded.
constexpr unsigned long measuredLengthLimit = 1ul << 16;

// Declared without a body, so any element type other than the two below fails to compile.
template <typename T>
struct Fftw;

template <>
struct Fftw<float>
{
    using Plan = fftwf_plan;
    static void* malloc(std::size_t n) { return fftwf_malloc(n); }
    static void free(void* p) { fftwf_free(p); }
    // 0 means the pointer has the alignment FFTW's SIMD code wants; simdAligned relies on that.
    static int alignmentOf(float* p) { return fftwf_alignment_of(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
    static Plan planC2C(fftw_iodim const* d, float* ri, float* ii, float* ro, float* io, unsigned f)
    {
        // One dimension and no outer loop, so a plan covers a single transform. The split
        // interface takes no sign argument, which is why fftComplex has to produce the inverse
        // itself.
        return fftwf_plan_guru_split_dft(1, d, 0, nullptr, ri, ii, ro, io, f);
    }
    static Plan planR2C(fftw_iodim const* d, float* in, float* ro, float* io, unsigned f)
    {
        return fftwf_plan_guru_split_dft_r2c(1, d, 0, nullptr, in, ro, io, f);
    }
    static Plan planC2R(fftw_iodim const* d, float* ri, float* ii, float* out, unsigned f)
    {
        return fftwf_plan_guru_split_dft_c2r(1, d, 0, nullptr, ri, ii, out, f);
    }
    static void c2c(Plan p, float* ri, float* ii, float* ro, float* io) { fftwf_execute_split_dft(p, ri, ii, ro, io); }
    static void r2c(Plan p, float* in, float* ro, float* io) { fftwf_execute_split_dft_r2c(p, in, ro, io); }
    static void c2r(Plan p, float* ri, float* ii, float* out) { fftwf_execute_split_dft_c2r(p, ri, ii, out); }
};

template <>
struct Fftw<double>
{
    using Plan = fftw_plan;
    static void* malloc(std::size_t n) { return fftw_malloc(n); }
    static void free(void* p) { fftw_free(p); }
    static int alignmentOf(double* p) { return fftw_alignment_of(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
    static Plan planC2C(fftw_iodim const* d, double* ri, double* ii, double* ro, double* io, unsigned f)
    {
        return fftw_plan_guru_split_dft(1, d, 0, nullptr, ri, ii, ro, io, f);
    }
    static Plan planR2C(fftw_iodim const* d, double* in, double* ro, double* io, unsigned f)
    {
        return fftw_plan_guru_split_dft_r2c(1, d, 0, nullptr, in, ro, io, f);
    }
    static Plan planC2R(fftw_iodim const* d, double* ri, double* ii, double* out, unsigned f)
    {
        return fftw_plan_guru_split_dft_c2r(1, d, 0, nullptr, ri, ii, out, f);
    }
    static void c2c(Plan p, double* ri, double* ii, double* ro, double* io) { fftw_execute_split_dft(p, ri, ii, ro, io); }
    static void r2c(Plan p, double* in, double* ro, double* io) { fftw_execute_split_dft_r2c(p, in, ro, io); }
    static void c2r(Plan p, double* ri, double* ii, double* out) { fftw_execute_split_dft_c2r(p, ri, ii, out); }
};

/// Offset (in elements) of the second scratch block inside one temp array: past N/2 + 1 values,
/// rounded up to 16 elements so that both blocks keep the array's alignment.
inline unsigned long secondBlock(unsigned long n)
{
    // Length 8 has 5 bins and puts the second block at 16; length 1024 has 513 bins and puts it at
    // 528.
    return ((n / 2 + 1) + 15) & ~15ul;
}

template <typename T>
bool simdAligned(std::initializer_list<T const*> ps)
{
    // The cast only satisfies FFTW's signature; the address is examined, not the data.
    for (T const* p : ps)
        if (Fftw<T>::alignmentOf(const_cast<T*>(p)) != 0)
            return false;
    return true;
}
} // namespace

unsigned long fftScratchLength(unsigned log2n)
{
    unsigned long const n = 1ul << log2n;
    // The second block starts at n/2 + 16 at the latest and holds n/2 + 1 values, so it ends by n
    // + 17. Both temp arrays need this length: the forward transform puts its two blocks in imagp,
    // the inverse in realp.
    return n + 32;
}

template <typename T>
struct FFTSetup<T>::Plans
{
    using P = typename Fftw<T>::Plan;
    // [0] for SIMD-aligned arrays, [1] for any alignment.
    P c2c[2] = {};
    // FFTW ties a plan to being in place or not, so identical input and output arrays need plans
    // of their own.
    P c2cInPlace[2] = {};
    // The real plans stay null for length 1.
    P r2c[2] = {};
    P c2r[2] = {};

    template <typename... Ptr>
    int pick(Ptr... ps) const
    {
        return simdAligned<T>({ps...}) ? 0 : 1;
    }

    // The caller must hold the planner lock. Null entries are skipped because a setup that failed
    // halfway, or one of length 1, has not filled them all.
    ~Plans()
    {
        for (int k = 0; k < 2; ++k)
            for (P p : {c2c[k], c2cInPlace[k], r2c[k], c2r[k]})
                if (p != nullptr)
                    Fftw<T>::destroy(p);
    }
};

template <typename T>
FFTSetup<T>::FFTSetup(unsigned log2nIn) : log2n(log2nIn)
{
    using F = Fftw<T>;
    // log2n may be 30 at most, since the length is handed to FFTW as an int.
    unsigned long const n = 1ul << log2n;
    // Two spare elements make each buffer large enough for n samples as well as n/2 + 1 bins, so
    // any of them can take either role.
    std::size_t const bytes = (n + 2) * sizeof(T);

    // Taken before the plans are created, so that an exception destroys them while the lock is
    // still held; locals go in reverse order.
    std::lock_guard<std::mutex> lock(plannerLock());
    auto newPlans = std::make_unique<Plans>();
    // Planning arrays: measured planning overwrites them, so they are the setup's own.
    struct Buffers
    {
        // Starting from null lets the destructor run correctly when a later allocation fails.
        T* a[4] = {};
        ~Buffers()
        {
            for (T* p : a)
                Fftw<T>::free(p);
        }
    } buf;
    for (T*& p : buf.a)
    {
        p = static_cast<T*>(F::malloc(bytes));
        if (p == nullptr)
            throw std::bad_alloc();
    }
    T* const ri = buf.a[0];
    T* const ii = buf.a[1];
    T* const ro = buf.a[2];
    T* const io = buf.a[3];

    fftw_iodim dim{static_cast<int>(n), 1, 1};
    unsigned const fast = n <= measuredLengthLimit ? FFTW_MEASURE : FFTW_ESTIMATE;
    // Only the aligned plan is ever measured; the unaligned one is estimated at every length.
    unsigned const flags[2] = {fast, FFTW_ESTIMATE | FFTW_UNALIGNED};
    for (int k = 0; k < 2; ++k)
    {
        auto& p = *newPlans;
        p.c2c[k] = F::planC2C(&dim, ri, ii, ro, io, flags[k]);
        p.c2cInPlace[k] = F::planC2C(&dim, ri, ii, ri, ii, flags[k]);
        if (p.c2c[k] == nullptr || p.c2cInPlace[k] == nullptr)
            throw std::bad_alloc();
        // A real transform needs at least one even/odd pair, so fftRealForward and its relatives
        // require log2n of 1 or more.
        if (n >= 2)
        {
            p.r2c[k] = F::planR2C(&dim, ri, ro, io, flags[k]);
            p.c2r[k] = F::planC2R(&dim, ri, ii, ro, flags[k]);
            if (p.r2c[k] == nullptr || p.c2r[k] == nullptr)
                throw std::bad_alloc();
        }
    }
    // Stored only once every plan exists; a failure above leaves no half-filled set behind.
    plans = std::move(newPlans);
}

template <typename T>
FFTSetup<T>::~FFTSetup()
{
    std::lock_guard<std::mutex> lock(plannerLock());
    // Reset by hand inside the locked scope: left to the member's own destruction, the plans would
    // go after the lock was released.
    plans.reset();
}

// Neither direction scales: forward followed by inverse returns the input times the length, 8
// times for length 8. Input and output must be either the same pair of arrays or entirely separate
// ones.
template <typename T>
void fftComplex(FFTSetup<T> const& setup, SplitComplex<T> const* in, SplitComplex<T> const* out,
                FFTDirection direction)
{
    auto const& p = setup.planSet();
    T* ri = in->realp;
    T* ii = in->imagp;
    T* ro = out->realp;
    T* io = out->imagp;
    // Both parts have to coincide. The exchange for the inverse is applied to both sides, so an
    // in-place call remains in place.
    bool const inPlace = ri == ro && ii == io;
    auto const plan = inPlace ? p.c2cInPlace[p.pick(ri, ii)] : p.c2c[p.pick(ri, ii, ro, io)];
    // The split interface computes the inverse by exchanging real and imaginary parts.
    if (direction == FFTDirection::Forward)
        Fftw<T>::c2c(plan, ri, ii, ro, io);
    else
        Fftw<T>::c2c(plan, ii, ri, io, ro);
}

// Takes n real samples packed as n/2 pairs, even ones in realp and odd ones in imagp, and replaces
// them with bins scaled by 2. A unit impulse at sample 0 gives 2 in every real part.
template <typename T>
void fftRealForward(FFTSetup<T> const& setup, SplitComplex<T> const* z, SplitComplex<T> const* temp)
{
    unsigned long const n = setup.length();
    unsigned long const h = n / 2;
    T* const x = temp->realp;
    T* const br = temp->imagp;
    T* const bi = temp->imagp + secondBlock(n);
    T const* zr = z->realp;
    T const* zi = z->imagp;
    for (unsigned long j = 0; j < h; ++j)
    {
        // Unpacking into scratch restores the sample order and frees z to receive the result.
        x[2 * j] = zr[j];
        x[2 * j + 1] = zi[j];
    }
    auto const& p = setup.planSet();
    Fftw<T>::r2c(p.r2c[p.pick(x, br, bi)], x, br, bi);
    T* const outR = z->realp;
    T* const outI = z->imagp;
    for (unsigned long k = 0; k < h; ++k)
    {
        outR[k] = T(2) * br[k];
        outI[k] = T(2) * bi[k];
    }
    // Bins 0 and n/2 of a real signal have no imaginary part, so the last bin's real value travels
    // in imagp[0]. This must follow the loop, which writes the zero of bin 0 there.
    outI[0] = T(2) * br[h];
}

// Undoes the packing of fftRealForward without scaling. As the forward pass doubles, a round trip
// multiplies the samples by 2n: 16 for length 8.
template <typename T>
void fftRealInverse(FFTSetup<T> const& setup, SplitComplex<T> const* in, SplitComplex<T> const* out,
                    SplitComplex<T> const* temp)
{
    unsigned long const n = setup.length();
    unsigned long const h = n / 2;
    T* const br = temp->realp;
    T* const bi = temp->realp + secondBlock(n);
    T* const y = temp->imagp;
    // FFTW's complex-to-real transform may overwrite its input. Working on copies leaves the
    // caller's bins intact and lets in and out be the same arrays.
    std::memcpy(br, in->realp, h * sizeof(T));
    std::memcpy(bi, in->imagp, h * sizeof(T));
    br[h] = in->imagp[0];
    // The copy above brought the packed last bin into this slot, so it is cleared only after that
    // value has been read into br[h].
    bi[0] = 0;
    bi[h] = 0;
    auto const& p = setup.planSet();
    Fftw<T>::c2r(p.c2r[p.pick(br, bi, y)], br, bi, y);
    T* const outR = out->realp;
    T* const outI = out->imagp;
    for (unsigned long j = 0; j < h; ++j)
    {
        outR[j] = y[2 * j];
        outI[j] = y[2 * j + 1];
    }
}

// Gives n/2 + 1 separate bins without the doubling or packing of fftRealForward, so both output
// arrays need room for that extra bin. They must not overlap x, because the plan was made for
// separate arrays.
template <typename T>
void fftRealToBins(FFTSetup<T> const& setup, T const* x, SplitComplex<T> const* out)
{
    auto const& p = setup.planSet();
    T* const in = const_cast<T*>(x); // r2c never writes its input
    Fftw<T>::r2c(p.r2c[p.pick(in, out->realp, out->imagp)], in, out->realp, out->imagp);
}

// Works directly on the caller's bins, whose contents may be destroyed; copy them first if they
// are needed again. The n samples in y come out multiplied by n relative to what fftRealToBins was
// given.
template <typename T>
void fftBinsToReal(FFTSetup<T> const& setup, SplitComplex<T> const* bins, T* y)
{
    auto const& p = setup.planSet();
    Fftw<T>::c2r(p.c2r[p.pick(bins->realp, bins->imagp, y)], bins->realp, bins->imagp, y);
}

#define TNW_FFT_INSTANCES(T)                                                                                      \
    template class FFTSetup<T>;                                                                                  \
    template void fftComplex<T>(FFTSetup<T> const&, SplitComplex<T> const*, SplitComplex<T> const*, FFTDirection); \
    template void fftRealForward<T>(FFTSetup<T> const&, SplitComplex<T> const*, SplitComplex<T> const*);         \
    template void fftRealInverse<T>(FFTSetup<T> const&, SplitComplex<T> const*, SplitComplex<T> const*,          \
                                    SplitComplex<T> const*);                                                     \
    template void fftRealToBins<T>(FFTSetup<T> const&, T const*, SplitComplex<T> const*);                        \
    template void fftBinsToReal<T>(FFTSetup<T> const&, SplitComplex<T> const*, T*);

// The template bodies are visible only here, so these instantiations supply the code other
// translation units link against.
TNW_FFT_INSTANCES(float)
TNW_FFT_INSTANCES(double)
#undef TNW_FFT_INSTANCES

} // namespace tnw::platform
