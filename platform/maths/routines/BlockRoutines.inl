// The block routines of one instruction-set class, included inside that class's namespace after
// its operations (GenericOps.inl, or VectorOps.inl with its width file, then ScalarOps.inl).
//
// Every routine computes exactly what the Generic class computes: the vector paths use the same
// operations in the same order per element (no contraction, no reassociation), so each class's
// results are bit for bit the Generic ones, NaN payloads and signed zeros included. The vector
// paths take the unit strides; every other stride walks element by element as before. The
// element-wise maths are the exception: the vector classes run SLEEF's 1-ulp functions there.

using Index = std::ptrdiff_t;

constexpr bool vectorised = vectorBytes > 0;

inline Index at(Length i, Stride s) { return static_cast<Index>(i) * s; }

// ---- Element-wise helpers --------------------------------------------------------------------
// f is called with vectors on the main part and with scalars on the tail and on strided data; it
// must compute the same thing lane by lane as element by element.

template <typename T, typename F>
inline void map1(T const* a, Stride sa, T* c, Stride sc, Length n, F f)
{
    if (sa == 1 && sc == 1)
    {
        Length i = 0;
        if constexpr (vectorised)
        {
            constexpr Length W = lanes<T>;
            for (; i + 4 * W <= n; i += 4 * W)
            {
                Vec<T> const x0 = load(a + i), x1 = load(a + i + W), x2 = load(a + i + 2 * W), x3 = load(a + i + 3 * W);
                store(c + i, f(x0));
                store(c + i + W, f(x1));
                store(c + i + 2 * W, f(x2));
                store(c + i + 3 * W, f(x3));
            }
            for (; i + W <= n; i += W)
                store(c + i, f(load(a + i)));
        }
        for (; i < n; ++i)
            c[i] = f(a[i]);
    }
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = f(a[at(i, sa)]);
}

template <typename T, typename F>
inline void map2(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n, F f)
{
    if (sa == 1 && sb == 1 && sc == 1)
    {
        Length i = 0;
        if constexpr (vectorised)
        {
            constexpr Length W = lanes<T>;
            for (; i + 4 * W <= n; i += 4 * W)
            {
                Vec<T> const x0 = load(a + i), x1 = load(a + i + W), x2 = load(a + i + 2 * W), x3 = load(a + i + 3 * W);
                Vec<T> const y0 = load(b + i), y1 = load(b + i + W), y2 = load(b + i + 2 * W), y3 = load(b + i + 3 * W);
                store(c + i, f(x0, y0));
                store(c + i + W, f(x1, y1));
                store(c + i + 2 * W, f(x2, y2));
                store(c + i + 3 * W, f(x3, y3));
            }
            for (; i + W <= n; i += W)
                store(c + i, f(load(a + i), load(b + i)));
        }
        for (; i < n; ++i)
            c[i] = f(a[i], b[i]);
    }
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = f(a[at(i, sa)], b[at(i, sb)]);
}

template <typename T, typename F>
inline void map3(T const* a, Stride sa, T const* b, Stride sb, T const* c, Stride sc, T* d, Stride sd, Length n, F f)
{
    if (sa == 1 && sb == 1 && sc == 1 && sd == 1)
    {
        Length i = 0;
        if constexpr (vectorised)
        {
            constexpr Length W = lanes<T>;
            for (; i + W <= n; i += W)
                store(d + i, f(load(a + i), load(b + i), load(c + i)));
        }
        for (; i < n; ++i)
            d[i] = f(a[i], b[i], c[i]);
    }
    else
        for (Length i = 0; i < n; ++i)
            d[at(i, sd)] = f(a[at(i, sa)], b[at(i, sb)], c[at(i, sc)]);
}

// Floating to integer of type I: NaN gives 0, out-of-range values saturate.
template <typename I, typename T>
inline I saturate(T v)
{
    double const d = static_cast<double>(v);
    if (d != d)
        return 0;
    if (d >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    if (d <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    return static_cast<I>(d); // in range: truncates toward zero
}

template <typename I, typename T>
inline I saturateNearest(T v)
{
    return saturate<I>(std::round(static_cast<double>(v)));
}

// ---- Element-wise arithmetic -----------------------------------------------------------------

template <typename T>
void add(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](auto x, auto y) { return x + y; });
}

void addInt(int const* a, Stride sa, int const* b, Stride sb, int* c, Stride sc, Length n)
{
    auto const wrap = [](int x, int y) {
        return static_cast<int>(static_cast<unsigned>(x) + static_cast<unsigned>(y));
    };
    if (sa == 1 && sb == 1 && sc == 1)
        for (Length i = 0; i < n; ++i)
            c[i] = wrap(a[i], b[i]);
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = wrap(a[at(i, sa)], b[at(i, sb)]);
}

template <typename T>
void mul(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](auto x, auto y) { return x * y; });
}

template <typename T>
void div(T const* divisor, Stride sb, T const* dividend, Stride sa, T* c, Stride sc, Length n)
{
    map2(dividend, sa, divisor, sb, c, sc, n, [](auto x, auto y) { return x / y; });
}

template <typename T>
void divScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    T const d = *s;
    map1(a, sa, c, sc, n, [d](auto x) { return x / splat<decltype(x)>(d); });
}

template <typename T>
void mulScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    T const m = *s;
    map1(a, sa, c, sc, n, [m](auto x) { return x * splat<decltype(x)>(m); });
}

template <typename T>
void addThenScale(T const* a, Stride sa, T const* b, Stride sb, T const* s, T* d, Stride sd, Length n)
{
    T const m = *s;
    map2(a, sa, b, sb, d, sd, n, [m](auto x, auto y) { return (x + y) * splat<decltype(x)>(m); });
}

template <typename T>
void scaleThenAdd(T const* a, Stride sa, T const* m, T const* c, T* d, Stride sd, Length n)
{
    T const mv = *m, cv = *c;
    map1(a, sa, d, sd, n, [mv, cv](auto x) {
        using X = decltype(x);
        return x * splat<X>(mv) + splat<X>(cv);
    });
}

template <typename T>
void mulThenSub(T const* a, Stride sa, T const* b, Stride sb, T const* c, Stride sc, T* e, Stride se, Length n)
{
    map3(a, sa, b, sb, c, sc, e, se, n, [](auto x, auto y, auto z) { return x * y - z; });
}

template <typename T>
void neg(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    map1(a, sa, c, sc, n, [](auto x) { return flipSign(x); });
}

template <typename T>
void abs(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    map1(a, sa, c, sc, n, [](auto x) { return magnitude(x); });
}

template <typename T>
void frac(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    map1(a, sa, c, sc, n, [](auto x) { return x - truncate(x); });
}

template <typename T>
void max(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](auto x, auto y) { return x > y ? x : y; });
}

template <typename T>
void maxMag(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](auto x, auto y) {
        auto const p = magnitude(x), q = magnitude(y);
        return p > q ? p : q;
    });
}

template <typename T>
void min(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](auto x, auto y) { return x < y ? x : y; });
}

template <typename T>
void clip(T const* a, Stride sa, T const* lo, T const* hi, T* d, Stride sd, Length n)
{
    T const l = *lo, h = *hi;
    if (l <= h)
        // With lo <= hi the lower limit may be applied to the upper-limited value, as one maximum:
        // NaN stays NaN (the maximum keeps its second operand) and signed zeros come out the same.
        map1(a, sa, d, sd, n, [l, h](auto x) {
            using X = decltype(x);
            X const lv = splat<X>(l), hv = splat<X>(h);
            X const upper = x > hv ? hv : x;
            return lv > upper ? lv : upper;
        });
    else
        map1(a, sa, d, sd, n, [l, h](auto x) {
            using X = decltype(x);
            X const lv = splat<X>(l), hv = splat<X>(h);
            X const upper = x > hv ? hv : x;
            return x < lv ? lv : upper;
        });
}

template <typename T>
void thresholdToZero(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n)
{
    T const thr = *t;
    map1(a, sa, c, sc, n, [thr](auto x) {
        using X = decltype(x);
        return x >= splat<X>(thr) ? x : splat<X>(T(0));
    });
}

template <typename T>
void threshold(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n)
{
    T const thr = *t;
    map1(a, sa, c, sc, n, [thr](auto x) {
        using X = decltype(x);
        X const tv = splat<X>(thr);
        return x >= tv ? x : tv;
    });
}

template <typename T>
void thresholdSignedConstant(T const* a, Stride sa, T const* t, T const* c, T* d, Stride sd, Length n)
{
    T const thr = *t, k = *c;
    map1(a, sa, d, sd, n, [thr, k](auto x) {
        using X = decltype(x);
        X const kv = splat<X>(k);
        return x >= splat<X>(thr) ? kv : flipSign(kv);
    });
}

template <typename T>
void interpolateScalar(T const* a, Stride sa, T const* b, Stride sb, T const* t, T* d, Stride sd, Length n)
{
    T const w = *t;
    map2(a, sa, b, sb, d, sd, n, [w](auto x, auto y) { return x + splat<decltype(x)>(w) * (y - x); });
}

template <typename T>
void complexAbs(SplitComplex<T> const* a, Stride sa, T* c, Stride sc, Length n)
{
    map2<T>(a->realp, sa, a->imagp, sa, c, sc, n, [](auto x, auto y) { return squareRoot(x * x + y * y); });
}

template <typename T>
void complexMul(SplitComplex<T> const* a, Stride sa, SplitComplex<T> const* b, Stride sb, SplitComplex<T> const* c,
                Stride sc, Length n, int conjugate)
{
    T const* ar = a->realp;
    T const* ai = a->imagp;
    T const* br = b->realp;
    T const* bi = b->imagp;
    T* cr = c->realp;
    T* ci = c->imagp;
    // Both parts of an element are computed from its inputs before either is stored, so an
    // output may be the very same arrays as an input.
    auto const product = [conjugate](auto xr, auto xi, auto yr, auto yi, auto& re, auto& im) {
        if (conjugate == -1)
        {
            re = xr * yr + xi * yi;
            im = xr * yi - xi * yr;
        }
        else
        {
            re = xr * yr - xi * yi;
            im = xr * yi + xi * yr;
        }
    };
    Length i = 0;
    if (sa == 1 && sb == 1 && sc == 1)
    {
        if constexpr (vectorised)
        {
            constexpr Length W = lanes<T>;
            for (; i + W <= n; i += W)
            {
                Vec<T> re, im;
                product(load(ar + i), load(ai + i), load(br + i), load(bi + i), re, im);
                store(cr + i, re);
                store(ci + i, im);
            }
        }
    }
    for (; i < n; ++i)
    {
        T re, im;
        product(ar[at(i, sa)], ai[at(i, sa)], br[at(i, sb)], bi[at(i, sb)], re, im);
        cr[at(i, sc)] = re;
        ci[at(i, sc)] = im;
    }
}

/// One output: four running sums so the loop is not one long dependency chain, taps walked in
/// order. The vector path below keeps exactly this order and rounding in every lane.
template <typename T>
inline T convolveOne(T const* x, Stride sa, T const* f, Stride sf, Length nf)
{
    T s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    Length p = 0;
    for (; p + 4 <= nf; p += 4)
    {
        s0 += x[at(p, sa)] * f[at(p, sf)];
        s1 += x[at(p + 1, sa)] * f[at(p + 1, sf)];
        s2 += x[at(p + 2, sa)] * f[at(p + 2, sf)];
        s3 += x[at(p + 3, sa)] * f[at(p + 3, sf)];
    }
    for (; p < nf; ++p)
        s0 += x[at(p, sa)] * f[at(p, sf)];
    return (s0 + s1) + (s2 + s3);
}

/// U x W consecutive outputs from contiguous signal x, one output per lane: each tap's filter
/// value is broadcast and multiplied into every lane, with the same four running sums, the same
/// tap order and the same final pairing as convolveOne, so each lane is bit for bit the scalar
/// result. Short filters (the small-block head of the direct convolver, the decimators) would
/// otherwise run one scalar chain per output.
template <typename T, unsigned U>
inline void convolveLanes(T const* x, T const* f, Stride sf, T* c, Length nf)
{
    constexpr Length W = lanes<T>;
    Vec<T> s0[U], s1[U], s2[U], s3[U];
    for (unsigned u = 0; u < U; ++u)
        s0[u] = s1[u] = s2[u] = s3[u] = Vec<T>{};
    Length p = 0;
    for (; p + 4 <= nf; p += 4)
    {
        Vec<T> const f0 = splat<Vec<T>>(f[at(p, sf)]), f1 = splat<Vec<T>>(f[at(p + 1, sf)]),
                     f2 = splat<Vec<T>>(f[at(p + 2, sf)]), f3 = splat<Vec<T>>(f[at(p + 3, sf)]);
        // The windows a step reads for one vector are read for the vector before it W / 4 steps
        // later; GCC would keep them in registers until then, which with eight float lanes in 16
        // registers pushes the sums onto the stack. An opaque pointer per step makes it load them
        // again instead.
        T const* xp = x + p;
        if constexpr (vectorBytes == 32 && W == 8)
            asm("" : "+r"(xp));
        for (unsigned u = 0; u < U; ++u)
        {
            T const* xu = xp + u * W;
            s0[u] += load(xu) * f0;
            s1[u] += load(xu + 1) * f1;
            s2[u] += load(xu + 2) * f2;
            s3[u] += load(xu + 3) * f3;
        }
    }
    for (; p < nf; ++p)
    {
        Vec<T> const fp = splat<Vec<T>>(f[at(p, sf)]);
        for (unsigned u = 0; u < U; ++u)
            s0[u] += load(x + u * W + p) * fp;
    }
    for (unsigned u = 0; u < U; ++u)
        store(c + u * W, (s0[u] + s1[u]) + (s2[u] + s3[u]));
}

template <typename T>
void convolve(T const* a, Stride sa, T const* f, Stride sf, T* c, Stride sc, Length nc, Length nf)
{
    Length i = 0;
    if constexpr (vectorised)
    {
        if (sa == 1 && sc == 1 && (sf == 1 || sf == -1))
        {
            // Blocks of several vectors share each broadcast filter value; the 512-bit class has
            // the registers for four vectors' sums, the others for two.
            constexpr Length W = lanes<T>;
            constexpr unsigned U = vectorBytes == 64 ? 4 : 2;
            for (; i + U * W <= nc; i += U * W)
                convolveLanes<T, U>(a + i, f, sf, c + i, nf);
            for (; i + W <= nc; i += W)
                convolveLanes<T, 1>(a + i, f, sf, c + i, nf);
        }
    }
    for (; i < nc; ++i)
        c[at(i, sc)] = convolveOne(a + at(i, sa), sa, f, sf, nf);
}

template <typename T>
void distance(T const* a, Stride sa, T const* b, Stride sb, T* d, Stride sd, Length n)
{
    map2(a, sa, b, sb, d, sd, n, [](auto x, auto y) { return squareRoot(x * x + y * y); });
}

// ---- Reductions ------------------------------------------------------------------------------
// An extreme is found under a key (the value, or its magnitude) and a strict comparison, so NaN
// never wins and the first of equal candidates in scanning order stays. The vector classes keep
// the best candidate per lane in four accumulators; candidates that compare equal are the same
// bits except +0 and -0, and where the extreme is a zero the scanning order decides again.

/// Best key over the contiguous p[0 .. n - 1], starting from start (which wins when no element
/// beats it); the scanning order does not matter here.
template <typename T, typename Key, typename Better>
T bestKey(T const* p, Length n, T start, Key key, Better better)
{
    T best = start;
    Length i = 0;
    if constexpr (vectorised)
    {
        constexpr Length W = lanes<T>;
        if (n >= 4 * W)
        {
            Vec<T> acc0 = splat<Vec<T>>(start), acc1 = acc0, acc2 = acc0, acc3 = acc0;
            auto const step = [&](Vec<T>& acc, Vec<T> x) {
                Vec<T> const k = key(x);
                acc = better(k, acc) ? k : acc;
            };
            for (; i + 4 * W <= n; i += 4 * W)
            {
                step(acc0, load(p + i));
                step(acc1, load(p + i + W));
                step(acc2, load(p + i + 2 * W));
                step(acc3, load(p + i + 3 * W));
            }
            for (; i + W <= n; i += W)
                step(acc0, load(p + i));
            acc0 = better(acc1, acc0) ? acc1 : acc0;
            acc2 = better(acc3, acc2) ? acc3 : acc2;
            acc0 = better(acc2, acc0) ? acc2 : acc0;
            for (Length l = 0; l < W; ++l)
                if (better(acc0[l], best))
                    best = acc0[l];
        }
    }
    for (; i < n; ++i)
    {
        T const k = key(p[i]);
        if (better(k, best))
            best = k;
    }
    return best;
}

/// The value form: best key in scanning order (strides other than +-1 and zero extremes scan).
template <typename T, typename Key, typename Better>
void extremeValue(T const* a, Stride sa, T* result, Length n, T start, Key key, Better better)
{
    auto const scan = [&] {
        T best = start;
        for (Length i = 0; i < n; ++i)
        {
            T const k = key(a[at(i, sa)]);
            if (better(k, best))
                best = k;
        }
        return best;
    };
    if (!vectorised || n == 0 || (sa != 1 && sa != -1))
    {
        *result = scan();
        return;
    }
    T const best = bestKey(sa == 1 ? a : a - (n - 1), n, start, key, better);
    *result = best == T(0) ? scan() : best;
}

/// Position in scanning order of the first element whose key equals k; n when there is none.
template <typename T, typename Key>
Length firstEqual(T const* a, Stride sa, Length n, T k, Key key)
{
    Length i = 0;
    if constexpr (vectorised)
    {
        constexpr Length W = lanes<T>;
        Vec<T> const kv = splat<Vec<T>>(k);
        if (sa == 1)
        {
            for (; i + W <= n; i += W)
                if (laneBits(key(load(a + i)) == kv) != 0)
                    break;
        }
        else if (sa == -1)
        {
            // Scanning position i is a[-i]: the vector below the scan covers positions i .. i + W - 1.
            for (; i + W <= n; i += W)
                if (laneBits(key(load(a - (i + W - 1))) == kv) != 0)
                    break;
        }
    }
    for (; i < n; ++i)
        if (key(a[at(i, sa)]) == k)
            return i;
    return n;
}

/// The index form: the first non-NaN element starts the search, a strictly better one replaces it.
template <typename T, typename Key, typename Better>
void extremeIndex(T const* a, Stride sa, T* result, long* offset, Length n, T start, Key key, Better better)
{
    if (!vectorised || (sa != 1 && sa != -1))
    {
        T best = start;
        Length where = 0;
        bool found = false;
        for (Length i = 0; i < n; ++i)
        {
            T const v = key(a[at(i, sa)]);
            if (!found ? (v == v) : better(v, best))
            {
                best = v;
                where = i;
                found = true;
            }
        }
        *result = best;
        *offset = static_cast<long>(at(where, sa));
        return;
    }
    // The best key over all elements is the key of the first non-NaN element or better; its first
    // occurrence in scanning order is the element the scan above settles on. No element has it
    // when all are NaN (then start and position 0 stand).
    T const best = n == 0 ? start : bestKey(sa == 1 ? a : a - (n - 1), n, start, key, better);
    Length const where = n == 0 ? n : firstEqual(a, sa, n, best, key);
    if (where == n)
    {
        *result = start;
        *offset = 0;
        return;
    }
    *result = key(a[at(where, sa)]);
    *offset = static_cast<long>(at(where, sa));
}

inline constexpr auto identity = [](auto v) { return v; };
inline constexpr auto absolute = [](auto v) { return magnitude(v); };
inline constexpr auto greater = [](auto v, auto b) { return v > b; };
inline constexpr auto less = [](auto v, auto b) { return v < b; };

template <typename T>
void maxValue(T const* a, Stride sa, T* result, Length n)
{
    extremeValue(a, sa, result, n, -std::numeric_limits<T>::infinity(), identity, greater);
}

template <typename T>
void minValue(T const* a, Stride sa, T* result, Length n)
{
    extremeValue(a, sa, result, n, std::numeric_limits<T>::infinity(), identity, less);
}

template <typename T>
void maxMagValue(T const* a, Stride sa, T* result, Length n)
{
    extremeValue(a, sa, result, n, T(0), absolute, greater);
}

template <typename T>
void sumValue(T const* a, Stride sa, T* result, Length n)
{
    T s = 0;
    for (Length i = 0; i < n; ++i)
        s += a[at(i, sa)];
    *result = s;
}

template <typename T>
void meanValue(T const* a, Stride sa, T* result, Length n)
{
    T s;
    sumValue(a, sa, &s, n);
    *result = s / static_cast<T>(n);
}

template <typename T>
void rmsValue(T const* a, Stride sa, T* result, Length n)
{
    T s = 0;
    for (Length i = 0; i < n; ++i)
        s += a[at(i, sa)] * a[at(i, sa)];
    *result = squareRoot(s / static_cast<T>(n));
}

template <typename T>
void maxValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    extremeIndex(a, sa, result, offset, n, -std::numeric_limits<T>::infinity(), identity, greater);
}

template <typename T>
void maxMagValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    extremeIndex(a, sa, result, offset, n, T(0), absolute, greater);
}

template <typename T>
void minValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    extremeIndex(a, sa, result, offset, n, std::numeric_limits<T>::infinity(), identity, less);
}

// ---- Conversions and copies ------------------------------------------------------------------

/// The same elements as n lanes of E (E = int, short, float, double).
template <typename E, typename T>
using LanesOf = typename VecN<E, lanes<T>>::type;

template <typename V, typename E>
inline V loadAs(E const* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename V, typename E>
inline void storeAs(E* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

/// Floating to 32-bit integer, vector form of saturate<int>: NaN gives 0, values at or beyond the
/// range give its ends. Clamped first, so the conversion itself never sees an out-of-range value.
template <typename T>
inline LanesOf<int, T> saturateToInt(Vec<T> x)
{
    using X = Vec<T>;
    using I = LanesOf<int, T>;
    X v = x == x ? x : splat<X>(T(0));
    v = v <= splat<X>(T(-2147483648.0)) ? splat<X>(T(-2147483648.0)) : v;
    if constexpr (sizeof(T) == 8)
    {
        v = v >= splat<X>(2147483647.0) ? splat<X>(2147483647.0) : v;
        return __builtin_convertvector(v, I);
    }
    else
    {
        // 2^31 - 1 is not a float: everything from 2^31 up maps to the largest int.
        I const big = v >= splat<X>(2147483648.0f);
        v = big ? splat<X>(0.0f) : v;
        I const r = __builtin_convertvector(v, I);
        return big ? splat<I>(std::numeric_limits<int>::max()) : r;
    }
}

/// Floating to 16-bit integer, vector form of saturate<short>.
template <typename T>
inline LanesOf<short, T> saturateToShort(Vec<T> x)
{
    using X = Vec<T>;
    X v = x == x ? x : splat<X>(T(0));
    v = v >= splat<X>(T(32767)) ? splat<X>(T(32767)) : v;
    v = v <= splat<X>(T(-32768)) ? splat<X>(T(-32768)) : v;
    return __builtin_convertvector(__builtin_convertvector(v, LanesOf<int, T>), LanesOf<short, T>);
}

/// Round half away from zero, exactly: the fraction is exact and so is the whole number plus one.
template <typename T>
inline Vec<T> roundHalfAway(Vec<T> x)
{
    using X = Vec<T>;
    X const t = truncate(x);
    X const f = magnitude(x - t);
    return f >= splat<X>(T(0.5)) ? t + copySign(splat<X>(T(1)), x) : t;
}

/// Unit-stride conversion: vector main part by v(x), scalar tail by s(x).
template <typename D, typename T, typename VectorForm, typename ScalarForm>
inline void convert(T const* a, Stride sa, D* c, Stride sc, Length n, VectorForm v, ScalarForm s)
{
    Length i = 0;
    if (sa == 1 && sc == 1)
    {
        if constexpr (vectorised)
        {
            constexpr Length W = vectorBytes / (sizeof(T) > sizeof(D) ? sizeof(T) : sizeof(D));
            for (; i + W <= n; i += W)
                v(a + i, c + i);
        }
        for (; i < n; ++i)
            c[i] = s(a[i]);
        return;
    }
    for (; i < n; ++i)
        c[at(i, sc)] = s(a[at(i, sa)]);
}

/// A conversion the compiler vectorises by itself on unit strides (one instruction per vector,
/// exact or rounded as the scalar conversion is).
template <typename D, typename T>
inline void plainConvert(T const* a, Stride sa, D* c, Stride sc, Length n)
{
    if (sc == 1)
    {
        // The source strides the callers use most (every other element, backwards) as constants,
        // so that these loops are vectorised too (loads and a permutation per vector).
        if (sa == 1)
            for (Length i = 0; i < n; ++i)
                c[i] = static_cast<D>(a[i]);
        else if (sa == 2)
            for (Length i = 0; i < n; ++i)
                c[i] = static_cast<D>(a[2 * i]);
        else if (sa == -1)
            for (Length i = 0; i < n; ++i)
                c[i] = static_cast<D>(*(a - i));
        else
            for (Length i = 0; i < n; ++i)
                c[i] = static_cast<D>(a[at(i, sa)]);
        return;
    }
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = static_cast<D>(a[at(i, sa)]);
}

template <typename T>
void intToFloating(int const* a, Stride sa, T* c, Stride sc, Length n)
{
    plainConvert(a, sa, c, sc, n);
}

template <typename T>
void floatingToIntTrunc(T const* a, Stride sa, int* c, Stride sc, Length n)
{
    convert(
        a, sa, c, sc, n,
        [](auto const* p, auto* q) {
            if constexpr (vectorised)
                storeAs(q, saturateToInt<T>(load(p)));
        },
        [](T v) { return saturate<int>(v); });
}

template <typename T>
void floatingToIntNearest(T const* a, Stride sa, int* c, Stride sc, Length n)
{
    convert(
        a, sa, c, sc, n,
        [](auto const* p, auto* q) {
            if constexpr (vectorised)
                storeAs(q, saturateToInt<T>(roundHalfAway<T>(load(p))));
        },
        [](T v) { return saturateNearest<int>(v); });
}

template <typename T>
void floatingToShortTrunc(T const* a, Stride sa, short* c, Stride sc, Length n)
{
    convert(
        a, sa, c, sc, n,
        [](auto const* p, auto* q) {
            if constexpr (vectorised)
                storeAs(q, saturateToShort<T>(load(p)));
        },
        [](T v) { return saturate<short>(v); });
}

template <typename T>
void floatingToShortNearest(T const* a, Stride sa, short* c, Stride sc, Length n)
{
    convert(
        a, sa, c, sc, n,
        [](auto const* p, auto* q) {
            if constexpr (vectorised)
                storeAs(q, saturateToShort<T>(roundHalfAway<T>(load(p))));
        },
        [](T v) { return saturateNearest<short>(v); });
}

void doubleToFloat(double const* a, Stride sa, float* c, Stride sc, Length n) { plainConvert(a, sa, c, sc, n); }

void floatToDouble(float const* a, Stride sa, double* c, Stride sc, Length n) { plainConvert(a, sa, c, sc, n); }

template <typename T>
void copyStrided(int n, T const* x, int incx, T* y, int incy)
{
    if (n <= 0)
        return;
    if (incx == 1 && incy == 1)
    {
        std::memmove(y, x, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    // A negative increment starts at the far end of the array, as strided copies do.
    Index ix = incx < 0 ? static_cast<Index>(1 - n) * incx : 0;
    Index iy = incy < 0 ? static_cast<Index>(1 - n) * incy : 0;
    for (int i = 0; i < n; ++i, ix += incx, iy += incy)
        y[iy] = x[ix];
}

template <typename T>
void interleavedToSplit(T const* c, Stride sc, SplitComplex<T> const* z, Stride sz, Length n)
{
    T* re = z->realp;
    T* im = z->imagp;
    if (sc == 2 && sz == 1) // packed pairs: fixed strides, which the compiler turns into shuffles
    {
        for (Length i = 0; i < n; ++i)
        {
            re[i] = c[2 * i];
            im[i] = c[2 * i + 1];
        }
        return;
    }
    for (Length i = 0; i < n; ++i)
    {
        re[at(i, sz)] = c[at(i, sc)];
        im[at(i, sz)] = c[at(i, sc) + 1];
    }
}

template <typename T>
void splitToInterleaved(SplitComplex<T> const* z, Stride sz, T* c, Stride sc, Length n)
{
    T const* re = z->realp;
    T const* im = z->imagp;
    if (sc == 2 && sz == 1)
    {
        for (Length i = 0; i < n; ++i)
        {
            c[2 * i] = re[i];
            c[2 * i + 1] = im[i];
        }
        return;
    }
    for (Length i = 0; i < n; ++i)
    {
        c[at(i, sc)] = re[at(i, sz)];
        c[at(i, sc) + 1] = im[at(i, sz)];
    }
}

// ---- Interpolation and lookup ----------------------------------------------------------------

template <typename T>
void linearInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length /*m*/)
{
    auto const one = [a](T p) {
        T const k = truncate(p);
        T const f = p - k;
        Index const j = static_cast<Index>(k);
        return a[j] + f * (a[j + 1] - a[j]);
    };
    if (sb == 1 && sc == 1)
        for (Length i = 0; i < n; ++i)
            c[i] = one(b[i]);
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = one(b[at(i, sb)]);
}

template <typename T>
void quadraticInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length /*m*/)
{
    auto const one = [a](T p) {
        T const k = truncate(p);
        T const f = p - k;
        Index const j = static_cast<Index>(k);
        T const f2 = f * f;
        return a[j - 1] * ((f2 - f) * T(0.5)) + a[j] * (T(1) - f2) + a[j + 1] * ((f2 + f) * T(0.5));
    };
    if (sb == 1 && sc == 1)
        for (Length i = 0; i < n; ++i)
            c[i] = one(b[i]);
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = one(b[at(i, sb)]);
}

template <typename T>
void tableInterp(T const* a, Stride sa, T const* s, T const* o, T const* table, Length m, T* d, Stride sd, Length n)
{
    T const scale = *s, offset = *o;
    T const last = static_cast<T>(m - 1);
    for (Length i = 0; i < n; ++i)
    {
        T const q = a[at(i, sa)] * scale + offset;
        T r;
        if (q < T(0))
            r = table[0];
        else if (q >= last)
            r = table[m - 1];
        else
        {
            T const k = truncate(q);
            Index const j = static_cast<Index>(k);
            r = table[j] + (q - k) * (table[j + 1] - table[j]);
        }
        d[at(i, sd)] = r;
    }
}

template <typename T>
void indexLookup(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = a[static_cast<Index>(truncate(b[at(i, sb)]))];
}

// ---- Scans, ramps, fills and windows ---------------------------------------------------------

template <typename T>
void runningSum(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    if (n == 0)
        return;
    T const w = *s;
    T acc = 0;
    c[0] = acc;
    for (Length i = 1; i < n; ++i)
    {
        acc = acc + w * a[at(i, sa)];
        c[at(i, sc)] = acc;
    }
}

template <typename T>
void slidingSum(T const* a, Stride sa, T* c, Stride sc, Length n, Length w)
{
    for (Length i = 0; i < n; ++i)
    {
        T s = 0;
        for (Length j = 0; j < w; ++j)
            s += a[at(i + j, sa)];
        c[at(i, sc)] = s;
    }
}

template <typename T>
void reverse(T* c, Stride sc, Length n)
{
    for (Length i = 0, j = n; i + 1 < j; ++i)
    {
        --j;
        T const t = c[at(i, sc)];
        c[at(i, sc)] = c[at(j, sc)];
        c[at(j, sc)] = t;
    }
}

template <typename T>
void ramp(T const* start, T const* step, T* c, Stride sc, Length n)
{
    T const a = *start, b = *step;
    if (sc == 1 && n <= Length(INT_MAX))
        // A 32-bit counter converts to the same T as the full one and lets the loop vectorise.
        for (int i = 0; i < static_cast<int>(n); ++i)
            c[i] = a + static_cast<T>(i) * b;
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = a + static_cast<T>(i) * b;
}

template <typename T>
void clear(T* c, Stride sc, Length n)
{
    if (sc == 1)
    {
        if (n != 0)
            std::memset(c, 0, n * sizeof(T));
        return;
    }
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = T(0);
}

void fillInt(int const* v, int* c, Stride sc, Length n)
{
    int const x = *v;
    if (sc == 1)
        for (Length i = 0; i < n; ++i)
            c[i] = x;
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = x;
}

template <typename T>
void hannWindow(T* c, Length n)
{
    // Extended precision keeps the window's exact points exact (0.5 at a quarter, 1 at the middle)
    // after rounding to T.
    long double const w = 2.0L * 3.14159265358979323846264338327950288L / static_cast<long double>(n);
    for (Length i = 0; i < n; ++i)
        c[i] = static_cast<T>(0.5L * (1.0L - std::cos(w * static_cast<long double>(i))));
}

// ---- Element-wise mathematical functions -----------------------------------------------------
// The vector classes run every element through the vector function, the tail through one more
// call on a padded copy, so that an element's result does not depend on where it lies. A function
// that a class has no vector form of (the width file says which) runs the C library's loop.

inline Length countOf(int const* n) { return *n > 0 ? static_cast<Length>(*n) : 0; }

template <typename T, unsigned Inputs, unsigned Outputs, typename F>
inline void mapMath(T* const (&out)[Outputs], T const* const (&in)[Inputs], int const* count, F f)
{
    Length const n = countOf(count);
    Length i = 0;
    // A function without a vector form in this class runs as the plain loop below.
    constexpr bool vectorForm = [] {
        if constexpr (Inputs == 1 && Outputs == 1)
            return std::is_invocable_v<F, Vec<T>>;
        else if constexpr (Inputs == 2)
            return std::is_invocable_v<F, Vec<T>, Vec<T>>;
        else
            return std::is_invocable_v<F, Vec<T>, Vec<T>&, Vec<T>&>;
    }();
    if constexpr (vectorised && vectorForm)
    {
        constexpr Length W = lanes<T>;
        auto const one = [&](auto const& read, auto const& write) {
            Vec<T> x[Inputs], y[Outputs];
            for (unsigned k = 0; k < Inputs; ++k)
                x[k] = read(k);
            if constexpr (Inputs == 1 && Outputs == 1)
                y[0] = f(x[0]);
            else if constexpr (Inputs == 2)
                y[0] = f(x[0], x[1]);
            else
                f(x[0], y[0], y[1]);
            for (unsigned k = 0; k < Outputs; ++k)
                write(k, y[k]);
        };
        for (; i + W <= n; i += W)
            one([&](unsigned k) { return load(in[k] + i); }, [&](unsigned k, Vec<T> v) { store(out[k] + i, v); });
        if (i < n)
        {
            Length const rest = n - i;
            one(
                [&](unsigned k) {
                    T pad[W] = {};
                    std::memcpy(pad, in[k] + i, rest * sizeof(T));
                    return load(pad);
                },
                [&](unsigned k, Vec<T> v) {
                    T pad[W];
                    store(pad, v);
                    std::memcpy(out[k] + i, pad, rest * sizeof(T));
                });
        }
    }
    else
    {
        for (; i < n; ++i)
        {
            if constexpr (Inputs == 1 && Outputs == 1)
                out[0][i] = f(in[0][i]);
            else if constexpr (Inputs == 2)
                out[0][i] = f(in[0][i], in[1][i]);
            else
            {
                T s, c;
                f(in[0][i], s, c);
                out[0][i] = s;
                out[1][i] = c;
            }
        }
    }
}

template <typename T>
void vecSin(T* y, T const* x, int const* n)
{
    mapMath<T, 1, 1>(
        {y}, {x}, n, [](auto v) requires requires { mathSin(v); } { return mathSin(v); });
}
template <typename T>
void vecCos(T* y, T const* x, int const* n)
{
    mapMath<T, 1, 1>(
        {y}, {x}, n, [](auto v) requires requires { mathCos(v); } { return mathCos(v); });
}
template <typename T>
void vecSinCos(T* s, T* c, T const* x, int const* n)
{
    mapMath<T, 1, 2>(
        {s, c}, {x}, n, [](auto v, auto& sv, auto& cv) requires requires { mathSin(v), mathCos(v); } {
            sv = mathSin(v);
            cv = mathCos(v);
        });
}
template <typename T>
void vecExp(T* y, T const* x, int const* n)
{
    mapMath<T, 1, 1>(
        {y}, {x}, n, [](auto v) requires requires { mathExp(v); } { return mathExp(v); });
}
template <typename T>
void vecLog(T* y, T const* x, int const* n)
{
    mapMath<T, 1, 1>(
        {y}, {x}, n, [](auto v) requires requires { mathLog(v); } { return mathLog(v); });
}
template <typename T>
void vecAtan(T* y, T const* x, int const* n)
{
    mapMath<T, 1, 1>(
        {y}, {x}, n, [](auto v) requires requires { mathAtan(v); } { return mathAtan(v); });
}
template <typename T>
void vecAtan2(T* y, T const* a, T const* b, int const* n)
{
    mapMath<T, 2, 1>(
        {y}, {a, b}, n, [](auto u, auto v) requires requires { mathAtan2(u, v); } { return mathAtan2(u, v); });
}
// The exact ones need no padded tail: their scalar forms give the same bits.

template <typename T>
void vecSqrt(T* y, T const* x, int const* n)
{
    map1(x, 1, y, 1, countOf(n), [](auto v) { return squareRoot(v); });
}
template <typename T>
void vecRsqrt(T* y, T const* x, int const* n)
{
    map1(x, 1, y, 1, countOf(n), [](auto v) { return splat<decltype(v)>(T(1)) / squareRoot(v); });
}
template <typename T>
void vecFloor(T* y, T const* x, int const* n)
{
    map1(x, 1, y, 1, countOf(n), [](auto v) { return floorOf(v); });
}
template <typename T>
void vecNearest(T* y, T const* x, int const* n)
{
    map1(x, 1, y, 1, countOf(n), [](auto v) { return nearest(v); });
}
template <typename T>
void vecCopySign(T* y, T const* mag, T const* sign, int const* n)
{
    map2(mag, 1, sign, 1, y, 1, countOf(n), [](auto m, auto s) { return copySign(m, s); });
}
template <typename T>
void vecPow(T* y, T const* exponent, T const* base, int const* n)
{
    mapMath<T, 2, 1>(
        {y}, {base, exponent}, n, [](auto b, auto e) requires requires { mathPow(b, e); } { return mathPow(b, e); });
}

// ---- FFT packing -----------------------------------------------------------------------------
// Where NaNs meet in these sums, which payload survives depends on the order the compiler gives
// each sum, which differs between the vector and the scalar forms; so a NaN result comes out as
// the default quiet NaN, and every class gives the same bits.

template <typename X>
inline X quietIfNaN(X x)
{
    using T = std::remove_cv_t<std::remove_reference_t<decltype(x - x)>>;
    if constexpr (std::is_floating_point_v<T>)
        return x != x ? std::numeric_limits<T>::quiet_NaN() : x;
    else
    {
        using E = std::remove_cv_t<std::remove_reference_t<decltype(x[0])>>;
        return x != x ? splat<X>(std::numeric_limits<E>::quiet_NaN()) : x;
    }
}

// A real transform of N points runs as a complex transform of M = N/2 points on the even samples
// in the real parts and the odd ones in the imaginary parts (z[j] = x[2j] + i x[2j + 1]). These
// passes turn the complex transform's bins Z (M interleaved pairs) into the packed real spectrum
// and back, multiplied by scale (a power of two, so that the scaling is exact). cosine[k] and
// sine[k] hold cos(2 pi k / N) and -sin(2 pi k / N), the forward twiddle W^k, for 0 <= k < M.

// X[k] = (Z[k] + conj Z[M-k]) / 2 + W^k (Z[k] - conj Z[M-k]) / 2i; X[0] and X[M] from Z[0]. The
// vector path takes W bins k at a time with their partners M - k read backwards.
template <typename T>
void fftRealUnpack(T const* z, T const* cosine, T const* sine, unsigned long n, T* re, T* im, T scale)
{
    unsigned long const half = n / 2;
    T const h = scale * T(0.5);
    T const z0r = z[0], z0i = z[1];
    auto bin = [h](auto ar, auto ai, auto br, auto bi, auto c, auto s, auto& xr, auto& xi) {
        auto const dr = ar - br, di = ai - bi;
        xr = quietIfNaN(h * (((ar + br) + c * di) + s * dr));
        xi = quietIfNaN(h * (((ai + bi) - c * dr) + s * di));
    };
    unsigned long k = 1;
    if constexpr (vectorised)
    {
        constexpr unsigned long W = lanes<T>;
        // The last group ends at bin M - 1, overlapping the one before (the bins it repeats come
        // out the same), so that no bins are left for the element loop.
        for (unsigned long next = 1; k < half && W < half; k = next)
        {
            next = k + W;
            if (next > half)
                k = half - W, next = half;
            Vec<T> const p0 = load(z + 2 * k), p1 = load(z + 2 * k + W);
            // Partners M - k - W + 1 .. M - k, reversed to M - k .. M - k - W + 1.
            T const* q = z + 2 * (half - k - W + 1);
            Vec<T> const q0 = load(q), q1 = load(q + W);
            Vec<T> xr, xi;
            bin(evenLanes<T>(p0, p1), oddLanes<T>(p0, p1), reversed<T>(evenLanes<T>(q0, q1)),
                flipSign(reversed<T>(oddLanes<T>(q0, q1))), load(cosine + k), load(sine + k), xr, xi);
            store(re + k, xr);
            store(im + k, xi);
        }
    }
    for (; k < half; ++k)
        bin(z[2 * k], z[2 * k + 1], z[2 * (half - k)], -z[2 * (half - k) + 1], cosine[k], sine[k], re[k], im[k]);
    re[0] = quietIfNaN(scale * (z0r + z0i));
    im[0] = quietIfNaN(scale * (z0r - z0i));
}

// Z[k] = E + i O with E = X[k] + conj X[M-k] and O = (X[k] - conj X[M-k]) W^-k: the inverse
// complex transform of Z is N times z, as the unnormalised real inverse gives N x.
template <typename T>
void fftRealPack(T const* re, T const* im, T const* cosine, T const* sine, unsigned long n, T* z, T scale)
{
    unsigned long const half = n / 2;
    auto bin = [scale](auto ar, auto ai, auto br, auto bi, auto c, auto s, auto& zr, auto& zi) {
        auto const er = ar + br, ei = ai + bi;
        auto const dr = ar - br, di = ai - bi;
        auto const orr = c * dr + s * di, oi = c * di - s * dr;
        zr = quietIfNaN(scale * (er - oi));
        zi = quietIfNaN(scale * (ei + orr));
    };
    unsigned long k = 1;
    if constexpr (vectorised)
    {
        constexpr unsigned long W = lanes<T>;
        // As in fftRealUnpack, the last group overlaps the one before.
        for (unsigned long next = 1; k < half && W < half; k = next)
        {
            next = k + W;
            if (next > half)
                k = half - W, next = half;
            Vec<T> zr, zi;
            bin(load(re + k), load(im + k), reversed<T>(load(re + half - k - W + 1)),
                flipSign(reversed<T>(load(im + half - k - W + 1))), load(cosine + k), load(sine + k), zr, zi);
            store(z + 2 * k, interleaveLow<T>(zr, zi));
            store(z + 2 * k + W, interleaveHigh<T>(zr, zi));
        }
    }
    for (; k < half; ++k)
        bin(re[k], im[k], re[half - k], -im[half - k], cosine[k], sine[k], z[2 * k], z[2 * k + 1]);
    T const dc = re[0], nyquist = im[0];
    z[0] = quietIfNaN(scale * (dc + nyquist));
    z[1] = quietIfNaN(scale * (dc - nyquist));
}

// ---- The class's table -----------------------------------------------------------------------

template <typename T>
constexpr FloatingRoutines<T> floatingRoutines()
{
    return {
        .add = add<T>,
        .mul = mul<T>,
        .div = div<T>,
        .divScalar = divScalar<T>,
        .mulScalar = mulScalar<T>,
        .addThenScale = addThenScale<T>,
        .scaleThenAdd = scaleThenAdd<T>,
        .mulThenSub = mulThenSub<T>,
        .neg = neg<T>,
        .abs = abs<T>,
        .frac = frac<T>,
        .max = max<T>,
        .maxMag = maxMag<T>,
        .min = min<T>,
        .clip = clip<T>,
        .thresholdToZero = thresholdToZero<T>,
        .threshold = threshold<T>,
        .thresholdSignedConstant = thresholdSignedConstant<T>,
        .interpolateScalar = interpolateScalar<T>,
        .complexAbs = complexAbs<T>,
        .complexMul = complexMul<T>,
        .convolve = convolve<T>,
        .distance = distance<T>,
        .maxValue = maxValue<T>,
        .minValue = minValue<T>,
        .maxMagValue = maxMagValue<T>,
        .meanValue = meanValue<T>,
        .rmsValue = rmsValue<T>,
        .sumValue = sumValue<T>,
        .maxValueIndex = maxValueIndex<T>,
        .maxMagValueIndex = maxMagValueIndex<T>,
        .minValueIndex = minValueIndex<T>,
        .intToFloating = intToFloating<T>,
        .floatingToIntTrunc = floatingToIntTrunc<T>,
        .floatingToIntNearest = floatingToIntNearest<T>,
        .floatingToShortTrunc = floatingToShortTrunc<T>,
        .floatingToShortNearest = floatingToShortNearest<T>,
        .copyStrided = copyStrided<T>,
        .interleavedToSplit = interleavedToSplit<T>,
        .splitToInterleaved = splitToInterleaved<T>,
        .linearInterp = linearInterp<T>,
        .quadraticInterp = quadraticInterp<T>,
        .tableInterp = tableInterp<T>,
        .indexLookup = indexLookup<T>,
        .runningSum = runningSum<T>,
        .slidingSum = slidingSum<T>,
        .reverse = reverse<T>,
        .ramp = ramp<T>,
        .clear = clear<T>,
        .hannWindow = hannWindow<T>,
        .vecSin = vecSin<T>,
        .vecCos = vecCos<T>,
        .vecSinCos = vecSinCos<T>,
        .vecExp = vecExp<T>,
        .vecLog = vecLog<T>,
        .vecAtan = vecAtan<T>,
        .vecAtan2 = vecAtan2<T>,
        .vecSqrt = vecSqrt<T>,
        .vecRsqrt = vecRsqrt<T>,
        .vecFloor = vecFloor<T>,
        .vecNearest = vecNearest<T>,
        .vecCopySign = vecCopySign<T>,
        .vecPow = vecPow<T>,
        .fftRealUnpack = fftRealUnpack<T>,
        .fftRealPack = fftRealPack<T>,
    };
}

constexpr RoutineTable routineTable(InstructionSet set)
{
    return {set, floatingRoutines<float>(), floatingRoutines<double>(), addInt, fillInt, doubleToFloat, floatToDouble};
}
