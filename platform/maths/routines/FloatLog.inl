// The float logarithm of the vector classes, included after the class's width file.

/// Natural logarithm of float lanes, within 1 ulp (0.86 at most, checked over every float), written
/// for the vector classes because SLEEF's 1-ulp float logarithm works in double-float arithmetic
/// and runs at half this speed.
/// x = 2^k * m with m in [sqrt(1/2), sqrt(2)); f = m - 1 is exact; with s = f / (2 + f),
/// log(m) = log(1 + s) - log(1 - s) = f - f^2/2 + s (f^2/2 + R(s^2)), R(z) = 2z/3 + 2z^2/5 + ...;
/// k ln 2 is added in two parts so that the large part is exact.
/// logOfNormal takes the bits of positive normal finite lanes and k0 to add to their exponents.
inline VecF logOfNormal(BitsF ix, BitsF k)
{
    using X = VecF;
    // Moving the exponent's step from 1 to sqrt(2): adding 1 - sqrt(1/2) in the bits carries into
    // the exponent exactly for mantissas at or above sqrt(2).
    ix = ix + (0x3f800000 - 0x3f3504f3);
    k = k + ((ix >> 23) - 0x7f);
    ix = (ix & 0x007fffff) + 0x3f3504f3;
    X const f = (X)ix - 1.0f;
    X const s = f / (2.0f + f);
    X const z = s * s;
    X const w = z * z;
    auto const c = [](double v) { return splat<X>(float(v)); };
    X const r = mulAdd(z, mulAdd(w, c(2.0 / 7.0), c(2.0 / 3.0)), w * mulAdd(w, c(2.0 / 9.0), c(2.0 / 5.0)));
    X const halfSquare = 0.5f * f * f;
    X const dk = __builtin_convertvector(k, X);
    constexpr float ln2High = 0x1.62ep-1f; // ln 2 to 12 bits: k ln2High is exact for every k
    constexpr float ln2Low = float(0.6931471805599453094 - double(ln2High));
    return mulAdd(s, halfSquare + r, dk * ln2Low) - halfSquare + f + dk * ln2High;
}

inline VecF mathLog(VecF x)
{
    using X = VecF;
    using I = BitsF;
    using U = VecN<unsigned, lanes<float>>::type;
    constexpr float inf = std::numeric_limits<float>::infinity();
    I const bits = (I)x;
    // All lanes positive, normal and finite: the common case, without the corrections below.
    if (laneBits((U)(bits - 0x00800000) >= 0x7f000000u) == 0)
        return logOfNormal(bits, splat<I>(0));
    // Subnormals are scaled into the normal range first.
    I const tiny = x < 0x1p-126f;
    X y = logOfNormal((I)(tiny ? x * 0x1p23f : x), tiny ? splat<I>(-23) : splat<I>(0));
    // The C library's special values: log(+-0) = -inf, log(x < 0) = NaN, log(inf) = inf, NaN stays.
    y = x == 0.0f ? splat<X>(-inf) : y;
    y = x < 0.0f ? splat<X>(std::numeric_limits<float>::quiet_NaN()) : y;
    y = x == inf ? x : y;
    return x != x ? x + x : y;
}
