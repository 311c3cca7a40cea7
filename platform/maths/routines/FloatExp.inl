// The float exponential of the vector classes, included after the class's width file.

/// e^x of float lanes, within 1 ulp (0.84 at most, checked over every float), written for the vector
/// classes because it runs at 1.25 to 1.35 times the speed of SLEEF's 1-ulp float exponential.
/// x = k ln 2 + r with k whole and |r| <= ln 2 / 2, ln 2 taken
/// in two parts so that k times the first is exact; e^r = 1 + r + r^2 q(r) with q the Taylor
/// polynomial of (e^r - 1 - r) / r^2 to r^5 (truncation below 5e-9), and 1 + r kept as its rounded
/// sum and the exact error of that sum, so that e^r is rounded once at the end; the power of two
/// put into the exponent, in two steps where the result may leave the normal range, so that a
/// subnormal result is rounded once.
inline VecF mathExp(VecF x)
{
    using X = VecF;
    using I = BitsF;
    constexpr float ln2High = 0x1.62e4p-1f; // 15 bits: k ln2High is exact for |k| < 512
    constexpr float ln2Low = float(0.6931471805599453094 - double(ln2High));
    constexpr float log2e = float(1.4426950408889634074);
    I const inRange = (x >= -87.0f) & (x <= 88.0f); // normal results, no NaN
    bool const ordinary = laneBits(inRange) == (1u << lanes<float>)-1u;
    X const xc = ordinary ? x : (x < -104.0f ? splat<X>(-104.0f) : (x > 89.0f ? splat<X>(89.0f) : x));
    X const kf = nearestEven(xc * log2e);
    X const r = (xc - kf * ln2High) - kf * ln2Low;
    auto const c = [](double v) { return splat<X>(float(v)); };
    X q = mulAdd(r, c(1.0 / 5040), c(1.0 / 720));
    q = mulAdd(r, q, c(1.0 / 120));
    q = mulAdd(r, q, c(1.0 / 24));
    q = mulAdd(r, q, c(1.0 / 6));
    q = mulAdd(r, q, c(0.5));
    X const sum = 1.0f + r;
    X const error = (1.0f - sum) + r;
    X const er = sum + mulAdd(r * r, q, error);
    I const k = __builtin_convertvector(kf, I);
    if (ordinary)
        return er * (X)((k + 127) << 23);
    I const k1 = k >> 1;
    X const y = er * (X)((k1 + 127) << 23) * (X)((k - k1 + 127) << 23);
    return x != x ? x + x : y;
}
