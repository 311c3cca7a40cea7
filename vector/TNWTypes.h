// Small value types of the vector library's interface.
#pragma once

/// One interleaved complex value; an array of them is laid out re, im, re, im, ...
template <typename T>
struct TNWComplex
{
    T re;
    T im;
};

/// A split complex array: separate real and imaginary arrays (not owned).
/// Same layout as the platform's split-complex record: real pointer first.
template <typename T>
struct TNWSplitComplex
{
    T* realp;
    T* imagp;
};

/// An interval given by its two ends.
template <typename T>
struct TNWRange
{
    T start;
    T end;
};

static_assert(sizeof(TNWComplex<float>) == 2 * sizeof(float), "interleaved layout");
static_assert(sizeof(TNWComplex<double>) == 2 * sizeof(double), "interleaved layout");
static_assert(sizeof(TNWSplitComplex<float>) == 2 * sizeof(float*), "two pointers only");
