// Signal kernel templates, written against the class description `Class` of the
// including namespace (vector types Vf, Vd, VfN, VdN, ViN; scalar operations S).
//
// Most of these kernels are reductions or block-shaped filters: the number of accumulators, the
// block shapes, the lane-sum tree and the places where a product is fused into a sum are part of
// each result's bits, so every loop below keeps them exactly as the callers were promised. Changing
// an unroll factor or a summation order here changes results, not only speed.

// ---------------------------------------------------------------------------------------------
// Shared helpers

/// Scalar operations fused exactly when the vector type's are.
template <typename V>
using ScalarOf = ScalarOps<V::fused>;

/// End of the whole blocks of B elements with n taken as a signed 32-bit count: a count of 2^31 or
/// more gives no block and leaves every element to the one-at-a-time part.
template <unsigned B>
inline unsigned signedBlockEnd(unsigned n)
{
    int const sn = static_cast<int>(n);
    return sn > 0 ? static_cast<unsigned>(sn - sn % static_cast<int>(B)) : 0u;
}

/// The kernel form with the block end taken on the signed count: main(i, path) over whole blocks,
/// path chosen once from the OR of all addresses, then tail(i) in increasing order.
template <unsigned B, unsigned Alignment, typename Main, typename Tail, typename... P>
inline void signedKernelForm(unsigned n, Main&& main, Tail&& tail, P const*... ptrs)
{
    unsigned const m = signedBlockEnd<B>(n);
    if (m != 0)
    {
        if (allAligned<Alignment>(ptrs...))
            for (unsigned i = 0; i < m; i += B)
                main(i, AlignedPath{});
        else
            for (unsigned i = 0; i < m; i += B)
                main(i, UnalignedPath{});
    }
    for (unsigned i = m; i < n; ++i)
        tail(i);
}

// Lane shuffles of the interleaved complex product and of the reversed filter loads. One overload
// per register type; the 256-bit forms exist only in the classes built with AVX.

/// (re, im) pairs -> (re, re)
inline __m128 dupEven(__m128 v) { return _mm_moveldup_ps(v); }
inline __m128d dupEven(__m128d v) { return _mm_movedup_pd(v); }
/// (re, im) pairs -> (im, im)
inline __m128 dupOdd(__m128 v) { return _mm_movehdup_ps(v); }
inline __m128d dupOdd(__m128d v) { return _mm_unpackhi_pd(v, v); }
/// (re, im) pairs -> (im, re)
inline __m128 swapPairs(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline __m128d swapPairs(__m128d v) { return _mm_shuffle_pd(v, v, 1); }
/// a - b in even lanes, a + b in odd lanes.
inline __m128 addSub(__m128 a, __m128 b) { return _mm_addsub_ps(a, b); }
inline __m128d addSub(__m128d a, __m128d b) { return _mm_addsub_pd(a, b); }
/// Lane k takes lane W-1-k.
inline __m128 reverseLanes(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline __m128d reverseLanes(__m128d v) { return _mm_shuffle_pd(v, v, 1); }

#ifdef __AVX__
inline __m256 dupEven(__m256 v) { return _mm256_moveldup_ps(v); }
inline __m256d dupEven(__m256d v) { return _mm256_movedup_pd(v); }
inline __m256 dupOdd(__m256 v) { return _mm256_movehdup_ps(v); }
inline __m256d dupOdd(__m256d v) { return _mm256_permute_pd(v, 0xF); }
inline __m256 swapPairs(__m256 v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline __m256d swapPairs(__m256d v) { return _mm256_permute_pd(v, 0x5); }
inline __m256 addSub(__m256 a, __m256 b) { return _mm256_addsub_ps(a, b); }
inline __m256d addSub(__m256d a, __m256d b) { return _mm256_addsub_pd(a, b); }
inline __m256 reverseLanes(__m256 v)
{
    __m256 const inHalves = _mm256_permute_ps(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm256_permute2f128_ps(inHalves, inHalves, 0x01);
}
inline __m256d reverseLanes(__m256d v)
{
    __m256d const inHalves = _mm256_permute_pd(v, 0x5);
    return _mm256_permute2f128_pd(inHalves, inHalves, 0x01);
}
#endif

#ifdef __FMA__
/// a*b - c in even lanes, a*b + c in odd lanes, each rounded once.
inline __m256 fmaddSub(__m256 a, __m256 b, __m256 c) { return _mm256_fmaddsub_ps(a, b, c); }
inline __m256d fmaddSub(__m256d a, __m256d b, __m256d c) { return _mm256_fmaddsub_pd(a, b, c); }
#endif

// Lane sums of a whole block at once: W registers of W lanes (one per output of a block) reduced
// to W sums by the lane tree, with horizontal adds across the registers instead of one register at
// a time. Each sum takes exactly the additions of V::sum on its register: (l0 + l1) + (l2 + l3),
// the 8-lane tree as two such halves added last, a 512-bit register folded onto its lower half first.

inline void blockLaneSums(__m128 const* acc, float* sums)
{
    __m128 const h01 = _mm_hadd_ps(acc[0], acc[1]); // a0+a1, a2+a3, b0+b1, b2+b3
    __m128 const h23 = _mm_hadd_ps(acc[2], acc[3]);
    _mm_storeu_ps(sums, _mm_hadd_ps(h01, h23));
}
inline void blockLaneSums(__m128d const* acc, double* sums) { _mm_storeu_pd(sums, _mm_hadd_pd(acc[0], acc[1])); }

#ifdef __AVX__
inline void blockLaneSums(__m256 const* acc, float* sums)
{
    // Per 128-bit half: pair sums, then the sums of lanes 0-3 (low half) and 4-7 (high half).
    __m256 const q0 = _mm256_hadd_ps(_mm256_hadd_ps(acc[0], acc[1]), _mm256_hadd_ps(acc[2], acc[3]));
    __m256 const q1 = _mm256_hadd_ps(_mm256_hadd_ps(acc[4], acc[5]), _mm256_hadd_ps(acc[6], acc[7]));
    __m256 const low = _mm256_permute2f128_ps(q0, q1, 0x20);
    __m256 const high = _mm256_permute2f128_ps(q0, q1, 0x31);
    _mm256_storeu_ps(sums, _mm256_add_ps(low, high));
}
inline void blockLaneSums(__m256d const* acc, double* sums)
{
    __m256d const h01 = _mm256_hadd_pd(acc[0], acc[1]); // a0+a1, b0+b1, a2+a3, b2+b3
    __m256d const h23 = _mm256_hadd_pd(acc[2], acc[3]);
    __m256d const low = _mm256_permute2f128_pd(h01, h23, 0x20);
    __m256d const high = _mm256_permute2f128_pd(h01, h23, 0x31);
    _mm256_storeu_pd(sums, _mm256_add_pd(low, high));
}
#endif

#ifdef __AVX512F__
/// Half h of a 512-bit register. The zero-masking form, because GCC 12's plain extract and cast
/// intrinsics start from an undefined register and raise false uninitialised-value warnings.

inline void blockLaneSums(__m512 const* acc, float* sums)
{
    __m256 folded[16];
    for (unsigned k = 0; k < 16; ++k)
    {
        __m512d const v = _mm512_castps_pd(acc[k]);
        folded[k] = _mm256_add_ps(_mm256_castpd_ps(lowerHalf(v)), _mm256_castpd_ps(upperHalf(v)));
    }
    blockLaneSums(folded, sums);
    blockLaneSums(folded + 8, sums + 8);
}
inline void blockLaneSums(__m512d const* acc, double* sums)
{
    __m256d folded[8];
    for (unsigned k = 0; k < 8; ++k)
        folded[k] = _mm256_add_pd(lowerHalf(acc[k]), upperHalf(acc[k]));
    blockLaneSums(folded, sums);
    blockLaneSums(folded + 4, sums + 4);
}
#endif

// ---------------------------------------------------------------------------------------------
// Biquad cascade: a scalar recursion along the samples, all stages of a sample before the next.

/// One section for one sample, transposed direct form II: returns y and updates (s1, s2). The
/// fused classes round y and s1 once per fused step and round the a2 product on its own before it
/// is subtracted; the others round every product and sum.
template <bool Fused, typename T>
inline T biquadStep(T const* c, T x, T& s1, T& s2)
{
    T const b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[4], a2 = c[5]; // c[3] (a0) is never read
    T y, nextS1, nextS2;
    if constexpr (Fused)
    {
        using S = ScalarOps<true>;
        y = S::fma(b0, x, s1);
        nextS1 = S::fma(-a1, y, S::fma(b1, x, s2));
        T const a2y = a2 * y;
        nextS2 = S::fma(b2, x, -a2y);
    }
    else
    {
        y = b0 * x + s1;
        nextS1 = (b1 * x + s2) - a1 * y;
        nextS2 = b2 * x - a2 * y;
    }
    s1 = nextS1;
    s2 = nextS2;
    return y;
}

/// Short cascades with their state in registers for the whole block, stored back once at the end.
/// The order of the arithmetic is the general loop's: every stage of a sample before the next.
template <bool Fused, unsigned N, typename T>
inline void biquadShort(T* data, unsigned n, T const* coefficients, T* delays)
{
    T c[N][6];
    T s1[N], s2[N];
    for (unsigned j = 0; j < N; ++j)
    {
        for (unsigned k : {0u, 1u, 2u, 4u, 5u}) // a0 is not read
            c[j][k] = coefficients[6 * j + k];
        c[j][3] = T(1);
        s1[j] = delays[2 * j];
        s2[j] = delays[2 * j + 1];
    }
    for (unsigned i = 0; i < n; ++i)
    {
        T x = data[i];
#pragma GCC unroll 4
        for (unsigned j = 0; j < N; ++j)
            x = biquadStep<Fused>(c[j], x, s1[j], s2[j]);
        data[i] = x;
    }
    for (unsigned j = 0; j < N; ++j)
    {
        delays[2 * j] = s1[j];
        delays[2 * j + 1] = s2[j];
    }
}

/// The cascade over a block: for each sample in increasing order, each stage in cascade order, the
/// stage's output being the next stage's input. Records of 6 values (b0, b1, b2, a0, a1, a2) per
/// stage, delay pairs (s1, s2) per stage, read and updated.
template <bool Fused, typename T>
inline void biquadProcess(T* data, unsigned n, T const* coefficients, T* delays, unsigned stages)
{
    if (n == 0 || stages == 0)
        return;
    switch (stages)
    {
    case 1:
        return biquadShort<Fused, 1>(data, n, coefficients, delays);
    case 2:
        return biquadShort<Fused, 2>(data, n, coefficients, delays);
    case 3:
        return biquadShort<Fused, 3>(data, n, coefficients, delays);
    case 4:
        return biquadShort<Fused, 4>(data, n, coefficients, delays);
    default:
        break;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        T x = data[i];
        T const* c = coefficients;
        T* d = delays;
        for (unsigned j = 0; j < stages; ++j, c += 6, d += 2)
            x = biquadStep<Fused>(c, x, d[0], d[1]);
        data[i] = x;
    }
}

// ---------------------------------------------------------------------------------------------
// Reductions: sum of squares, mean, dot products.

/// Sum of a register's lanes after combining K accumulators as ((acc0 + acc1) + acc2) + acc3.
template <typename V, unsigned K>
inline typename V::T combineAndSum(typename V::R const (&acc)[K])
{
    typename V::R v = acc[0];
    for (unsigned k = 1; k < K; ++k)
        v = V::add(v, acc[k]);
    return V::sum(v);
}

/// *result = sum of a[i]^2: four accumulators of W lanes, the lane tree, then the remainder's own
/// sum added last. The result is stored once, after all input has been read.
template <typename V>
inline void sumSqKernel(typename V::T const* a, typename V::T* result, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    constexpr unsigned K = 4;
    constexpr unsigned B = K * W;
    unsigned const m = signedBlockEnd<B>(n);
    R acc[K];
    for (unsigned k = 0; k < K; ++k)
        acc[k] = V::zero();
    auto blocks = [&](auto path) {
        for (unsigned p = 0; p < m; p += B)
            for (unsigned k = 0; k < K; ++k)
            {
                R const x = V::load(a + p + k * W, path);
                acc[k] = V::mulAdd(x, x, acc[k]);
            }
    };
    if (m != 0)
    {
        if (allAligned<V::A>(a))
            blocks(AlignedPath{});
        else
            blocks(UnalignedPath{});
    }
    T const lanes = combineAndSum<V, K>(acc);
    T r = 0;
    for (unsigned i = m; i < n; ++i)
        r = S::mulAdd(a[i], a[i], r);
    *result = lanes + r;
}

/// The count n as T, rounded to nearest (ties to even) whatever the MXCSR rounding mode: exact for
/// double, and for float up to 2^24; above that the low bits are rounded in integer arithmetic,
/// since the conversion instruction would round in the caller's mode.
template <typename T>
inline T countAs(unsigned n)
{
    if constexpr (sizeof(T) == 8)
        return static_cast<T>(n);
    else
    {
        if (n <= (1u << 24))
            return static_cast<T>(n);
        unsigned const shift = 8u - static_cast<unsigned>(__builtin_clz(n)); // keep 24 significant bits
        unsigned const kept = n >> shift;
        unsigned const dropped = n & ((1u << shift) - 1u);
        unsigned const half = 1u << (shift - 1u);
        unsigned const rounded = kept + ((dropped > half || (dropped == half && (kept & 1u))) ? 1u : 0u);
        // rounded < 2^25 and the scale is a power of two: both steps are exact.
        return static_cast<T>(rounded) * static_cast<T>(1u << shift);
    }
}

/// *result = (sum of a[i]) / n: one accumulator, the lane tree, then the remaining elements added
/// one at a time onto that sum. The running sum stays in a local and is stored once, so a result
/// pointer into the input cannot disturb the sum.
template <typename V>
inline void meanKernel(typename V::T const* a, typename V::T* result, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    constexpr unsigned W = V::W;
    unsigned const m = signedBlockEnd<W>(n);
    R acc = V::zero();
    auto blocks = [&](auto path) {
        for (unsigned p = 0; p < m; p += W)
            acc = V::add(acc, V::load(a + p, path));
    };
    if (m != 0)
    {
        if (allAligned<V::A>(a))
            blocks(AlignedPath{});
        else
            blocks(UnalignedPath{});
    }
    T s = V::sum(acc);
    for (unsigned i = m; i < n; ++i)
        s = s + a[i];
    *result = s / countAs<T>(n);
}

/// Accumulators per sum of the dot products: two for float, four for double, so that a pass covers
/// the same number of elements in both precisions.
template <typename T>
inline constexpr unsigned dotAccumulators = sizeof(T) == 4 ? 2u : 4u;

/// *result = sum of a[i] b[i].
template <typename V>
inline void dotProductKernel(typename V::T const* a, typename V::T const* b, typename V::T* result, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    constexpr unsigned K = dotAccumulators<T>;
    constexpr unsigned B = K * W;
    unsigned const m = signedBlockEnd<B>(n);
    R acc[K];
    for (unsigned k = 0; k < K; ++k)
        acc[k] = V::zero();
    auto blocks = [&](auto path) {
        for (unsigned p = 0; p < m; p += B)
            for (unsigned k = 0; k < K; ++k)
                acc[k] = V::mulAdd(V::load(a + p + k * W, path), V::load(b + p + k * W, path), acc[k]);
    };
    if (m != 0)
    {
        if (allAligned<V::A>(a, b))
            blocks(AlignedPath{});
        else
            blocks(UnalignedPath{});
    }
    T const lanes = combineAndSum<V, K>(acc);
    T r = 0;
    for (unsigned i = m; i < n; ++i)
        r = S::mulAdd(a[i], b[i], r);
    *result = lanes + r;
}

/// *resultA = sum of a[i] c[i], *resultB = sum of b[i] c[i]; each exactly as dotProductKernel with
/// c as the second factor, c loaded once for both. Both results are stored after all reading.
template <typename V>
inline void dotProduct2Kernel(typename V::T const* a, typename V::T const* b, typename V::T const* c,
                              typename V::T* resultA, typename V::T* resultB, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    constexpr unsigned K = dotAccumulators<T>;
    constexpr unsigned B = K * W;
    unsigned const m = signedBlockEnd<B>(n);
    R accA[K], accB[K];
    for (unsigned k = 0; k < K; ++k)
        accA[k] = accB[k] = V::zero();
    auto blocks = [&](auto path) {
        for (unsigned p = 0; p < m; p += B)
            for (unsigned k = 0; k < K; ++k)
            {
                R const ck = V::load(c + p + k * W, path);
                accA[k] = V::mulAdd(V::load(a + p + k * W, path), ck, accA[k]);
                accB[k] = V::mulAdd(V::load(b + p + k * W, path), ck, accB[k]);
            }
    };
    if (m != 0)
    {
        if (allAligned<V::A>(a, b, c))
            blocks(AlignedPath{});
        else
            blocks(UnalignedPath{});
    }
    T const lanesA = combineAndSum<V, K>(accA);
    T const lanesB = combineAndSum<V, K>(accB);
    T rA = 0, rB = 0;
    for (unsigned i = m; i < n; ++i)
    {
        rA = S::mulAdd(a[i], c[i], rA);
        rB = S::mulAdd(b[i], c[i], rB);
    }
    T const sumA = lanesA + rA;
    T const sumB = lanesB + rB;
    *resultA = sumA;
    *resultB = sumB;
}

// ---------------------------------------------------------------------------------------------
// Index sort. The standard sort needs a strict weak order, which NaN breaks (it may then run past
// the array), so NaN indices are moved behind the others first and only the rest is sorted. Without
// NaN nothing moves before the sort and the result is the plain sort's.

template <typename T>
struct IndexHasNumber
{
    T const* values;
    bool operator()(int p) const { return values[p] == values[p]; }
};

template <typename T>
struct IndexAscending
{
    T const* values;
    bool operator()(int p, int q) const { return values[p] < values[q]; }
};

template <typename T>
struct IndexDescending
{
    T const* values;
    bool operator()(int p, int q) const { return values[p] > values[q]; }
};

template <typename T>
inline void sortIndex(T const* values, int* indices, unsigned n, bool ascending)
{
    if (n == 0)
        return;
    for (unsigned i = 0; i < n; ++i)
        indices[i] = static_cast<int>(i);
    int* const numbersEnd = std::partition(indices, indices + n, IndexHasNumber<T>{values});
    if (ascending)
        std::sort(indices, numbersEnd, IndexAscending<T>{values});
    else
        std::sort(indices, numbersEnd, IndexDescending<T>{values});
}

// ---------------------------------------------------------------------------------------------
// Block-shaped filters: W outputs by W taps, unaligned loads only.

/// NS signals (1 or 2) through one filter, keeping every factor-th output. Output i's window starts
/// at x + i*factor, the offset formed in 64 bits. A block of W outputs has one accumulator per
/// output and signal; each group of W taps is loaded once for all of them. The lanes are summed by
/// the tree, then the leftover taps are added one at a time; outputs after the last whole block
/// are plain sequential sums from +0. F, when not 0, is the factor known at compile time (the
/// windows of a block then lie at fixed distances from one pointer); the results are the same.
template <typename V, unsigned NS, int F = 0>
inline void downsampleKernel(typename V::T const* const (&x)[NS], int factor, typename V::T const* h, unsigned hLen,
                             typename V::T* const (&out)[NS], unsigned n)
{
    if constexpr (F == 0)
    {
        // The host's converters decimate by 2 and 4.
        if (factor == 4)
            return downsampleKernel<V, NS, 4>(x, factor, h, hLen, out, n);
        if (factor == 2)
            return downsampleKernel<V, NS, 2>(x, factor, h, hLen, out, n);
    }
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    unsigned const m = signedBlockEnd<W>(n);
    unsigned const groupTaps = signedBlockEnd<W>(hLen);
    std::int64_t const step = F != 0 ? F : factor;
    auto window = [&](unsigned s, unsigned i) { return x[s] + static_cast<std::int64_t>(i) * step; };

    // The signals of a block share each group of taps while their accumulators fit the register
    // file beside the taps and one loaded window; otherwise the signals take turns (an accumulator
    // kept on the stack would cost a store and a reload on every group of taps). Each accumulator
    // sees the same operations in the same order either way.
    constexpr unsigned together = NS * W + 2 <= Class::registers ? NS : 1;
    for (unsigned i0 = 0; i0 < m; i0 += W)
        for (unsigned s0 = 0; s0 < NS; s0 += together)
        {
            R acc[together][W];
#pragma GCC unroll 32
            for (unsigned k = 0; k < together * W; ++k)
                acc[k / W][k % W] = V::zero();
            T const* base[together];
            for (unsigned s = 0; s < together; ++s)
                base[s] = window(s0 + s, i0);
            for (unsigned g = 0; g < groupTaps; g += W)
            {
                R const hv = V::loadu(h + g);
#pragma GCC unroll 32
                for (unsigned k = 0; k < together * W; ++k)
                    acc[k / W][k % W] = V::mulAdd(V::loadu(base[k / W] + static_cast<std::int64_t>(k % W) * step + g),
                                                  hv, acc[k / W][k % W]);
            }
            for (unsigned s = 0; s < together; ++s)
            {
                T sums[W];
                blockLaneSums(acc[s], sums);
                for (unsigned o = 0; o < W; ++o)
                {
                    T const* const xw = window(s0 + s, i0 + o);
                    T r = sums[o];
                    for (unsigned j = groupTaps; j < hLen; ++j)
                        r = S::mulAdd(xw[j], h[j], r);
                    out[s0 + s][i0 + o] = r;
                }
            }
        }
    for (unsigned i = m; i < n; ++i)
        for (unsigned s = 0; s < NS; ++s)
        {
            T const* const xw = window(s, i);
            T r = 0;
            for (unsigned j = 0; j < hLen; ++j)
                r = S::mulAdd(xw[j], h[j], r);
            out[s][i] = r;
        }
}

/// Lanes of two registers zipped: element by element (Unit 1) or pair by pair (Unit 2), from the
/// low halves (High false) or the high halves.
template <unsigned Unit, bool High, typename R, std::size_t... I>
[[gnu::always_inline]] inline R zipLanes(R a, R b, std::index_sequence<I...>)
{
    constexpr unsigned W = sizeof...(I);
    constexpr auto index = [](unsigned t) {
        unsigned const unit = t / Unit, within = t % Unit;
        return (unit % 2 ? W : 0u) + (High ? W / 2 : 0u) + (unit / 2) * Unit + within;
    };
    return __builtin_shufflevector(a, b, index(I)...);
}

/// The zero-stuffed x (x[i] at every factor-th place, zeros between) correlated with h:
/// out[j] = sum over p < hLen with (j + p) a multiple of factor of h[p] * x[(j + p) / factor].
/// Only the products with the inputs are formed: output factor m + r takes the branch of taps
/// s = (factor - r) mod factor, s + factor, ... against x[m + (r > 0) + k], in that order, each
/// output a sequential sum from +0. For a factor of 2 or 4, blocks of outputs take every branch at
/// once (U registers of outputs per branch, half the register file in all, then single registers),
/// the branches zipped into place in the registers; the outputs after the last whole register, and
/// other factors, one at a time.
template <typename V, unsigned F = 0>
inline void upsampleKernel(typename V::T const* x, int factor, typename V::T const* h, unsigned hLen,
                           typename V::T* out, unsigned n)
{
    if constexpr (F == 0)
    {
        // The host's converters interpolate by 2 and 4.
        if (factor == 4)
            return upsampleKernel<V, 4>(x, factor, h, hLen, out, n);
        if (factor == 2)
            return upsampleKernel<V, 2>(x, factor, h, hLen, out, n);
    }
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    unsigned const Rf = F != 0 ? F : static_cast<unsigned>(factor);
    if (Rf == 0 || hLen == 0)
    {
        for (unsigned j = 0; j < n; ++j)
            out[j] = T(0);
        return;
    }
    auto branchTaps = [&](unsigned s) { return s < hLen ? (hLen - s + Rf - 1) / Rf : 0u; };
    auto one = [&](unsigned j) {
        unsigned const m = j / Rf, r = j % Rf, s = (Rf - r) % Rf;
        T const* const xm = x + m + (r > 0 ? 1 : 0);
        unsigned const count = branchTaps(s);
        T acc = 0;
        for (unsigned k = 0; k < count; ++k)
            acc = S::mulAdd(xm[k], h[s + Rf * k], acc);
        out[j] = acc;
    };
    unsigned done = 0;
    if constexpr (F == 2 || F == 4)
    {
        // Every branch's taps side by side as far as the shortest branch goes (F U independent sums
        // per tap), then the longer branches' last taps.
        unsigned counts[F];
        unsigned common = ~0u;
        for (unsigned r = 0; r < F; ++r)
        {
            counts[r] = branchTaps((F - r) % F);
            common = counts[r] < common ? counts[r] : common;
        }
        constexpr auto lanes = std::make_index_sequence<W>{};
        // Outputs m0 .. m0 + U W - 1 of every branch, zipped into outputs F m0 onwards.
        auto block = [&](auto registers, unsigned m0) __attribute__((always_inline))
        {
            constexpr unsigned U = decltype(registers)::value;
            R acc[F][U];
#pragma GCC unroll 16
            for (unsigned q = 0; q < F * U; ++q)
                acc[q / U][q % U] = V::zero();
            auto tapStep = [&](unsigned r, unsigned k) __attribute__((always_inline))
            {
                unsigned const s = (F - r) % F;
                T const* const xk = x + m0 + (r > 0 ? 1 : 0) + k;
                R const tap = V::set1(h[s + F * k]);
#pragma GCC unroll 8
                for (unsigned u = 0; u < U; ++u)
                    acc[r][u] = V::mulAdd(V::loadu(xk + u * W), tap, acc[r][u]);
            };
            for (unsigned k = 0; k < common; ++k)
            {
#pragma GCC unroll 4
                for (unsigned r = 0; r < F; ++r)
                    tapStep(r, k);
            }
#pragma GCC unroll 4
            for (unsigned r = 0; r < F; ++r)
                for (unsigned k = common; k < counts[r]; ++k)
                    tapStep(r, k);
            T* const o = out + static_cast<std::size_t>(m0) * F;
#pragma GCC unroll 8
            for (unsigned u = 0; u < U; ++u)
            {
                T* const ou = o + u * W * F;
                if constexpr (F == 2)
                {
                    V::store(ou, zipLanes<1, false>(acc[0][u], acc[1][u], lanes), UnalignedPath{});
                    V::store(ou + W, zipLanes<1, true>(acc[0][u], acc[1][u], lanes), UnalignedPath{});
                }
                else
                {
                    R const low01 = zipLanes<1, false>(acc[0][u], acc[1][u], lanes);
                    R const low23 = zipLanes<1, false>(acc[2][u], acc[3][u], lanes);
                    R const high01 = zipLanes<1, true>(acc[0][u], acc[1][u], lanes);
                    R const high23 = zipLanes<1, true>(acc[2][u], acc[3][u], lanes);
                    V::store(ou, zipLanes<2, false>(low01, low23, lanes), UnalignedPath{});
                    V::store(ou + W, zipLanes<2, true>(low01, low23, lanes), UnalignedPath{});
                    V::store(ou + 2 * W, zipLanes<2, false>(high01, high23, lanes), UnalignedPath{});
                    V::store(ou + 3 * W, zipLanes<2, true>(high01, high23, lanes), UnalignedPath{});
                }
            }
        };
        // U registers of outputs per branch, the branches' accumulators taking half the register
        // file; then one register per branch.
        constexpr unsigned U = Class::registers / 2 / F;
        unsigned const whole = n / F; // outputs m of every branch
        unsigned const wide = whole / (U * W) * (U * W);
        unsigned const narrow = whole / W * W;
        for (unsigned m0 = 0; m0 < wide; m0 += U * W)
            block(std::integral_constant<unsigned, U>{}, m0);
        for (unsigned m0 = wide; m0 < narrow; m0 += W)
            block(std::integral_constant<unsigned, 1>{}, m0);
        done = narrow * F;
    }
    for (unsigned j = done; j < n; ++j)
        one(j);
}

/// out[i] = sum over j < taps of signal[i + j] * filter[j * filterStride]. Signal and output are
/// always walked with unit stride. A filter stride of -1 reads each group of W taps as one load
/// ending at filter[-gW] and reverses it in the register; any other stride reads groups forward.
template <typename V>
inline void convKernel(typename V::T const* signal, typename V::T const* filter, int filterStride, typename V::T* out,
                       unsigned n, unsigned taps)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    unsigned const nb = signedBlockEnd<W>(n);
    unsigned const groupTaps = signedBlockEnd<W>(taps);
    std::ptrdiff_t const stride = filterStride;
    auto coefficient = [&](unsigned j) { return filter[static_cast<std::ptrdiff_t>(j) * stride]; };

    auto blocks = [&](auto reversed) {
        for (unsigned i0 = 0; i0 < nb; i0 += W)
        {
            R acc[W];
#pragma GCC unroll 16
            for (unsigned o = 0; o < W; ++o)
                acc[o] = V::zero();
            for (unsigned g = 0; g < groupTaps; g += W)
            {
                R c;
                if constexpr (decltype(reversed)::value)
                    c = reverseLanes(V::loadu(filter - static_cast<std::ptrdiff_t>(g + W - 1)));
                else
                    c = V::loadu(filter + g);
                T const* const sg = signal + static_cast<std::size_t>(i0) + g;
#pragma GCC unroll 16
                for (unsigned o = 0; o < W; ++o)
                    acc[o] = V::mulAdd(V::loadu(sg + o), c, acc[o]);
            }
            T sums[W];
            blockLaneSums(acc, sums);
            for (unsigned o = 0; o < W; ++o)
            {
                T const* const so = signal + static_cast<std::size_t>(i0) + o;
                T r = sums[o];
                for (unsigned j = groupTaps; j < taps; ++j)
                    r = S::mulAdd(so[j], coefficient(j), r);
                out[i0 + o] = r;
            }
        }
    };
    if (filterStride == -1)
        blocks(std::true_type{});
    else
        blocks(std::false_type{});

    for (unsigned i = nb; i < n; ++i)
    {
        T const* const si = signal + static_cast<std::size_t>(i);
        T r = 0;
        for (unsigned j = 0; j < taps; ++j)
            r = S::mulAdd(si[j], coefficient(j), r);
        out[i] = r;
    }
}

// ---------------------------------------------------------------------------------------------
// Mid/side

/// halve: out1 = (a + b) * 0.5, out2 = (a - b) * 0.5; otherwise the plain sum and difference.
/// Two registers of each input per pass, all four loaded before either is stored, so out1 and out2
/// may be the input arrays themselves.
template <typename V>
inline void midSideKernel(typename V::T const* a, typename V::T const* b, typename V::T* out1, typename V::T* out2,
                          unsigned n, bool halve)
{
    using T = typename V::T;
    using R = typename V::R;
    constexpr unsigned W = V::W;
    auto run = [&](auto halving) {
        constexpr bool H = decltype(halving)::value;
        R const half = V::set1(T(0.5));
        kernelForm<2 * W, V::A>(
            n,
            [&](unsigned i, auto path) {
                R const a0 = V::load(a + i, path);
                R const a1 = V::load(a + i + W, path);
                R const b0 = V::load(b + i, path);
                R const b1 = V::load(b + i + W, path);
                R s0 = V::add(a0, b0), d0 = V::sub(a0, b0);
                R s1 = V::add(a1, b1), d1 = V::sub(a1, b1);
                if constexpr (H)
                {
                    s0 = V::mul(s0, half);
                    d0 = V::mul(d0, half);
                    s1 = V::mul(s1, half);
                    d1 = V::mul(d1, half);
                }
                V::store(out1 + i, s0, path);
                V::store(out2 + i, d0, path);
                V::store(out1 + i + W, s1, path);
                V::store(out2 + i + W, d1, path);
            },
            [&](unsigned i) {
                T const ai = a[i], bi = b[i];
                T s = ai + bi, d = ai - bi;
                if constexpr (H)
                {
                    s = s * T(0.5);
                    d = d * T(0.5);
                }
                out1[i] = s;
                out2[i] = d;
            },
            a, b, out1, out2);
    };
    if (halve)
        run(std::true_type{});
    else
        run(std::false_type{});
}

// ---------------------------------------------------------------------------------------------
// Interleaved complex

/// Plain element loop: both parts of element i are read, then re[i], then im[i] written, so any
/// overlap (re being the source itself) gives the result of exactly that order. Bits are copied.
template <typename T>
inline void complexToReal(T const* src, T* re, T* im, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const r = src[2 * static_cast<std::size_t>(i)];
        T const m = src[2 * static_cast<std::size_t>(i) + 1];
        re[i] = r;
        im[i] = m;
    }
}

template <typename T>
inline void complexToReal(TNWComplex<T> const* src, T* re, T* im, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const r = src[i].re;
        T const m = src[i].im;
        re[i] = r;
        im[i] = m;
    }
}

/// Complex product of the (re, im) pairs of two registers: the real parts of a duplicated and
/// multiplied by b, the imaginary parts of a duplicated and multiplied by b with its pairs swapped,
/// then one add-subtract; the fused classes fold the first product into the add-subtract.
template <typename V>
inline typename V::R interleavedProduct(typename V::R a, typename V::R b)
{
    auto const imProducts = V::mul(dupOdd(a), swapPairs(b)); // (ai bi, ai br)
    if constexpr (V::fused)
        return fmaddSub(dupEven(a), b, imProducts);
    else
        return addSub(V::mul(dupEven(a), b), imProducts);
}

/// re = ar br - ai bi, im = ar bi + ai br; the fused form rounds only the products with ai.
template <typename S, typename T>
inline void scalarProduct(T ar, T ai, T br, T bi, T& re, T& im)
{
    re = S::mulSub(ar, br, ai * bi);
    im = S::mulAdd(ar, bi, ai * br);
}

/// Passes of two registers (W complex values per pass), then the remainder in scalar form with the
/// same arithmetic. Accumulate adds the rounded product to acc in the passes; its remainder forms
/// the real part as (ar br + acc.re) - ai bi instead.
template <typename V, bool Accumulate>
inline void interleavedKernel(TNWComplex<typename V::T> const* a, TNWComplex<typename V::T> const* b,
                              TNWComplex<typename V::T>* out, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned perRegister = V::W / 2;
    T const* const pa = reinterpret_cast<T const*>(a);
    T const* const pb = reinterpret_cast<T const*>(b);
    T* const po = reinterpret_cast<T*>(out);
    signedKernelForm<2 * perRegister, V::A>(
        n,
        [&](unsigned i, auto path) {
            for (unsigned r = 0; r < 2; ++r)
            {
                std::size_t const at = 2 * (static_cast<std::size_t>(i) + r * perRegister);
                R const va = V::load(pa + at, path);
                R const vb = V::load(pb + at, path);
                R p = interleavedProduct<V>(va, vb);
                if constexpr (Accumulate)
                    p = V::add(V::load(po + at, path), p);
                V::store(po + at, p, path);
            }
        },
        [&](unsigned i) {
            T const ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
            if constexpr (Accumulate)
            {
                T const accRe = out[i].re, accIm = out[i].im;
                T const re = S::negMulAdd(ai, bi, S::mulAdd(ar, br, accRe));
                T const im = S::mulAdd(ar, bi, ai * br) + accIm;
                out[i].re = re;
                out[i].im = im;
            }
            else
            {
                T re, im;
                scalarProduct<S>(ar, ai, br, bi, re, im);
                out[i].re = re;
                out[i].im = im;
            }
        },
        pa, pb, po);
}

// ---------------------------------------------------------------------------------------------
// Split complex

/// outRe = aRe + bRe, outIm = aIm + bIm; every input of an element read before either output.
template <typename V>
inline void splitAddKernel(typename V::T const* aRe, typename V::T const* aIm, typename V::T const* bRe,
                           typename V::T const* bIm, typename V::T* outRe, typename V::T* outIm, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    signedKernelForm<V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            R const ar = V::load(aRe + i, path), ai = V::load(aIm + i, path);
            R const br = V::load(bRe + i, path), bi = V::load(bIm + i, path);
            V::store(outRe + i, V::add(ar, br), path);
            V::store(outIm + i, V::add(ai, bi), path);
        },
        [&](unsigned i) {
            T const ar = aRe[i], ai = aIm[i], br = bRe[i], bi = bIm[i];
            outRe[i] = ar + br;
            outIm[i] = ai + bi;
        },
        aRe, aIm, bRe, bIm, outRe, outIm);
}

/// out = a * b on split arrays, one register per array and pass; the fused classes round the two
/// products with aIm and fuse the ones with aRe, in the passes and the remainder alike. out may be
/// a's or b's arrays.
template <typename V>
inline void splitMulKernel(typename V::T const* aRe, typename V::T const* aIm, typename V::T const* bRe,
                           typename V::T const* bIm, typename V::T* outRe, typename V::T* outIm, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    signedKernelForm<V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            R const ar = V::load(aRe + i, path), ai = V::load(aIm + i, path);
            R const br = V::load(bRe + i, path), bi = V::load(bIm + i, path);
            R const re = V::mulSub(ar, br, V::mul(ai, bi));
            R const im = V::mulAdd(ar, bi, V::mul(ai, br));
            V::store(outRe + i, re, path);
            V::store(outIm + i, im, path);
        },
        [&](unsigned i) {
            T re, im;
            scalarProduct<S>(aRe[i], aIm[i], bRe[i], bIm[i], re, im);
            outRe[i] = re;
            outIm[i] = im;
        },
        aRe, aIm, bRe, bIm, outRe, outIm);
}

/// acc += a * b in a pass: re = aRe bRe + (accRe - aIm bIm), im = aRe bIm + (aIm bRe + accIm).
template <typename V>
inline void blockMulAdd(typename V::R ar, typename V::R ai, typename V::R br, typename V::R bi, typename V::R& accRe,
                        typename V::R& accIm)
{
    auto const t = V::negMulAdd(ai, bi, accRe);
    auto const u = V::mulAdd(ai, br, accIm);
    accRe = V::mulAdd(ar, br, t);
    accIm = V::mulAdd(ar, bi, u);
}

/// acc += a * b one element at a time: re = (aRe bRe + accRe) - aIm bIm, im = (aRe bIm + aIm bRe) + accIm.
template <typename S, typename T>
inline void remainderMulAdd(T ar, T ai, T br, T bi, T& accRe, T& accIm)
{
    T const re = S::negMulAdd(ai, bi, S::mulAdd(ar, br, accRe));
    T const im = S::mulAdd(ar, bi, ai * br) + accIm;
    accRe = re;
    accIm = im;
}

/// acc += a * b on split arrays: Regs registers per array and pass (1 for float, 2 for double), so
/// both precisions take the same number of elements per pass.
template <typename V, unsigned Regs>
inline void splitMulAddKernel(typename V::T const* aRe, typename V::T const* aIm, typename V::T const* bRe,
                              typename V::T const* bIm, typename V::T* accRe, typename V::T* accIm, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    constexpr unsigned W = V::W;
    signedKernelForm<Regs * W, V::A>(
        n,
        [&](unsigned i, auto path) {
            for (unsigned r = 0; r < Regs; ++r)
            {
                unsigned const k = i + r * W;
                R const ar = V::load(aRe + k, path), ai = V::load(aIm + k, path);
                R const br = V::load(bRe + k, path), bi = V::load(bIm + k, path);
                R re = V::load(accRe + k, path), im = V::load(accIm + k, path);
                blockMulAdd<V>(ar, ai, br, bi, re, im);
                V::store(accRe + k, re, path);
                V::store(accIm + k, im, path);
            }
        },
        [&](unsigned i) {
            T re = accRe[i], im = accIm[i];
            remainderMulAdd<S>(aRe[i], aIm[i], bRe[i], bIm[i], re, im);
            accRe[i] = re;
            accIm[i] = im;
        },
        aRe, aIm, bRe, bIm, accRe, accIm);
}

/// acc1 += x * z and acc2 += y * z, one register per array and pass, z loaded once. A remainder
/// step reads all ten values of its element before it writes any, so an accumulator that shares
/// storage with any operand gets the same result as separate arrays.
template <typename V>
inline void splitMulAdd2Kernel(typename V::T const* xRe, typename V::T const* xIm, typename V::T const* yRe,
                               typename V::T const* yIm, typename V::T const* zRe, typename V::T const* zIm,
                               typename V::T* acc1Re, typename V::T* acc1Im, typename V::T* acc2Re,
                               typename V::T* acc2Im, unsigned n)
{
    using T = typename V::T;
    using R = typename V::R;
    using S = ScalarOf<V>;
    signedKernelForm<V::W, V::A>(
        n,
        [&](unsigned i, auto path) {
            R const xr = V::load(xRe + i, path), xi = V::load(xIm + i, path);
            R const yr = V::load(yRe + i, path), yi = V::load(yIm + i, path);
            R const zr = V::load(zRe + i, path), zi = V::load(zIm + i, path);
            R r1 = V::load(acc1Re + i, path), i1 = V::load(acc1Im + i, path);
            R r2 = V::load(acc2Re + i, path), i2 = V::load(acc2Im + i, path);
            blockMulAdd<V>(xr, xi, zr, zi, r1, i1);
            blockMulAdd<V>(yr, yi, zr, zi, r2, i2);
            V::store(acc1Re + i, r1, path);
            V::store(acc1Im + i, i1, path);
            V::store(acc2Re + i, r2, path);
            V::store(acc2Im + i, i2, path);
        },
        [&](unsigned i) {
            T const xr = xRe[i], xi = xIm[i], yr = yRe[i], yi = yIm[i], zr = zRe[i], zi = zIm[i];
            T r1 = acc1Re[i], i1 = acc1Im[i], r2 = acc2Re[i], i2 = acc2Im[i];
            remainderMulAdd<S>(xr, xi, zr, zi, r1, i1);
            remainderMulAdd<S>(yr, yi, zr, zi, r2, i2);
            acc1Re[i] = r1;
            acc1Im[i] = i1;
            acc2Re[i] = r2;
            acc2Im[i] = i2;
        },
        xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im);
}
