// The product DSP object: derived numbers, hooks, layouts, and the behaviour of each stage of the
// chain (hum and noise, crunch, compressor and tilt, lo-fi, tone, wow, listen), with allocation
// checks around processing.
#include "vector/TNWDispatch.h"

#include "product/defs/TNWParameterRules.h"
#include "product/defs/TNWParameterTable.h"
#include "product/dsp/TNW0002DSP.h"
#include "product/dsp/TNWProductDspTables.h"
#include "product/dsp/TNWShortDelay.h"
#include "product/dsp/kernels/TNWCrunchCurve.h"

#include "tests/dsp/AlignedAllocationCounter.h"
#include "tests/product/dsp/ProductDspFactory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

// Stage-level access for the checks that isolate one stage of the chain.
struct TNW0002DSPStageAccess
{
    // The accessors below only forward to the DSP object. They add no preparation of their own, so
    // a test that calls one stage must first fill mainBuffer and call targets for the same n, and
    // must call endBlock once it has finished reading the ramps.
    static TNWAudioBuffer<double>& main(TNW0002DSP& d) { return d.mainBuffer; }
    /// Parameter targets and the mix for a block of n.
    static void targets(TNW0002DSP& d, unsigned n) { d.setTargets(n); }
    static void lofi(TNW0002DSP& d, unsigned n) { d.lofiStage(n); }
    static void wow(TNW0002DSP& d, unsigned n) { d.wowStage(n); }
    static void crunch(TNW0002DSP& d, unsigned n) { d.crunch(n); }
    static void digitalReference(TNW0002DSP& d, unsigned n) { d.applyDigitalReference(n); }
    static void humAndNoise(TNW0002DSP& d, unsigned n) { d.addHumAndNoise(n); }
    // Two generator states serve each sample, so a block of n uses the first 2n entries. The
    // states are kept as int, and the reference below reads them as unsigned so that its stepping
    // wraps modulo 2^32.
    static int const* noiseState(TNW0002DSP& d) { return d.noiseState.data(); }
    static TNWEasingFloat<double> const& digitalRef(TNW0002DSP& d) { return d.digitalRefEasing; }
    static TNWEasingFloat<double> const& mix(TNW0002DSP& d) { return d.mixEasing; }
    static void endBlock(TNW0002DSP& d) { d.endBlock(); }
    /// The next block decides every stage's work afresh, as though something had moved.
    static void unsettle(TNW0002DSP& d) { d.planSettled = false; }
    static float normalise(TNW0002DSP& d, unsigned index, float value) { return d.normaliseParameter(index, value); }
    /// The second object continues the first one's noise generator (each is seeded at random).
    static void copyNoise(TNW0002DSP const& from, TNW0002DSP& to)
    {
        // Copies the states for a full block, two per sample, so both objects must have been built
        // with the same block size. Call it before either object has processed anything, or their
        // generators will already have moved apart.
        std::copy(from.noiseState.data(), from.noiseState.data() + 2 * from.blockSize, to.noiseState.data());
    }
};

namespace
{
using tnwtest::makeProductDsp;
using tnwtest::Signal;
using Access = TNW0002DSPStageAccess;

// Short names of the parameters the stage tests set, by the table's identifiers.
enum : unsigned
{
    pIn = param::inputGain,
    pCm = param::compressionAmount,
    pWf = param::wowFlutterAmount,
    pLf = param::loFiAmount,
    pMix = param::masterMix,
    pCsl = param::compStereoLink,
    pWfm = param::wowFlutterMix,
    pWfs = param::wowFlutterSpeed,
    pWfp = param::wowFlutterPhase,
    pLfng = param::loFiNoiseGain,
    pLft = param::loFiType,
    pLfc = param::loFiCrunch,
    pDrl = param::digitalRefLevel,
    pScl = param::sidechainListen,
    pSce = param::sidechainExternal,
    pSct = param::sidechainTilt
};

// The host's view of the object: rate and block are at the host rate, before any oversampling
// factor, and sc is the number of sidechain channels, 0 for none.
TNWAbstractDSP::HostConfig config(double rate, unsigned block, unsigned in, unsigned out, unsigned sc = 0)
{
    return tnwtest::productHostConfig(rate, block, in, out, sc);
}

// Runs one stage alone on mainBuffer, block after block, with the given parameters.
struct StageRig
{
    // The rate and block given here are those the stages run at. The host configuration is reached
    // by dividing by the factor, with 0 counted as 1: 192000 Hz, a block of 1024 and factor 4 give
    // a host at 48000 Hz with blocks of 256, while the object still gets the factor itself.
    StageRig(double rate, unsigned block, unsigned channels, unsigned factor = 0)
        : dsp(config(rate / std::max(1u, factor), block / std::max(1u, factor), channels, channels), factor)
    {
    }
    // Sends the value with no transform asked for, so the rounding and limiting that
    // TransformHookIsThePrecisionRule checks play no part in the stage tests.
    void set(unsigned index, float v) { dsp.setParameter(index, v, TNWAbstractDSP::ParameterTransform::none); }
    // Puts the same input in every main channel and returns channel 0 only, so this suits stages
    // whose channels may be judged by the first one. n must not exceed the block the rig was built
    // with.
    template <typename Stage>
    void run(double const* in, double* out, unsigned n, Stage stage)
    {
        auto& main = Access::main(dsp);
        for (unsigned c = 0; c < main.numChannels(); ++c)
            std::copy(in, in + n, main.channel(c));
        // Targets come before the stage, because the stage takes its parameter values and ramps
        // for these n samples from them. endBlock comes last, after the output has been copied.
        Access::targets(dsp, n);
        stage(dsp, n);
        std::copy(main.channel(0), main.channel(0) + n, out);
        Access::endBlock(dsp);
    }
    TNW0002DSP dsp;
};

// ---- Object -----------------------------------------------------------------------------------

TEST(ProductChain, DerivedNumbersFollowTheRate)
{
    // One expected row per processing rate. dspRate is the rate after oversampling and all lengths
    // are in samples at that rate, so a row with a factor describes a host running at dspRate /
    // factor.
    struct Row
    {
        double dspRate;
        unsigned factor, L, W, hum, hold1, hold2, tone, latency, padding;
    };
    // The latency is the look-ahead, plus the wow's fixed delay (4 samples at factor 0, 2 with a
    // factor), plus the padding. At 192000 Hz without a factor that is 52 + 4 = 56. With factor 4
    // it is 52 + 2 = 54, which is not a whole number of host samples, so 2 of padding bring it to
    // 56, or 14 host samples. The hum length is the rate over 60: 44100 / 60 = 735.
    Row const rows[] = {
        {44100, 0, 12, 40, 735, 2, 4, 512, 16, 0},        {48000, 0, 13, 44, 800, 2, 4, 512, 17, 0},
        {88200, 0, 24, 80, 1470, 4, 8, 1024, 28, 0},      {96000, 0, 26, 87, 1600, 4, 8, 1024, 30, 0},
        {176400, 0, 48, 160, 2940, 8, 16, 2048, 52, 0},   {192000, 0, 52, 174, 3200, 8, 17, 2048, 56, 0},
        {176400, 4, 48, 160, 2940, 8, 16, 2048, 52, 2},   {192000, 4, 52, 174, 3200, 8, 17, 2048, 56, 2},
        {352800, 4, 96, 320, 5880, 16, 32, 4096, 100, 2}, {384000, 4, 104, 348, 6400, 17, 34, 4096, 108, 2},
        {352800, 2, 96, 320, 5880, 16, 32, 4096, 98, 0},  {384000, 2, 104, 348, 6400, 17, 34, 4096, 106, 0},
    };
    for (Row const& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.dspRate << " Hz, factor " << r.factor);
        unsigned const f = std::max(1u, r.factor);
        // The object gets the host rate and the factor, and the first check confirms that it
        // multiplies them back to the row's processing rate.
        TNW0002DSP dsp(config(r.dspRate / f, 64, 2, 2), r.factor);
        EXPECT_EQ(dsp.sampleRate, r.dspRate);
        EXPECT_EQ(dsp.getLookAhead(), r.L);
        EXPECT_EQ(dsp.getCompressor().averagingLength, r.W);
        EXPECT_EQ(dsp.humLength, r.hum);
        EXPECT_EQ(dsp.decimationFactors[0], r.hold1);
        EXPECT_EQ(dsp.decimationFactors[1], r.hold2);
        EXPECT_EQ(dsp.toneFftSize, r.tone);
        EXPECT_EQ(dsp.getLatencySamples(), r.latency);
        // The host sizes its dry path from this before it builds the other mode's object.
        EXPECT_EQ(TNW0002DSP::latencyFor(config(r.dspRate / f, 64, 2, 2), r.factor), r.latency);
        EXPECT_EQ(dsp.getLatencyPadding(), r.padding);
        EXPECT_EQ(dsp.getLatencySanitizer(), nullptr);
    }
}

// Follows listensToSidechain through a full cycle: off at the start, on as soon as Sidechain
// External leaves 0, still on while the blend ramps back, and off once it has arrived.
TEST(ProductChain, ListensToTheSidechainUnlessTheKeyIsTheMainSignalAlone)
{
    // A silent key with the blend at the main signal alone costs no conversion; a Sidechain
    // External away from 0 is heard from the block that hands it over until the blend has
    // ramped back to the main signal.
    auto render = makeProductDsp(48000, 256, 2, 2, 2, false);
    TNW0002DSP& dsp = render->dsp();
    Signal const x = tnwtest::sine(256, 300.0, 48000.0, 0.3f);
    std::vector<Signal> const in{x, x}, key{x, x};
    std::vector<Signal> out(2, Signal(256));
    auto block = [&] { render->processBlock(in, &key, out, 0, 256); };
    block();
    EXPECT_FALSE(dsp.listensToSidechain());
    render->parameters[param::sidechainExternal] = 40.0f;
    // The direct call lets the question below be answered before another block has run. It shows
    // that the handover itself turns listening on, not the processing that follows.
    dsp.setParameter(param::sidechainExternal, 40.0f, TNWAbstractDSP::ParameterTransform::none);
    EXPECT_TRUE(dsp.listensToSidechain());
    block();
    EXPECT_TRUE(dsp.listensToSidechain());
    render->parameters[param::sidechainExternal] = 0.0f;
    unsigned blocks = 0;
    // The blend needs several blocks to return, so the loop counts them. The limit of 1000 makes a
    // blend that does not arrive fail the check below instead of hanging the test.
    do
    {
        block();
        ++blocks;
    } while (dsp.listensToSidechain() && blocks < 1000);
    EXPECT_FALSE(dsp.listensToSidechain());
    EXPECT_GT(blocks, 3u); // the blend ramped back
    // A blend of 1.0 means the main signal alone. The comparison is exact because the ramp has to
    // land on its target, not merely come near it.
    EXPECT_EQ(dsp.getSidechainBlendEasing().value(), 1.0);
}

// Runs the same stream through two delay objects, one with separate read and keep calls and one in
// place, then compares both with the input shifted by D.
TEST(ProductChain, ShortDelayIsAPlainDelayForAnyBlockLength)
{
    // The look-ahead and alignment delays keep only their last D samples: read in two pieces, in
    // place, or only kept, a stream cut into blocks shorter and longer than D comes out delayed
    // by exactly D.
    for (unsigned const D : {1u, 3u, 13u})
    {
        SCOPED_TRACE(testing::Message() << "D " << D);
        TNWShortDelay pieces(2, D), inPlace(2, D);
        std::vector<double> input(4000), viaPieces, viaInPlace;
        // No value occurs twice in this input, so an output taken from any other position of the
        // stream would show up as a difference.
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = double(i % 97) - 48.0 + 0.25 * double(i);
        // The lengths are used in rotation and include blocks of exactly D and D + 1 samples,
        // where the kept history is replaced completely. The last block is cut to what remains of
        // the input.
        unsigned const lengths[] = {1, 7, D, D + 1, 64, 2, 513, 5, 12, 300};
        std::size_t at = 0;
        for (std::size_t k = 0; at < input.size(); ++k)
        {
            unsigned const n = unsigned(std::min<std::size_t>(lengths[k % std::size(lengths)], input.size() - at));
            std::vector<double> out(n),
                block(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + n));
            // The delayed output has to be read before keep, since its first samples come from the
            // history of earlier blocks and keep replaces that history with the end of this one.
            // The in-place form runs after both because it overwrites the block they read.
            pieces.delayed(1, block.data(), out.data(), n);
            pieces.keep(1, block.data(), n);
            viaPieces.insert(viaPieces.end(), out.begin(), out.end());
            inPlace.delayInPlace(1, block.data(), n);
            viaInPlace.insert(viaInPlace.end(), block.begin(), block.end());
            at += n;
        }
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            // A new delay starts with silence, so the first D outputs are zero. With D = 3, output
            // 3 is input 0.
            double const expected = i >= D ? input[i - D] : 0.0;
            ASSERT_EQ(viaPieces[i], expected) << i;
            ASSERT_EQ(viaInPlace[i], expected) << i;
        }
        // The input ends far from zero, with a last value of 973.75, so a zero in the history
        // afterwards can only come from clear.
        pieces.clear();
        EXPECT_EQ(pieces.history(1)[D - 1], 0.0);
    }
}

TEST(ProductChain, TransformHookIsThePrecisionRule)
{
    TNW0002DSP dsp(config(48000, 64, 2, 2), 0);
    // Two sides of the rule: 5.55 is rounded to one decimal, giving 5.6, and 13.0 is beyond the
    // range of the input gain and is held at its top, 12.0.
    dsp.setParameter(param::masterMix, 5.55f, TNWAbstractDSP::ParameterTransform::apply);
    dsp.setParameter(param::inputGain, 13.0f, TNWAbstractDSP::ParameterTransform::apply);
    EXPECT_EQ(dsp.getParameterSlots()[param::masterMix].value, 5.6f);
    EXPECT_EQ(dsp.getParameterSlots()[param::inputGain].value, 12.0f);
}

TEST(ProductChain, NormaliseHookIsTheParameterMapping)
{
    TNW0002DSP dsp(config(48000, 64, 2, 2), 0);
    // Checks the smallest, default and largest value of each parameter against the shared mapping.
    // Equality is exact, since the hook has to give the same float as the function the rest of the
    // product uses.
    for (unsigned index = 0; index < unsigned(parameterCount); ++index)
        for (float v :
             {parameterSpecs[index].minValue, parameterSpecs[index].defaultValue, parameterSpecs[index].maxValue})
            EXPECT_EQ(Access::normalise(dsp, index, v), normalisedFromPlain(int(index), v)) << index;
    // Two results worked out by hand, so that the test does not rest only on comparing the hook
    // with the mapping function. Parameter 1 at 0 lies 24 of 36 units up its range, and parameter
    // 17 at -18 lies at the middle.
    EXPECT_FLOAT_EQ(Access::normalise(dsp, 1, 0.0f), 24.0f / 36.0f);
    EXPECT_FLOAT_EQ(Access::normalise(dsp, 17, -18.0f), 0.5f);
}

TEST(ProductChain, RefusesMoreInputsThanOutputs)
{
    // A try block is used instead of EXPECT_THROW because the text of the exception is part of the
    // check. Only more inputs than outputs is refused; one input into two outputs must still
    // build.
    try
    {
        TNW0002DSP dsp(config(48000, 64, 2, 1), 0);
        FAIL() << "built";
    }
    catch (std::invalid_argument const& e)
    {
        EXPECT_STREQ(e.what(), "TNW0002DSP: more main inputs than outputs");
    }
    EXPECT_NO_THROW(TNW0002DSP(config(48000, 64, 1, 2), 0));
}

// ---- Hum and noise ----------------------------------------------------------------------------

TEST(ProductChain, HumIsOneExactPeriodOfSixtyHertzReadOnAcrossBlocks)
{
    // At both rates 60 Hz fits a whole number of samples, 735 and 800, so a table of one period
    // can be repeated without drift.
    for (double rate : {44100.0, 48000.0})
    {
        TNW0002DSP dsp(config(rate, 1024, 1, 1), 0);
        unsigned const N = dsp.humLength;
        EXPECT_EQ(double(N) * 60.0, rate);
        double const* table = dsp.getHumTable();
        // The loop point is as smooth as any step inside the table.
        double largestStep = 0.0;
        for (unsigned i = 1; i < N; ++i)
            largestStep = std::max(largestStep, std::abs(table[i] - table[i - 1]));
        // The step from the last entry back to the first may be no larger than the largest step
        // within the table. The small factor leaves room for rounding only.
        EXPECT_LE(std::abs(table[0] - table[N - 1]), largestStep * (1.0 + 1e-9));
        std::vector<float> asFloat(table, table + N);
        // The table holds exactly one cycle of 60 Hz, so the single-frequency measurement covers a
        // whole period and gives the hum's amplitude without leakage from a cut-off cycle.
        EXPECT_NEAR(tnwtest::goertzel(asFloat.data(), N, 60.0, rate), 1.9275249131909365e-05, 1e-9);

        auto render = makeProductDsp(rate, 1024, 1, 1, 0, false);
        unsigned total = 0;
        // The position must carry over from block to block and wrap, even inside a block longer
        // than the period. With N = 735 it goes 1, 38, 303, 304, 569 for these lengths.
        for (unsigned n : {1u, 37u, 1000u, 1u, 1000u})
        {
            Signal x(n, 0.0f);
            render->render({x}, nullptr, {n});
            total += n;
            EXPECT_EQ(render->dsp().getHumPosition(), total % N);
        }
    }
}

// The level depends on the lo-fi amount and the gain setting. At -96 dB it is the same tiny value
// for the three amounts tested. Higher up, an amount of 100 gives the gain as set, while an amount
// of 0 gives 12 dB less, so 0 dB becomes about 0.251.
TEST(ProductChain, NoiseLevelTargets)
{
    for (float lf : {0.0f, 50.0f, 100.0f})
        EXPECT_EQ(TNW0002DSP::noiseLevelTarget(lf, -96.0f), 5.963483198341269e-08);
    EXPECT_NEAR(TNW0002DSP::noiseLevelTarget(100.0f, 12.0f), std::pow(10.0, 12.0 / 20.0), 1e-12);
    EXPECT_NEAR(TNW0002DSP::noiseLevelTarget(0.0f, 0.0f), std::pow(10.0, -12.0 / 20.0), 1e-12);

    // The level follows the mix: none at mix 0.
    auto render = makeProductDsp(48000, 256, 1, 1, 0, false);
    render->parameters[pMix] = 0.0f;
    render->render({Signal(256, 0.0f)}, nullptr, {256});
    EXPECT_EQ(render->dsp().getNoiseLevelEasing().value(), 0.0);
}

TEST(ProductChain, HumAndNoiseEqualTheirPlainSampleBySampleForm)
{
    // The stage forms the hum and the noise in its own passes; a plain reference per sample: the hum
    // read on from its position times the level, every generator state stepped, and per channel the
    // triangular noise from the states paired by the channel's parity (even: 2i and 2i + 1; odd: i
    // and 2n - 1 - i), times the level. Three channels, blocks of several sizes, with the level and
    // the digital reference (which scales the level) ramping at times and steady at others.
    unsigned const channels = 3, block = 512;
    // The rig is used for its object and its parameter setter only. Its run function would feed
    // the channels alike and return just the first, while this test needs a different signal in
    // each of three channels.
    StageRig rig(48000.0, block, channels);
    TNW0002DSP& dsp = rig.dsp;
    auto& main = Access::main(dsp);
    unsigned const sizes[] = {512, 97, 1, 300, 256, 511};
    double worst = 0.0;
    for (unsigned b = 0; b < 36; ++b)
    {
        unsigned const n = sizes[b % 6];
        // The three settings move at different block counts: the amount at block 12, the gain at
        // block 24 and the digital reference in a cycle of 9 blocks against the 6 block sizes.
        // Ramps therefore meet steady values and short blocks in many combinations.
        rig.set(pLf, b < 12 ? 0.0f : 100.0f);
        rig.set(pLfng, b < 24 ? -20.0f : 6.0f);
        rig.set(pDrl, b % 9 < 4 ? -18.0f : -30.0f);
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
                main.channel(c)[i] = 0.01 * (double(c) + 1.0) * std::sin(0.01 * double(b * block + i));
        Access::targets(dsp, n);
        // The digital reference is applied before the copy is taken, so before holds the signal
        // exactly as the hum and noise stage receives it.
        Access::digitalReference(dsp, n);
        std::vector<std::vector<double>> before(channels);
        for (unsigned c = 0; c < channels; ++c)
            before[c].assign(main.channel(c), main.channel(c) + n);
        // States and hum position are copied before the stage runs, because the stage advances
        // both. Reading them afterwards would put the reference one block ahead.
        std::vector<unsigned> state(Access::noiseState(dsp), Access::noiseState(dsp) + 2 * n);
        unsigned const position = dsp.getHumPosition();

        Access::humAndNoise(dsp, n);

        // Each state takes one step of a linear congruential generator per block. Unsigned
        // arithmetic makes the overflow wrap modulo 2^32, which the recurrence needs and signed
        // arithmetic would not guarantee.
        for (unsigned& s : state)
            s = s * 69069u + 2147846086u;
        TNWEasingFloat<double> const& noise = dsp.getNoiseLevelEasing();
        TNWEasingFloat<double> const& reference = Access::digitalRef(dsp);
        EXPECT_EQ(dsp.getHumPosition(), (position + n) % dsp.humLength);
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
            {
                // While an easing ramps, its buffer holds one value per sample; once steady, only
                // its single value counts. These must be read before endBlock closes the block.
                double const level = (noise.isRamping() ? noise.buffer()[i] : noise.value())
                                     * (reference.isRamping() ? reference.buffer()[i] : reference.value());
                double const hum = dsp.getHumTable()[(position + i) % dsp.humLength] * level;
                // With n = 4, sample 1 takes states 2 and 3 in an even channel, and states 1 and 6
                // in an odd one. Since i stays below n and 2n - 1 - i does not, an odd channel
                // cannot pair a state with itself.
                unsigned const a = c % 2 == 0 ? state[2 * i] : state[i];
                unsigned const bState = c % 2 == 0 ? state[2 * i + 1] : state[2 * n - 1 - i];
                // The states are read as signed numbers, so each is spread around zero, and the
                // sum of two such values has a triangular distribution. Each is converted to
                // double before the addition because the sum of two ints could overflow.
                double const u = (double(int(a)) + double(int(bState))) * dsp.noiseScale;
                double const expected = (before[c][i] + hum) + u * level;
                // The error is relative, with a floor of 1e-9 under the divisor so that samples
                // near zero do not turn rounding into a large ratio.
                double const err = std::fabs(main.channel(c)[i] - expected) / std::max(1e-9, std::fabs(expected));
                worst = std::max(worst, err);
            }
        // The states must match exactly: one wrong step would change the noise of later blocks,
        // even where the audio error of this block stayed within the limit.
        for (unsigned k = 0; k < 2 * n; ++k)
            ASSERT_EQ(unsigned(Access::noiseState(dsp)[k]), state[k]) << "block " << b << ", state " << k;
        Access::endBlock(dsp);
    }
    EXPECT_LT(worst, 1e-12);
}

TEST(ProductChain, ThirdChannelCarriesTheFirstChannelsNoise)
{
    auto render = makeProductDsp(48000, 512, 3, 3, 0, false);
    render->parameters[pLf] = 100.0f;
    render->parameters[pLfng] = 12.0f;
    Signal const x(2048, 0.0f);
    auto out = render->render({x, x, x}, nullptr, {512});
    // The first channel must carry real noise, otherwise the equality below would also hold for
    // silence. Channels 0 and 2 are both even and so pair the same states, while channel 1 pairs
    // them differently.
    EXPECT_GT(tnwtest::rms(out[0]), 1e-6);
    EXPECT_EQ(out[2], out[0]);
    EXPECT_NE(out[1], out[0]);
}

// The noise gain, lo-fi amount and crunch are set high on purpose, so that silence can only come
// from the mix. The result has to be exactly zero, not just quiet.
TEST(ProductChain, MixZeroAddsNoNoise)
{
    auto render = makeProductDsp(48000, 512, 2, 2, 0, false);
    render->parameters[pMix] = 0.0f;
    render->parameters[pLf] = 100.0f;
    render->parameters[pLfng] = 12.0f;
    render->parameters[pLfc] = 100.0f;
    Signal const x(2048, 0.0f);
    auto out = render->render({x, x}, nullptr, {512});
    for (auto const& ch : out)
        EXPECT_EQ(tnwtest::rms(ch), 0.0);
}

// ---- Crunch -----------------------------------------------------------------------------------

TEST(ProductChain, DeEmphasisUndoesPreEmphasis)
{
    // Runs an impulse through both filters, sample by sample. An impulse that comes back unchanged
    // shows that the second filter is the inverse of the first for any input, since both are
    // linear.
    for (double rate : {44100.0, 48000.0, 192000.0})
    {
        TNW0002DSP dsp(config(rate, 64, 1, 1), 0);
        auto const [b0, b1, a1] = dsp.getPreEmphasis();
        double const e = -a1;
        // Impulse through pre-emphasis, then through its inverse.
        double x1 = 0, y1 = 0, u1 = 0, v1 = 0;
        for (int i = 0; i < 64; ++i)
        {
            double const x = i == 0 ? 1.0 : 0.0;
            double const y = b0 * x + b1 * x1 - a1 * y1;
            // The inverse swaps numerator and denominator of (b0 + b1 z^-1) / (1 + a1 z^-1) and
            // divides by b0 so that the leading feedback coefficient is 1. u1 is the previous
            // emphasised sample and v1 the previous restored one.
            double const v = (1.0 / b0) * y + (-e / b0) * u1 - (b1 / b0) * v1;
            EXPECT_NEAR(v, x, 1e-12) << rate << " Hz, sample " << i;
            x1 = x, y1 = y, u1 = y, v1 = v;
        }
        // The gain at 0 Hz, the sum of the feedforward coefficients over the sum of the feedback
        // ones, must be the same at every rate tested. It is about 0.2.
        EXPECT_NEAR((b0 + b1) / (1 + a1), 1.799906726569031 * (1 - 0.8888908052782899), 1e-12);
    }
}

// Evaluates the saturator just below and just above each join, for two drives and both signs. A
// join that belongs to the other sign's curve simply lies on a smooth part and must pass as well.
TEST(ProductChain, SaturatorIsContinuousAtEveryJoin)
{
    double const joins[] = {0.00859848465084853, -0.00836467013735038, 0.00670680953020802, -0.006911845303262264,
                            -0.004117124589082123};
    for (double d : {0.0165, 0.5165})
        for (double s : {1.0, -1.0})
            for (double t : joins)
            {
                // The two points are 2e-13 apart, so a continuous curve of moderate slope stays
                // well within the 1e-11 allowed, while a step at the join would not.
                double const eps = 1e-13;
                double const below = tnw_crunch_curve::saturate(t - eps, s, d);
                double const above = tnw_crunch_curve::saturate(t + eps, s, d);
                EXPECT_NEAR(below, above, 1e-11) << "drive " << d << " sign " << s << " join " << t;
            }
    // Outside the curves the signal passes.
    EXPECT_EQ(tnw_crunch_curve::saturate(0.001, 1.0, 0.3), 0.001);
    EXPECT_EQ(tnw_crunch_curve::saturate(-0.003, -1.0, 0.3), -0.003);

    // At lfc 0 the crunch still runs, with drive 0.0165.
    auto render = makeProductDsp(48000, 64, 1, 1, 0, false);
    // One silent block is needed before the drive can be read, since the easing gets its target
    // during processing. The makeup gain is one over 0.960068541899088 less the drive, here about
    // 1.06.
    render->render({Signal(64, 0.0f)}, nullptr, {64});
    EXPECT_EQ(render->dsp().getCrunchDriveEasing().value(), 0.0165);
    EXPECT_DOUBLE_EQ(1.0 / (0.960068541899088 - render->dsp().getCrunchDriveEasing().value()), 1.0 / 0.943568541899088);
}

TEST(ProductChain, CrunchStageEqualsItsPlainSampleBySampleForm)
{
    // The stage runs its filters and the saturator in its own loops; a plain reference of the same
    // steps (pre-emphasis, saturator, de-emphasis, makeup, 16 Hz high-pass, mix) per sample, per
    // channel, with the drive ramping and the mix at 100 % and at 70 %.
    struct Recurrence
    {
        // A second-order section in transposed direct form II. s1 must be updated before s2,
        // because it needs the s2 left by the previous sample. The first-order filters set b2 and
        // a2 to 0, which keeps s2 at zero.
        double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;
        double operator()(double x)
        {
            double const y = b0 * x + s1;
            s1 = (b1 * x + s2) - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
    double const rate = 48000.0;
    std::vector<TNWBiquadSection> hpDesign(1);
    // The high-pass has to come out as a single section, because the reference below uses only the
    // first one. Its coefficients are not yet divided by a0; that is done where the recurrence is
    // filled.
    ASSERT_EQ(
        designBiquadCascade(hpDesign, TNWBiquadButterworthHighPass, false, rate, 16.0, 0.0, 0.7071067811865476, 2.0),
        1u);
    TNWBiquadSection const& h = hpDesign[0];
    for (unsigned channels : {1u, 2u})
        for (float mix : {100.0f, 70.0f})
        {
            StageRig rig(rate, 256, channels);
            rig.set(pMix, mix);
            auto const [b0, b1, a1] = rig.dsp.getPreEmphasis();
            // Each channel has its own three filters, and they keep their state across blocks as
            // the stage does. The de-emphasis is the inverse of the pre-emphasis: 1 / b0, a1 / b0
            // and b1 / b0 take the places of b0, b1 and a1.
            std::vector<Recurrence> pre, de, hp;
            for (unsigned c = 0; c < channels; ++c)
            {
                pre.push_back({b0, b1, 0.0, a1, 0.0});
                de.push_back({1.0 / b0, a1 / b0, 0.0, b1 / b0, 0.0});
                hp.push_back({h.b0 / h.a0, h.b1 / h.a0, h.b2 / h.a0, h.a1 / h.a0, h.a2 / h.a0});
            }
            std::vector<Signal> input;
            for (unsigned c = 0; c < channels; ++c)
            {
                input.push_back(tnwtest::pinkNoise(48000 / 4, 11 + c, 0.02f));
                // A large burst now and then, so that every curve and the knee are met.
                for (std::size_t i = 3000; i < 3400; ++i)
                    input.back()[i] += 0.2f * std::sin(0.05f * float(i));
            }
            auto& main = Access::main(rig.dsp);
            double worst = 0.0;
            std::size_t const length = input[0].size();
            for (std::size_t offset = 0, block = 0; offset < length; ++block)
            {
                // Three blocks cover 256 + 97 + 97 = 450 samples, so block 20 starts at sample
                // 3053. The drive thus begins to ramp inside the loud burst from 3000 to 3400,
                // where the curves matter most.
                unsigned const n = unsigned(std::min<std::size_t>(block % 3 == 0 ? 256 : 97, length - offset));
                rig.set(pLfc, block < 20 ? 0.0f : 80.0f); // the drive ramps from block 20 on
                for (unsigned c = 0; c < channels; ++c)
                    for (unsigned i = 0; i < n; ++i)
                        main.channel(c)[i] = input[c][offset + i];
                Access::targets(rig.dsp, n);
                Access::crunch(rig.dsp, n);
                // The drive is read from its buffer in every block, ramping or steady, unlike the
                // mix, whose buffer is used only while it ramps.
                double const* drive = rig.dsp.getCrunchDriveEasing().buffer();
                TNWEasingFloat<double> const& weight = Access::mix(rig.dsp);
                for (unsigned c = 0; c < channels; ++c)
                    for (unsigned i = 0; i < n; ++i)
                    {
                        double const x = input[c][offset + i];
                        // The saturator gets the pre-emphasised sample as its value but the
                        // untouched input as its sign, so the curve is chosen by the signal before
                        // the filter, which can differ in sign from the filtered one.
                        double const y = tnw_crunch_curve::saturate(pre[c](x), x, drive[i]);
                        // The makeup is applied before the high-pass. While the drive ramps this
                        // gain changes from sample to sample, and then swapping the two would give
                        // a different result.
                        double const wet = hp[c](de[c](y) * (1.0 / (0.960068541899088 - drive[i])));
                        double const m = weight.isRamping() ? weight.buffer()[i] : weight.value();
                        // At a mix of exactly 1 the dry part is left out; otherwise wet and dry
                        // are weighted so that they add up to one.
                        double const expected = m == 1.0 ? wet : m * wet + (1.0 - m) * x;
                        double const err =
                            std::fabs(main.channel(c)[i] - expected) / std::max(1e-3, std::fabs(expected));
                        worst = std::max(worst, err);
                    }
                Access::endBlock(rig.dsp);
                offset += n;
            }
            EXPECT_LT(worst, 1e-12) << channels << " channels, mix " << mix;
        }
}

// ---- Compressor -------------------------------------------------------------------------------

TEST(ProductChain, KeyImpulseLowersTheGainLookAheadSamplesEarly)
{
    // The key is a single impulse and the main signal is silent, so any movement of the gain can
    // only come from the key.
    auto render = makeProductDsp(48000, 64, 2, 2, 2, false);
    render->parameters[pSce] = 100.0f; // the key is the external sidechain alone
    unsigned const P = 200;
    Signal const main(P + 100, 0.0f);
    Signal const key = tnwtest::impulse(P + 100, P, 0.5f);
    std::vector<Signal> in{main, main}, sc{key, key}, out(2, Signal(P + 100));
    std::vector<double> gain;
    // One sample per block makes entry 0 of the gain buffer the gain for exactly that sample, so
    // the vector holds the whole gain curve.
    for (unsigned i = 0; i < P + 100; ++i)
    {
        render->processBlock(in, &sc, out, i, 1);
        gain.push_back(render->dsp().getCompressor().getChannelGain().channel(0)[0]);
    }
    unsigned first = 0;
    while (first < gain.size() && gain[first] == gain[0])
        ++first;
    // The main signal's sample P leaves the gain stage L samples after the gain began to fall.
    EXPECT_EQ(first, P);
    // The gain starts to fall with the very sample that carries the impulse. The main signal is
    // held back by the look-ahead, 13 samples at 48 kHz, so its sample 200 meets the gain of
    // sample 213, which must still be below the starting value.
    EXPECT_LT(gain[P + render->dsp().getLookAhead()], gain[0]);
}

TEST(ProductChain, TiltGainsAtDcAndNyquistWithMakeup)
{
    struct Case
    {
        float sct;
        double dcDb, nyquistDb;
    };
    // The expected gains include the makeup. At both extremes the two ends of the spectrum lie 24
    // dB apart, tilted in opposite directions.
    for (Case const c : {Case{-100.0f, 15.6, -8.4}, Case{100.0f, -18.0, 6.0}})
    {
        auto render = makeProductDsp(48000, 64, 1, 1, 0, false);
        render->parameters[pSct] = c.sct;
        render->render({Signal(64, 0.0f)}, nullptr, {64});
        auto const [b0, b1, b2, a1, a2] = render->dsp().getTiltCoefficients();
        double const makeupDb = 20.0 * std::log10(render->dsp().getTiltMakeupEasing().value());
        // At 0 Hz each delay contributes a factor of 1, so the coefficients are simply summed; at
        // half the sample rate it contributes -1, so the odd ones change sign. The makeup is added
        // in decibels because it multiplies the filter's output.
        EXPECT_NEAR(20.0 * std::log10(std::abs((b0 + b1 + b2) / (1 + a1 + a2))) + makeupDb, c.dcDb, 1e-9);
        EXPECT_NEAR(20.0 * std::log10(std::abs((b0 - b1 + b2) / (1 - a1 + a2))) + makeupDb, c.nyquistDb, 1e-9);
    }
}

TEST(ProductChain, TiltMakeupReturnsToUnityInAGlide)
{
    auto render = makeProductDsp(48000, 512, 1, 1, 0, false);
    Signal const x(512, 0.0f);
    render->parameters[pSct] = -100.0f;
    render->render({x}, nullptr, {512});
    // A small move between the extreme and the return makes the makeup start its way back from a
    // target that was itself just changed.
    render->parameters[pSct] = -99.0f;
    render->render({x}, nullptr, {512});
    render->parameters[pSct] = 0.0f;
    // The glide may take 0.15 s plus one block, as its end is noticed only at block boundaries:
    // 7200 + 512 = 7712 samples. The 30 s in the loop condition merely stops a makeup that does
    // not arrive.
    unsigned const limit = unsigned(0.15 * 48000) + 512;
    unsigned samples = 0;
    while (samples < 30 * 48000 && render->dsp().getTiltMakeupEasing().value() != 1.0)
    {
        render->render({x}, nullptr, {512});
        samples += 512;
    }
    EXPECT_LE(samples, limit);
    EXPECT_EQ(render->dsp().getTiltMakeupEasing().value(), 1.0);
}

TEST(ProductChain, ExternalKeyAloneHasNoMakeup)
{
    // The compression amounts run from none to full. With the key taken from outside alone the
    // makeup must be exactly 1 for each, although the amount would otherwise be a reason to raise
    // the level.
    for (float cm : {0.0f, 35.0f, 50.0f, 100.0f})
    {
        auto render = makeProductDsp(48000, 256, 2, 2, 2, false);
        render->parameters[pSce] = 100.0f;
        render->parameters[pCm] = cm;
        Signal const x(256, 0.0f);
        std::vector<Signal> const sc{x, x};
        render->render({x, x}, &sc, {256});
        EXPECT_EQ(render->dsp().getCompressor().getMakeupGain()[0], 1.0) << "cm " << cm;
    }
}

// In the first block the blend is at its target at once, 0.0 for the external key alone. When the
// key then goes inactive, it must be back at the main signal within one block and without a ramp.
TEST(ProductChain, BlendJumpsToMainWithoutSidechain)
{
    auto render = makeProductDsp(48000, 256, 2, 2, 2, false);
    render->parameters[pSce] = 100.0f;
    Signal const x(256, 0.0f);
    std::vector<Signal> const sc{x, x};
    render->render({x, x}, &sc, {256});
    EXPECT_EQ(render->dsp().getSidechainBlendEasing().value(), 0.0);
    render->render({x, x}, &sc, {256}, false);
    EXPECT_EQ(render->dsp().getSidechainBlendEasing().value(), 1.0);
    EXPECT_FALSE(render->dsp().getSidechainBlendEasing().isRamping());
}

TEST(ProductChain, BlendGlidesToItsTargetWhileTheKeyStays)
{
    // The blend's target is handed over in every block with a key; it must still arrive, in the
    // 0.3 s its rate allows.
    auto render = makeProductDsp(48000, 512, 2, 2, 2, false);
    Signal const x(512, 0.0f);
    std::vector<Signal> const sc{x, x};
    render->render({x, x}, &sc, {512});
    EXPECT_EQ(render->dsp().getSidechainBlendEasing().value(), 1.0);
    // The first block has settled the blend at 1.0, so this change starts a real ramp. The same
    // target is handed over again with each block, and a ramp that restarted every time would not
    // end within the limit of 14400 + 512 samples.
    render->parameters[pSce] = 100.0f;
    unsigned samples = 0;
    while (samples < 48000 && render->dsp().getSidechainBlendEasing().value() != 0.0)
    {
        render->render({x, x}, &sc, {512});
        samples += 512;
    }
    EXPECT_LE(samples, unsigned(0.3 * 48000) + 512);
}

TEST(ProductChain, StereoLinkRule)
{
    // Mono in, stereo out links whatever csl says (the object's own rule, without the host's).
    TNW0002DSP mono(config(48000, 64, 1, 2), 0);
    mono.setParameter(pCsl, 0.0f, TNWAbstractDSP::ParameterTransform::none);
    TNWAudioBuffer<float> in(1, 64), out(2, 64);
    // The object is driven by hand here: reset, then beginBlock, then process, with no sidechain
    // buffer and the key marked inactive.
    mono.reset();
    mono.beginBlock();
    mono.process(in, out, nullptr, 64, false);
    EXPECT_TRUE(mono.isStereoLinked());

    // Stereo with csl 0: each channel has its own gain; linked, they share one.
    for (float csl : {0.0f, 1.0f})
    {
        auto render = makeProductDsp(48000, 512, 2, 2, 0, false);
        render->parameters[pCsl] = csl;
        // Only the left channel carries a signal. Unlinked, its gain must drop below that of the
        // silent right one; linked, both must have the same value, here read from the first sample
        // of the last block.
        Signal const left = tnwtest::sine(4096, 1000.0, 48000.0, 0.5f);
        render->render({left, Signal(4096, 0.0f)}, nullptr, {512});
        auto const& g = render->dsp().getCompressor().getChannelGain();
        if (csl == 0.0f)
            EXPECT_LT(g.channel(0)[0], g.channel(1)[0]);
        else
            EXPECT_EQ(g.channel(0)[0], g.channel(1)[0]);
    }
}

// ---- Lo-fi, tone --------------------------------------------------------------------------------

TEST(ProductChain, LofiAnalogIsUntouchedAndEightiesHoldsRestartEachBlock)
{
    StageRig rig(48000, 512, 1);
    // The second hold length, 4 samples at 48 kHz, as the table in DerivedNumbersFollowTheRate
    // lists it.
    unsigned const K = rig.dsp.decimationFactors[1];
    std::vector<double> ramp(512), out(512);
    for (unsigned i = 0; i < 512; ++i)
        ramp[i] = 0.001 * i;

    rig.set(pLf, 100.0f);
    rig.dsp.reset();
    rig.run(ramp.data(), out.data(), 512, Access::lofi);
    EXPECT_EQ(out, ramp); // "Analog": no decimation heard

    StageRig held(48000, 512, 1);
    held.set(pLf, 100.0f);
    held.set(pLft, 2.0f);
    held.dsp.reset();
    held.run(ramp.data(), out.data(), 512, Access::lofi);
    std::vector<double> next(ramp.size());
    // The second block starts at 0.6 where the first ended at 0.511. The jump makes averages that
    // reach back into the previous block differ clearly from averages within the block.
    for (unsigned i = 0; i < 512; ++i)
        next[i] = 0.6 + 0.001 * i;
    unsigned const n = 103; // not a multiple of K: the tail stays averaged
    held.run(next.data(), out.data(), n, Access::lofi);
    // Negative indices reach into the block before: x(-1) is ramp[511]. The averages at the start
    // of the block need up to K - 1 such samples.
    auto x = [&](int i) { return i >= 0 ? next[unsigned(i)] : ramp[unsigned(512 + i)]; };
    auto average = [&](int i) {
        double s = 0;
        for (int j = 0; j < int(K); ++j)
            s += x(i - j);
        return s / K;
    };
    for (unsigned i = 0; i < n; ++i)
    {
        // With K = 4 and n = 103, whole holds end at sample 100. Sample 6 repeats the average
        // taken at sample 4, which covers samples 1 to 4, while sample 101 lies in the tail and
        // has its own average of samples 98 to 101.
        unsigned const holdStart = i < n / K * K ? i / K * K : i;
        EXPECT_NEAR(out[i], average(int(holdStart)), 1e-6) << "sample " << i;
    }
}

TEST(ProductChain, ToneTargetsFollowAmountAndMix)
{
    using namespace TNWProductDspTables;
    // Linear interpolation in an evenly spaced table. 1000 Hz gives q = 85.33, one third of the
    // way from entry 85 to entry 86. From the last entry upwards the last value is held, which
    // also keeps k + 1 inside the table.
    auto lookup = [](auto const& table, double f) {
        double const q = f * 0.08533333333333333;
        if (q >= double(table.size() - 1))
            return table.back();
        unsigned const k = unsigned(q);
        return table[k] + (q - k) * (table[k + 1] - table[k]);
    };
    for (float lf : {0.0f, 50.0f, 75.0f, 100.0f})
    {
        auto render = makeProductDsp(48000, 256, 1, 1, 0, false);
        render->parameters[pLf] = lf;
        render->parameters[pMix] = 50.0f;
        render->render({Signal(256, 0.0f)}, nullptr, {256});
        TNW0002DSP& dsp = render->dsp();
        // Every seventh bin is enough to sample the curve across the spectrum without repeating
        // the check on each neighbour.
        for (unsigned b = 0; b < dsp.toneBins; b += 7)
        {
            double const f = dsp.getToneFrequencies()[b];
            double const half = lookup(toneHalfAmountCurve(), f);
            double const full = lookup(toneFullAmountCurve(), f);
            // The amount runs in two segments: nothing at 0, the half curve at 50 and the full
            // curve at 100, with straight blending between. 75 is midway between the last two, so
            // it takes half of each.
            double const amount = lf == 0.0f ? 0.0 : lf == 50.0f ? half : lf == 75.0f ? 0.5 * full + 0.5 * half : full;
            // The final 0.5 is the mix of 50 %, which scales the whole curve in decibels,
            // including the base curve and the constant.
            double const expected = (amount + lookup(toneBaseCurve(), f) + 1.32) * 0.5;
            EXPECT_NEAR(dsp.getToneTargetDb()[b], expected, 1e-9) << "lf " << lf << " at " << f << " Hz";
        }
        // A block without an lf or mix change designs nothing.
        unsigned const designs = dsp.getToneDesignCount();
        render->render({Signal(256, 0.0f)}, nullptr, {256});
        EXPECT_EQ(dsp.getToneDesignCount(), designs);
        // A mix change alters the target curve, so it must cause a new design, and exactly one.
        render->parameters[pMix] = 60.0f;
        render->render({Signal(256, 0.0f)}, nullptr, {256});
        EXPECT_EQ(dsp.getToneDesignCount(), designs + 1);
    }
}

// ---- Wow and flutter --------------------------------------------------------------------------

TEST(ProductChain, WowOffIsAPureDelay)
{
    struct Case
    {
        float wf, wfm;
        unsigned factor, delay;
    };
    // Either no amount or no wow mix turns the modulation off, and what remains is the fixed
    // delay: 4 samples without a factor and 2 with either factor.
    for (Case const c : {Case{0, 100, 0, 4}, Case{50, 0, 0, 4}, Case{0, 100, 4, 2}, Case{50, 0, 2, 2}})
    {
        StageRig rig(48000.0 * std::max(1u, c.factor), 256 * std::max(1u, c.factor), 2, c.factor);
        rig.set(pWf, c.wf);
        rig.set(pWfm, c.wfm);
        rig.dsp.reset();
        std::vector<double> in(256, 0.0), out(256);
        in[10] = 1.0;
        rig.run(in.data(), out.data(), 256, Access::wow);
        // The impulse must arrive as exactly 1.0 at one sample, 14 or 12, with exact zeros around
        // it, so the off state may not interpolate or filter.
        for (unsigned i = 0; i < 256; ++i)
            EXPECT_EQ(out[i], i == 10 + c.delay ? 1.0 : 0.0) << "wf " << c.wf << " wfm " << c.wfm << " at " << i;
    }
}

TEST(ProductChain, WowAtFortyFiveRpmBendsPitchByAboutThreePercent)
{
    double const rate = 48000.0;
    StageRig rig(rate, 512, 1);
    rig.set(pWf, 50.0f);
    rig.set(pWfs, 1.0f);
    rig.dsp.reset();
    // 1.5 s cut to whole blocks gives 140 blocks, or 71680 samples. One turn at 45 rpm takes 1.33
    // s or 64000 samples, so the output covers a full cycle with its largest bend in both
    // directions.
    unsigned const total = unsigned(1.5 * rate) / 512 * 512;
    Signal const tone = tnwtest::sine(total, 3150.0, rate, 0.5f);
    std::vector<double> in(512), out(512), y;
    for (unsigned k = 0; k < total; k += 512)
    {
        std::copy(tone.begin() + k, tone.begin() + k + 512, in.begin());
        rig.run(in.data(), out.data(), 512, Access::wow);
        y.insert(y.end(), out.begin(), out.end());
    }
    // Rising zero crossings, interpolated; frequency over 8 periods at a time.
    std::vector<double> crossings;
    // A crossing lies between a negative sample and the next one that is not negative, at the
    // point where a straight line between them is zero. For -1 and 3 that is a quarter of a sample
    // after the first.
    for (std::size_t i = 1; i < y.size(); ++i)
        if (y[i - 1] < 0.0 && y[i] >= 0.0)
            crossings.push_back(double(i - 1) + y[i - 1] / (y[i - 1] - y[i]));
    double peak = 0.0;
    for (std::size_t i = 8; i < crossings.size(); ++i)
    {
        // Eight periods at 3150 Hz span about 122 samples. That is long enough to reduce the error
        // of single crossings and very short against the wow's cycle, so the result follows the
        // momentary pitch.
        double const f = 8.0 * rate / (crossings[i] - crossings[i - 8]);
        peak = std::max(peak, std::abs(f / 3150.0 - 1.0));
    }
    EXPECT_GT(peak, 0.026);
    EXPECT_LT(peak, 0.033);
}

// The wow's delay swings from nothing to its full depth (at the defaults, 15 % at 33 1/3 rpm, up to
// about 180 samples at 48 kHz) on top of the fixed 4 samples that the latency counts: it is the
// modulation itself, so it is not reported. The master mix scales the wow's depth: at 50 % the
// impulse arrives once, half as late beyond the fixed delay, and no undelayed copy comes with it
// that would comb against the delayed one.
TEST(ProductChain, WowDelaysBeyondTheLatencyAndTheMasterMixScalesItsDepth)
{
    struct Arrival
    {
        double delay;   // of the largest sample, beyond the fixed 4
        double share;   // of the energy within 4 samples of it
        double atFixed; // largest magnitude 4 samples after the impulse
    };
    auto arrival = [](float mix) {
        double const rate = 48000.0;
        StageRig rig(rate, 512, 1);
        rig.set(pMix, mix);
        rig.dsp.reset();
        // The impulse at a quarter of the wow's cycle, where its wave is at half its depth.
        unsigned const at = unsigned(0.25 / 0.5555555820465088 * rate);
        std::vector<double> in(512), out(512), y;
        // Whole blocks are run until at least 1024 samples after the impulse, far more than the
        // largest delay expected, so the delayed impulse is in the output complete.
        for (unsigned k = 0; k < at + 1024; k += 512)
        {
            for (unsigned i = 0; i < 512; ++i)
                in[i] = k + i == at ? 1.0 : 0.0;
            rig.run(in.data(), out.data(), 512, Access::wow);
            y.insert(y.end(), out.begin(), out.end());
        }
        // The search starts at the impulse itself, since nothing can arrive earlier. The energy is
        // summed over the same stretch, so the share below compares the arrival with everything
        // that came out.
        std::size_t peak = at;
        double total = 0.0;
        for (std::size_t i = at; i < y.size(); ++i)
        {
            total += y[i] * y[i];
            if (std::abs(y[i]) > std::abs(y[peak]))
                peak = i;
        }
        // Interpolation spreads the delayed impulse over a few samples, so the energy is taken
        // from the nine samples around the peak. A share near 1 means a single arrival.
        double near = 0.0;
        for (std::size_t i = peak - 4; i <= peak + 4; ++i)
            near += y[i] * y[i];
        return Arrival{double(peak - at) - 4.0, near / total, std::abs(y[at + 4])};
    };
    Arrival const full = arrival(100.0f), half = arrival(50.0f);
    // About 179 samples. At a quarter of the cycle the impulse should be half of that late, about
    // 89 samples, and with the mix at 50 % about 45. The margin of 3 samples covers the peak
    // falling on a whole sample.
    double const depth = 0.15 * 13.8 * 48.0 / 0.5555555820465088; // the wow's full swing in samples
    EXPECT_NEAR(full.delay, depth / 2, 3.0);
    EXPECT_NEAR(half.delay, depth / 4, 3.0);
    for (Arrival const& a : {full, half})
    {
        EXPECT_GT(a.share, 0.99);
        EXPECT_LT(a.atFixed, 1e-3);
    }
}

// ---- Listen -----------------------------------------------------------------------------------

TEST(ProductChain, ListenHearsTheKeyDelayedByTheLatency)
{
    auto render = makeProductDsp(48000, 512, 2, 2, 2, false);
    render->parameters[pScl] = 1.0f;
    render->parameters[pSce] = 100.0f;                   // the key is the sidechain alone
    render->parameters[param::digitalRefLevel] = -30.0f; // a digital reference of +12 dB, removed again
    std::size_t const length = 24000;
    Signal const main = tnwtest::sine(length, 440.0, 48000.0, 0.5f);
    std::vector<Signal> const sc{tnwtest::pinkNoise(length, 3, 0.1f), tnwtest::pinkNoise(length, 4, 0.1f)};
    auto out = render->render({main, main}, &sc, tnwtest::varyingBlocks());
    unsigned const D = render->latency();
    // The comparison starts after 18000 samples, which gives switches and ramps time to settle,
    // and covers the remaining 6000. Each output sample is held against its own channel's key, so
    // swapped channels or any of the main signal would fail.
    for (unsigned c = 0; c < 2; ++c)
        for (std::size_t i = std::size_t(0.375 * 48000); i < length; ++i)
            ASSERT_NEAR(out[c][i], sc[c][i - D], 1e-6) << "channel " << c << " sample " << i;
}

// ---- Block sizes and allocation ---------------------------------------------------------------

TEST(ProductChain, BlockPatternDoesNotChangeTheResult)
{
    // The same noise in both objects: the crunch picks its curve by the sign of the signal, so even
    // noise at -96 dB decides a curve where the signal crosses zero.
    std::size_t const length = 12000;
    Signal const x = tnwtest::pinkNoise(length, 11, 0.1f);
    Signal const y = tnwtest::sine(length, 220.0, 48000.0, 0.1f);
    auto blocks = makeProductDsp(48000, 512, 2, 2, 0, false);
    auto varying = makeProductDsp(48000, 512, 2, 2, 0, false);
    Access::copyNoise(blocks->dsp(), varying->dsp());
    std::vector<Signal> results[2];
    for (auto* render : {blocks.get(), varying.get()})
    {
        // At this setting the noise level target is about 6e-8, well below the 1e-6 allowed at the
        // end, so the noise itself cannot fail the comparison. Crunch and wow phase are set away
        // from zero to bring those stages into it.
        render->parameters[pLfng] = -96.0f;
        render->parameters[pLfc] = 60.0f;
        render->parameters[pWfp] = 45.0f;
    }
    results[0] = blocks->render({x, y}, nullptr, {512});
    results[1] = varying->render({x, y}, nullptr, tnwtest::varyingBlocks());
    for (unsigned c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_NEAR(results[0][c][i], results[1][c][i], 1e-6) << "channel " << c << " sample " << i;
}

TEST(ProductChain, SteadyBlocksSoundAsBlocksThatDecideAfresh)
{
    // Long settled stretches between moves of every kind (targets, ramps that end, the tilt's
    // filter, the key's blend and audition, the lo-fi paths heard and unheard, a reset, blocks
    // longer than the last and a sidechain that comes and goes): the object that runs steady blocks
    // on its plan sounds bit for bit as one that decides every block afresh.
    struct Move
    {
        // The position is in samples at the host rate, so the same list serves both modes. The
        // list must be in ascending order, because the loop below only looks at the next move.
        std::size_t at;
        unsigned index;
        float value;
    };
    std::vector<Move> const moves{
        {4000, pCm, 80.0f},    {9000, pLft, 1.0f},   {15000, pSct, 60.0f}, {21000, pSce, 50.0f}, {26000, pScl, 1.0f},
        {31000, pScl, 0.0f},   {36000, pSce, 0.0f},  {41000, pLft, 0.0f},  {46000, pWfp, 30.0f}, {50000, pLfc, 70.0f},
        {54000, pDrl, -24.0f}, {58000, pMix, 60.0f}, {62000, pSct, 0.0f},  {66000, pWf, 0.0f},   {70000, pMix, 100.0f}};
    for (bool hq : {false, true})
        for (std::vector<unsigned> const& pattern :
             {std::vector<unsigned>{16}, std::vector<unsigned>{100}, tnwtest::varyingBlocks()})
        {
            SCOPED_TRACE(testing::Message() << (hq ? "HQ, " : "") << "blocks from " << pattern[0]);
            auto steady = makeProductDsp(48000, 512, 2, 2, 2, hq);
            auto afresh = makeProductDsp(48000, 512, 2, 2, 2, hq);
            Access::copyNoise(steady->dsp(), afresh->dsp());
            // Length grows with the factor and the sine frequencies shrink by it, so the
            // higher-rate run covers the same time and hears the same pitches as the one at host
            // rate.
            std::size_t const length = 76000 * steady->factor();
            std::vector<Signal> const in{tnwtest::pinkNoise(length, 5, 0.2f),
                                         tnwtest::sine(length, 440.0 / steady->factor(), 48000.0, 0.3f)};
            std::vector<Signal> const key(2, tnwtest::sine(length, 90.0 / steady->factor(), 48000.0, 0.5f));
            std::vector<Signal> outSteady(2, Signal(length)), outAfresh(2, Signal(length));
            std::size_t offset = 0, next = 0;
            bool wasReset = false;
            for (std::size_t k = 0; offset < length; ++k)
            {
                std::size_t const position = offset / steady->factor();
                // Applies each move that is due by the start of this block, to both objects alike.
                // A move whose position falls inside a block waits for the next one.
                for (; next < moves.size() && moves[next].at <= position; ++next)
                    for (auto* render : {steady.get(), afresh.get()})
                        render->parameters[moves[next].index] = moves[next].value;
                // The reset falls in a settled stretch between the moves at 9000 and 15000, and
                // the flag keeps it to a single time.
                if (position >= 13000 && !wasReset)
                {
                    wasReset = true;
                    for (auto* render : {steady.get(), afresh.get()})
                    {
                        vTNW_dazftzSentry sentry;
                        render->dsp().reset();
                    }
                }
                // The block is limited three ways: by the pattern scaled to the processing rate,
                // by the largest block the object takes, and by what is left of the signal.
                unsigned const n = unsigned(std::min<std::size_t>(
                    std::min(pattern[k % pattern.size()] * steady->factor(), steady->maxBlock()), length - offset));
                bool const keyActive = position < 44000 || position >= 48000;
                steady->processBlock(in, &key, outSteady, offset, n, keyActive);
                // Marks only the second object, before each of its blocks, so it decides
                // everything anew while the first may go on with its settled plan.
                Access::unsettle(afresh->dsp());
                afresh->processBlock(in, &key, outAfresh, offset, n, keyActive);
                offset += n;
            }
            for (unsigned c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < length; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(outSteady[c][i]),
                              std::bit_cast<std::uint32_t>(outAfresh[c][i]))
                        << "channel " << c << " sample " << i;
        }
}

TEST(ProductChain, ProcessingResetAndPlaybackStartAllocateNothing)
{
    for (bool hq : {false, true})
    {
        auto render = makeProductDsp(48000, 512, 2, 2, 2, hq);
        std::size_t const length = 4096 * render->factor();
        Signal const x = tnwtest::pinkNoise(length, 5, 0.2f);
        std::vector<Signal> const in{x, x}, sc{x, x};
        std::vector<Signal> out(2, Signal(length));
        // Plays the whole signal in blocks of varying length; withKey marks the sidechain as
        // active or not throughout the pass.
        auto run = [&](bool withKey) {
            std::size_t offset = 0;
            for (std::size_t k = 0; offset < length; ++k)
            {
                unsigned const n = unsigned(std::min<std::size_t>(
                    tnwtest::varyingBlocks()[k % tnwtest::varyingBlocks().size()] * render->factor(), length - offset));
                render->processBlock(in, &sc, out, offset, n, withKey);
                offset += n;
            }
        };
        // The first pass runs before the count is taken, so work done only once at the start is
        // not charged to steady processing.
        run(true); // first designs and switches
        std::size_t const before = allAllocations();
        // Six passes move the tilt, listen, speed and lo-fi type back and forth while the amount
        // and input gain rise, and pass 4 runs without the key, so redesigns and stage switches
        // happen inside the counted stretch.
        for (unsigned step = 0; step < 6; ++step)
        {
            render->parameters[pLf] = float(10 * step);
            render->parameters[pSct] = step % 2 ? -60.0f : 40.0f;
            render->parameters[pScl] = float(step % 2);
            render->parameters[pWfs] = float(step % 3);
            render->parameters[pLft] = float(step % 3);
            render->parameters[pIn] = float(step);
            run(step != 4);
        }
        // The reset and the playback start are also within the count, since the comparison comes
        // after them.
        render->dsp().reset();
        render->dsp().onPlaybackStarted();
        EXPECT_EQ(allAllocations(), before) << (hq ? "HQ" : "host rate");
    }
}

} // namespace
