// The kernel form through the simplest kernels (fill and clear): every length, both paths,
// guards around the written range, bit-exact values.
#include "tests/support/KernelHarness.h"

using namespace tnwtest;

class KernelForm : public SimdClassTest
{
protected:
    template <typename T>
    void checkFill(T value)
    {
        ElementwiseCase<T, 0, 1> fill;
        fill.name = "vFill";
        fill.B = lanes<T>();
        fill.anyNaN = false;
        fill.run = [&](auto, auto out, unsigned n) { simd->vFill(out[0], value, n); };
        fill.ref = [&](auto const&, bool) { return std::array<T, 1>{value}; };
        checkElementwise(cls(), fill);

        ElementwiseCase<T, 0, 1> clear;
        clear.name = "vClr";
        clear.B = lanes<T>();
        clear.anyNaN = false;
        clear.run = [&](auto, auto out, unsigned n) { simd->vClr(out[0], n); };
        clear.ref = [](auto const&, bool) { return std::array<T, 1>{T(0)}; };
        checkElementwise(cls(), clear);
    }
};

TEST_P(KernelForm, FillAndClearEveryLengthAndPath)
{
    checkFill(2.5f);
    checkFill(-0.0);
    checkFill(fromBits<float>(0x7FA0BEEFu)); // signalling NaN with payload, stored unchanged
    checkFill(fromBits<double>(0xFFF4000000000123ull));
}

TEST_P(KernelForm, ZeroCountTouchesNoMemory)
{
    simd->vFill(static_cast<float*>(nullptr), 1.0f, 0);
    simd->vClr(static_cast<double*>(nullptr), 0);
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(KernelForm);
