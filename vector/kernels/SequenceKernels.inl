// Sequence kernels (vTNW_Sequences.h): the bounded copy, runs of equal values and the delay-line
// reads at moving positions. Included inside each class namespace after its traits; an
// application's own kernels of the class may include it too and build on these templates.
//
// No library function is called by name here (builtins only): an inline library function compiled
// in two class sources could be merged by the linker into the wider form.

namespace sequence
{
/// Two doubles in the lanes of one of the compiler's generic vectors: arithmetic lane by lane with
/// the plain operators, so each lane's result is bit for bit the scalar one (the build keeps
/// multiply-adds apart).
using DoublePair = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline DoublePair loadPair(double const* p)
{
    DoublePair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void storePair(double* p, DoublePair v) { __builtin_memcpy(p, &v, sizeof v); }

template <typename T>
[[gnu::always_inline]] inline T least(T a, T b)
{
    return b < a ? b : a;
}

// ---- Bounded copy ----------------------------------------------------------------------------

/// Written on the bits, so that the loop vectorises with the class's width without branches.
inline void boundedCopy(float const* in, float limit, float* out, unsigned n)
{
    std::uint32_t const limitBits = __builtin_bit_cast(std::uint32_t, limit) & 0x7fffffffu;
    for (unsigned i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        __builtin_memcpy(&bits, in + i, sizeof bits);
        std::uint32_t const magnitude = bits & 0x7fffffffu;
        // Normal and finite (the exponent neither 0 nor all ones), or a zero.
        bool const keep = magnitude - 0x00800000u < 0x7f000000u || magnitude == 0;
        std::uint32_t const limited = magnitude > limitBits ? (bits & 0x80000000u) | limitBits : bits;
        std::uint32_t const result = keep ? limited : 0u;
        __builtin_memcpy(out + i, &result, sizeof result);
    }
}

// ---- Runs of equal values ---------------------------------------------------------------------

inline unsigned runFirstsPlain(double const* x, double* firsts, unsigned n)
{
    firsts[0] = x[0];
    unsigned runs = 1;
    for (unsigned i = 1; i < n; ++i)
    {
        firsts[runs] = x[i];
        runs += x[i] != x[i - 1] ? 1u : 0u;
    }
    return runs;
}

inline void runSpreadPlain(double* x, double const* firsts, unsigned runs, unsigned n)
{
    // Backwards, so that each comparison still sees the values before they are replaced.
    unsigned run = runs - 1;
    for (unsigned i = n - 1; i > 0; --i)
    {
        bool const starts = x[i] != x[i - 1];
        x[i] = firsts[run];
        run -= starts ? 1u : 0u;
    }
    x[0] = firsts[0];
}

#ifdef __AVX512F__
/// Eight samples at a time: masked loads, a compare with the samples shifted by one, compress and
/// expand. The samples of n - i from i that are in a step of eight.
[[gnu::always_inline]] inline __mmask8 stepLanes(unsigned n, unsigned i)
{
    return n - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (n - i)) - 1u);
}

/// Which of the step's samples start a run; `before` has the sample before the step in every lane.
[[gnu::always_inline]] inline __mmask8 runStarts(__m512d v, __m512d before, __mmask8 lanes, bool firstStep)
{
    __m512d const previous = _mm512_permutex2var_pd(v, _mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 8), before);
    __mmask8 const starts = _mm512_mask_cmp_pd_mask(lanes, v, previous, _CMP_NEQ_UQ);
    return firstStep ? __mmask8(starts | 1u) : starts;
}

[[gnu::always_inline]] inline __m512d lastLane(__m512d v)
{
    return _mm512_maskz_permutexvar_pd(0xFF, _mm512_set1_epi64(7), v);
}

inline unsigned runFirstsWide(double const* x, double* firsts, unsigned n)
{
    unsigned runs = 0;
    __m512d before = _mm512_setzero_pd();
    for (unsigned i = 0; i < n; i += 8)
    {
        __mmask8 const lanes = stepLanes(n, i);
        __m512d const v = _mm512_maskz_loadu_pd(lanes, x + i);
        __mmask8 const starts = runStarts(v, before, lanes, i == 0);
        _mm512_mask_compressstoreu_pd(firsts + runs, starts, v);
        runs += unsigned(__builtin_popcount(starts));
        before = lastLane(v);
    }
    return runs;
}

inline void runSpreadWide(double* x, double const* firsts, unsigned n)
{
    unsigned run = 0;
    __m512d before = _mm512_setzero_pd(); // the sample before the step, as it was
    __m512d carry = _mm512_setzero_pd();  // the value written for it
    __m512i const shifted[3] = {_mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 0), _mm512_set_epi64(5, 4, 3, 2, 1, 0, 1, 0),
                                _mm512_set_epi64(3, 2, 1, 0, 3, 2, 1, 0)};
    for (unsigned i = 0; i < n; i += 8)
    {
        __mmask8 const lanes = stepLanes(n, i);
        __m512d const v = _mm512_maskz_loadu_pd(lanes, x + i);
        __mmask8 const starts = runStarts(v, before, lanes, i == 0);
        // Starts take their run's value, the samples before the first start the carried one; the
        // rest take the value of the nearest start before them (a segmented scan in three steps).
        __m512d out = _mm512_mask_expandloadu_pd(carry, starts, firsts + run);
        run += unsigned(__builtin_popcount(starts));
        unsigned const lowest = starts & (0u - starts);
        unsigned known = lowest != 0 ? (starts | (lowest - 1u)) & 0xFFu : 0xFFu;
        for (unsigned step = 0; step < 3; ++step)
        {
            unsigned const distance = 1u << step;
            __mmask8 const take = __mmask8(~known & (0xFFu << distance));
            out = _mm512_mask_mov_pd(out, take, _mm512_maskz_permutexvar_pd(0xFF, shifted[step], out));
            known = (known | (known << distance)) & 0xFFu;
        }
        _mm512_mask_storeu_pd(x + i, lanes, out);
        before = lastLane(v);
        carry = lastLane(out);
    }
}
#endif

inline unsigned runFirsts(double const* x, double* firsts, unsigned n)
{
#ifdef __AVX512F__
    return runFirstsWide(x, firsts, n);
#else
    return runFirstsPlain(x, firsts, n);
#endif
}

inline void runSpread(double* x, double const* firsts, unsigned runs, unsigned n)
{
#ifdef __AVX512F__
    (void)runs;
    runSpreadWide(x, firsts, n);
#else
    runSpreadPlain(x, firsts, runs, n);
#endif
}

// ---- Delay-line reads at moving positions ------------------------------------------------------
//
// Two samples per step in every class, four with AVX and eight with AVX-512F. The wider forms do
// each lane's arithmetic exactly as the narrow one (no fused operations), so every class gives the
// same results bit for bit. A group of samples whose positions' integer parts step by one inside it
// (the usual slow sweep) still runs in one step; only groups spread wider go two at a time.
// Vectors pass by reference.

/// Six points y[0..5] around the position (y[2] at its integer part, f the fraction): the
/// fifth-order interpolation with its constant as given.
template <typename V>
[[gnu::always_inline]] inline void interpolateSixPoints(V const (&y)[6], V const& f, V& result)
{
    V const c1 = 16.0 * (y[3] - y[1]) + 2.0 * (y[0] - y[4]);
    V const c2 = 16.0 * (y[3] + y[1]) - y[0] - 30.0 * y[2] - y[4];
    V const c3 = -9.0 * y[0] + 39.0 * y[1] - 70.0 * y[2] + 66.0 * y[3] - 33.0 * y[4] + 7.0 * y[5];
    V const c4 = 13.0 * y[0] - 64.0 * y[1] + 126.0 * y[2] - 124.0 * y[3] + 61.0 * y[4] - 12.0 * y[5];
    V const c5 = 5.0 * (y[5] - y[0]) + 50.0 * (y[3] - y[2]) + 25.0 * (y[1] - y[4]);
    result = y[2] + (f * 0.04166666666) * ((((c5 * f + c4) * f + c3) * f + c2) * f + c1);
}

/// Three points around the position, f its fraction.
template <typename V>
[[gnu::always_inline]] inline void interpolateThreePoints(V const& below, V const& at, V const& above, V const& f,
                                                          V& result)
{
    V const f2 = f * f;
    result = below * ((f2 - f) * 0.5) + at * (1.0 - f2) + above * ((f2 + f) * 0.5);
}

/// Six-point outputs from `i` on, two at a time; returns where it stopped.
inline unsigned sixPointPairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
{
    for (; i + 2 <= n; i += 2)
    {
        int const k0 = int(p[i]), k1 = int(p[i + 1]);
        DoublePair const f = DoublePair{p[i], p[i + 1]} - DoublePair{double(k0), double(k1)};
        double const* y0 = src + k0 + int(i) - 2;
        double const* y1 = src + k1 + int(i) - 1;
        DoublePair y[6];
        if (k1 == k0)
            // The usual case: the second window is the first moved on by one sample, so each
            // pair of points is two neighbours in the line.
            for (unsigned j = 0; j < 6; ++j)
                y[j] = loadPair(y0 + j);
        else
            for (unsigned j = 0; j < 6; ++j)
                y[j] = DoublePair{y0[j], y1[j]};
        DoublePair r;
        interpolateSixPoints(y, f, r);
        out[i] = r[0];
        out[i + 1] = r[1];
    }
    return i;
}

/// Quadratic outputs from `i` on, two at a time; returns where it stopped.
inline unsigned quadraticPairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
{
    for (; i + 2 <= n; i += 2)
    {
        DoublePair const q = DoublePair{p[i], p[i + 1]} + DoublePair{double(i), double(i + 1)};
        int const j0 = int(q[0]), j1 = int(q[1]);
        DoublePair const f = q - DoublePair{double(j0), double(j1)};
        DoublePair const below{src[j0 - 1], src[j1 - 1]}, at{src[j0], src[j1]}, above{src[j0 + 1], src[j1 + 1]};
        DoublePair r;
        interpolateThreePoints(below, at, above, f, r);
        out[i] = r[0];
        out[i + 1] = r[1];
    }
    return i;
}

// A group of W samples reads W windows at once when they are one window moving on by a sample per
// lane, give or take one sample: the lanes whose integer part is one above the group's lowest take
// the next sample of the line (a blend of two neighbouring loads). A group spread wider, or not in
// order, returns false and goes two at a time.

#ifdef __AVX__
/// Four lanes.
struct Quad
{
    using V = __m256d;
    using Mask = __m256d;
    static constexpr unsigned lanes = 4;
    static V load(double const* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V const& v) { _mm256_storeu_pd(p, v); }
    /// double(int(v)) in every lane.
    static V truncated(V const& v) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v)); }
    static V lane() { return _mm256_set_pd(3.0, 2.0, 1.0, 0.0); }
    static V splat(double v) { return _mm256_set1_pd(v); }
    static Mask equal(V const& a, V const& b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static bool all(Mask const& a, Mask const& b) { return _mm256_movemask_pd(_mm256_or_pd(a, b)) == 0xF; }
    static bool none(Mask const& m) { return _mm256_movemask_pd(m) == 0; }
    static V blend(Mask const& m, V const& a, V const& b) { return _mm256_blendv_pd(a, b, m); }
};
#endif

#ifdef __AVX512F__
// GCC's AVX-512 conversions pass an undefined vector as their unused merge operand, which its
// uninitialised-use warning takes for a read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
/// Eight lanes.
struct Oct
{
    using V = __m512d;
    using Mask = __mmask8;
    static constexpr unsigned lanes = 8;
    static V load(double const* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, V const& v) { _mm512_storeu_pd(p, v); }
    /// double(int(v)) in every lane.
    static V truncated(V const& v) { return _mm512_cvtepi32_pd(_mm512_cvttpd_epi32(v)); }
    static V lane() { return _mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0); }
    static V splat(double v) { return _mm512_set1_pd(v); }
    static Mask equal(V const& a, V const& b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    static bool all(Mask a, Mask b) { return Mask(a | b) == 0xFF; }
    static bool none(Mask m) { return m == 0; }
    static V blend(Mask m, V const& a, V const& b) { return _mm512_mask_blend_pd(m, a, b); }
};
#pragma GCC diagnostic pop
#endif

/// `count` windows of W samples from `first` on, window j at first + j, the lanes in `step` taking
/// window j + 1 instead (one more load when any lane steps).
template <typename W, unsigned count>
[[gnu::always_inline]] inline void loadWindows(double const* first, typename W::Mask const& step,
                                               typename W::V (&y)[count])
{
    if (W::none(step))
        for (unsigned j = 0; j < count; ++j)
            y[j] = W::load(first + j);
    else
    {
        typename W::V below = W::load(first);
        for (unsigned j = 0; j < count; ++j)
        {
            typename W::V const above = W::load(first + j + 1);
            y[j] = W::blend(step, below, above);
            below = above;
        }
    }
}

/// The six-point read of W samples from i; false (nothing written) when the group is spread wider.
template <typename W>
[[gnu::always_inline]] inline bool sixPointGroup(double const* src, double const* p, double* out, unsigned i)
{
    using V = typename W::V;
    V const position = W::load(p + i);
    V const whole = W::truncated(position);
    int const k = least(int(p[i]), int(p[i + W::lanes - 1]));
    auto const step = W::equal(whole, W::splat(double(k) + 1.0));
    if (!W::all(step, W::equal(whole, W::splat(double(k)))))
        return false;
    V y[6];
    loadWindows<W>(src + k + int(i) - 2, step, y);
    V r;
    interpolateSixPoints(y, V(position - whole), r);
    W::store(out + i, r);
    return true;
}

/// The quadratic read of W samples from i; false (nothing written) when the group is spread wider.
template <typename W>
[[gnu::always_inline]] inline bool quadraticGroup(double const* src, double const* p, double* out, unsigned i)
{
    using V = typename W::V;
    // Lane l reads at p[i + l] + (i + l), the sum rounded; k is its integer part less i + l.
    V const index = W::splat(double(i)) + W::lane();
    V const position = W::load(p + i) + index;
    V const whole = W::truncated(position);
    unsigned const last = i + W::lanes - 1;
    int const k = least(int(p[i] + double(i)) - int(i), int(p[last] + double(last)) - int(last));
    V const expected = W::splat(double(k)) + index;
    auto const step = W::equal(whole, expected + 1.0);
    if (!W::all(step, W::equal(whole, expected)))
        return false;
    V y[3];
    loadWindows<W>(src + k + int(i) - 1, step, y);
    V r;
    interpolateThreePoints(y[0], y[1], y[2], V(position - whole), r);
    W::store(out + i, r);
    return true;
}

/// The six-point read: its wide group and its two-at-a-time form.
struct SixPoint
{
    template <typename W>
    static bool group(double const* src, double const* p, double* out, unsigned i)
    {
        return sixPointGroup<W>(src, p, out, i);
    }
    static unsigned pairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
    {
        return sixPointPairs(src, p, out, i, n);
    }
};

/// The quadratic read: its wide group and its two-at-a-time form.
struct Quadratic
{
    template <typename W>
    static bool group(double const* src, double const* p, double* out, unsigned i)
    {
        return quadraticGroup<W>(src, p, out, i);
    }
    static unsigned pairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
    {
        return quadraticPairs(src, p, out, i, n);
    }
};

/// Whole groups of W samples from i, a group spread too wide two at a time; returns where it
/// stopped.
template <typename W, typename Read>
inline unsigned readGroups(double const* src, double const* p, double* out, unsigned i, unsigned n)
{
    for (; i + W::lanes <= n; i += W::lanes)
        if (!Read::template group<W>(src, p, out, i))
            Read::pairs(src, p, out, i, i + W::lanes);
    return i;
}

/// Eight, then four, then two at a time as far as the class goes; returns where it stopped (n, or
/// n - 1 for an odd count).
template <typename Read>
inline unsigned readWide(double const* src, double const* p, double* out, unsigned n)
{
    unsigned i = 0;
#ifdef __AVX512F__
    i = readGroups<Oct, Read>(src, p, out, i, n);
#endif
#ifdef __AVX__
    i = readGroups<Quad, Read>(src, p, out, i, n);
#endif
    return Read::pairs(src, p, out, i, n);
}

inline void readSixPoint(double const* src, double const* p, double* out, unsigned n)
{
    unsigned const i = readWide<SixPoint>(src, p, out, n);
    if (i < n)
    {
        // The last sample of an odd count in both lanes.
        int const k = int(p[i]);
        double const* y0 = src + k + int(i) - 2;
        DoublePair y[6];
        for (unsigned j = 0; j < 6; ++j)
            y[j] = DoublePair{y0[j], y0[j]};
        DoublePair r;
        interpolateSixPoints(y, DoublePair{p[i] - double(k), p[i] - double(k)}, r);
        out[i] = r[0];
    }
}

inline void readQuadratic(double const* src, double const* p, double* out, unsigned n)
{
    unsigned const i = readWide<Quadratic>(src, p, out, n);
    if (i < n)
    {
        double const q = p[i] + double(i);
        int const j = int(q);
        interpolateThreePoints(src[j - 1], src[j], src[j + 1], q - double(j), out[i]);
    }
}
} // namespace sequence
