// A TNWSIMD that records every call it receives (operation name and every argument, pointers by
// address and scalars bit-exactly) and, for the control operations, answers like a real class.
// Installed as the active object it shows exactly what a vTNW_ function handed to the kernels,
// without running any kernel.
#pragma once

#include "vector/TNWDispatch.h"
#include "vector/TNWSIMD.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tnwtest
{
template <typename T>
std::string formatArgument(TNWSplitComplex<T> const* z)
{
    // Records are read when the call happens: they are often temporaries of the caller.
    std::ostringstream s;
    s << "{" << static_cast<void const*>(z->realp) << "," << static_cast<void const*>(z->imagp) << "}";
    return s.str();
}

template <typename T>
std::string formatArgument(TNWSplitComplex<T>* z)
{
    return formatArgument(static_cast<TNWSplitComplex<T> const*>(z));
}

template <typename A>
std::string formatArgument(A a)
{
    std::ostringstream s;
    if constexpr (std::is_pointer_v<A>)
        s << static_cast<void const*>(a);
    else if constexpr (std::is_floating_point_v<A>)
        s << std::hexfloat << a;
    else
        s << +a;
    return s.str();
}

/// "name(arg,arg,...)" in the recorder's format.
template <typename... A>
std::string callText(char const* name, A... args)
{
    std::string s = std::string(name) + "(";
    bool first = true;
    ((s += (first ? "" : ","), s += formatArgument(args), first = false), ...);
    return s + ")";
}

#define TNW_REC_CAT(a, b) TNW_REC_CAT_I(a, b)
#define TNW_REC_CAT_I(a, b) a##b
#define TNW_REC_NARGS(...) TNW_REC_NARGS_I(__VA_ARGS__ __VA_OPT__(, ) 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define TNW_REC_NARGS_I(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, N, ...) N
#define TNW_REC_NAMED(...) TNW_REC_CAT(TNW_REC_NP_, TNW_REC_NARGS(__VA_ARGS__))(__VA_ARGS__)
#define TNW_REC_NAMES(...) TNW_REC_CAT(TNW_REC_AN_, TNW_REC_NARGS(__VA_ARGS__))
#define TNW_REC_NP_0() ()
#define TNW_REC_NP_1(a) (a p0)
#define TNW_REC_NP_2(a, b) (a p0, b p1)
#define TNW_REC_NP_3(a, b, c) (a p0, b p1, c p2)
#define TNW_REC_NP_4(a, b, c, d) (a p0, b p1, c p2, d p3)
#define TNW_REC_NP_5(a, b, c, d, e) (a p0, b p1, c p2, d p3, e p4)
#define TNW_REC_NP_6(a, b, c, d, e, f) (a p0, b p1, c p2, d p3, e p4, f p5)
#define TNW_REC_NP_7(a, b, c, d, e, f, g) (a p0, b p1, c p2, d p3, e p4, f p5, g p6)
#define TNW_REC_NP_8(a, b, c, d, e, f, g, h) (a p0, b p1, c p2, d p3, e p4, f p5, g p6, h p7)
#define TNW_REC_NP_11(a, b, c, d, e, f, g, h, i, j, k) \
    (a p0, b p1, c p2, d p3, e p4, f p5, g p6, h p7, i p8, j p9, k p10)
#define TNW_REC_AN_0
#define TNW_REC_AN_1 , p0
#define TNW_REC_AN_2 , p0, p1
#define TNW_REC_AN_3 , p0, p1, p2
#define TNW_REC_AN_4 , p0, p1, p2, p3
#define TNW_REC_AN_5 , p0, p1, p2, p3, p4
#define TNW_REC_AN_6 , p0, p1, p2, p3, p4, p5
#define TNW_REC_AN_7 , p0, p1, p2, p3, p4, p5, p6
#define TNW_REC_AN_8 , p0, p1, p2, p3, p4, p5, p6, p7
#define TNW_REC_AN_11 , p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10
#define TNW_REC_DROP_FIRST(x, ...) __VA_ARGS__
#define TNW_REC_DROP(...) TNW_REC_DROP_FIRST(__VA_ARGS__)

class RecordingSIMD final : public TNWSIMD
{
public:
    /// control: a real class object that answers the control operations (alignment, MXCSR).
    explicit RecordingSIMD(std::unique_ptr<TNWSIMD> control) : control(std::move(control)) {}

#define TNW_REC_DEFINE(R, NAME, PARAMS, FAMILY) \
    R NAME TNW_REC_NAMED PARAMS const override \
    { \
        calls.push_back(callText(#NAME TNW_REC_NAMES PARAMS)); \
        if constexpr (!std::is_void_v<R>) \
            return control->NAME(TNW_REC_DROP(0 TNW_REC_NAMES PARAMS)); \
    }
    TNW_SIMD_OPERATIONS(TNW_REC_DEFINE)
#undef TNW_REC_DEFINE

    mutable std::vector<std::string> calls;

private:
    std::unique_ptr<TNWSIMD> control;
};

/// Fixture: the recorder is the active object for the duration of each test.
class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<RecordingSIMD>(std::unique_ptr<TNWSIMD>(GetSIMDFor(5, false)));
        recorder = owned.get();
        saved = std::move(vTNW_activeSIMD);
        vTNW_activeSIMD = std::move(owned);
    }
    void TearDown() override { vTNW_activeSIMD = std::move(saved); }

    std::vector<std::string>& calls() { return recorder->calls; }

    RecordingSIMD* recorder = nullptr;
    std::unique_ptr<TNWSIMD> saved;
};
} // namespace tnwtest
