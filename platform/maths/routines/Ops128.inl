// 128-bit vectors (TNWSSE41): rounding, square root and lane masks, and the
// element-wise maths on SLEEF's 1-ulp functions of its SSE4.1 build. Cosine (and so sincos) and
// the powers have no vector form here: the C library's loop runs them faster on this class (the
// logarithms are our own, FloatLog.inl and DoubleLog.inl).

inline VecF truncate(VecF v) { return _mm_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline VecD truncate(VecD v) { return _mm_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline VecF floorOf(VecF v) { return _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline VecD floorOf(VecD v) { return _mm_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline VecF nearest(VecF v) { return _mm_round_ps(v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC); }
inline VecD nearest(VecD v) { return _mm_round_pd(v, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC); }
inline VecF squareRoot(VecF v) { return _mm_sqrt_ps(v); }
inline VecD squareRoot(VecD v) { return _mm_sqrt_pd(v); }

/// a b + c (this class has no fused multiply-add: two roundings).
inline VecF mulAdd(VecF a, VecF b, VecF c) { return a * b + c; }
inline VecD mulAdd(VecD a, VecD b, VecD c) { return a * b + c; }
/// Nearest, halves to even, whatever the rounding mode.
inline VecF nearestEven(VecF v) { return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

/// One bit per lane, set where the comparison result is true.
inline unsigned laneBits(BitsF m) { return unsigned(_mm_movemask_ps((__m128)m)); }
inline unsigned laneBits(BitsD m) { return unsigned(_mm_movemask_pd((__m128d)m)); }

inline VecF mathSin(VecF v) { return Sleef_sinf4_u10sse4(v); }
inline VecD mathSin(VecD v) { return Sleef_sind2_u10sse4(v); }
inline VecD mathExp(VecD v)
{
    return libraryWhereInfinite(Sleef_expd2_u10sse4(v), v, v, [](double x, double) { return std::exp(x); });
}
inline VecF mathAtan(VecF v) { return Sleef_atanf4_u10sse4(v); }
inline VecD mathAtan(VecD v) { return Sleef_atand2_u10sse4(v); }
inline VecF mathAtan2(VecF y, VecF x) { return Sleef_atan2f4_u10sse4(y, x); }
inline VecD mathAtan2(VecD y, VecD x) { return Sleef_atan2d2_u10sse4(y, x); }
