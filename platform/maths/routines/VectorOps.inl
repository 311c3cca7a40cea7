// Vector types and the operations every width shares, written once over GCC's vector extensions.
// Each class's source defines vectorBytes (16, 32 or 64) before including this; its width file
// (Ops128.inl, Ops256.inl, Ops512.inl) adds what needs the class's own instructions.

template <typename E, unsigned L>
struct VecN
{
    typedef E type __attribute__((vector_size(sizeof(E) * L)));
};

/// Elements of T per vector.
template <typename T>
constexpr unsigned lanes = vectorBytes / sizeof(T);

/// One vector of T; BitsOf<T> is the integer vector of the same shape (comparison results, masks).
template <typename T>
using Vec = typename VecN<T, lanes<T>>::type;
template <typename T>
using BitsOf = typename VecN<std::conditional_t<sizeof(T) == 4, int, long>, lanes<T>>::type;

using VecF = Vec<float>;
using VecD = Vec<double>;
using BitsF = BitsOf<float>;
using BitsD = BitsOf<double>;

/// Unaligned loads and stores.
template <typename T>
inline Vec<T> load(T const* p)
{
    Vec<T> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void store(T* p, Vec<T> v)
{
    std::memcpy(p, &v, sizeof v);
}

/// s in every lane, bit for bit: an integer broadcast of its bits, so that no arithmetic can
/// touch them (a signalling NaN stays signalling) and the compiler emits one broadcast.
template <typename X, typename T>
inline X splat(T s) requires(sizeof(X) > sizeof(T))
{
    using I = std::conditional_t<sizeof(T) == 4, int, std::conditional_t<sizeof(T) == 8, long, short>>;
    typedef I Bits __attribute__((vector_size(sizeof(X))));
    I bits;
    std::memcpy(&bits, &s, sizeof bits);
    return (X)(Bits{} + bits);
}

/// The C library's result in each lane where `r` is infinite although `a` and `b` are finite.
/// SLEEF's double exponential and power give +-inf a little below the overflow threshold (exp of
/// 709.78 .. ln(DBL_MAX), pow whose exact result is just below DBL_MAX), where the exact value is
/// finite; an overflow is rare in a block, so the check costs a comparison per vector.
template <typename Scalar>
inline Vec<double> libraryWhereInfinite(Vec<double> r, Vec<double> a, Vec<double> b, Scalar scalar);

// Signs by bit masks on the sign bit, as the scalar forms do them.
inline VecF magnitude(VecF v) { return (VecF)((BitsF)v & ~(BitsF)splat<VecF>(-0.0f)); }
inline VecD magnitude(VecD v) { return (VecD)((BitsD)v & ~(BitsD)splat<VecD>(-0.0)); }
inline VecF flipSign(VecF v) { return (VecF)((BitsF)v ^ (BitsF)splat<VecF>(-0.0f)); }
inline VecD flipSign(VecD v) { return (VecD)((BitsD)v ^ (BitsD)splat<VecD>(-0.0)); }
inline VecF copySign(VecF m, VecF s)
{
    BitsF const k = (BitsF)splat<VecF>(-0.0f);
    return (VecF)(((BitsF)m & ~k) | ((BitsF)s & k));
}
inline VecD copySign(VecD m, VecD s)
{
    BitsD const k = (BitsD)splat<VecD>(-0.0);
    return (VecD)(((BitsD)m & ~k) | ((BitsD)s & k));
}

// Lane rearrangements (the compiler picks each class's shuffles for them).
template <typename V, std::size_t... I>
inline V evenLanesOf(V a, V b, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, b, (2 * I)...);
}
template <typename V, std::size_t... I>
inline V oddLanesOf(V a, V b, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}
template <typename V, std::size_t... I>
inline V reversedOf(V a, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, a, (sizeof...(I) - 1 - I)...);
}
template <typename V, std::size_t... I>
inline V interleavedLowOf(V a, V b, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, b, (I % 2 == 0 ? I / 2 : sizeof...(I) + I / 2)...);
}
template <typename V, std::size_t... I>
inline V interleavedHighOf(V a, V b, std::index_sequence<I...>)
{
    return __builtin_shufflevector(
        a, b, (I % 2 == 0 ? sizeof...(I) / 2 + I / 2 : sizeof...(I) + sizeof...(I) / 2 + I / 2)...);
}

/// Lanes 0, 2, 4 ... of the pair a, b (the real parts of interleaved complex values).
template <typename T>
inline Vec<T> evenLanes(Vec<T> a, Vec<T> b)
{
    return evenLanesOf(a, b, std::make_index_sequence<lanes<T>>{});
}
/// Lanes 1, 3, 5 ... of the pair a, b (the imaginary parts).
template <typename T>
inline Vec<T> oddLanes(Vec<T> a, Vec<T> b)
{
    return oddLanesOf(a, b, std::make_index_sequence<lanes<T>>{});
}
/// The lanes in reverse order.
template <typename T>
inline Vec<T> reversed(Vec<T> a)
{
    return reversedOf(a, std::make_index_sequence<lanes<T>>{});
}
/// a0 b0 a1 b1 ... from the first halves of a and b, and the same from their second halves:
/// interleaved complex values from their real and imaginary parts.
template <typename T>
inline Vec<T> interleaveLow(Vec<T> a, Vec<T> b)
{
    return interleavedLowOf(a, b, std::make_index_sequence<lanes<T>>{});
}
template <typename T>
inline Vec<T> interleaveHigh(Vec<T> a, Vec<T> b)
{
    return interleavedHighOf(a, b, std::make_index_sequence<lanes<T>>{});
}

template <typename Scalar>
inline Vec<double> libraryWhereInfinite(Vec<double> r, Vec<double> a, Vec<double> b, Scalar scalar)
{
    VecD const inf = splat<VecD>(std::numeric_limits<double>::infinity());
    BitsD const suspect = (magnitude(r) == inf) & (magnitude(a) < inf) & (magnitude(b) < inf);
    long any = 0;
    for (unsigned k = 0; k < lanes<double>; ++k)
        any |= suspect[k];
    if (any == 0)
        return r;
    for (unsigned k = 0; k < lanes<double>; ++k)
        if (suspect[k] != 0)
            r[k] = scalar(a[k], b[k]);
    return r;
}
