// 128-bit SSE vector helpers (SSE up to SSE4.1). Included inside a class namespace.
// Every helper is a thin wrapper on one instruction or a fixed sequence; MAX/MIN keep the
// instruction's operand rule (the second operand wins on equality and NaN).

struct F128
{
    using T = float;
    using R = __m128;
    static constexpr unsigned W = 4;
    static constexpr unsigned A = 16;
    static constexpr bool fused = false;
    using Mask = R;

    static R load(T const* p, AlignedPath) { return _mm_load_ps(p); }
    static R load(T const* p, UnalignedPath) { return _mm_loadu_ps(p); }
    static void store(T* p, R v, AlignedPath) { _mm_store_ps(p, v); }
    static void store(T* p, R v, UnalignedPath) { _mm_storeu_ps(p, v); }
    static R loadu(T const* p) { return _mm_loadu_ps(p); }
    static R set1(T x) { return _mm_set1_ps(x); }
    static R zero() { return _mm_setzero_ps(); }
    static R add(R a, R b) { return _mm_add_ps(a, b); }
    static R sub(R a, R b) { return _mm_sub_ps(a, b); }
    static R mul(R a, R b) { return _mm_mul_ps(a, b); }
    static R div(R a, R b) { return _mm_div_ps(a, b); }
    /// a*b + c, product rounded first.
    static R mulAdd(R a, R b, R c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    /// a*b - c, product rounded first.
    static R mulSub(R a, R b, R c) { return _mm_sub_ps(_mm_mul_ps(a, b), c); }
    /// c - a*b, product rounded first.
    static R negMulAdd(R a, R b, R c) { return _mm_sub_ps(c, _mm_mul_ps(a, b)); }
    static R max(R p, R q) { return _mm_max_ps(p, q); }
    static R min(R p, R q) { return _mm_min_ps(p, q); }
    static R bitAnd(R a, R b) { return _mm_and_ps(a, b); }
    static R bitOr(R a, R b) { return _mm_or_ps(a, b); }
    static R bitXor(R a, R b) { return _mm_xor_ps(a, b); }
    /// ~a & b
    static R andNot(R a, R b) { return _mm_andnot_ps(a, b); }
    static R cmpLe(R a, R b) { return _mm_cmple_ps(a, b); }
    static R cmpGe(R a, R b) { return _mm_cmpge_ps(a, b); }
    /// mask ? b : a, lane by lane (mask lanes all ones or all zeros, as comparisons make them).
    /// Bitwise rather than a blend instruction: GCC 12 rewrites a 256-bit blend into a sign test of
    /// integer lanes, which the AVX classes (no 256-bit integer compares) split into per-lane branches.
    static R select(R a, R b, R mask) { return bitOr(bitAnd(mask, b), andNot(mask, a)); }
    static R floor(R a) { return _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static R trunc(R a) { return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static R nearest(R a) { return _mm_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static R signBit() { return _mm_set1_ps(-0.0f); }
    /// Truncating conversion to int32 (out-of-range and NaN give 0x80000000).
    static __m128i toIntTrunc(R a) { return _mm_cvttps_epi32(a); }
    /// Lane-sum tree (l0 + l1) + (l2 + l3).
    static T sum(R v)
    {
        alignas(16) T l[4];
        _mm_store_ps(l, v);
        return (l[0] + l[1]) + (l[2] + l[3]);
    }
};

struct D128
{
    using T = double;
    using R = __m128d;
    static constexpr unsigned W = 2;
    static constexpr unsigned A = 16;
    static constexpr bool fused = false;
    using Mask = R;

    static R load(T const* p, AlignedPath) { return _mm_load_pd(p); }
    static R load(T const* p, UnalignedPath) { return _mm_loadu_pd(p); }
    static void store(T* p, R v, AlignedPath) { _mm_store_pd(p, v); }
    static void store(T* p, R v, UnalignedPath) { _mm_storeu_pd(p, v); }
    static R loadu(T const* p) { return _mm_loadu_pd(p); }
    static R set1(T x) { return _mm_set1_pd(x); }
    static R zero() { return _mm_setzero_pd(); }
    static R add(R a, R b) { return _mm_add_pd(a, b); }
    static R sub(R a, R b) { return _mm_sub_pd(a, b); }
    static R mul(R a, R b) { return _mm_mul_pd(a, b); }
    static R div(R a, R b) { return _mm_div_pd(a, b); }
    static R mulAdd(R a, R b, R c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static R mulSub(R a, R b, R c) { return _mm_sub_pd(_mm_mul_pd(a, b), c); }
    static R negMulAdd(R a, R b, R c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
    static R max(R p, R q) { return _mm_max_pd(p, q); }
    static R min(R p, R q) { return _mm_min_pd(p, q); }
    static R bitAnd(R a, R b) { return _mm_and_pd(a, b); }
    static R bitOr(R a, R b) { return _mm_or_pd(a, b); }
    static R bitXor(R a, R b) { return _mm_xor_pd(a, b); }
    static R andNot(R a, R b) { return _mm_andnot_pd(a, b); }
    static R cmpLe(R a, R b) { return _mm_cmple_pd(a, b); }
    static R cmpGe(R a, R b) { return _mm_cmpge_pd(a, b); }
    static R select(R a, R b, R mask) { return bitOr(bitAnd(mask, b), andNot(mask, a)); }
    static R floor(R a) { return _mm_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static R trunc(R a) { return _mm_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static R nearest(R a) { return _mm_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static R signBit() { return _mm_set1_pd(-0.0); }
    /// Lane-sum tree l0 + l1.
    static T sum(R v)
    {
        alignas(16) T l[2];
        _mm_store_pd(l, v);
        return l[0] + l[1];
    }
};

/// 32-bit integer lanes, wrapping modulo 2^32.
struct I128
{
    using T = int;
    using R = __m128i;
    static constexpr unsigned W = 4;
    static constexpr unsigned A = 16;

    static R load(T const* p, AlignedPath) { return _mm_load_si128(reinterpret_cast<__m128i const*>(p)); }
    static R load(T const* p, UnalignedPath) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }
    static void store(T* p, R v, AlignedPath) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static void store(T* p, R v, UnalignedPath) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static R set1(T x) { return _mm_set1_epi32(x); }
    static R add(R a, R b) { return _mm_add_epi32(a, b); }
    static R sub(R a, R b) { return _mm_sub_epi32(a, b); }
    /// Low 32 bits of the product (wraps).
    static R mul(R a, R b) { return _mm_mullo_epi32(a, b); }
};
