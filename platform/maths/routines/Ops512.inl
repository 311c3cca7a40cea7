// 512-bit vectors (TNWAVX512F): rounding, square root and lane masks, and the
// element-wise maths on SLEEF's 1-ulp functions of its AVX-512F build. The all-lanes masked forms
// of rounding and square root keep GCC 12 from warning about the unmasked forms' undefined source.

inline VecF truncate(VecF v) { return _mm512_mask_roundscale_ps(v, 0xFFFF, v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline VecD truncate(VecD v) { return _mm512_mask_roundscale_pd(v, 0xFF, v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline VecF floorOf(VecF v)
{
    return _mm512_mask_roundscale_ps(v, 0xFFFF, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}
inline VecD floorOf(VecD v) { return _mm512_mask_roundscale_pd(v, 0xFF, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline VecF nearest(VecF v)
{
    return _mm512_mask_roundscale_ps(v, 0xFFFF, v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
}
inline VecD nearest(VecD v)
{
    return _mm512_mask_roundscale_pd(v, 0xFF, v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
}
inline VecF squareRoot(VecF v) { return _mm512_mask_sqrt_ps(v, 0xFFFF, v); }
inline VecD squareRoot(VecD v) { return _mm512_mask_sqrt_pd(v, 0xFF, v); }

/// a b + c, fused (one rounding).
inline VecF mulAdd(VecF a, VecF b, VecF c) { return _mm512_fmadd_ps(a, b, c); }
inline VecD mulAdd(VecD a, VecD b, VecD c) { return _mm512_fmadd_pd(a, b, c); }
/// Nearest, halves to even, whatever the rounding mode.
inline VecF nearestEven(VecF v)
{
    return _mm512_mask_roundscale_ps(v, 0xFFFF, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

/// One bit per lane, set where the comparison result is true.
inline unsigned laneBits(BitsF m) { return unsigned(_mm512_cmpneq_epi32_mask((__m512i)m, _mm512_setzero_si512())); }
inline unsigned laneBits(BitsD m) { return unsigned(_mm512_cmpneq_epi64_mask((__m512i)m, _mm512_setzero_si512())); }

inline VecF mathSin(VecF v) { return Sleef_sinf16_u10avx512f(v); }
inline VecD mathSin(VecD v) { return Sleef_sind8_u10avx512f(v); }
inline VecF mathCos(VecF v) { return Sleef_cosf16_u10avx512f(v); }
inline VecD mathCos(VecD v) { return Sleef_cosd8_u10avx512f(v); }
inline VecD mathExp(VecD v)
{
    return libraryWhereInfinite(Sleef_expd8_u10avx512f(v), v, v, [](double x, double) { return std::exp(x); });
}
inline VecF mathAtan(VecF v) { return Sleef_atanf16_u10avx512f(v); }
inline VecD mathAtan(VecD v) { return Sleef_atand8_u10avx512f(v); }
inline VecF mathAtan2(VecF y, VecF x) { return Sleef_atan2f16_u10avx512f(y, x); }
inline VecD mathAtan2(VecD y, VecD x) { return Sleef_atan2d8_u10avx512f(y, x); }
inline VecF mathPow(VecF b, VecF e) { return Sleef_powf16_u10avx512f(b, e); }
inline VecD mathPow(VecD b, VecD e)
{
    return libraryWhereInfinite(Sleef_powd8_u10avx512f(b, e), b, e, [](double x, double y) { return std::pow(x, y); });
}
