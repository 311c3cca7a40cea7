// TNWAudioBuffer: stride and channel starts under each alignment, views, copies and the channel
// rule of copyFrom.
#include "vector/TNWDispatch.h"

#include "dsp/TNWAudioBuffer.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace
{
/// Installs one instruction-set class for the scope and restores the load's choice afterwards.
class ForcedClass
{
public:
    // The result of vTNW_vSSETestInit is kept, not acted on, so the caller must check installed
    // before relying on the class.
    explicit ForcedClass(tnwtest::SimdClass const& c) : installed(vTNW_vSSETestInit(c.level, c.fma)) {}
    // The reset runs even when the installation was refused; copying is deleted so that it runs
    // once per scope.
    ~ForcedClass() { vTNW_wrapperReset(); }
    ForcedClass(ForcedClass const&) = delete;
    ForcedClass& operator=(ForcedClass const&) = delete;
    bool const installed;
};

// Sample i of channel c becomes base + 100c + i, so ramps of up to 100 samples share no value
// between channels: with base 1000, channel 2 holds 1207 at index 7.
template <typename T>
void fillRamp(TNWAudioBuffer<T>& b, unsigned n, T base)
{
    for (unsigned c = 0; c < b.numChannels(); ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channel(c)[i] = base + T(100 * c + i);
}

bool isAlignedTo(void const* p, unsigned bytes) { return reinterpret_cast<std::uintptr_t>(p) % bytes == 0; }
} // namespace

// 2 x 100 samples: the stride is 100 rounded up to whole alignment units of the class.
TEST(AudioBuffer, StrideAndChannelStartsFollowTheActiveAlignment)
{
    struct Case
    {
        char const* className;
        unsigned floatStride;
        unsigned doubleStride;
    };
    // The strides follow from the samples per register: 100 floats need 13 groups of 8 (104) or 7
    // groups of 16 (112), while 100 doubles are exactly 25 groups of 4 and grow only with groups
    // of 8 (104).
    Case const cases[] = {
        {"TNWSSE41", 100, 100}, {"TNWAVX", 104, 100}, {"TNWAVX2FMA", 104, 100}, {"TNWAVX512F", 112, 104}};
    for (Case const& tc : cases)
    {
        tnwtest::SimdClass const* cls = nullptr;
        for (auto const& c : tnwtest::simdClasses())
            if (std::string(c.name) == tc.className)
                cls = &c;
        // Guards the dereference below: a name absent from simdClasses() ends the test here.
        ASSERT_NE(cls, nullptr);
        if (!tnwtest::processorRuns(*cls))
        {
            std::printf("%s not available on this processor: case skipped\n", tc.className);
            continue;
        }
        // Must be declared before the buffers: they are built under the forced class and,
        // destroyed in reverse order, are gone before the reset.
        ForcedClass forced(*cls);
        ASSERT_TRUE(forced.installed) << tc.className;
        SCOPED_TRACE(tc.className);

        TNWAudioBuffer<float> f(2, 100);
        EXPECT_EQ(f.length(), 100u);
        EXPECT_EQ(f.stride(), tc.floatStride);
        // The last channel is padded as well, so two float channels under TNWAVX take 208
        // elements, not 204.
        EXPECT_EQ(f.storage().size(), 2 * tc.floatStride);
        EXPECT_EQ(f.channel(0), f.storage().data());
        EXPECT_EQ(f.channel(1), f.storage().data() + tc.floatStride);
        EXPECT_TRUE(isAlignedTo(f.channel(1), cls->alignment));

        TNWAudioBuffer<double> d(3, 100);
        EXPECT_EQ(d.stride(), tc.doubleStride);
        EXPECT_EQ(d.storage().size(), 3 * tc.doubleStride);
        for (unsigned c = 0; c < 3; ++c)
        {
            EXPECT_EQ(d.channel(c), d.storage().data() + c * tc.doubleStride);
            EXPECT_TRUE(isAlignedTo(d.channel(c), cls->alignment));
        }
        // Runs over the whole storage, padding included: 3 x 104 = 312 doubles for TNWAVX512F.
        for (unsigned i = 0; i < d.storage().size(); ++i)
            ASSERT_EQ(d.storage()[i], 0.0) << i;
    }
}

TEST(AudioBuffer, AllocateZeroWithChannelsThrowsTheArrayIndexError)
{
    TNWAudioBuffer<float> b(2, 16);
    try
    {
        b.allocate(0);
        FAIL() << "no exception";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "TNWArray::at() : index is out of range");
    }
    // Without channels there is no start to check.
    TNWAudioBuffer<double> none(0, 0);
    EXPECT_NO_THROW(none.allocate(0));
    EXPECT_EQ(none.numChannels(), 0u);
}

TEST(AudioBuffer, ViewPointsAtTheSourceChannels)
{
    TNWAudioBuffer<float> source(4, 32);
    // The range is half open: 1 to 3 takes channels 1 and 2.
    TNWAudioBuffer<float> view(source, 1, 3);
    EXPECT_EQ(view.numChannels(), 2u);
    // A view borrows the stride but reports length 0 and owns no storage, so its sample count has
    // to come from elsewhere.
    EXPECT_EQ(view.length(), 0u);
    EXPECT_EQ(view.stride(), source.stride());
    EXPECT_TRUE(view.storage().empty());
    EXPECT_EQ(view.channel(0), source.channel(1));
    EXPECT_EQ(view.channel(1), source.channel(2));

    // A copied view still points into the source; a copied owner gets its own storage.
    TNWAudioBuffer<float> viewCopy;
    viewCopy = view;
    EXPECT_EQ(viewCopy.channel(1), source.channel(2));

    fillRamp(source, 32, 1.0f);
    TNWAudioBuffer<float> owner(1, 4);
    owner = source;
    EXPECT_EQ(owner.numChannels(), 4u);
    EXPECT_EQ(owner.length(), 32u);
    for (unsigned c = 0; c < 4; ++c)
    {
        // Different addresses with an equal last sample show a real copy; for channel 3 that
        // sample is 1 + 300 + 31 = 332.
        EXPECT_NE(owner.channel(c), source.channel(c));
        EXPECT_EQ(owner.channel(c), owner.storage().data() + c * owner.stride());
        EXPECT_EQ(owner.channel(c)[31], source.channel(c)[31]);
    }
    // Moving hands the block over: the pointers stay valid.
    float* const start = owner.channel(2);
    TNWAudioBuffer<float> moved(std::move(owner));
    EXPECT_EQ(moved.channel(2), start);
}

TEST(AudioBuffer, CopyFromFollowsTheChannelRule)
{
    TNWAudioBuffer<double> mono(1, 8), stereo(2, 8), three(3, 8);
    fillRamp(mono, 8, 1.0);
    fillRamp(three, 8, 1000.0);

    const std::size_t before = CountingAllocator::allocations();
    stereo.copyFrom(mono, 8); // one channel into every channel
    EXPECT_EQ(CountingAllocator::allocations(), before);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(stereo.channel(c)[i], 1.0 + i) << c << "," << i;

    stereo.copyFrom(three, 5); // first min(counts) channels, n samples only
    for (unsigned c = 0; c < 2; ++c)
    {
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(stereo.channel(c)[i], 1000.0 + 100 * c + i);
        // Index 5 lies past the 5 copied samples and keeps the 6 left by the mono copy.
        EXPECT_EQ(stereo.channel(c)[5], 1.0 + 5);
    }

    // Two into one: only the first channel.
    TNWAudioBuffer<double> one(1, 8);
    one.copyFrom(three, 8);
    // 1000 + 7 is the first channel's last value; the third channel's would be 1207.
    EXPECT_EQ(one.channel(0)[7], 1007.0);
}
