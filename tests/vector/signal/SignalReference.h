// Plain scalar models of the signal kernels, written from their contracts: block shapes, number of
// accumulators, the lane-sum tree and the fused steps, per class. Compiled without FMA flags and
// with -ffp-contract=off, so every fused step is an explicit std::fma.
#pragma once

#include "tests/support/KernelHarness.h"

#include <cstdint>
#include <vector>

namespace tnwtest
{

/// Register shapes a signal kernel uses in one class.
struct Shape
{
    unsigned W;   ///< lanes of the register the kernel computes with
    bool wide512; ///< a 512-bit register: its lane sum first folds the upper half onto the lower
    bool fused;
};

/// The widest register of the class (dot products, FIR, mid/side, split add and multiply-add).
template <typename T>
Shape wideShape(SimdClass const& c)
{
    unsigned const W = sizeof(T) == 4 ? c.floatLanes : c.doubleLanes;
    return {W, c.alignment == 64, c.fused};
}

/// The register of kernels that the widest class runs on 256 bits (sums of squares, mean,
/// convolution, interleaved complex, three-operand split multiply).
template <typename T>
Shape narrowShape(SimdClass const& c)
{
    unsigned const W = sizeof(T) == 4 ? c.floatLanes : c.doubleLanes;
    return {c.alignment == 64 ? W / 2 : W, false, c.fused};
}

/// Elements in whole blocks of B, the count taken as signed 32-bit.
inline unsigned blockEnd(unsigned n, unsigned B)
{
    int const sn = static_cast<int>(n);
    return sn > 0 ? static_cast<unsigned>(sn - sn % static_cast<int>(B)) : 0u;
}

/// Pairwise tree over lanes [from, from + count).
template <typename T>
T pairTree(std::vector<T> const& v, std::size_t from, std::size_t count)
{
    if (count == 1)
        return v[from];
    return pairTree(v, from, count / 2) + pairTree(v, from + count / 2, count / 2);
}

/// The lane-sum tree of one register.
template <typename T>
T laneSum(std::vector<T> v, bool wide512)
{
    if (wide512)
    {
        std::size_t const half = v.size() / 2;
        for (std::size_t l = 0; l < half; ++l)
            v[l] = v[l] + v[l + half];
        v.resize(half);
    }
    return pairTree(v, 0, v.size());
}

/// Sum of a[i]*b[i] (or of a[i] alone when b is null and `products` is false) with K accumulators
/// of W lanes, combined ((acc0 + acc1) + acc2) + acc3, the lane tree, then the remainder.
/// meanStyle: the remainder is added onto the lane sum instead of into its own sum from +0.
template <typename T>
T refBlockedSum(T const* a, T const* b, unsigned n, Shape s, unsigned K, bool products, bool meanStyle = false)
{
    unsigned const B = K * s.W;
    unsigned const m = blockEnd(n, B);
    std::vector<std::vector<T>> acc(K, std::vector<T>(s.W, T(0)));
    for (unsigned p = 0; p < m; p += B)
        for (unsigned k = 0; k < K; ++k)
            for (unsigned l = 0; l < s.W; ++l)
            {
                unsigned const j = p + k * s.W + l;
                acc[k][l] = products ? refMulAdd(a[j], b[j], acc[k][l], s.fused) : acc[k][l] + a[j];
            }
    std::vector<T> v = acc[0];
    for (unsigned k = 1; k < K; ++k)
        for (unsigned l = 0; l < s.W; ++l)
            v[l] = v[l] + acc[k][l];
    T const lanes = laneSum(v, s.wide512);
    if (meanStyle)
    {
        T r = lanes;
        for (unsigned i = m; i < n; ++i)
            r = r + a[i];
        return r;
    }
    T r = 0;
    for (unsigned i = m; i < n; ++i)
        r = products ? refMulAdd(a[i], b[i], r, s.fused) : r + a[i];
    return lanes + r;
}

template <typename T>
T refSumSq(T const* a, unsigned n, Shape s)
{
    return refBlockedSum(a, a, n, s, 4, true);
}

template <typename T>
T refMean(T const* a, unsigned n, Shape s)
{
    return refBlockedSum<T>(a, nullptr, n, s, 1, false, true) / static_cast<T>(n);
}

template <typename T>
T refDot(T const* a, T const* b, unsigned n, Shape s)
{
    return refBlockedSum(a, b, n, s, sizeof(T) == 4 ? 2 : 4, true);
}

/// out[i] = sum over j of x[i*factor + j] * h[j] in blocks of W outputs by W taps.
template <typename T>
std::vector<T> refDownsample(T const* x, int factor, T const* h, unsigned hLen, unsigned n, Shape s)
{
    std::vector<T> out(n);
    unsigned const m = blockEnd(n, s.W);
    unsigned const groups = blockEnd(hLen, s.W);
    for (unsigned i = 0; i < n; ++i)
    {
        T const* xw = x + static_cast<std::int64_t>(i) * factor;
        T r = 0;
        unsigned j0 = 0;
        if (i < m)
        {
            std::vector<T> acc(s.W, T(0));
            for (unsigned g = 0; g < groups; g += s.W)
                for (unsigned l = 0; l < s.W; ++l)
                    acc[l] = refMulAdd(xw[g + l], h[g + l], acc[l], s.fused);
            r = laneSum(acc, s.wide512);
            j0 = groups;
        }
        for (unsigned j = j0; j < hLen; ++j)
            r = refMulAdd(xw[j], h[j], r, s.fused);
        out[i] = r;
    }
    return out;
}

/// out[i] = sum over j of signal[i + j] * filter[j * stride] in blocks of W outputs by W taps; the
/// block part reads a group as W consecutive coefficients, reversed for stride -1.
template <typename T>
std::vector<T> refConv(T const* signal, T const* filter, int stride, unsigned n, unsigned taps, Shape s)
{
    std::vector<T> out(n);
    unsigned const nb = blockEnd(n, s.W);
    unsigned const groups = blockEnd(taps, s.W);
    auto coefficient = [&](unsigned j) { return filter[static_cast<std::ptrdiff_t>(j) * stride]; };
    for (unsigned i = 0; i < n; ++i)
    {
        T r = 0;
        unsigned j0 = 0;
        if (i < nb)
        {
            std::vector<T> acc(s.W, T(0));
            for (unsigned g = 0; g < groups; g += s.W)
                for (unsigned l = 0; l < s.W; ++l)
                {
                    T const c = stride == -1 ? filter[-static_cast<std::ptrdiff_t>(g + l)] : filter[g + l];
                    acc[l] = refMulAdd(signal[i + g + l], c, acc[l], s.fused);
                }
            r = laneSum(acc, s.wide512);
            j0 = groups;
        }
        for (unsigned j = j0; j < taps; ++j)
            r = refMulAdd(signal[i + j], coefficient(j), r, s.fused);
        out[i] = r;
    }
    return out;
}

/// out[j] = sum over p < hLen with (j + p) a multiple of factor of h[p] * x[(j + p) / factor]: the
/// zero-stuffed x correlated with h, each output summed from +0 in the order of p.
template <typename T>
std::vector<T> refUpsample(T const* x, unsigned factor, T const* h, unsigned hLen, unsigned n, bool fused)
{
    std::vector<T> out(n);
    for (unsigned j = 0; j < n; ++j)
    {
        T r = 0;
        for (unsigned p = (factor - j % factor) % factor; p < hLen; p += factor)
            r = refMulAdd(x[(j + p) / factor], h[p], r, fused);
        out[j] = r;
    }
    return out;
}

/// One biquad cascade over a block, in the rounding of the class group.
template <typename T>
void refBiquad(T* x, unsigned n, T const* c, T* d, unsigned stages, bool fused)
{
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < stages; ++j)
        {
            T const b0 = c[6 * j], b1 = c[6 * j + 1], b2 = c[6 * j + 2], a1 = c[6 * j + 4], a2 = c[6 * j + 5];
            T& s1 = d[2 * j];
            T& s2 = d[2 * j + 1];
            T const v = x[i];
            T y, n1, n2;
            if (fused)
            {
                y = std::fma(b0, v, s1);
                n1 = std::fma(-a1, y, std::fma(b1, v, s2));
                T const p = a2 * y;
                n2 = std::fma(b2, v, -p);
            }
            else
            {
                T const pb0 = b0 * v;
                y = pb0 + s1;
                T const pb1 = b1 * v;
                T const sum = pb1 + s2;
                T const pa1 = a1 * y;
                n1 = sum - pa1;
                T const pb2 = b2 * v;
                T const pa2 = a2 * y;
                n2 = pb2 - pa2;
            }
            s1 = n1;
            s2 = n2;
            x[i] = y;
        }
}

/// Complex product (re, im) in the rounding of the class group.
template <typename T>
std::array<T, 2> refProduct(T ar, T ai, T br, T bi, bool fused)
{
    if (fused)
        return {std::fma(ar, br, -(ai * bi)), std::fma(ar, bi, ai * br)};
    T const p1 = ar * br, p2 = ai * bi, p3 = ar * bi, p4 = ai * br;
    return {p1 - p2, p3 + p4};
}

/// Split multiply-add of one element: the block grouping or the remainder grouping.
template <typename T>
std::array<T, 2> refSplitMulAdd(T ar, T ai, T br, T bi, T accRe, T accIm, bool inBlock, bool fused)
{
    if (inBlock)
    {
        if (fused)
            return {std::fma(ar, br, std::fma(-ai, bi, accRe)), std::fma(ar, bi, std::fma(ai, br, accIm))};
        T const t = accRe - ai * bi;
        T const u = ai * br + accIm;
        return {ar * br + t, ar * bi + u};
    }
    if (fused)
        return {std::fma(-ai, bi, std::fma(ar, br, accRe)), std::fma(ar, bi, ai * br) + accIm};
    T const t = ar * br + accRe;
    T const q = ar * bi + ai * br;
    return {t - ai * bi, q + accIm};
}

/// Interleaved multiply-add of one element: product rounded then added in a pass; in the
/// remainder the real part is (ar br + acc.re) - ai bi.
template <typename T>
std::array<T, 2> refInterleavedMulAdd(T ar, T ai, T br, T bi, T accRe, T accIm, bool inPass, bool fused)
{
    auto const p = refProduct(ar, ai, br, bi, fused);
    if (inPass)
        return {accRe + p[0], accIm + p[1]};
    T const re = fused ? std::fma(-ai, bi, std::fma(ar, br, accRe)) : (ar * br + accRe) - ai * bi;
    return {re, p[1] + accIm};
}

/// Same value with any NaN matching any NaN; names where a mismatch lies.
template <typename T>
void expectSame(T expected, T actual, std::string const& where)
{
    EXPECT_TRUE(sameResult(expected, actual, true))
        << where << ": expected " << describe(expected) << ", actual " << describe(actual);
}

/// Deterministic test values in [-range, range), with a few exact zeros of both signs.
template <typename T>
std::vector<T> testValues(unsigned n, unsigned seed, T range = T(4))
{
    std::vector<T> v(n);
    for (unsigned i = 0; i < n; ++i)
        v[i] = defaultInput<T>(i, seed) * (range / T(4));
    return v;
}

} // namespace tnwtest
