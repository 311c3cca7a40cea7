// 512-bit AVX-512F helpers, fused multiply-add. Included inside the TNWAVX512F namespace.
// Only AVX-512F instructions: bitwise operations go through the integer forms (the float forms
// need AVX-512DQ), comparisons give k-masks.

/// Halves of a 512-bit register. The zero-masking extract keeps GCC from seeing the undefined
/// upper lanes that the plain cast starts from (a false uninitialised-use warning).
inline __m256d lowerHalf(__m512d v) { return _mm512_maskz_extractf64x4_pd(0xFF, v, 0); }
inline __m256d upperHalf(__m512d v) { return _mm512_maskz_extractf64x4_pd(0xFF, v, 1); }

struct F512
{
    using T = float;
    using R = __m512;
    using Mask = __mmask16;
    static constexpr unsigned W = 16;
    static constexpr unsigned A = 64;
    static constexpr bool fused = true;

    static R load(T const* p, AlignedPath) { return _mm512_load_ps(p); }
    static R load(T const* p, UnalignedPath) { return _mm512_loadu_ps(p); }
    static void store(T* p, R v, AlignedPath) { _mm512_store_ps(p, v); }
    static void store(T* p, R v, UnalignedPath) { _mm512_storeu_ps(p, v); }
    static R loadu(T const* p) { return _mm512_loadu_ps(p); }
    static R set1(T x) { return _mm512_set1_ps(x); }
    static R zero() { return _mm512_setzero_ps(); }
    static R add(R a, R b) { return _mm512_add_ps(a, b); }
    static R sub(R a, R b) { return _mm512_sub_ps(a, b); }
    static R mul(R a, R b) { return _mm512_mul_ps(a, b); }
    static R div(R a, R b) { return _mm512_div_ps(a, b); }
    static R mulAdd(R a, R b, R c) { return _mm512_fmadd_ps(a, b, c); }
    static R mulSub(R a, R b, R c) { return _mm512_fmsub_ps(a, b, c); }
    static R negMulAdd(R a, R b, R c) { return _mm512_fnmadd_ps(a, b, c); }
    static R max(R p, R q) { return _mm512_max_ps(p, q); }
    static R min(R p, R q) { return _mm512_min_ps(p, q); }
    static R bitAnd(R a, R b)
    {
        return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a), _mm512_castps_si512(b)));
    }
    static R bitOr(R a, R b)
    {
        return _mm512_castsi512_ps(_mm512_or_si512(_mm512_castps_si512(a), _mm512_castps_si512(b)));
    }
    static R bitXor(R a, R b)
    {
        return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), _mm512_castps_si512(b)));
    }
    static R andNot(R a, R b)
    {
        return _mm512_castsi512_ps(_mm512_andnot_si512(_mm512_castps_si512(a), _mm512_castps_si512(b)));
    }
    static Mask cmpLe(R a, R b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OS); }
    static Mask cmpGe(R a, R b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OS); }
    /// mask ? b : a
    static R select(R a, R b, Mask mask) { return _mm512_mask_blend_ps(mask, a, b); }
    static R floor(R a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static R trunc(R a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static R nearest(R a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static R signBit() { return _mm512_set1_ps(-0.0f); }
    static __m512i toIntTrunc(R a) { return _mm512_cvttps_epi32(a); }
    /// Upper half added lane by lane onto the lower half, then the 8-lane tree.
    static T sum(R v)
    {
        __m512d const d = _mm512_castps_pd(v);
        return F256::sum(_mm256_add_ps(_mm256_castpd_ps(lowerHalf(d)), _mm256_castpd_ps(upperHalf(d))));
    }
};

struct D512
{
    using T = double;
    using R = __m512d;
    using Mask = __mmask8;
    static constexpr unsigned W = 8;
    static constexpr unsigned A = 64;
    static constexpr bool fused = true;

    static R load(T const* p, AlignedPath) { return _mm512_load_pd(p); }
    static R load(T const* p, UnalignedPath) { return _mm512_loadu_pd(p); }
    static void store(T* p, R v, AlignedPath) { _mm512_store_pd(p, v); }
    static void store(T* p, R v, UnalignedPath) { _mm512_storeu_pd(p, v); }
    static R loadu(T const* p) { return _mm512_loadu_pd(p); }
    static R set1(T x) { return _mm512_set1_pd(x); }
    static R zero() { return _mm512_setzero_pd(); }
    static R add(R a, R b) { return _mm512_add_pd(a, b); }
    static R sub(R a, R b) { return _mm512_sub_pd(a, b); }
    static R mul(R a, R b) { return _mm512_mul_pd(a, b); }
    static R div(R a, R b) { return _mm512_div_pd(a, b); }
    static R mulAdd(R a, R b, R c) { return _mm512_fmadd_pd(a, b, c); }
    static R mulSub(R a, R b, R c) { return _mm512_fmsub_pd(a, b, c); }
    static R negMulAdd(R a, R b, R c) { return _mm512_fnmadd_pd(a, b, c); }
    static R max(R p, R q) { return _mm512_max_pd(p, q); }
    static R min(R p, R q) { return _mm512_min_pd(p, q); }
    static R bitAnd(R a, R b)
    {
        return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static R bitOr(R a, R b)
    {
        return _mm512_castsi512_pd(_mm512_or_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static R bitXor(R a, R b)
    {
        return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static R andNot(R a, R b)
    {
        return _mm512_castsi512_pd(_mm512_andnot_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
    }
    static Mask cmpLe(R a, R b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OS); }
    static Mask cmpGe(R a, R b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OS); }
    static R select(R a, R b, Mask mask) { return _mm512_mask_blend_pd(mask, a, b); }
    static R floor(R a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static R trunc(R a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static R nearest(R a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static R signBit() { return _mm512_set1_pd(-0.0); }
    /// Upper half added lane by lane onto the lower half, then the 4-lane tree.
    static T sum(R v) { return D256::sum(_mm256_add_pd(lowerHalf(v), upperHalf(v))); }
};
