// The common kernel form, included inside each class namespace (never at global scope, so that
// code built with one class's instruction-set flags cannot be merged into another's).
//
// Standard form: M = floor(n / B) * B on the unsigned count; one alignment test on the OR of every
// array address of the call; a main part of whole blocks on the aligned or the unaligned path
// (bit-identical results); then a scalar tail over elements M .. n-1 in increasing order.
// Scalars are broadcast once by the caller, before calling kernelForm.

/// Path tags passed to the vector load/store helpers.
using AlignedPath = std::true_type;
using UnalignedPath = std::false_type;

/// True when every address is a multiple of Alignment (one test on the OR of all of them).
template <unsigned Alignment, typename... P>
inline bool allAligned(P const*... ptrs)
{
    std::uintptr_t const bits = (std::uintptr_t{0} | ... | reinterpret_cast<std::uintptr_t>(ptrs));
    return (bits & (Alignment - 1u)) == 0;
}

/// Runs main(i, path) for i = 0, B, 2B, ... < M, then tail(i) for i = M .. n-1.
/// `path` is AlignedPath{} or UnalignedPath{}, chosen once from the addresses in `ptrs`.
template <unsigned B, unsigned Alignment, typename Main, typename Tail, typename... P>
inline void kernelForm(unsigned n, Main&& main, Tail&& tail, P const*... ptrs)
{
    unsigned const M = n - n % B;
    if (M != 0)
    {
        if (allAligned<Alignment>(ptrs...))
            for (unsigned i = 0; i < M; i += B)
                main(i, AlignedPath{});
        else
            for (unsigned i = 0; i < M; i += B)
                main(i, UnalignedPath{});
    }
    for (unsigned i = M; i < n; ++i)
        tail(i);
}

/// Scalar arithmetic of the tail. Fused selects one rounding for a*b+c (std::fma, a single
/// instruction in the FMA classes); otherwise the product is rounded before the sum.
/// Compiler builtins rather than std:: wrappers: an inline library function compiled in two class
/// sources with different flags could be merged by the linker into the wider form.
template <bool Fused>
struct ScalarOps
{
    static float fma(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
    static double fma(double a, double b, double c) { return __builtin_fma(a, b, c); }
    template <typename T>
    static T mulAdd(T a, T b, T c)
    {
        if constexpr (Fused)
            return fma(a, b, c);
        else
            return a * b + c;
    }
    template <typename T>
    static T mulSub(T a, T b, T c)
    {
        if constexpr (Fused)
            return fma(a, b, -c);
        else
            return a * b - c;
    }
    /// c - a*b
    template <typename T>
    static T negMulAdd(T a, T b, T c)
    {
        if constexpr (Fused)
            return fma(-a, b, c);
        else
            return c - a * b;
    }
};

/// Element-wise kernel with B = W of vector type V: out[i] = f(in0[i], in1[i], ...).
/// vf works on registers, sf on scalars; every input is read before the output is stored, so the
/// output may be one of the inputs.
template <typename V, unsigned Alignment = V::A, typename VF, typename SF, typename... In>
inline void mapKernel(unsigned n, VF&& vf, SF&& sf, typename V::T* out, In const*... in)
{
    kernelForm<V::W, Alignment>(
        n, [&](unsigned i, auto path) { V::store(out + i, vf(V::load(in + i, path)...), path); },
        [&](unsigned i) { out[i] = sf(in[i]...); }, out, in...);
}
