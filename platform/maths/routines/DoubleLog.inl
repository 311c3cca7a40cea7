// The double logarithm of the vector classes, included after the class's width file.

/// Natural logarithm of double lanes, within 1 ulp, written for the vector classes because SLEEF's
/// 1-ulp double logarithm works in double-double arithmetic and costs about 4 ns per element here,
/// which the chain pays on every sample of the crunch and of the compressor's level.
/// The same reduction as the float logarithm: x = 2^k * m with m in [sqrt(1/2), sqrt(2)); f = m - 1
/// is exact; with s = f / (2 + f), log(m) = f - f^2/2 + s (f^2/2 + R(s^2)) where
/// R(z) = 2z/3 + 2z^2/5 + ... + 2z^10/21 (|s| < 0.172, so the first term left out is below 1e-18
/// of the result); k ln 2 is added in two parts so that the large part is exact.
/// logOfNormal takes the bits of positive normal finite lanes and k0 to add to their exponents.
inline VecD logOfNormal(BitsD ix, VecD k0)
{
    using X = VecD;
    using I = BitsD;
    using U = VecN<unsigned long, lanes<double>>::type;
    constexpr long sqrtHalfBits = 0x3fe6a09e667f3bcd; // sqrt(1/2) rounded down
    // Moving the exponent's step from 1 to sqrt(2): adding 1 - sqrt(1/2) in the bits carries into
    // the exponent exactly for mantissas at or above sqrt(2).
    ix = ix + (0x3ff0000000000000 - sqrtHalfBits);
    // The biased exponent (0 to 2047) to double without a 64-bit integer conversion, which these
    // classes lack: placed in the mantissa of 2^52 and the 2^52 taken off again, both exact.
    I const biased = (I)((U)ix >> 52);
    X const dk = ((X)(biased + 0x4330000000000000) - splat<X>(0x1p52 + 1023.0)) + k0;
    ix = (ix & 0x000fffffffffffff) + sqrtHalfBits;
    X const f = (X)ix - 1.0;
    X const s = f / (2.0 + f);
    X const z = s * s;
    X const w = z * z;
    auto const c = [](double v) { return splat<X>(v); };
    // R(z) as z times its odd-indexed terms in w = z^2 plus w times its even-indexed ones.
    X const odd =
        mulAdd(w, mulAdd(w, mulAdd(w, mulAdd(w, c(2.0 / 19), c(2.0 / 15)), c(2.0 / 11)), c(2.0 / 7)), c(2.0 / 3));
    X const even =
        mulAdd(w, mulAdd(w, mulAdd(w, mulAdd(w, c(2.0 / 21), c(2.0 / 17)), c(2.0 / 13)), c(2.0 / 9)), c(2.0 / 5));
    X const r = mulAdd(z, odd, w * even);
    // f^2 / 2 exactly, as a rounded value and its error (Dekker's product: f split into two halves
    // of 26 bits, whose products are exact).
    X const split = f * 134217729.0;
    X const fHigh = split - (split - f);
    X const fLow = f - fHigh;
    X const square = f * f;
    X const squareError = ((fHigh * fHigh - square) + 2.0 * fHigh * fLow) + fLow * fLow;
    X const halfSquare = 0.5 * square;
    constexpr double ln2High = 0x1.62e42feep-1; // ln 2 to 32 bits: k ln2High is exact for every k
    constexpr double ln2Low = double(0.693147180559945309417232121458176568L - (long double)ln2High);
    // k ln2High + f - f^2/2 as an unevaluated sum of two doubles, each step exact
    // (|k ln2High| >= ln 2 > |f| unless k = 0, and |f| > f^2/2), so that the result is rounded
    // once, at the end, onto the small rest: the chain's crunch knee takes the logarithm's last bit
    // through an integrating de-emphasis, so its results keep close to the C library's.
    X const kHigh = dk * ln2High;
    X const sum1 = kHigh + f;
    X const error1 = (kHigh - sum1) + f;
    X const sum2 = sum1 - halfSquare;
    X const error2 = (sum1 - sum2) - halfSquare;
    X const rest = mulAdd(s, halfSquare + r, dk * ln2Low) - 0.5 * squareError;
    return sum2 + ((error1 + error2) + rest);
}

inline VecD mathLog(VecD x)
{
    using X = VecD;
    using I = BitsD;
    using U = VecN<unsigned long, lanes<double>>::type;
    constexpr double inf = std::numeric_limits<double>::infinity();
    I const bits = (I)x;
    // All lanes positive, normal and finite: the common case, without the corrections below.
    if (laneBits((I)((U)(bits - 0x0010000000000000) >= 0x7fe0000000000000ul)) == 0)
        return logOfNormal(bits, splat<X>(0.0));
    // Subnormals are scaled into the normal range first.
    I const tiny = x < 0x1p-1022;
    X y = logOfNormal((I)(tiny ? x * 0x1p54 : x), tiny ? splat<X>(-54.0) : splat<X>(0.0));
    // The C library's special values: log(+-0) = -inf, log(x < 0) = NaN, log(inf) = inf, NaN stays.
    y = x == 0.0 ? splat<X>(-inf) : y;
    y = x < 0.0 ? splat<X>(std::numeric_limits<double>::quiet_NaN()) : y;
    y = x == inf ? x : y;
    return x != x ? x + x : y;
}
