// The bounded copy (vBoundedCopy) on every class against a scalar reference written from its rule,
// bit for bit: special values and every count around the class's width, in place and not.
#include "tests/support/KernelHarness.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Zeros and normal values up to the limit pass unchanged, larger finite ones are cut to the limit
// with their sign, and NaN, infinities and subnormals become +0. The finiteness test must come
// first, or an infinity would come out as the limit instead of 0.
float boundedSample(float x, float limit)
{
    // Zero is let through explicitly because isnormal is false for it too; this keeps the sign of
    // -0.
    if (!std::isfinite(x) || (x != 0.0f && !std::isnormal(x)))
        return 0.0f;
    if (std::fabs(x) > limit)
        return std::copysign(limit, x);
    return x;
}
} // namespace

class BoundedCopy : public tnwtest::SimdClassTest
{};

TEST_P(BoundedCopy, FollowsTheRule)
{
    float const limit = 1000.0f;
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> const special{0.0f,
                                     -0.0f,
                                     1.0f,
                                     -1.0f,
                                     999.9f,
                                     1000.0f,
                                     1000.1f,
                                     -1e30f,
                                     inf,
                                     -inf,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     -std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::denorm_min(),
                                     -1e-40f,
                                     std::numeric_limits<float>::min(),
                                     -std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::max(),
                                     0.5f};
    unsigned const W = cls().floatLanes;
    for (unsigned n : {0u, 1u, W - 1, W, W + 1, 3 * W + 5, 64u})
        for (bool inPlace : {false, true})
        {
            std::vector<float> in(n + 1), out(n + 1, 7.0f);
            // Stepping by 7 through 18 values visits each one once in 18 samples, since 7 and 18
            // share no factor; n shifts the start. Tripling every third sample adds values such as
            // 999.9 * 3, which crosses the limit.
            for (unsigned i = 0; i < n + 1; ++i)
                in[i] = special[(i * 7 + n) % special.size()] * (i % 3 == 2 ? 3.0f : 1.0f);
            std::vector<float> const original = in;
            // Both buffers are used from element 1 on, so element 0 serves as a guard in front of
            // the outputs.
            float* target = inPlace ? in.data() + 1 : out.data() + 1;
            simd->vBoundedCopy(in.data() + 1, limit, target, n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(tnwtest::bitsOf(target[i]), tnwtest::bitsOf(boundedSample(original[i + 1], limit)))
                    << "n " << n << " sample " << i << (inPlace ? " in place" : "") << " of " << original[i + 1];
            ASSERT_EQ(tnwtest::bitsOf(inPlace ? in[0] : out[0]), tnwtest::bitsOf(inPlace ? original[0] : 7.0f))
                << "written before the outputs";
        }
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(BoundedCopy);
