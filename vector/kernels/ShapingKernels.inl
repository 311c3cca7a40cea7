// Shaping kernel templates, written against the class description `Class` of the
// including namespace (vector types Vf, Vd, VfN, VdN, ViN; scalar operations S).
//
// Every template takes the vector type it computes with as V: the members pass Class::Vf/Vd for
// the kernels that use the class's widest registers (vPoly, vTabi, vTabiExtrp, vParabolaWave) and
// Class::VfN/VdN for those that TNWAVX512F runs on 256-bit registers with the 32-byte alignment
// test.
//
// Rounding to whole numbers always goes through the round instruction with its direction in the
// immediate, in the main part (V::floor/trunc/nearest) and in the tail (ScalarT::round), so the
// MXCSR rounding mode never changes which whole number is chosen.
//
// Main part and tail deliberately differ where the kernels' contracts say so (vTriNorm, vTabi,
// vTabiExtrp, vInterpQuad): callers and tests rely on the exact bits of both.

// GCC 12 reports its own AVX-512 intrinsic headers (the self-initialised _mm512_undefined_*
// operands of the unmasked forms) as "(may be) used uninitialized" once they are inlined here;
// the operand is a don't-care of a fully unmasked instruction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace shaping
{

/// Scalar helpers of the tails: bit masks, explicit-direction rounding, truncating conversion and
/// the MAX/MIN rule of the processor's instructions (the second operand wins on equality and NaN).
template <typename T>
struct ScalarT
{
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    static constexpr U signMask = U(1) << (8 * sizeof(T) - 1);

    static U bits(T x) { return __builtin_bit_cast(U, x); }
    static T fromBits(U u) { return __builtin_bit_cast(T, u); }
    static T abs(T x) { return fromBits(bits(x) & ~signMask); }
    static T flipSign(T x) { return fromBits(bits(x) ^ signMask); }
    /// Every bit of mag but the sign bit, and the sign bit of sign.
    static T copySign(T mag, T sign) { return fromBits((bits(mag) & ~signMask) | (bits(sign) & signMask)); }

    template <int Mode>
    static T round(T x)
    {
        if constexpr (sizeof(T) == 4)
        {
            __m128 const v = _mm_set_ss(x);
            return _mm_cvtss_f32(_mm_round_ss(v, v, Mode));
        }
        else
        {
            __m128d const v = _mm_set_sd(x);
            return _mm_cvtsd_f64(_mm_round_sd(v, v, Mode));
        }
    }
    static T floor(T x) { return round<_MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC>(x); }
    static T trunc(T x) { return round<_MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC>(x); }

    /// Truncating conversion; NaN and values outside the int range give INT_MIN (0x80000000).
    static int toIntTrunc(T x)
    {
        if constexpr (sizeof(T) == 4)
            return _mm_cvttss_si32(_mm_set_ss(x));
        else
            return _mm_cvttsd_si32(_mm_set_sd(x));
    }

    /// p if p > q, else q.
    static T maxOf(T p, T q) { return p > q ? p : q; }
    /// p if p < q, else q.
    static T minOf(T p, T q) { return p < q ? p : q; }

    /// x rounded to the nearest whole number, halves away from zero: trunc(x + copysign(h, x))
    /// with h the largest value below one half, so that x + h cannot round up past a whole number
    /// that x + 0.5 would reach.
    static T roundHalfAway(T x)
    {
        T const h = sizeof(T) == 4 ? T(0.49999997f) : T(0.49999999999999994);
        return trunc(x + copySign(h, x));
    }
};

/// Loads K consecutive registers of V starting at p.
template <unsigned K, typename V, typename Path>
inline void loadRegs(typename V::R (&r)[K], typename V::T const* p, Path path)
{
    for (unsigned j = 0; j < K; ++j)
        r[j] = V::load(p + j * V::W, path);
}

/// Stores K consecutive registers of V starting at p.
template <unsigned K, typename V, typename Path>
inline void storeRegs(typename V::T* p, typename V::R const (&r)[K], Path path)
{
    for (unsigned j = 0; j < K; ++j)
        V::store(p + j * V::W, r[j], path);
}

// ---------------------------------------------------------------------------------------------
// Clip and copy-sign

/// out[i] = MIN(MAX(a[i], lo), hi); four registers per step.
template <typename V>
inline void clip(typename V::T const* a, typename V::T lo, typename V::T hi, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    constexpr unsigned K = 4;
    auto const vlo = V::set1(lo);
    auto const vhi = V::set1(hi);
    kernelForm<K * V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            typename V::R r[K];
            loadRegs<K, V>(r, a + i, path);
            for (unsigned j = 0; j < K; ++j)
                r[j] = V::min(V::max(r[j], vlo), vhi);
            storeRegs<K, V>(out + i, r, path);
        },
        [&](unsigned i) { out[i] = Sc::minOf(Sc::maxOf(a[i], lo), hi); }, a, out);
}

/// out[i] = (a[i] AND magnitude mask) OR (b[i] AND sign mask): a pure bit operation.
template <typename V>
inline void copySign(typename V::T const* a, typename V::T const* b, typename V::T* out, unsigned n)
{
    using Sc = ScalarT<typename V::T>;
    auto const sign = V::signBit();
    mapKernel<V>(
        n, [&](auto va, auto vb) { return V::bitOr(V::andNot(sign, va), V::bitAnd(vb, sign)); },
        [](auto x, auto y) { return Sc::copySign(x, y); }, out, a, b);
}

// ---------------------------------------------------------------------------------------------
// Thresholds

/// out[i] = a[i] if t <= a[i], else t: an ordered compare and a blend, not a maximum.
template <typename V>
inline void threshold(typename V::T const* a, typename V::T t, typename V::T* out, unsigned n)
{
    auto const vt = V::set1(t);
    mapKernel<V>(
        n, [&](auto va) { return V::select(vt, va, V::cmpLe(vt, va)); }, [&](auto x) { return t <= x ? x : t; }, out,
        a);
}

/// Magnitudes below t are raised to t, keeping the element's sign bit. The main part XORs the sign
/// into MAX(|a|, t); the tail joins the sign with |max| and lets a NaN element count as below t.
/// The two agree for every t >= +0 that is not NaN.
template <typename V>
inline void signedThreshold(typename V::T const* a, typename V::T t, typename V::T* out, unsigned n)
{
    using Sc = ScalarT<typename V::T>;
    auto const vt = V::set1(t);
    auto const sign = V::signBit();
    mapKernel<V>(
        n, [&](auto va) { return V::bitXor(V::bitAnd(va, sign), V::max(V::andNot(sign, va), vt)); },
        [&](auto x) {
            auto const m = Sc::abs(x);
            auto const big = m != m ? t : (t > m ? t : m);
            return Sc::copySign(big, x);
        },
        out, a);
}

/// out[i] = c if a[i] >= t (ordered), else -c; -c is c with its sign bit flipped. Same rule in the
/// main part and the tail, so an element's result never depends on where it lies. Four registers
/// per step.
template <typename V>
inline void threshSignedConst(typename V::T const* a, typename V::T t, typename V::T c, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    constexpr unsigned K = 4;
    T const negC = Sc::flipSign(c);
    auto const vt = V::set1(t);
    auto const vc = V::set1(c);
    auto const vnc = V::set1(negC);
    kernelForm<K * V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            typename V::R r[K];
            loadRegs<K, V>(r, a + i, path);
            for (unsigned j = 0; j < K; ++j)
                r[j] = V::select(vnc, vc, V::cmpGe(r[j], vt));
            storeRegs<K, V>(out + i, r, path);
        },
        [&](unsigned i) { out[i] = a[i] >= t ? c : negC; }, a, out);
}

// ---------------------------------------------------------------------------------------------
// Floor, fraction, maximum and sign split

template <typename V>
inline void floorKernel(typename V::T const* a, typename V::T* out, unsigned n)
{
    using Sc = ScalarT<typename V::T>;
    mapKernel<V>(
        n, [](auto va) { return V::floor(va); }, [](auto x) { return Sc::floor(x); }, out, a);
}

/// a[i] - trunc(a[i]); the subtraction is exact.
template <typename V>
inline void frac(typename V::T const* a, typename V::T* out, unsigned n)
{
    using Sc = ScalarT<typename V::T>;
    mapKernel<V>(
        n, [](auto va) { return V::sub(va, V::trunc(va)); }, [](auto x) { return x - Sc::trunc(x); }, out, a);
}

/// MAX(a[i], b[i]), a the first operand.
template <typename V>
inline void maxKernel(typename V::T const* a, typename V::T const* b, typename V::T* out, unsigned n)
{
    using Sc = ScalarT<typename V::T>;
    mapKernel<V>(
        n, [](auto va, auto vb) { return V::max(va, vb); }, [](auto x, auto y) { return Sc::maxOf(x, y); }, out, a, b);
}

/// MAX(|a[i]|, |b[i]|), magnitudes by clearing the sign bit.
template <typename V>
inline void maxMag(typename V::T const* a, typename V::T const* b, typename V::T* out, unsigned n)
{
    using Sc = ScalarT<typename V::T>;
    auto const sign = V::signBit();
    mapKernel<V>(
        n, [&](auto va, auto vb) { return V::max(V::andNot(sign, va), V::andNot(sign, vb)); },
        [](auto x, auto y) { return Sc::maxOf(Sc::abs(x), Sc::abs(y)); }, out, a, b);
}

/// a[i] >= 0 (ordered): pos = a[i], neg = +0; otherwise pos = +0 and neg = a[i], its sign bit
/// flipped when `magnitude` is set. Both outputs are chosen by selection, never by subtraction, so
/// +infinity leaves neg = +0 and a NaN passes into neg in every position. Each element is read
/// before either output is written, so pos or neg may be the input array.
template <typename V>
inline void signSplit(typename V::T const* a, typename V::T* pos, typename V::T* neg, unsigned n, bool magnitude)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    constexpr unsigned K = 4;
    auto const zero = V::zero();
    auto const flip = magnitude ? V::signBit() : V::zero();
    typename Sc::U const flipBits = magnitude ? Sc::signMask : 0;
    kernelForm<K * V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            typename V::R r[K], p[K], q[K];
            loadRegs<K, V>(r, a + i, path);
            for (unsigned j = 0; j < K; ++j)
            {
                auto const nonNegative = V::cmpGe(r[j], zero);
                p[j] = V::select(zero, r[j], nonNegative);
                q[j] = V::select(V::bitXor(r[j], flip), zero, nonNegative);
            }
            storeRegs<K, V>(pos + i, p, path);
            storeRegs<K, V>(neg + i, q, path);
        },
        [&](unsigned i) {
            T const x = a[i];
            if (x >= T(0))
            {
                pos[i] = x;
                neg[i] = T(0);
            }
            else
            {
                pos[i] = T(0);
                neg[i] = Sc::fromBits(Sc::bits(x) ^ flipBits);
            }
        },
        a, pos, neg);
}

// ---------------------------------------------------------------------------------------------
// Polynomial

/// Power sum from the constant term upward: acc = c[m-1]; p = x; for k = 1 .. m-1:
/// acc = acc + p * c[m-1-k] (one fused multiply-add in the FMA classes), p = x * p.
/// Not Horner: the rounding, and the NaN from a zero coefficient times an overflowed power, are part
/// of the results. c is highest power first.
///
/// The main part reads coefficients broadcast once into a table of 64 registers. Larger counts
/// cannot fit the table and read c directly (broadcast per term) with the same arithmetic; m = 0
/// has no constant term and writes nothing.
template <typename V>
inline void poly(typename V::T const* x, typename V::T const* c, unsigned m, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using S = typename Class::S;
    constexpr unsigned tableSize = 64;
    if (m == 0)
        return;

    typename V::R table[tableSize];
    bool const inTable = m <= tableSize;
    if (inTable)
        for (unsigned k = 0; k < m; ++k)
            table[k] = V::set1(c[k]);
    auto const coef = [&](unsigned k) { return inTable ? table[k] : V::set1(c[k]); };

    if (m == 1)
    {
        // The constant alone: x is not read.
        auto const c0 = coef(0);
        T const s0 = c[0];
        kernelForm<V::W, V::A>(
            n, [&](unsigned i, auto path) { V::store(out + i, c0, path); }, [&](unsigned i) { out[i] = s0; }, x, out);
        return;
    }

    kernelForm<V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            auto const xv = V::load(x + i, path);
            auto acc = coef(m - 1);
            auto p = xv;
            for (unsigned k = 1; k < m; ++k)
            {
                acc = V::mulAdd(p, coef(m - 1 - k), acc);
                if (k + 1 < m)
                    p = V::mul(xv, p);
            }
            V::store(out + i, acc, path);
        },
        [&](unsigned i) {
            T const xs = x[i];
            T acc = c[m - 1];
            T p = xs;
            for (unsigned k = 1; k < m; ++k)
            {
                acc = S::mulAdd(p, c[m - 1 - k], acc);
                if (k + 1 < m)
                    p = xs * p;
            }
            out[i] = acc;
        },
        x, out);
}

// ---------------------------------------------------------------------------------------------
// Triangle waves

/// out = (peak + peak) * |r - y|, y = x * frequency, r a whole number nearest to y. Main part and
/// tail both take r from the round instruction with its direction in the immediate, so the MXCSR
/// rounding mode cannot move r (adding a constant below one half would round up to the next whole
/// number beyond 2^23 when MXCSR rounds up). Ties are at distance 0.5 from either neighbour, so the
/// choice of tie rule never shows in the result.
template <typename V>
inline void tri(typename V::T const* x, typename V::T peak, typename V::T frequency, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    T const h = peak + peak;
    auto const vh = V::set1(h);
    auto const vf = V::set1(frequency);
    auto const sign = V::signBit();
    mapKernel<V>(
        n,
        [&](auto vx) {
            auto const y = V::mul(vx, vf);
            return V::mul(vh, V::andNot(sign, V::sub(V::nearest(y), y)));
        },
        [&](T xs) {
            T const y = xs * frequency;
            return h * Sc::abs(Sc::template round<_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC>(y) - y);
        },
        out, x);
}

/// out = scale x w(p) (+ add): the periodic two-parabola wave w = t (2 + 4m) - m of
/// t = |p - nearest(p)| and m = |2p - nearest(2p)| (8t^2 up to t = 1/4, 1 - 2(1 - 2t)^2 above; 0 at
/// whole p, 1 at halves), formed as vTri's two triangles (peaks 1/2 and -1/2, frequencies 1 and 2),
/// u = -4 (-m) + 2 and w = t u + (-m), then the scale as vsMul or, with add, vsMulAdd: the
/// multiply-adds fused in the FMA classes, so every element is what those five passes give.
/// The two-parabola wave of a register of phases (see parabolaWave).
template <typename V>
inline auto parabolaWaveOf(typename V::R x)
{
    using T = typename V::T;
    auto const y = V::mul(x, V::set1(T(2)));
    auto const negM = V::mul(V::set1(T(-1)), V::andNot(V::signBit(), V::sub(V::nearest(y), y)));
    auto const t = V::mul(V::set1(T(1)), V::andNot(V::signBit(), V::sub(V::nearest(x), x)));
    return V::mulAdd(t, V::mulAdd(negM, V::set1(T(-4)), V::set1(T(2))), negM);
}

/// The two-parabola wave of one phase, as the tail computes it.
template <typename V>
inline typename V::T parabolaWaveOfScalar(typename V::T x)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    using S = ScalarOps<V::fused>;
    constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    T const y = x * T(2);
    T const negM = T(-1) * Sc::abs(Sc::template round<nearest>(y) - y);
    T const t = T(1) * Sc::abs(Sc::template round<nearest>(x) - x);
    return S::mulAdd(t, S::mulAdd(negM, T(-4), T(2)), negM);
}

/// out = scale x w(p) (+ add): the periodic two-parabola wave w = t (2 + 4m) - m of
/// t = |p - nearest(p)| and m = |2p - nearest(2p)| (8t^2 up to t = 1/4, 1 - 2(1 - 2t)^2 above; 0 at
/// whole p, 1 at halves), formed as vTri's two triangles (peaks 1/2 and -1/2, frequencies 1 and 2),
/// u = -4 (-m) + 2 and w = t u + (-m), then the scale as vsMul or, with add, vsMulAdd: the
/// multiply-adds fused in the FMA classes, so every element is what those five passes give.
template <typename V>
inline void parabolaWave(typename V::T const* p, typename V::T scale, typename V::T const* add, typename V::T* out,
                         unsigned n)
{
    using T = typename V::T;
    using S = ScalarOps<V::fused>;
    auto const vs = V::set1(scale);
    if (add)
        mapKernel<V>(
            n, [&](auto x, auto a) { return V::mulAdd(parabolaWaveOf<V>(x), vs, a); },
            [&](T x, T a) { return S::mulAdd(parabolaWaveOfScalar<V>(x), scale, a); }, out, p, add);
    else
        mapKernel<V>(
            n, [&](auto x) { return V::mul(parabolaWaveOf<V>(x), vs); },
            [&](T x) { return parabolaWaveOfScalar<V>(x) * scale; }, out, p);
}

/// parabolaWave of the wrapped ramp p[i] = r - trunc(r), r = start + i x step (rounded as vRamp
/// and vFrac round), without the phase array.
template <typename V>
inline void parabolaWaveRamp(typename V::T start, typename V::T step, typename V::T scale, typename V::T const* add,
                             typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    static constexpr T laneIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto const lanes = V::load(laneIndex, UnalignedPath{});
    auto const vstart = V::set1(start);
    auto const vstep = V::set1(step);
    auto const phase = [&](unsigned i) {
        auto const r = V::add(vstart, V::mul(V::add(V::set1(T(i)), lanes), vstep));
        return V::sub(r, V::trunc(r));
    };
    auto const phaseOf = [&](unsigned i) {
        T const r = start + T(i) * step;
        return r - Sc::trunc(r);
    };
    kernelForm<V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            auto const w = parabolaWaveOf<V>(phase(i));
            V::store(out + i, add ? V::mulAdd(w, V::set1(scale), V::load(add + i, path)) : V::mul(w, V::set1(scale)),
                     path);
        },
        [&](unsigned i) {
            T const w = parabolaWaveOfScalar<V>(phaseOf(i));
            out[i] = add ? ScalarOps<V::fused>::mulAdd(w, scale, add[i]) : w * scale;
        },
        out, add);
}

/// Unit triangle 2|x - nearest(x)|. Main part: d = x - floor(x + 0.5); tail: d = r - x with r
/// rounded halves away from zero. They differ on purpose for the value just below one half
/// (main 1, tail 1 - ulp) and for odd whole numbers in [2^23, 2^24) / [2^52, 2^53) (main 2, tail 0).
template <typename V>
inline void triNorm(typename V::T const* x, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    auto const half = V::set1(T(0.5));
    auto const sign = V::signBit();
    mapKernel<V>(
        n,
        [&](auto vx) {
            auto const d = V::sub(vx, V::floor(V::add(vx, half)));
            return V::andNot(sign, V::add(d, d));
        },
        [&](T xs) {
            T const d = Sc::roundHalfAway(xs) - xs;
            return Sc::abs(d + d);
        },
        out, x);
}

// ---------------------------------------------------------------------------------------------
// Table lookup

/// Registers per main-part step of the table kernels: four, except two of the 16-lane float
/// registers of the 512-bit class (32 elements either way there).
template <typename V>
inline constexpr unsigned tableRegs = (V::W == 16) ? 2 : 4;

/// The four 32-bit lanes of v as unsigned indices: two 64-bit moves and integer shifts, which keep
/// the shuffle port free for the pair interleaving below.
inline void indexLanes(__m128i v, unsigned (&k)[4])
{
    auto const q0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
    auto const q1 = static_cast<std::uint64_t>(_mm_extract_epi64(v, 1));
    k[0] = static_cast<unsigned>(q0);
    k[1] = static_cast<unsigned>(q0 >> 32);
    k[2] = static_cast<unsigned>(q1);
    k[3] = static_cast<unsigned>(q1 >> 32);
}

/// Neighbouring double entries t[k], t[k + 1] of the W lanes of one register, from one 128-bit
/// load per lane: a gets the first of each pair, b the second. The indices satisfy k + 1 <= L - 1.
inline __m128d pairLoad(double const* t, unsigned k) { return _mm_loadu_pd(t + k); }

inline void splitPairs(double const* t, __m128i idx, __m128d& a, __m128d& b)
{
    auto const q0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(idx));
    __m128d const p0 = pairLoad(t, static_cast<unsigned>(q0));
    __m128d const p1 = pairLoad(t, static_cast<unsigned>(q0 >> 32));
    a = _mm_unpacklo_pd(p0, p1);
    b = _mm_unpackhi_pd(p0, p1);
}

#ifdef __AVX__
inline void splitPairs(double const* t, __m128i idx, __m256d& a, __m256d& b)
{
    unsigned k[4];
    indexLanes(idx, k);
    // (t[k0], t[k0+1], t[k2], t[k2+1]) and (t[k1], t[k1+1], t[k3], t[k3+1]), then interleave.
    __m256d const p02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(pairLoad(t, k[0])), pairLoad(t, k[2]), 1);
    __m256d const p13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(pairLoad(t, k[1])), pairLoad(t, k[3]), 1);
    a = _mm256_unpacklo_pd(p02, p13);
    b = _mm256_unpackhi_pd(p02, p13);
}
#endif

#ifdef __AVX512F__
inline void splitPairs(double const* t, __m256i idx, __m512d& a, __m512d& b)
{
    __m256d aLo, bLo, aHi, bHi;
    splitPairs(t, _mm256_castsi256_si128(idx), aLo, bLo);
    splitPairs(t, _mm256_extracti128_si256(idx, 1), aHi, bHi);
    a = _mm512_insertf64x4(_mm512_castpd256_pd512(aLo), aHi, 1);
    b = _mm512_insertf64x4(_mm512_castpd256_pd512(bLo), bHi, 1);
}
#endif

/// The float form: one 64-bit load of (t[k], t[k + 1]) per lane, then two shuffles separate the
/// first and second entries of four lanes.
inline __m128 pairLoad(float const* t, unsigned k)
{
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<double const*>(t + k)));
}

inline void splitPairs(float const* t, __m128i idx, __m128& a, __m128& b)
{
    unsigned k[4];
    indexLanes(idx, k);
    __m128 const p01 = _mm_movelh_ps(pairLoad(t, k[0]), pairLoad(t, k[1]));
    __m128 const p23 = _mm_movelh_ps(pairLoad(t, k[2]), pairLoad(t, k[3]));
    a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
}

#ifdef __AVX__
inline void splitPairs(float const* t, __m128i idxLo, __m128i idxHi, __m256& a, __m256& b)
{
    __m128 aLo, bLo, aHi, bHi;
    splitPairs(t, idxLo, aLo, bLo);
    splitPairs(t, idxHi, aHi, bHi);
    a = _mm256_insertf128_ps(_mm256_castps128_ps256(aLo), aHi, 1);
    b = _mm256_insertf128_ps(_mm256_castps128_ps256(bLo), bHi, 1);
}
#endif

/// Fetches the table entries around one register of clamped positions c (0 <= c <= hi), for the
/// main part of the table kernels. Where c < hi, a = t[k] and b = t[k + 1] with k = trunc(c); where
/// c = hi (the last entry), b = t[L - 1] and a is not used. The integer index is clamped as well,
/// so no entry outside t[0 .. L-1] is read whatever the conversion gave.
///
/// Each lane reads its pair of neighbours with one load, at index min(k, L - 2) (an indefinite
/// conversion reads as 2^31 and is clamped too), so the last entry arrives as the second of the
/// pair; except the 512-bit float registers, which gather, the entry after k only where k < L - 1.
/// One entry (L = 1) is broadcast.
template <typename V>
inline void fetchPair(typename V::R c, typename V::T const* t, unsigned last, typename V::R& a, typename V::R& b)
{
    using T = typename V::T;
    constexpr bool isDouble = std::is_same_v<T, double>;
    constexpr unsigned bytes = sizeof(typename V::R);
    if (last == 0)
    {
        a = b = V::set1(t[0]);
        return;
    }
    int const pairMax = static_cast<int>(last - 1);
    if constexpr (isDouble && bytes == 16)
        splitPairs(t, _mm_min_epu32(_mm_cvttpd_epi32(c), _mm_set1_epi32(pairMax)), a, b);
    else if constexpr (!isDouble && bytes == 16)
        splitPairs(t, _mm_min_epu32(_mm_cvttps_epi32(c), _mm_set1_epi32(pairMax)), a, b);
#ifdef __AVX__
    else if constexpr (isDouble && bytes == 32)
        splitPairs(t, _mm_min_epu32(_mm256_cvttpd_epi32(c), _mm_set1_epi32(pairMax)), a, b);
    else if constexpr (!isDouble && bytes == 32)
    {
        // The conversion is 256 bits wide; the clamp works on 128-bit halves, the classes without
        // AVX2 having no 256-bit integer arithmetic.
        __m256i const k = _mm256_cvttps_epi32(c);
        __m128i const maxIndex = _mm_set1_epi32(pairMax);
        splitPairs(t, _mm_min_epu32(_mm256_castsi256_si128(k), maxIndex),
                   _mm_min_epu32(_mm256_extractf128_si256(k, 1), maxIndex), a, b);
    }
#endif
#ifdef __AVX512F__
    else if constexpr (isDouble && bytes == 64)
        splitPairs(t, _mm256_min_epu32(_mm512_cvttpd_epi32(c), _mm256_set1_epi32(pairMax)), a, b);
    else if constexpr (!isDouble && bytes == 64)
    {
        // Gather indices are signed: the clamp keeps them below 2^31 as well.
        __m512i const k = _mm512_min_epu32(
            _mm512_cvttps_epi32(c), _mm512_set1_epi32(static_cast<int>(last < 0x7FFFFFFFu ? last : 0x7FFFFFFFu)));
        __mmask16 const inner = _mm512_cmplt_epu32_mask(k, _mm512_set1_epi32(static_cast<int>(last)));
        a = _mm512_i32gather_ps(k, t, 4);
        b = _mm512_mask_i32gather_ps(a, inner, k, t + 1, 4);
    }
#endif
    else
        static_assert(bytes == 0, "no table fetch for this register type");
}

template <unsigned K, typename V>
inline void fetchPairs(typename V::R const (&c)[K], typename V::T const* t, unsigned last, typename V::R (&a)[K],
                       typename V::R (&b)[K])
{
    for (unsigned j = 0; j < K; ++j)
        fetchPair<V>(c[j], t, last, a[j], b[j]);
}

/// Tail interpolation inside the table, 0 <= v < hi: (1 - f) * t[k] + f * t[k + 1], the second
/// product rounded first and the first fused into the sum in the FMA classes.
template <typename T>
inline T tableTailInterp(T v, T const* t, unsigned last)
{
    using Sc = ScalarT<T>;
    using S = typename Class::S;
    T const kt = Sc::trunc(v);
    T const f = v - kt;
    unsigned k = static_cast<unsigned>(Sc::toIntTrunc(kt));
    if (k >= last)
        k = last - 1; // v < hi keeps k below last; the clamp only guards the reads
    T const g = T(1) - f;
    return S::mulAdd(g, t[k], f * t[k + 1]);
}

/// out[i] = t read at v = x[i] * scale + offset (fused in the FMA classes), ends held.
/// Main part: c = MIN(MAX(v, 0), hi) (NaN gives 0), t[k] + f * (t[k+1] - t[k]), t[L-1] at c = hi.
/// Tail: t[0] below 0, (1 - f) * t[k] + f * t[k+1] inside, t[L-1] at or above hi and for NaN.
/// L = 0 has no entry to return and writes nothing.
template <typename V>
inline void tabi(typename V::T const* x, typename V::T scale, typename V::T offset, typename V::T const* t, unsigned L,
                 typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using S = typename Class::S;
    constexpr unsigned K = tableRegs<V>;
    if (L == 0)
        return;
    unsigned const last = L - 1;
    T const hi = static_cast<T>(last);
    auto const vs = V::set1(scale);
    auto const vo = V::set1(offset);
    auto const vhi = V::set1(hi);
    auto const zero = V::zero();
    kernelForm<K * V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            typename V::R r[K], c[K], a[K], b[K];
            loadRegs<K, V>(r, x + i, path);
            for (unsigned j = 0; j < K; ++j)
                c[j] = V::min(V::max(V::mulAdd(r[j], vs, vo), zero), vhi);
            fetchPairs<K, V>(c, t, last, a, b);
            for (unsigned j = 0; j < K; ++j)
            {
                auto const f = V::sub(c[j], V::trunc(c[j]));
                auto const inner = V::mulAdd(f, V::sub(b[j], a[j]), a[j]);
                r[j] = V::select(inner, b[j], V::cmpGe(c[j], vhi));
            }
            storeRegs<K, V>(out + i, r, path);
        },
        [&](unsigned i) {
            T const v = S::mulAdd(x[i], scale, offset);
            if (v < T(0))
                out[i] = t[0];
            else if (v < hi)
                out[i] = tableTailInterp(v, t, last);
            else
                out[i] = t[last];
        },
        x, out);
}

/// As tabi inside the table; outside it the first and last segments continue as straight lines
/// with slopes s0 = t[1] - t[0] and s1 = t[L-1] - t[L-2], read once per call and only when n > 0.
/// Main part: the extrapolation term e = u * s0 + w * s1 (u, w the excess below 0 and above hi) is
/// formed for every lane. Tail: branches, extrapolating with one fused step in the FMA classes.
/// L = 1 extrapolates with slopes 0; L = 0 writes nothing.
template <typename V>
inline void tabiExtrp(typename V::T const* x, typename V::T scale, typename V::T offset, typename V::T const* t,
                      unsigned L, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using S = typename Class::S;
    constexpr unsigned K = tableRegs<V>;
    if (L == 0 || n == 0)
        return;
    unsigned const last = L - 1;
    T const hi = static_cast<T>(last);
    T const s0 = L >= 2 ? t[1] - t[0] : T(0);
    T const s1 = L >= 2 ? t[last] - t[last - 1] : T(0);
    auto const vs = V::set1(scale);
    auto const vo = V::set1(offset);
    auto const vhi = V::set1(hi);
    auto const vs0 = V::set1(s0);
    auto const vs1 = V::set1(s1);
    auto const zero = V::zero();
    kernelForm<K * V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            typename V::R r[K], v[K], c[K], a[K], b[K];
            loadRegs<K, V>(r, x + i, path);
            for (unsigned j = 0; j < K; ++j)
            {
                v[j] = V::mulAdd(r[j], vs, vo);
                c[j] = V::min(V::max(v[j], zero), vhi);
            }
            fetchPairs<K, V>(c, t, last, a, b);
            for (unsigned j = 0; j < K; ++j)
            {
                auto const u = V::sub(v[j], V::max(v[j], zero));
                auto const w = V::sub(v[j], V::min(v[j], vhi));
                auto const e = V::mulAdd(w, vs1, V::mul(u, vs0));
                auto const f = V::sub(c[j], V::trunc(c[j]));
                auto const inner = V::mulAdd(f, V::sub(b[j], a[j]), V::add(a[j], e));
                r[j] = V::select(inner, V::add(b[j], e), V::cmpGe(c[j], vhi));
            }
            storeRegs<K, V>(out + i, r, path);
        },
        [&](unsigned i) {
            T const v = S::mulAdd(x[i], scale, offset);
            if (v < T(0))
                out[i] = S::mulAdd(v, s0, t[0]);
            else if (v < hi)
                out[i] = tableTailInterp(v, t, last);
            else
                out[i] = S::mulAdd(v - hi, s1, t[last]);
        },
        x, out);
}

// ---------------------------------------------------------------------------------------------
// Quadratic interpolation

/// Fetches t[k-1], t[k], t[k+1] for K registers of kT = MAX(trunc(p), 1). The converted index is
/// clamped below at 1 as well: a position of 2^31 or more, or +infinity, converts to INT_MIN and
/// would otherwise index about 2^31 entries before the table. Lane by lane, except the 256-bit
/// float registers of the AVX-512F class, which gather.
template <unsigned K, typename V>
inline void fetchTriples(typename V::R const (&kT)[K], typename V::T const* t, typename V::R (&lo)[K],
                         typename V::R (&mid)[K], typename V::R (&hiR)[K])
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
#ifdef __AVX512F__
    if constexpr (std::is_same_v<T, float> && sizeof(typename V::R) == 32)
    {
        __m256i const one = _mm256_set1_epi32(1);
        for (unsigned j = 0; j < K; ++j)
        {
            __m256i const below = _mm256_sub_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(kT[j]), one), one);
            lo[j] = _mm256_i32gather_ps(t, below, 4);
            mid[j] = _mm256_i32gather_ps(t + 1, below, 4);
            hiR[j] = _mm256_i32gather_ps(t + 2, below, 4);
        }
        return;
    }
#endif
    constexpr unsigned B = K * V::W;
    alignas(64) T kl[B];
    alignas(64) T l0[B];
    alignas(64) T l1[B];
    alignas(64) T l2[B];
    storeRegs<K, V>(kl, kT, AlignedPath{});
    for (unsigned l = 0; l < B; ++l)
    {
        int k = Sc::toIntTrunc(kl[l]);
        if (k < 1)
            k = 1;
        T const* e = t + (k - 1);
        l0[l] = e[0];
        l1[l] = e[1];
        l2[l] = e[2];
    }
    loadRegs<K, V>(lo, l0, AlignedPath{});
    loadRegs<K, V>(mid, l1, AlignedPath{});
    loadRegs<K, V>(hiR, l2, AlignedPath{});
}

/// Three-point parabola through t[k-1], t[k], t[k+1] at p, k = max(trunc(p), 1), f = p - k:
/// 0.5 * ((f^2 - f) t[k-1] + (f + f^2) t[k+1]) + centre. The main part forms the centre term as
/// t[k] - f^2 t[k] (one negated multiply-add in the FMA classes), the tail as (1 - f^2) t[k].
/// The table is part of the alignment test; four registers per step.
template <typename V>
inline void interpQuad(typename V::T const* t, typename V::T const* p, typename V::T* out, unsigned n)
{
    using T = typename V::T;
    using Sc = ScalarT<T>;
    using S = typename Class::S;
    constexpr unsigned K = 4;
    auto const one = V::set1(T(1));
    auto const half = V::set1(T(0.5));
    kernelForm<K * V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            typename V::R r[K], kT[K], t0[K], t1[K], t2[K];
            loadRegs<K, V>(r, p + i, path);
            for (unsigned j = 0; j < K; ++j)
                kT[j] = V::max(V::trunc(r[j]), one);
            fetchTriples<K, V>(kT, t, t0, t1, t2);
            for (unsigned j = 0; j < K; ++j)
            {
                auto const f = V::sub(r[j], kT[j]);
                auto const q = V::mul(f, f);
                auto const side = V::mulAdd(V::sub(q, f), t0[j], V::mul(V::add(f, q), t2[j]));
                auto const centre = V::negMulAdd(q, t1[j], t1[j]);
                r[j] = V::mulAdd(half, side, centre);
            }
            storeRegs<K, V>(out + i, r, path);
        },
        [&](unsigned i) {
            T const ps = p[i];
            int k = Sc::toIntTrunc(ps);
            if (k < 1)
                k = 1;
            T const f = ps - static_cast<T>(k);
            T const q = f * f;
            T const* e = t + (k - 1);
            T const side = S::mulAdd(q - f, e[0], (f + q) * e[2]);
            out[i] = S::mulAdd(T(0.5), side, (T(1) - q) * e[1]);
        },
        t, p, out);
}

} // namespace shaping

#pragma GCC diagnostic pop
