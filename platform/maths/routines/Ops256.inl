// 256-bit vectors (TNWAVX, TNWAVXFMA, TNWAVX2FMA): rounding, square root and lane masks, and the
// element-wise maths on SLEEF's 1-ulp functions for the class (its AVX2 build where the class has
// AVX2, its AVX build otherwise, which has no vector form of the float power: the C library's loop
// runs it faster). The logarithms are our own (FloatLog.inl, DoubleLog.inl).

inline VecF truncate(VecF v) { return _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline VecD truncate(VecD v) { return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline VecF floorOf(VecF v) { return _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline VecD floorOf(VecD v) { return _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline VecF nearest(VecF v) { return _mm256_round_ps(v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC); }
inline VecD nearest(VecD v) { return _mm256_round_pd(v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC); }
inline VecF squareRoot(VecF v) { return _mm256_sqrt_ps(v); }
inline VecD squareRoot(VecD v) { return _mm256_sqrt_pd(v); }

/// a b + c, fused (one rounding) where the class has FMA.
#ifdef __FMA__
inline VecF mulAdd(VecF a, VecF b, VecF c) { return _mm256_fmadd_ps(a, b, c); }
inline VecD mulAdd(VecD a, VecD b, VecD c) { return _mm256_fmadd_pd(a, b, c); }
#else
inline VecF mulAdd(VecF a, VecF b, VecF c) { return a * b + c; }
inline VecD mulAdd(VecD a, VecD b, VecD c) { return a * b + c; }
#endif
/// Nearest, halves to even, whatever the rounding mode.
inline VecF nearestEven(VecF v) { return _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

/// One bit per lane, set where the comparison result is true.
inline unsigned laneBits(BitsF m) { return unsigned(_mm256_movemask_ps((__m256)m)); }
inline unsigned laneBits(BitsD m) { return unsigned(_mm256_movemask_pd((__m256d)m)); }

#ifdef __AVX2__
inline VecF mathSin(VecF v) { return Sleef_sinf8_u10avx2(v); }
inline VecD mathSin(VecD v) { return Sleef_sind4_u10avx2(v); }
inline VecF mathCos(VecF v) { return Sleef_cosf8_u10avx2(v); }
inline VecD mathCos(VecD v) { return Sleef_cosd4_u10avx2(v); }
inline VecD mathExp(VecD v)
{
    return libraryWhereInfinite(Sleef_expd4_u10avx2(v), v, v, [](double x, double) { return std::exp(x); });
}
inline VecF mathAtan(VecF v) { return Sleef_atanf8_u10avx2(v); }
inline VecD mathAtan(VecD v) { return Sleef_atand4_u10avx2(v); }
inline VecF mathAtan2(VecF y, VecF x) { return Sleef_atan2f8_u10avx2(y, x); }
inline VecD mathAtan2(VecD y, VecD x) { return Sleef_atan2d4_u10avx2(y, x); }
inline VecF mathPow(VecF b, VecF e) { return Sleef_powf8_u10avx2(b, e); }
inline VecD mathPow(VecD b, VecD e)
{
    return libraryWhereInfinite(Sleef_powd4_u10avx2(b, e), b, e, [](double x, double y) { return std::pow(x, y); });
}
#else
inline VecF mathSin(VecF v) { return Sleef_sinf8_u10avx(v); }
inline VecD mathSin(VecD v) { return Sleef_sind4_u10avx(v); }
inline VecF mathCos(VecF v) { return Sleef_cosf8_u10avx(v); }
inline VecD mathCos(VecD v) { return Sleef_cosd4_u10avx(v); }
inline VecD mathExp(VecD v)
{
    return libraryWhereInfinite(Sleef_expd4_u10avx(v), v, v, [](double x, double) { return std::exp(x); });
}
inline VecF mathAtan(VecF v) { return Sleef_atanf8_u10avx(v); }
inline VecD mathAtan(VecD v) { return Sleef_atand4_u10avx(v); }
inline VecF mathAtan2(VecF y, VecF x) { return Sleef_atan2f8_u10avx(y, x); }
inline VecD mathAtan2(VecD y, VecD x) { return Sleef_atan2d4_u10avx(y, x); }
inline VecD mathPow(VecD b, VecD e)
{
    return libraryWhereInfinite(Sleef_powd4_u10avx(b, e), b, e, [](double x, double y) { return std::pow(x, y); });
}
#endif
