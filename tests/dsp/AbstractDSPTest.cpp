// TNWAbstractDSP through a small subclass: parameter slots and their block flags, the sizes and
// rates per oversampling factor, the transport and block protocol forwarded to children, reset
// order, playback-start reports and the fixed failures.
#include "dsp/TNWAbstractDSP.h"

#include "product/defs/MeterIds.h"
#include "product/defs/TNWParameterRules.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;
using Transform = TNWAbstractDSP::ParameterTransform;

// The host setup shared by these tests: one input channel, two output and two sidechain. The
// numbers matter beyond this function: the equality test sets each field to a value that differs
// from the one here, so changing a value here to match one of its edits would turn that edit into
// no change and fail the test.
TNWAbstractDSP::HostConfig makeHostConfig(double rate = 48000.0, int block = 512)
{
    TNWAbstractDSP::HostConfig c;
    c.maxBlockSize = block;
    c.sampleRate = rate;
    c.numInputChannels = 1;
    c.numOutputChannels = 2;
    c.numSidechainChannels = 2;
    c.inputLayoutIndex = 0;
    c.outputLayoutIndex = 1;
    c.sidechainLayoutIndex = 1;
    c.inputChannelTypes = {1};
    c.wrapperType = 3;
    return c;
}

// Opens the base class's protected state to the tests and writes playback-start reports to a log.
// Audio processing is empty because only the calls around it are tested.
class TestDSP : public TNWAbstractDSP
{
public:
    // The log is held by reference and must outlive the object. With the default arguments there
    // is no oversampling and the transform is empty.
    TestDSP(Log& log_, std::string name_, unsigned factor = 0, ParameterFunction transform = {})
        : TNWAbstractDSP(makeHostConfig(), factor, parameterSpecs.data(), parameterCount, 1, MeterId::count,
                         std::move(transform), {}),
          log(log_),
          name(std::move(name_))
    {
    }
    void process(TNWAudioBuffer<float> const&, TNWAudioBuffer<float>&, TNWAudioBuffer<float> const*, unsigned,
                 bool) override
    {
    }
    void onPlaybackStarted() override { log.push_back(name + " started"); }

    void addChild(std::shared_ptr<TNWAbstractDSP> child) { children.push_back(std::move(child)); }
    void setOwnLatency(unsigned n) { latencySamples = n; }
    // Returns a reference, so a test sees the flag as it is at the moment it reads it, after later
    // setter or block calls too.
    TrackedFlag const& playing() const { return isPlaying; }
    TrackedFlag const& metering() const { return meteringActive; }
    bool tempoHasChanged() const { return tempoChanged; }
    double tempo() const { return bpm; }
    double position() const { return ppqPosition; }
    int frames() const { return frameRate; }
    double seconds() const { return timeInSeconds; }

    // Several objects write to the same log, which is what makes the order of calls across
    // parents, children and probes visible.
    Log& log;
    std::string name;
};

// Joins a resetter through its base's constructor and logs its name when reset, so the log shows
// when each resetter ran relative to the playback-start reports.
struct Probe : TNWResettable
{
    Probe(std::shared_ptr<TNWResetter> const& r, Log& log_, std::string name_)
        : TNWResettable(r),
          log(log_),
          name(std::move(name_))
    {
    }
    void reset() override { log.push_back(name); }
    Log& log;
    std::string name;
};

// Compares with plain float equality, so a slot that holds NaN never equals even its own copy. Use
// it only where value and previous are ordinary numbers.
bool sameSlot(TNWAbstractDSP::ParameterSlot const& a, TNWAbstractDSP::ParameterSlot const& b)
{
    return a.value == b.value && a.previous == b.previous && a.changed == b.changed && a.rose == b.rose
           && a.fell == b.fell;
}
} // namespace

TEST(AbstractDSP, ParameterSlotsTrackChangesWithinABlock)
{
    Log log;
    TestDSP dsp(log, "dsp");
    ASSERT_EQ(dsp.getParameterSlots().size(), std::size_t(parameterCount));
    for (int i = 0; i < parameterCount; ++i)
    {
        auto const& s = dsp.getParameterSlots()[std::size_t(i)];
        EXPECT_EQ(s.value, parameterSpecs[std::size_t(i)].defaultValue);
        EXPECT_EQ(s.previous, s.value);
        EXPECT_TRUE(s.changed); // the first block processes every parameter
        EXPECT_FALSE(s.rose || s.fell);
    }
    // A reference to the live slot: every later setParameter and endBlock shows through it. The
    // snapshot taken further down is a copy and stays fixed.
    auto const& cm = dsp.getParameterSlots()[2];
    dsp.setParameter(2, 1.0f, Transform::none);
    dsp.endBlock();

    // The current value again changes nothing at all.
    const auto before = cm;
    dsp.setParameter(2, 1.0f, Transform::none);
    EXPECT_TRUE(sameSlot(cm, before));

    // Two changes in one block, 1 to 3 and 3 to 2. The rise and the fall both stay flagged, while
    // previous follows each call and ends at 3, not at the 1 the block began with.
    dsp.setParameter(2, 3.0f, Transform::none);
    dsp.setParameter(2, 2.0f, Transform::none);
    EXPECT_EQ(cm.previous, 3.0f);
    EXPECT_EQ(cm.value, 2.0f);
    EXPECT_TRUE(cm.changed && cm.rose && cm.fell);
    dsp.endBlock();
    // Ending the block also brings previous up to the current value, so the next block starts with
    // the two equal.
    EXPECT_EQ(cm.previous, 2.0f);
    EXPECT_FALSE(cm.changed || cm.rose || cm.fell);

    // NaN is always a change and neither a rise nor a fall.
    dsp.setParameter(2, std::nanf(""), Transform::none);
    EXPECT_TRUE(cm.changed);
    EXPECT_FALSE(cm.rose || cm.fell);
    EXPECT_EQ(cm.previous, 2.0f);
    // NaN differs even from NaN, so setting it again is not skipped as an unchanged value, and the
    // earlier NaN moves into previous.
    dsp.setParameter(2, std::nanf(""), Transform::none);
    EXPECT_TRUE(std::isnan(cm.previous));
    // Coming back from NaN gives no direction either: 5 is neither above nor below NaN.
    dsp.setParameter(2, 5.0f, Transform::none);
    EXPECT_FALSE(cm.rose || cm.fell);
    EXPECT_EQ(cm.value, 5.0f);
}

TEST(AbstractDSP, TransformHook)
{
    Log log;
    // The precision rule as the transform: 2.04 dB becomes 2.0.
    TestDSP rounding(log, "dsp", 0,
                     [](unsigned index, float v) { return snapToDisplayPrecision(parameterSpecs[index], v); });
    rounding.endBlock();
    rounding.setParameter(1, 2.04f, Transform::apply);
    EXPECT_EQ(rounding.getParameterSlots()[1].value, 2.0f);
    rounding.endBlock();
    // The transform has to run before the comparison with the current value: 1.98 becomes 2.0,
    // which the slot already holds. Comparing the raw 1.98 would flag a change.
    rounding.setParameter(1, 1.98f, Transform::apply); // rounds to the current value: no change
    EXPECT_FALSE(rounding.getParameterSlots()[1].changed);

    // Asked to transform without a transform: the call fails and the slot stays as it was.
    TestDSP plain(log, "dsp");
    plain.endBlock();
    const auto before = plain.getParameterSlots()[1];
    // Calling an empty std::function throws this exception. The untouched slot checked next shows
    // that the transform runs before anything is written.
    EXPECT_THROW(plain.setParameter(1, 4.0f, Transform::apply), std::bad_function_call);
    EXPECT_TRUE(sameSlot(plain.getParameterSlots()[1], before));
}

TEST(AbstractDSP, SizesAndRatesPerOversamplingFactor)
{
    // The first three fields go in, the others are expected back. Sizes and rates are the host's
    // times the factor, as 511 x 2 = 1022 and 44100 x 2 = 88200, and factor 0 means no
    // oversampling and leaves them as they are.
    struct Case
    {
        unsigned factor;
        double rate;
        int block;
        std::uint32_t blockSize;
        double sampleRate;
        std::uint32_t hostBlockSize;
        double hostSampleRate;
        bool oversampled;
    };
    const Case cases[] = {
        {0, 48000.0, 512, 512, 48000.0, 512, 48000.0, false},
        {4, 48000.0, 512, 2048, 192000.0, 512, 48000.0, true},
        {2, 44100.0, 511, 1022, 88200.0, 511, 44100.0, true},
        {1, 96000.0, 64, 64, 96000.0, 64, 96000.0, true}, // the host numbers, yet oversampled
    };
    // A separate subclass because TestDSP builds its own host setup and cannot take a different
    // rate or block size.
    struct Sized : TNWAbstractDSP
    {
        Sized(HostConfig const& c, unsigned f)
            : TNWAbstractDSP(c, f, parameterSpecs.data(), parameterCount, 1, MeterId::count, {}, {})
        {
        }
        void process(TNWAudioBuffer<float> const&, TNWAudioBuffer<float>&, TNWAudioBuffer<float> const*, unsigned,
                     bool) override
        {
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor);
        Sized dsp(makeHostConfig(c.rate, c.block), c.factor);
        EXPECT_EQ(dsp.blockSize, c.blockSize);
        EXPECT_EQ(dsp.sampleRate, c.sampleRate);
        EXPECT_EQ(dsp.hostBlockSize, c.hostBlockSize);
        EXPECT_EQ(dsp.hostSampleRate, c.hostSampleRate);
        EXPECT_EQ(dsp.isOversampled, c.oversampled);
        EXPECT_EQ(dsp.oversamplingFactor, c.factor);
        EXPECT_EQ(dsp.configMain.blockSize, c.blockSize);
        EXPECT_EQ(dsp.configMain.numChannels, 2u);
        EXPECT_EQ(dsp.configInput.numChannels, 1u);
        EXPECT_EQ(dsp.configMono.numChannels, 1u);
        EXPECT_EQ(dsp.configStereo.numChannels, 2u);
        // The stereo configuration runs at the oversampled rate, while the host configuration
        // checked below keeps the host's own numbers.
        EXPECT_EQ(dsp.configStereo.sampleRate, c.sampleRate);
        EXPECT_EQ(dsp.configHost.blockSize, c.hostBlockSize);
        EXPECT_EQ(dsp.configHost.sampleRate, c.hostSampleRate);
        EXPECT_EQ(dsp.configHost.resetter, dsp.resetter);
        EXPECT_EQ(dsp.getHostMeterValues(), std::vector<float>{0.0f});
        EXPECT_EQ(dsp.meterMessaging->getMeterCount(), MeterId::count);
        EXPECT_TRUE(dsp.meterMessaging->isClosed());
        EXPECT_EQ(dsp.getLatencySamples(), 0u);
        EXPECT_EQ(dsp.hostConfig, makeHostConfig(c.rate, c.block));
    }
}

TEST(AbstractDSP, HostConfigEqualityComparesEveryField)
{
    using HC = TNWAbstractDSP::HostConfig;
    const HC base = makeHostConfig();
    // One edit per entry. The rate differs by a millionth of a hertz, so the comparison must be
    // exact and in double precision, and the channel types differ by content, by being longer and
    // by being empty.
    const std::vector<std::function<void(HC&)>> edits = {
        [](HC& c) { c.maxBlockSize = 256; },       [](HC& c) { c.sampleRate = 48000.000001; },
        [](HC& c) { c.numInputChannels = 2; },     [](HC& c) { c.numOutputChannels = 1; },
        [](HC& c) { c.numSidechainChannels = 0; }, [](HC& c) { c.inputLayoutIndex = -1; },
        [](HC& c) { c.outputLayoutIndex = 0; },    [](HC& c) { c.sidechainLayoutIndex = 0; },
        [](HC& c) { c.inputChannelTypes = {2}; },  [](HC& c) { c.inputChannelTypes = {1, 1}; },
        [](HC& c) { c.inputChannelTypes = {}; },   [](HC& c) { c.wrapperType = 0; },
    };
    // Without this check, an equality operator that always returned false would pass the loop
    // below.
    EXPECT_EQ(base, makeHostConfig());
    for (std::size_t i = 0; i < edits.size(); ++i)
    {
        // Each edit starts from a fresh copy, so a difference found belongs to that edit alone.
        HC other = base;
        edits[i](other);
        EXPECT_FALSE(other == base) << "edit " << i;
    }
}

TEST(AbstractDSP, TransportPlaybackStartAndChildren)
{
    Log log;
    TestDSP parent(log, "parent");
    auto child = std::make_shared<TestDSP>(log, "child");
    auto grandchild = std::make_shared<TestDSP>(log, "grandchild");
    child->addChild(grandchild);
    parent.addChild(child);

    // The first block: playing reports a change, but to false.
    EXPECT_TRUE(parent.playing().changed);
    EXPECT_TRUE(parent.tempoHasChanged());
    parent.beginBlock();
    EXPECT_TRUE(log.empty());
    parent.endBlock();
    // Only the parent's block was ended, so the cleared flags two levels down show that endBlock
    // is passed on through the children.
    EXPECT_FALSE(grandchild->playing().changed);
    EXPECT_FALSE(grandchild->tempoHasChanged());

    // Setters reach every child.
    parent.setPpqPositionAndBpm(16.0, 120.0);
    parent.setTimeInSeconds(8.0);
    parent.setFrameRate(3);
    parent.setIsPlaying(true);
    EXPECT_EQ(grandchild->position(), 16.0);
    EXPECT_EQ(grandchild->tempo(), 120.0);
    EXPECT_TRUE(grandchild->tempoHasChanged());
    EXPECT_EQ(grandchild->seconds(), 8.0);
    EXPECT_EQ(grandchild->frames(), 3);
    EXPECT_TRUE(grandchild->playing().rose);

    parent.beginBlock(); // a playing edge: every object reports the start
    EXPECT_EQ(log, (Log{"parent started", "child started", "grandchild started"}));
    parent.endBlock();
    log.clear();
    // The position moves but the tempo stays at 120, and only a different tempo counts as a tempo
    // change.
    parent.setPpqPositionAndBpm(17.0, 120.0);
    EXPECT_FALSE(parent.tempoHasChanged());
    parent.setIsPlaying(true); // still playing: no edge
    parent.beginBlock();
    EXPECT_TRUE(log.empty());
    parent.endBlock();

    // The start of an offline render is a playback start, once, and so is the transport's start
    // within one; staying offline, or going back to real time, is not.
    struct Step
    {
        bool nonRealtime, playing, reported;
    };
    // Ends with the transport stopped and its edge cleared, so the first step below can report
    // only because of the switch to offline.
    parent.setIsPlaying(false);
    parent.endBlock();
    // The state carries over from step to step, so their order matters. The sixth step goes
    // offline while already playing and reports for that alone; the last reports because playing
    // starts again in real time.
    for (Step step :
         {Step{true, false, true}, Step{true, false, false}, Step{true, true, true}, Step{true, true, false},
          Step{false, true, false}, Step{true, true, true}, Step{false, false, false}, Step{false, true, true}})
    {
        parent.setNonRealtime(step.nonRealtime);
        parent.setIsPlaying(step.playing);
        parent.beginBlock();
        Log const expected = step.reported ? Log{"parent started", "child started", "grandchild started"} : Log{};
        EXPECT_EQ(log, expected) << "offline " << step.nonRealtime << " playing " << step.playing;
        parent.endBlock();
        log.clear();
    }

    // Latency: own plus the children's, depth first.
    parent.setOwnLatency(3);
    child->setOwnLatency(5);
    grandchild->setOwnLatency(7);
    // 3 + 5 + 7 = 15 from the parent, and 5 + 7 = 12 from the child, which does not count its
    // parent.
    EXPECT_EQ(parent.getLatencySamples(), 15u);
    EXPECT_EQ(child->getLatencySamples(), 12u);
}

TEST(AbstractDSP, ResetOrderAndMeteringFlag)
{
    Log log;
    TestDSP parent(log, "parent");
    auto child = std::make_shared<TestDSP>(log, "child");
    parent.addChild(child);
    Probe a(parent.resetter, log, "a");
    Probe b(parent.resetter, log, "b");
    Probe c(child->resetter, log, "child.c");

    parent.reset(); // reports a start even without transport
    // An object's own resetter runs first, in the order its members were created, then its
    // playback-start report, and only then the same sequence in the child.
    EXPECT_EQ(log, (Log{"a", "b", "parent started", "child.c", "child started"}));

    // The metering flag follows the registry's active flag at each beginBlock.
    parent.beginBlock();
    EXPECT_FALSE(parent.metering().value);
    parent.endBlock();
    // Registering a consumer makes the registry active. The object takes this over at the next
    // beginBlock, where it shows as a rise.
    parent.meterMessaging->registerConsumer<SharedMeterTypes::DataPoint<float>>(MeterId::GainReduction,
                                                                                [](MeterData const&) {});
    parent.beginBlock();
    EXPECT_TRUE(parent.metering().value);
    EXPECT_TRUE(parent.metering().rose);
    parent.endBlock();
    EXPECT_FALSE(parent.metering().changed);
}

TEST(AbstractDSP, FailuresAndBlockCallsAllocateNothing)
{
    Log log;
    TestDSP dsp(log, "dsp");
    TNWAudioBuffer<double> in(1, 8), out(2, 8);
    try
    {
        dsp.processDouble(in, out, nullptr, 8, false);
        FAIL() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        // The message is compared word for word, so rewording it in the class breaks this test.
        EXPECT_STREQ(e.what(), "Unimplemented 64-bit process function!");
    }

    // Room reserved before counting starts, so that the log's own growth is not counted. Playing
    // starts in blocks 1 and 3 and the reset reports once more, three entries in all. The short
    // name matters too: a longer entry could outgrow the string's internal buffer and allocate.
    log.reserve(16);
    const std::size_t before = CountingAllocator::allocations();
    for (int block = 0; block < 4; ++block)
    {
        // A new value in each block, from -3 to 0, so the path that records a change is measured
        // and not just the early exit for an equal value.
        dsp.setParameter(5, -3.0f + float(block), Transform::none);
        dsp.setPpqPositionAndBpm(block, 100.0);
        dsp.setIsPlaying(block % 2 == 1);
        dsp.setTimeInSeconds(block);
        dsp.beginBlock();
        dsp.endBlock();
        (void)dsp.getLatencySamples();
    }
    dsp.reset();
    EXPECT_EQ(CountingAllocator::allocations(), before);
}
