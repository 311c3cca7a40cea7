/*
 * Checks how TNWArray manages its storage: null data at size zero, exact fills, reuse on
 * assignment, checked access and alignment. Most tests look only at arrays they build themselves.
 * The last one also switches the active SIMD class, which decides the alignment of new arrays, and
 * resets it at the end.
 */
#include "vector/TNWArray.h"
#include "vector/TNWDispatch.h"

#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace
{
template <typename T>
bool aligned(T const* p, unsigned a)
{
    return reinterpret_cast<std::uintptr_t>(p) % a == 0;
}
} // namespace

TEST(TNWArray, EmptyArraysHoldNoStorage)
{
    TNWArray<float> a;
    TNWArray<float> zero(0, true);
    TNWArray<double> filled(0, 2.5);
    TNWArray<float> copy(a);
    // A braced list needs one element type, so the double array is checked separately below.
    for (auto const* p : {&a, &zero, &copy})
    {
        EXPECT_TRUE(p->empty());
        EXPECT_EQ(p->size(), 0u);
        EXPECT_EQ(p->data(), nullptr);
    }
    EXPECT_EQ(filled.data(), nullptr);
}

TEST(TNWArray, SizedArraysAreZeroFilledAndFillsPerType)
{
    TNWArray<float> z(37, true);
    // Bits are compared because -0.0 == 0.0 would let a wrong sign through.
    for (float v : z)
        EXPECT_EQ(tnwtest::bitsOf(v), 0u);

    TNWArray<double> d(5, 2.5);
    for (double v : d)
        EXPECT_EQ(v, 2.5);
    TNWArray<char> c(3, 'x');
    EXPECT_EQ(std::memcmp(c.data(), "xxx", 3), 0);
    TNWArray<int> i(19, -7);
    for (int v : i)
        EXPECT_EQ(v, -7);
    TNWArray<unsigned> u(4, 9u);
    TNWArray<short> s(6, static_cast<short>(-3));
    EXPECT_EQ(u.back(), 9u);
    EXPECT_EQ(s.front(), -3);

    // A NaN with a payload is stored bit for bit.
    float const nan = tnwtest::fromBits<float>(0x7FA01234u);
    TNWArray<float> n(21, nan);
    // A NaN never equals itself, so only the bit pattern can be compared.
    for (float v : n)
        EXPECT_EQ(tnwtest::bitsOf(v), 0x7FA01234u);
    n.clear();
    for (float v : n)
        EXPECT_EQ(tnwtest::bitsOf(v), 0u) << "clear gives +0";
}

TEST(TNWArray, AssignmentReusesEqualSizedStorage)
{
    TNWArray<float> a(4, 1.0f), b(4, 2.0f), c(3, 3.0f), empty;
    float* const before = a.data();
    a = b;
    // Equal sizes (4 and 4) must keep the address, so pointers taken earlier stay valid; only the
    // elements are copied.
    EXPECT_EQ(a.data(), before);
    EXPECT_EQ(a[3], 2.0f);
    a = c;
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], 3.0f);
    a = a;
    EXPECT_EQ(a.size(), 3u);
    a = empty;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
}

TEST(TNWArray, CheckedAccessAndAllocation)
{
    TNWArray<double> a(8, 1.5);
    EXPECT_EQ(a.at(7), 1.5);
    // Caught by hand so that the message can be checked as well; index 8 is the first one past the
    // end.
    try
    {
        (void)a.at(8);
        FAIL() << "no exception";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "TNWArray::at() : index is out of range");
    }
    // The return value is 1 for a zero length, which also drops the old storage, and 0 after a
    // successful allocation.
    EXPECT_EQ(a.allocateArray(0), 1);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.allocateArray(8), 0);
    EXPECT_EQ(a.size(), 8u);
    a.freeArray();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
}

TEST(TNWArray, StorageFollowsActiveAlignment)
{
    for (auto const& c : tnwtest::simdClasses())
    {
        if (!tnwtest::processorRuns(c))
        {
            std::cout << "[ SKIPPED ] " << c.name << " not supported by this processor\n";
            continue;
        }
        ASSERT_TRUE(vTNW_vSSETestInit(c.level, c.fma));
        for (unsigned n : {1u, 3u, 17u, 1000u})
        {
            TNWArray<float> f(n, false);
            TNWArray<double> d(n, 0.25);
            // A char needs no alignment of its own, so this shows that the class sets it, not the
            // element type.
            TNWArray<char> ch(n, 'a');
            EXPECT_TRUE(aligned(f.data(), c.alignment)) << c.name << " n=" << n;
            EXPECT_TRUE(aligned(d.data(), c.alignment)) << c.name << " n=" << n;
            EXPECT_TRUE(aligned(ch.data(), c.alignment)) << c.name << " n=" << n;
        }
    }
    // Leaves later tests in the same process without the last class forced above.
    ASSERT_TRUE(vTNW_wrapperReset());
}
