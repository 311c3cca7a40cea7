// Arithmetic kernel templates, written against the class description `Class` of the
// including namespace (vector types Vf, Vd, VfN, VdN, ViN; scalar operations S).

/// x[i] = v; the bits of v are stored unchanged. Nothing is read from x.
template <typename V>
inline void fill(typename V::T* x, typename V::T v, unsigned n)
{
    auto const vv = V::set1(v);
    kernelForm<V::W, V::A>(
        n, [&](unsigned i, auto path) { V::store(x + i, vv, path); }, [&](unsigned i) { x[i] = v; }, x);
}

/// x[i] = +0 (all bits zero).
template <typename V>
inline void clear(typename V::T* x, unsigned n)
{
    auto const z = V::zero();
    kernelForm<V::W, V::A>(
        n, [&](unsigned i, auto path) { V::store(x + i, z, path); }, [&](unsigned i) { x[i] = 0; }, x);
}

// The element-wise arithmetic family. Its own namespace keeps its helper names apart from the
// other families that share the class namespace.
namespace arith
{

// Vector types the arithmetic kernels of this class compute with. Most kernels use the class's
// widest vectors (F, D); a number of them stay on 256-bit vectors with a 32-byte alignment test in
// the AVX-512 class (FN, DN, equal to F, D elsewhere). Integer kernels: 128-bit lanes in the SSE
// and AVX classes (the AVX classes still test 32 bytes), 256-bit in the AVX2 and AVX-512 classes.
using F = Class::Vf;
using D = Class::Vd;
using FN = Class::VfN;
using DN = Class::VdN;
using I = Class::ViN; // the AVX-512 class keeps its integer kernels on AVX2 vectors
inline constexpr unsigned IA = Class::intAlignmentN;
/// True in the class whose widest vectors are 512 bits.
inline constexpr bool wideClass = Class::alignment == 64;

/// Standard form with U whole vectors of V per step (B = U * W) and alignment test A:
/// out[i] = vf(in...[i]) in the main part, sf(in...[i]) in the tail. Each vector of a step is loaded
/// before its own lanes are stored, so out may be any one of the inputs.
template <typename V, unsigned U, unsigned A, typename VF, typename SF, typename... In>
inline void map(unsigned n, VF&& vf, SF&& sf, typename V::T* out, In const*... in)
{
    kernelForm<V::W * U, A>(
        n,
        [&](unsigned i, auto path) {
            for (unsigned u = 0; u < U; ++u)
            {
                unsigned const j = i + u * V::W;
                V::store(out + j, vf(V::load(in + j, path)...), path);
            }
        },
        [&](unsigned i) { out[i] = sf(in[i]...); }, out, in...);
}

/// Unsigned integer of the same width as T, for the sign-bit kernels and the bit-exact swap.
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

template <typename T>
inline constexpr BitsOf<T> signMask = BitsOf<T>{1} << (sizeof(T) * 8 - 1);

// --- Binary element-wise operations: one IEEE operation per element, B = W. --------------------

template <typename V, typename T = typename V::T>
inline void add(T const* a, T const* b, T* c, unsigned n)
{
    map<V, 1, V::A>(
        n, [](auto x, auto y) { return V::add(x, y); }, [](T x, T y) { return x + y; }, c, a, b);
}

template <typename V, typename T = typename V::T>
inline void sub(T const* a, T const* b, T* c, unsigned n)
{
    map<V, 1, V::A>(
        n, [](auto x, auto y) { return V::sub(x, y); }, [](T x, T y) { return x - y; }, c, a, b);
}

template <typename V, typename T = typename V::T>
inline void mul(T const* a, T const* b, T* c, unsigned n)
{
    map<V, 1, V::A>(
        n, [](auto x, auto y) { return V::mul(x, y); }, [](T x, T y) { return x * y; }, c, a, b);
}

/// True division in every lane and in the tail; never a reciprocal estimate.
template <typename V, typename T = typename V::T>
inline void div(T const* a, T const* b, T* c, unsigned n)
{
    map<V, 1, V::A>(
        n, [](auto x, auto y) { return V::div(x, y); }, [](T x, T y) { return x / y; }, c, a, b);
}

/// Truncation toward zero; NaN and values outside the int range give -2^31 (the instruction's
/// "integer indefinite"), which a C++ cast would leave undefined.
inline int truncToInt(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }
inline int truncToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }

/// c[i] = int(T(a[i]) * b[i]), plain loop. The conversion of a[i] to float rounds in the current
/// rounding mode (exact to double).
template <typename T>
inline void mulInt(int const* a, T const* b, int* c, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const p = static_cast<T>(a[i]) * b[i];
        c[i] = truncToInt(p);
    }
}

// --- Division by and of a scalar: true division, s broadcast once. -----------------------------

template <typename V, typename T = typename V::T>
inline void svDiv(T s, T const* a, T* c, unsigned n)
{
    auto const vs = V::set1(s);
    map<V, 1, V::A>(
        n, [&](auto x) { return V::div(vs, x); }, [&](T x) { return s / x; }, c, a);
}

template <typename V, typename T = typename V::T>
inline void vsDiv(T const* a, T s, T* c, unsigned n)
{
    auto const vs = V::set1(s);
    map<V, 1, V::A>(
        n, [&](auto x) { return V::div(x, vs); }, [&](T x) { return x / s; }, c, a);
}

// --- Scalar-operand operations: U vectors per step, s broadcast once. --------------------------

template <typename V, unsigned U, unsigned A = V::A, typename T = typename V::T>
inline void sAdd(T const* a, T s, T* out, unsigned n)
{
    auto const vs = V::set1(s);
    if constexpr (std::is_same_v<T, int>)
        // Two's complement: the sum is taken modulo 2^32, like PADDD in the main part.
        map<V, U, A>(
            n, [&](auto x) { return V::add(x, vs); },
            [&](T x) { return static_cast<T>(static_cast<unsigned>(x) + static_cast<unsigned>(s)); }, out, a);
    else
        map<V, U, A>(
            n, [&](auto x) { return V::add(x, vs); }, [&](T x) { return x + s; }, out, a);
}

template <typename V, unsigned U, unsigned A = V::A, typename T = typename V::T>
inline void sMul(T const* a, T s, T* out, unsigned n)
{
    auto const vs = V::set1(s);
    if constexpr (std::is_same_v<T, int>)
        // Low 32 bits of the product, like PMULLD in the main part.
        map<V, U, A>(
            n, [&](auto x) { return V::mul(x, vs); },
            [&](T x) { return static_cast<T>(static_cast<unsigned>(x) * static_cast<unsigned>(s)); }, out, a);
    else
        map<V, U, A>(
            n, [&](auto x) { return V::mul(x, vs); }, [&](T x) { return x * s; }, out, a);
}

// --- Unary operations. ------------------------------------------------------------------------

/// Sign bit cleared by a mask: no arithmetic, so NaN payloads and denormals pass unchanged.
template <typename V, typename T = typename V::T>
inline void abs(T const* a, T* out, unsigned n)
{
    auto const sign = V::signBit();
    kernelForm<V::W, V::A>(
        n, [&](unsigned i, auto path) { V::store(out + i, V::andNot(sign, V::load(a + i, path)), path); },
        [&](unsigned i) {
            BitsOf<T> u;
            __builtin_memcpy(&u, a + i, sizeof u);
            u &= ~signMask<T>;
            __builtin_memcpy(out + i, &u, sizeof u);
        },
        out, a);
}

/// Sign bit inverted by a mask, never 0 - x: -0 and +0 swap, NaN payloads are kept and a denormal
/// is negated even with DAZ or FTZ set.
template <typename V, typename T = typename V::T>
inline void neg(T const* a, T* out, unsigned n)
{
    auto const sign = V::signBit();
    kernelForm<V::W, V::A>(
        n, [&](unsigned i, auto path) { V::store(out + i, V::bitXor(V::load(a + i, path), sign), path); },
        [&](unsigned i) {
            BitsOf<T> u;
            __builtin_memcpy(&u, a + i, sizeof u);
            u ^= signMask<T>;
            __builtin_memcpy(out + i, &u, sizeof u);
        },
        out, a);
}

template <typename V, typename T = typename V::T>
inline void sq(T const* a, T* out, unsigned n)
{
    map<V, 1, V::A>(
        n, [](auto x) { return V::mul(x, x); }, [](T x) { return x * x; }, out, a);
}

/// 1 / a[i] by true division; no reciprocal estimate, so every class agrees bit for bit.
template <typename V, typename T = typename V::T>
inline void rec(T const* a, T* out, unsigned n)
{
    auto const one = V::set1(T(1));
    map<V, 1, V::A>(
        n, [&](auto x) { return V::div(one, x); }, [](T x) { return T(1) / x; }, out, a);
}

/// Plain loop, element by element in increasing order, so that overlapping arrays get the
/// defined result. Values move as raw bits: no NaN is quieted on the way.
template <typename T>
inline void swap(T* x, T* y, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        BitsOf<T> kept, other;
        __builtin_memcpy(&kept, x + i, sizeof kept);
        __builtin_memcpy(&other, y + i, sizeof other);
        __builtin_memcpy(x + i, &other, sizeof other);
        __builtin_memcpy(y + i, &kept, sizeof kept);
    }
}

// --- Multiply-add family. V::mulAdd is fused exactly in the FMA vector types, and the tail uses
// the scalar operations of the same rounding, so main part and tail agree within a class. --------

template <typename V, typename T = typename V::T>
inline void mulAdd(T const* a, T const* b, T const* c, T* d, unsigned n)
{
    using S = ScalarOps<V::fused>;
    map<V, 1, V::A>(
        n, [](auto x, auto y, auto z) { return V::mulAdd(x, y, z); }, [](T x, T y, T z) { return S::mulAdd(x, y, z); },
        d, a, b, c);
}

/// Plain loop: a[i] * b[i] - c[i], fused in the FMA classes.
template <typename T>
inline void mulSub(T const* a, T const* b, T const* c, T* d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        d[i] = Class::S::mulSub(a[i], b[i], c[i]);
}

/// (a + b) * c: the sum is rounded first, never distributed.
template <typename V, typename T = typename V::T>
inline void addMul(T const* a, T const* b, T const* c, T* d, unsigned n)
{
    map<V, 1, V::A>(
        n, [](auto x, auto y, auto z) { return V::mul(V::add(x, y), z); }, [](T x, T y, T z) { return (x + y) * z; }, d,
        a, b, c);
}

template <typename V, unsigned U, typename T = typename V::T>
inline void subMul(T const* a, T const* b, T const* c, T* d, unsigned n)
{
    map<V, U, V::A>(
        n, [](auto x, auto y, auto z) { return V::mul(V::sub(x, y), z); }, [](T x, T y, T z) { return (x - y) * z; }, d,
        a, b, c);
}

template <typename V, typename T = typename V::T>
inline void subsMul(T const* a, T const* b, T s, T* d, unsigned n)
{
    auto const vs = V::set1(s);
    map<V, 1, V::A>(
        n, [&](auto x, auto y) { return V::mul(V::sub(x, y), vs); }, [&](T x, T y) { return (x - y) * s; }, d, a, b);
}

// --- Crossfade: d = x*a + (1 - x)*b without forming 1 - x. The main part and the tail group the
// operations differently (and fuse differently), so an element's last bit depends on whether it
// lies in the main part; both groupings are kept exactly as they are. -----------------------------

template <typename V, unsigned U, typename T = typename V::T>
inline void crossfade(T const* a, T const* b, T const* x, T* d, unsigned n)
{
    using S = ScalarOps<V::fused>;
    map<V, U, V::A>(
        n,
        [](auto va, auto vb, auto vx) {
            auto const t = V::mulAdd(va, vx, vb); // a*x + b
            return V::negMulAdd(vb, vx, t);       // t - b*x
        },
        [](T va, T vb, T vx) {
            T const p = vx * vb;
            T const u = S::mulSub(vx, va, p); // x*a - p
            return vb + u;
        },
        d, a, b, x);
}

// --- Triple products. ------------------------------------------------------------------------

/// (a * b) * c: the first product is rounded first, b * c is never formed.
template <typename V, unsigned U, typename T = typename V::T>
inline void mulMul(T const* a, T const* b, T const* c, T* d, unsigned n)
{
    map<V, U, V::A>(
        n, [](auto x, auto y, auto z) { return V::mul(V::mul(x, y), z); }, [](T x, T y, T z) { return (x * y) * z; }, d,
        a, b, c);
}

/// a*b + rnd(c*d): the second product is rounded, the first fused into the sum in the FMA classes.
template <typename V, typename T = typename V::T>
inline void mulMulAdd(T const* a, T const* b, T const* c, T const* d, T* e, unsigned n)
{
    using S = ScalarOps<V::fused>;
    map<V, 1, V::A>(
        n, [](auto w, auto x, auto y, auto z) { return V::mulAdd(w, x, V::mul(y, z)); },
        [](T w, T x, T y, T z) { return S::mulAdd(w, x, y * z); }, e, a, b, c, d);
}

/// Plain loop: a*b - rnd(c*d), the first product fused in the FMA classes.
template <typename T>
inline void mulMulSub(T const* a, T const* b, T const* c, T const* d, T* e, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const q = c[i] * d[i];
        e[i] = Class::S::mulSub(a[i], b[i], q);
    }
}

// --- Scalar multiply-add family: the product with the first scalar is the fused one. -----------

template <typename V, unsigned U, typename T = typename V::T>
inline void sMulAdd(T const* a, T s, T const* b, T* d, unsigned n)
{
    using S = ScalarOps<V::fused>;
    auto const vs = V::set1(s);
    map<V, U, V::A>(
        n, [&](auto x, auto y) { return V::mulAdd(x, vs, y); }, [&](T x, T y) { return S::mulAdd(x, s, y); }, d, a, b);
}

template <typename V, typename T = typename V::T>
inline void sMulsAdd(T const* a, T s, T t, T* d, unsigned n)
{
    using S = ScalarOps<V::fused>;
    auto const vs = V::set1(s);
    auto const vt = V::set1(t);
    map<V, 1, V::A>(
        n, [&](auto x) { return V::mulAdd(x, vs, vt); }, [&](T x) { return S::mulAdd(x, s, t); }, d, a);
}

template <typename V, typename T = typename V::T>
inline void sMulsMulAdd(T const* a, T s, T const* b, T t, T* d, unsigned n)
{
    using S = ScalarOps<V::fused>;
    auto const vs = V::set1(s);
    auto const vt = V::set1(t);
    map<V, 1, V::A>(
        n, [&](auto x, auto y) { return V::mulAdd(x, vs, V::mul(y, vt)); },
        [&](T x, T y) { return S::mulAdd(x, s, y * t); }, d, a, b);
}

} // namespace arith
