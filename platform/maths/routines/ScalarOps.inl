// Scalar operations shared by every class: the tails of the vector paths and the whole of the
// Generic class. Compiler builtins, so that each class's copy uses that class's instructions and
// nothing is shared between classes at link time.

inline float truncate(float v) { return __builtin_truncf(v); }
inline double truncate(double v) { return __builtin_trunc(v); }
inline float floorOf(float v) { return __builtin_floorf(v); }
inline double floorOf(double v) { return __builtin_floor(v); }
inline float nearest(float v) { return __builtin_nearbyintf(v); }
inline double nearest(double v) { return __builtin_nearbyint(v); }
inline float squareRoot(float v) { return __builtin_sqrtf(v); }
inline double squareRoot(double v) { return __builtin_sqrt(v); }
inline float magnitude(float v) { return __builtin_fabsf(v); }
inline double magnitude(double v) { return __builtin_fabs(v); }
inline float copySign(float m, float s) { return __builtin_copysignf(m, s); }
inline double copySign(double m, double s) { return __builtin_copysign(m, s); }
inline float flipSign(float v) { return -v; } // negation flips the sign bit only
inline double flipSign(double v) { return -v; }
template <typename X, typename T>
inline X splat(T s) requires(sizeof(X) == sizeof(T))
{
    return s;
}

// The C library's functions: the Generic class's element-wise maths.
inline float mathSin(float v) { return std::sin(v); }
inline double mathSin(double v) { return std::sin(v); }
inline float mathCos(float v) { return std::cos(v); }
inline double mathCos(double v) { return std::cos(v); }
inline float mathExp(float v) { return std::exp(v); }
inline double mathExp(double v) { return std::exp(v); }
inline float mathLog(float v) { return std::log(v); }
inline double mathLog(double v) { return std::log(v); }
inline float mathAtan(float v) { return std::atan(v); }
inline double mathAtan(double v) { return std::atan(v); }
inline float mathAtan2(float y, float x) { return std::atan2(y, x); }
inline double mathAtan2(double y, double x) { return std::atan2(y, x); }
inline float mathPow(float b, float e) { return std::pow(b, e); }
inline double mathPow(double b, double e) { return std::pow(b, e); }
