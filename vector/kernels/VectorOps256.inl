// 256-bit AVX floating-point vector helpers (no FMA). Included inside a class namespace after
// VectorOps128.inl. Integer kernels of the AVX and AVX-with-FMA classes stay on I128.

struct F256
{
    using T = float;
    using R = __m256;
    static constexpr unsigned W = 8;
    static constexpr unsigned A = 32;
    static constexpr bool fused = false;
    using Mask = R;

    static R load(T const* p, AlignedPath) { return _mm256_load_ps(p); }
    static R load(T const* p, UnalignedPath) { return _mm256_loadu_ps(p); }
    static void store(T* p, R v, AlignedPath) { _mm256_store_ps(p, v); }
    static void store(T* p, R v, UnalignedPath) { _mm256_storeu_ps(p, v); }
    static R loadu(T const* p) { return _mm256_loadu_ps(p); }
    static R set1(T x) { return _mm256_set1_ps(x); }
    static R zero() { return _mm256_setzero_ps(); }
    static R add(R a, R b) { return _mm256_add_ps(a, b); }
    static R sub(R a, R b) { return _mm256_sub_ps(a, b); }
    static R mul(R a, R b) { return _mm256_mul_ps(a, b); }
    static R div(R a, R b) { return _mm256_div_ps(a, b); }
    /// a*b + c, product rounded first.
    static R mulAdd(R a, R b, R c) { return _mm256_add_ps(_mm256_mul_ps(a, b), c); }
    /// a*b - c, product rounded first.
    static R mulSub(R a, R b, R c) { return _mm256_sub_ps(_mm256_mul_ps(a, b), c); }
    /// c - a*b, product rounded first.
    static R negMulAdd(R a, R b, R c) { return _mm256_sub_ps(c, _mm256_mul_ps(a, b)); }
    static R max(R p, R q) { return _mm256_max_ps(p, q); }
    static R min(R p, R q) { return _mm256_min_ps(p, q); }
    static R bitAnd(R a, R b) { return _mm256_and_ps(a, b); }
    static R bitOr(R a, R b) { return _mm256_or_ps(a, b); }
    static R bitXor(R a, R b) { return _mm256_xor_ps(a, b); }
    /// ~a & b
    static R andNot(R a, R b) { return _mm256_andnot_ps(a, b); }
    static R cmpLe(R a, R b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static R cmpGe(R a, R b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    /// mask ? b : a, lane by lane (mask lanes all ones or all zeros, as comparisons make them).
    /// Bitwise rather than a blend instruction: GCC 12 rewrites a 256-bit blend into a sign test of
    /// integer lanes, which the AVX classes (no 256-bit integer compares) split into per-lane branches.
    static R select(R a, R b, R mask) { return bitOr(bitAnd(mask, b), andNot(mask, a)); }
    static R floor(R a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static R trunc(R a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static R nearest(R a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static R signBit() { return _mm256_set1_ps(-0.0f); }
    /// Truncating conversion to int32 (out-of-range and NaN give 0x80000000).
    static __m256i toIntTrunc(R a) { return _mm256_cvttps_epi32(a); }
    /// Lane-sum tree ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
    static T sum(R v)
    {
        alignas(32) T l[8];
        _mm256_store_ps(l, v);
        return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
    }
};

struct D256
{
    using T = double;
    using R = __m256d;
    static constexpr unsigned W = 4;
    static constexpr unsigned A = 32;
    static constexpr bool fused = false;
    using Mask = R;

    static R load(T const* p, AlignedPath) { return _mm256_load_pd(p); }
    static R load(T const* p, UnalignedPath) { return _mm256_loadu_pd(p); }
    static void store(T* p, R v, AlignedPath) { _mm256_store_pd(p, v); }
    static void store(T* p, R v, UnalignedPath) { _mm256_storeu_pd(p, v); }
    static R loadu(T const* p) { return _mm256_loadu_pd(p); }
    static R set1(T x) { return _mm256_set1_pd(x); }
    static R zero() { return _mm256_setzero_pd(); }
    static R add(R a, R b) { return _mm256_add_pd(a, b); }
    static R sub(R a, R b) { return _mm256_sub_pd(a, b); }
    static R mul(R a, R b) { return _mm256_mul_pd(a, b); }
    static R div(R a, R b) { return _mm256_div_pd(a, b); }
    static R mulAdd(R a, R b, R c) { return _mm256_add_pd(_mm256_mul_pd(a, b), c); }
    static R mulSub(R a, R b, R c) { return _mm256_sub_pd(_mm256_mul_pd(a, b), c); }
    static R negMulAdd(R a, R b, R c) { return _mm256_sub_pd(c, _mm256_mul_pd(a, b)); }
    static R max(R p, R q) { return _mm256_max_pd(p, q); }
    static R min(R p, R q) { return _mm256_min_pd(p, q); }
    static R bitAnd(R a, R b) { return _mm256_and_pd(a, b); }
    static R bitOr(R a, R b) { return _mm256_or_pd(a, b); }
    static R bitXor(R a, R b) { return _mm256_xor_pd(a, b); }
    static R andNot(R a, R b) { return _mm256_andnot_pd(a, b); }
    static R cmpLe(R a, R b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
    static R cmpGe(R a, R b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
    static R select(R a, R b, R mask) { return bitOr(bitAnd(mask, b), andNot(mask, a)); }
    static R floor(R a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static R trunc(R a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static R nearest(R a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static R signBit() { return _mm256_set1_pd(-0.0); }
    /// Lane-sum tree (l0 + l1) + (l2 + l3).
    static T sum(R v)
    {
        alignas(32) T l[4];
        _mm256_store_pd(l, v);
        return (l[0] + l[1]) + (l[2] + l[3]);
    }
};

/// 32-bit integer lanes, wrapping modulo 2^32.
