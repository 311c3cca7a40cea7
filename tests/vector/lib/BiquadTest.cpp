// Biquad cascades: coefficient and state layout, stage counts, the per-sample recurrence, state
// copies and assignment, limits at the maximum, and block processing through the kernel.
#include "vector/vTNW.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vTNW_biquad::Biquad;
using vTNW_biquad::Scalar;
using vTNW_biquad::Vectorized;

namespace
{
template <typename T>
class BiquadCascade : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(BiquadCascade, Types);

template <typename T>
std::vector<T> delaysOf(Biquad<T> const& b)
{
    // One element more than the cascade should write, preset to -99: an overrun would replace the
    // marker. It also keeps the buffer non-empty for a cascade without sections.
    std::vector<T> d(b.getMaxDelayLength() + 1, T(-99));
    b.getDelays(d.data());
    return d;
}

// Writes the leading state values and leaves the rest as they are. The list must not be longer
// than the state, since nothing here checks it.
template <typename T>
void setState(Biquad<T>& b, std::vector<T> const& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        b.getState()[i] = values[i];
}
} // namespace

TYPED_TEST(BiquadCascade, NewCascadePassesSamplesThrough)
{
    using T = TypeParam;
    Vectorized<T> v(4);
    Scalar<T> s(4);
    T x[3] = {1, -2, 3};
    v.process(x, 3); // no section in use: the kernel is not reached
    T y = T(0.5);
    s.processSample(&y);
    EXPECT_EQ(x[1], T(-2));
    EXPECT_EQ(y, T(0.5));
    auto d = delaysOf<T>(v);
    // Four sections with two delays each give eight zeros.
    EXPECT_EQ(std::vector<T>(d.begin(), d.begin() + 8), std::vector<T>(8, T(0)));
    EXPECT_EQ(d[8], T(-99)); // nothing beyond 2 x maximum
    // A section takes six slots, and a new one has 1 in slots 0 and 3 and 0 in slot 4.
    for (unsigned s6 = 0; s6 < 4; ++s6)
    {
        EXPECT_EQ(v.getCoefficients()[6 * s6], T(1));
        EXPECT_EQ(v.getCoefficients()[6 * s6 + 3], T(1));
        EXPECT_EQ(v.getCoefficients()[6 * s6 + 4], T(0));
    }
    // A default-constructed cascade has room for no sections, yet processing a sample is allowed
    // and leaves it unchanged.
    Biquad<T> empty;
    EXPECT_EQ(empty.getMaxDelayLength(), 0u);
    empty.processSample(&y);
    EXPECT_EQ(y, T(0.5));
}

TYPED_TEST(BiquadCascade, SetCoefficientsLoadsSectionsAndKeepsTheirState)
{
    using T = TypeParam;
    Biquad<T> b(4);
    std::vector<double> four(20);
    for (int i = 0; i < 20; ++i)
        four[i] = 0.01 * (i + 1);
    // Fills all four sections and all eight delays first, so that the smaller load below shows
    // what is kept and what is cleared.
    b.setCoefficients(4, four.data());
    setState<T>(b, {1, 2, 3, 4, 5, 6, 7, 8});

    double const two[10] = {0.5, 0.25, 0.125, -0.5, 0.0625, 2, 3, 4, 5, 6};
    b.setCoefficients(2, two);
    EXPECT_EQ(b.getNumStages(), 2u);
    EXPECT_EQ(b.getDelayLength(), 4u);
    EXPECT_EQ(b.getMaxDelayLength(), 8u);
    // Five values are given per section and six are stored: a 1 is inserted after the third.
    // Section 1 therefore starts at slot 6 and reads 2, 3, 4, 1, 5, 6.
    std::vector<T> const expected = {T(0.5), T(0.25), T(0.125), 1, T(-0.5), T(0.0625), 2, 3, 4, 1, 5, 6};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(b.getCoefficients()[i], expected[i]) << i;
    // The offsets differ by layout: for section 2, stored slot 13 must still hold input value 11,
    // which is 0.12.
    for (int s = 2; s < 4; ++s) // sections 2 and 3 keep their previous coefficients
        EXPECT_EQ(b.getCoefficients()[6 * s + 1], static_cast<T>(four[5 * s + 1])) << s;
    // The two sections in use keep their four delays; the delays of the sections no longer in use
    // become zero.
    EXPECT_EQ(std::vector<T>(b.getState().begin(), b.getState().end()), (std::vector<T>{1, 2, 3, 4, 0, 0, 0, 0}));

    // Same count again: new values, state kept.
    b.setCoefficients(2, four.data());
    EXPECT_EQ(b.getState()[3], T(4));
    EXPECT_EQ(b.getCoefficients()[0], static_cast<T>(0.01));

    // More sections than there is room for: limited to the maximum.
    std::vector<double> six(30, 0.5);
    // Six sections are offered and four fit, so 20 of the 30 values are used and the storage stays
    // at 4 x 6 = 24.
    b.setCoefficients(6, six.data());
    EXPECT_EQ(b.getNumStages(), 4u);
    EXPECT_EQ(b.getCoefficients().size(), 24u);
    EXPECT_EQ(b.getCoefficients()[23], T(0.5));
}

TYPED_TEST(BiquadCascade, PerSampleRecurrence)
{
    using T = TypeParam;
    Scalar<T> gain(1);
    // A pure gain: 2 x 0.5 = 1, and with the other coefficients at zero nothing enters the delays.
    double const half[5] = {0.5, 0, 0, 0, 0};
    gain.setCoefficients(1, half);
    T x = 2;
    gain.processSample(&x);
    EXPECT_EQ(x, T(1));
    EXPECT_EQ(gain.getState()[0], T(0));
    EXPECT_EQ(gain.getState()[1], T(0));

    Vectorized<T> pole(1);
    // The fourth value is the feedback coefficient and is subtracted, so y = x + 0.5 times the
    // previous y. The impulse 1, 0, 0 gives 1, 0.5, 0.25, all exact in binary, which permits
    // comparison by equality.
    double const onePole[5] = {1, 0, 0, -0.5, 0};
    pole.setCoefficients(1, onePole);
    std::vector<T> out;
    for (T in : {T(1), T(0), T(0)})
    {
        pole.processSample(&in);
        out.push_back(in);
    }
    EXPECT_EQ(out, (std::vector<T>{1, T(0.5), T(0.25)}));
}

TYPED_TEST(BiquadCascade, StateCopiesAndAssignment)
{
    using T = TypeParam;
    std::vector<double> c(15, 0.25);
    Vectorized<T> a(3), b(3);
    a.setCoefficients(3, c.data());
    b.setCoefficients(3, c.data());
    setState<T>(a, {1, 2, 3, 4, 5, 6});
    b.copyDelays(a);
    EXPECT_EQ(delaysOf<T>(b), delaysOf<T>(a));
    // This source never received coefficients, but its six zero delays are still copied over the
    // values in b.
    Biquad<T> none(3);
    b.copyDelays(none);
    EXPECT_EQ(std::vector<T>(b.getState().begin(), b.getState().end()), std::vector<T>(6, T(0)));

    Vectorized<T> other(5);
    std::vector<double> c2(10, 0.125);
    other.setCoefficients(2, c2.data());
    setState<T>(other, {9, 8, 7, 6});
    // Assignment takes over the capacity as well: room for 3 sections becomes room for 5, so the
    // arrays grow to 30 coefficients and 10 delays while the number in use becomes 2.
    a = other;
    EXPECT_EQ(a.getMaxStages(), 5u);
    EXPECT_EQ(a.getNumStages(), 2u);
    EXPECT_EQ(a.getCoefficients().size(), 30u);
    EXPECT_EQ(a.getCoefficients()[1], T(0.125));
    EXPECT_EQ(a.getState().size(), 10u);
    EXPECT_EQ(a.getState()[3], T(6));

    Vectorized<T> copy(other);
    EXPECT_EQ(copy.getNumStages(), 2u);
    EXPECT_EQ(copy.getState()[0], T(9));
    EXPECT_EQ(copy.getState()[4], T(0));
}

TYPED_TEST(BiquadCascade, CopyingStateFromALargerCascadeTakesWhatFits)
{
    using T = TypeParam;
    Vectorized<T> big(4);
    std::vector<double> c(20, 0.1);
    big.setCoefficients(4, c.data());
    setState<T>(big, {1, 2, 3, 4, 5, 6, 7, 8});
    // No coefficients are loaded here, so the copy is bounded by the room for 2 sections (4
    // delays), not by the number in use.
    Vectorized<T> small(2);
    small.copyDelays(big);
    EXPECT_EQ(std::vector<T>(small.getState().begin(), small.getState().end()), (std::vector<T>{1, 2, 3, 4}));
    Biquad<T> bigNone(8);
    small.copyDelays(bigNone); // 16 zeros offered, 4 taken
    EXPECT_EQ(std::vector<T>(small.getState().begin(), small.getState().end()), std::vector<T>(4, T(0)));
}

TEST(BiquadCascadeDouble, VectorizedExposesWhatTheDSPReads)
{
    Vectorized<double> v(2);
    double const coefficients[10] = {0.2, 0.3, 0.4, -0.1, 0.05, 1, 0, 0, 0, 0};
    v.setCoefficients(2, coefficients); // a pointer to const is accepted
    Vectorized<double> const& view = v;
    EXPECT_EQ(view.getNumStages(), 2u);
    EXPECT_EQ(view.getCoefficients()[4], -0.1);
    EXPECT_EQ(view.getState().size(), 4u);
    // A caller runs the block kernel itself on the arrays and clears the state.
    double x[4] = {1, 0, 0, 0};
    // The kernel updates the delays, so they come from the non-const object; the coefficients and
    // the count can come through the const view.
    vTNW_vBiquadProcess(x, 4, view.getCoefficients().data(), v.getState().data(), view.getNumStages());
    Scalar<double> ref(2);
    ref.setCoefficients(2, coefficients);
    double r[4] = {1, 0, 0, 0};
    for (double& s : r)
        ref.processSample(&s);
    // Equality would be too strict, because the block kernel may round differently from the
    // per-sample recurrence.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(x[i], r[i], 1e-15) << i;
    v.clear();
    EXPECT_EQ(v.getState()[0], 0.0);
}

TYPED_TEST(BiquadCascade, BlockProcessingFollowsTheRecurrence)
{
    using T = TypeParam;
    // Two sections are loaded into room for three, so the block and scalar paths must both stop at
    // the number in use.
    double const c[10] = {0.2, 0.4, 0.2, -0.6, 0.2, 1.5, -0.5, 0.25, 0.1, -0.05};
    Vectorized<T> block(3);
    Scalar<T> scalar(3);
    block.setCoefficients(2, c);
    scalar.setCoefficients(2, c);
    // 67 = 64 + 3, so a kernel that works in groups of 2, 4, 8 or 16 samples is left with a
    // remainder to handle.
    std::vector<T> x(67), y(67);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = y[i] = T(std::sin(0.3 * double(i)));
    block.process(x.data(), 67);
    for (T& s : y)
        scalar.processSample(&s);
    // The kernel may fuse products in the FMA classes: the results agree to rounding.
    T const tol = sizeof(T) == 4 ? T(1e-5) : T(1e-13);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], y[i], tol) << i;
    // The delays must agree too, since a following block would continue from them; two sections in
    // use have four.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR(block.getState()[i], scalar.getState()[i], tol) << i;
}
