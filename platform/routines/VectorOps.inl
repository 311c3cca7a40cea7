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

// Signs by bit masks on the sign bit, as the scalar forms do them.
inline VecF magnitude(VecF v)
{
    return (VecF)((BitsF)v & ~(BitsF)splat<VecF>(-0.0f));
}
inline VecD magnitude(VecD v)
{
    return (VecD)((BitsD)v & ~(BitsD)splat<VecD>(-0.0));
}
inline VecF flipSign(VecF v)
{
    return (VecF)((BitsF)v ^ (BitsF)splat<VecF>(-0.0f));
}
inline VecD flipSign(VecD v)
{
    return (VecD)((BitsD)v ^ (BitsD)splat<VecD>(-0.0));
}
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
