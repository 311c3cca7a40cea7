// Long blocks in chunks: a DSP host prepared for a long maximum block runs each block as chunks of
// the chunk length (HostConfig::chunkLength), so a long block sounds exactly as the same audio
// handed over in those chunks to a host prepared for short blocks, each meter reports once per
// block what its chunks report together, and preparing for a long maximum block takes no more
// memory than preparing for the chunk. The product's chain is used throughout, with every stage at
// work and its noise drawn from a fixed seed.
#include "dsp/MeterMessaging.h"

#include "product/defs/MeterIds.h"
#include "product/defs/TNWParameterTable.h"
#include "product/dsp/TNW0002DSP.h"
#include "product/dsp/TNWPublicDSP.h"

#include "tests/dsp/AlignedAllocationCounter.h"
#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Signals = std::vector<std::vector<float>>;
using Parameters = std::array<float, parameterCount>;

constexpr double rate = 48000.0;
constexpr unsigned chunk = unsigned(TNWAbstractDSP::HostConfig::maxChunkLength);
/// The length of the inputs: every run here is shorter.
constexpr std::size_t inputLength = 32768;

TNWPublicDSP::DSPFactory seededFactory()
{
    return {[](TNWAbstractDSP::HostConfig const& config, unsigned factor) -> std::shared_ptr<TNWAbstractDSP> {
                return std::make_shared<TNW0002DSP>(config, factor, TNW0002DSP::NoiseSeed{4242u});
            },
            [](TNWAbstractDSP::HostConfig const& config, unsigned factor) {
                return TNW0002DSP::latencyFor(config, factor);
            }};
}

/// Every stage at work: compression on an external key through the tilt, wow and flutter with a
/// phase lead, a lo-fi type with noise and crunch.
Parameters busySetting(bool hq)
{
    Parameters p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = parameterSpecs[i].defaultValue;
    p[param::hqMode] = hq ? 1.0f : 0.0f;
    p[param::compressionAmount] = 80.0f;
    p[param::compAttack] = 0.4f;
    p[param::compStereoLink] = 0.0f;
    p[param::sidechainExternal] = 40.0f;
    p[param::sidechainTilt] = 60.0f;
    p[param::wowFlutterAmount] = 60.0f;
    p[param::wowFlutterPhase] = 90.0f;
    p[param::loFiAmount] = 70.0f;
    p[param::loFiType] = 1.0f;
    p[param::loFiNoiseGain] = 6.0f;
    p[param::loFiCrunch] = 50.0f;
    return p;
}

/// What changes from the second block on (ramps that run across chunk and block boundaries).
void changeSetting(Parameters& p)
{
    p[param::compressionAmount] = 30.0f;
    p[param::loFiType] = 2.0f;
    p[param::wowFlutterSpeed] = 2.0f;
    p[param::inputGain] = 4.0f;
}

Signals const& mainInput()
{
    static Signals const signal = [] {
        std::size_t const length = inputLength;
        Signals s{tnwtest::pinkNoise(length, 3u, 0.2f), tnwtest::pinkNoise(length, 5u, 0.2f)};
        tnwtest::Signal const tone = tnwtest::sine(length, 220.0, rate, 0.3f);
        for (std::size_t i = 0; i < length; ++i)
            s[0][i] += tone[i];
        return s;
    }();
    return signal;
}

Signals const& keyInput()
{
    static Signals const signal = [] {
        std::size_t const length = inputLength;
        tnwtest::Signal const thump = tnwtest::square(length, 3.0, rate, 0.5f);
        return Signals{thump, tnwtest::pinkNoise(length, 9u, 0.3f)};
    }();
    return signal;
}

/// A stereo host with a stereo key, driven in place (the output written over the input), the
/// parameters handed over before every call as the processor hands them.
class InPlaceHost
{
public:
    InPlaceHost(int maxBlock, bool hq)
        : host(tnwtest::hostConfig(rate, maxBlock, 2, 2, 2), hq, seededFactory()),
          io(2, unsigned(maxBlock)),
          key(2, unsigned(maxBlock))
    {
    }

    /// n samples from `offset` of the inputs into `out`; `position` as the processor would set it
    /// for a part it runs as several calls (a lone part when left out).
    void run(Parameters const& parameters, std::size_t offset, unsigned n, Signals& out, bool continues = false,
             bool ends = true)
    {
        ASSERT_LE(offset + n, inputLength);
        for (unsigned c = 0; c < 2; ++c)
        {
            std::copy_n(mainInput()[c].begin() + std::ptrdiff_t(offset), n, io.channel(c));
            std::copy_n(keyInput()[c].begin() + std::ptrdiff_t(offset), n, key.channel(c));
        }
        host.blockStarting();
        for (int i = 0; i < parameterCount; ++i)
            host.setParameter(i, parameters[std::size_t(i)], TNWAbstractDSP::ParameterTransform::none);
        if (continues || !ends)
            host.setNextCallPosition(continues, ends);
        host.processBlock(io, io, key, n, true);
        for (unsigned c = 0; c < 2; ++c)
            std::copy_n(io.channel(c), n, out[c].begin() + std::ptrdiff_t(offset));
    }

    TNWPublicDSP host;
    TNWAudioBuffer<float> io, key;
};

struct LongCase
{
    int maxBlock;
    bool hq;
    std::vector<unsigned> blocks;
};

std::string name(LongCase const& c)
{
    std::string s = "max ";
    s += std::to_string(c.maxBlock);
    s += c.hq ? " HQ, blocks" : ", blocks";
    for (unsigned b : c.blocks)
    {
        s += ' ';
        s += std::to_string(b);
    }
    return s;
}

std::size_t total(std::vector<unsigned> const& blocks)
{
    std::size_t sum = 0;
    for (unsigned b : blocks)
        sum += b;
    return sum;
}

/// The chunks a host prepared for long blocks runs each block in.
std::vector<std::vector<unsigned>> chunksOf(std::vector<unsigned> const& blocks)
{
    std::vector<std::vector<unsigned>> out;
    for (unsigned b : blocks)
    {
        std::vector<unsigned> chunked;
        for (unsigned start = 0; start < b; start += chunk)
            chunked.push_back(std::min(chunk, b - start));
        out.push_back(chunked);
    }
    return out;
}

std::vector<LongCase> const& longCases()
{
    static std::vector<LongCase> const all{
        {8192, false, {8192, 8192, 4099, 1, 777, 8192}},
        {4099, false, {4099, 4099, 4099, 513}},
        {8192, true, {8192, 4099, 8192, 33}},
        {4099, true, {4099, 4099, 1000}},
    };
    return all;
}

TEST(HostChunks, LongBlocksSoundAsTheSameAudioInChunks)
{
    for (LongCase const& c : longCases())
    {
        SCOPED_TRACE(name(c));
        std::size_t const length = total(c.blocks);
        Parameters first = busySetting(c.hq);
        Parameters later = first;
        changeSetting(later);

        InPlaceHost whole(c.maxBlock, c.hq);
        Signals long_(2, std::vector<float>(length, 0.0f));
        std::size_t offset = 0;
        for (std::size_t k = 0; k < c.blocks.size(); ++k)
        {
            whole.run(k == 0 ? first : later, offset, c.blocks[k], long_);
            offset += c.blocks[k];
        }

        InPlaceHost chunked(int(chunk), c.hq);
        Signals short_(2, std::vector<float>(length, 0.0f));
        offset = 0;
        std::vector<std::vector<unsigned>> const chunks = chunksOf(c.blocks);
        for (std::size_t k = 0; k < chunks.size(); ++k)
            for (unsigned n : chunks[k])
            {
                chunked.run(k == 0 ? first : later, offset, n, short_);
                offset += n;
            }

        double largest = 0.0;
        std::size_t where = 0;
        for (unsigned ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < length; ++i)
                if (double const d = std::abs(double(long_[ch][i]) - double(short_[ch][i])); !(d <= largest))
                {
                    largest = d;
                    where = i;
                }
        EXPECT_LE(largest, 1e-6) << "largest difference at sample " << where;
        // Not a pair of silences: the chain sounds.
        EXPECT_GT(tnwtest::rms(long_[0]), 0.01);
    }
}

/// Every record the chain's five meters publish, in order.
struct MeterLog
{
    explicit MeterLog(TNWPublicDSP& host, unsigned capacity) : messaging(host.getActiveDSP()->meterMessaging)
    {
        for (std::uint32_t meter :
             {std::uint32_t(MeterId::Input), std::uint32_t(MeterId::Output), std::uint32_t(MeterId::Sidechain)})
            messaging->registerConsumer<SharedMeterTypes::TNWAudioBufferMeter<double>>(
                meter,
                [this, meter](MeterData const& r) {
                    auto const& block = static_cast<SharedMeterTypes::TNWAudioBufferMeter<double> const&>(r);
                    std::vector<double> samples(block.buffer->channel(0), block.buffer->channel(0) + block.numSamples);
                    audio[meter].push_back(samples);
                },
                2u, capacity);
        messaging->registerConsumer<SharedMeterTypes::DataPoint<float>>(
            MeterId::GainReduction, [this](MeterData const& r) {
                reduction.push_back(static_cast<SharedMeterTypes::DataPoint<float> const&>(r).value);
            });
        messaging->registerConsumer<SharedMeterTypes::DataArray<float>>(
            MeterId::DigitalReference,
            [this](MeterData const& r) {
                auto const& a = static_cast<SharedMeterTypes::DataArray<float> const&>(r);
                reference.push_back({a.values[0], a.values[1]});
            },
            2u);
        messaging->open();
    }

    std::shared_ptr<MeterMessaging> messaging;
    std::array<std::vector<std::vector<double>>, MeterId::count> audio;
    std::vector<float> reduction;
    std::vector<std::array<float, 2>> reference;
};

TEST(HostChunks, EachMeterReportsOncePerBlockWhatItsChunksReportTogether)
{
    for (bool const hq : {false, true})
    {
        SCOPED_TRACE(hq ? "HQ" : "host rate");
        std::vector<unsigned> const blocks{8192, 4099, 8192};
        std::size_t const length = total(blocks);
        // Linked: the reduction reported is channel 0's, so the block's is the least of its chunks'.
        Parameters setting = busySetting(hq);
        setting[param::compStereoLink] = 1.0f;
        unsigned const factor = hq ? 4u : 1u;

        InPlaceHost whole(8192, hq);
        MeterLog longLog(whole.host, 8192u * factor);
        InPlaceHost chunked(int(chunk), hq);
        MeterLog shortLog(chunked.host, chunk * factor);
        Signals out(2, std::vector<float>(length, 0.0f));
        std::vector<std::vector<unsigned>> const chunks = chunksOf(blocks);
        std::size_t offset = 0;
        for (std::size_t k = 0; k < blocks.size(); ++k)
        {
            SCOPED_TRACE("block " + std::to_string(k));
            whole.run(setting, offset, blocks[k], out);
            longLog.messaging->dispatch();
            std::size_t const shortBefore = shortLog.reduction.size();
            std::size_t chunkOffset = offset;
            for (unsigned n : chunks[k])
            {
                chunked.run(setting, chunkOffset, n, out);
                chunkOffset += n;
            }
            shortLog.messaging->dispatch();
            offset += blocks[k];

            // One record per meter for the block.
            ASSERT_EQ(longLog.reduction.size(), k + 1);
            ASSERT_EQ(longLog.reference.size(), k + 1);
            for (std::uint32_t meter :
                 {std::uint32_t(MeterId::Input), std::uint32_t(MeterId::Output), std::uint32_t(MeterId::Sidechain)})
            {
                ASSERT_EQ(longLog.audio[meter].size(), k + 1) << "meter " << meter;
                // The block's record is its chunks' records end to end.
                std::vector<double> joined;
                for (std::size_t j = shortBefore; j < shortLog.audio[meter].size(); ++j)
                    joined.insert(joined.end(), shortLog.audio[meter][j].begin(), shortLog.audio[meter][j].end());
                EXPECT_EQ(joined.size(), std::size_t(blocks[k]) * factor) << "meter " << meter;
                EXPECT_EQ(longLog.audio[meter][k], joined) << "meter " << meter;
            }
            // The largest reduction of the chunks, and the peak level over all of them with the
            // block's length.
            ASSERT_EQ(shortLog.reduction.size() - shortBefore, chunks[k].size());
            float const largest =
                *std::min_element(shortLog.reduction.begin() + std::ptrdiff_t(shortBefore), shortLog.reduction.end());
            EXPECT_EQ(longLog.reduction[k], largest);
            EXPECT_LT(largest, -0.5f); // the compressor works
            float peak = -1000.0f;
            for (std::size_t j = shortBefore; j < shortLog.reference.size(); ++j)
                peak = std::max(peak, shortLog.reference[j][0]);
            EXPECT_EQ(longLog.reference[k][0], peak);
            EXPECT_EQ(longLog.reference[k][1], float(blocks[k] * factor)); // at the object's rate
        }
        // The host's meter value follows the block's largest reduction.
        float const g = longLog.reduction.back();
        EXPECT_NEAR(whole.host.getActiveDSP()->getHostMeterValues()[0], 1.0f - std::exp(g * 0.11512925f), 1e-6);
    }
}

TEST(HostChunks, CallsThatCarryOnOnePartReportOnce)
{
    // The processor's way of running a long part: several calls, the host told where each stands.
    InPlaceHost host(int(chunk), false);
    MeterLog log(host.host, chunk);
    Parameters const setting = busySetting(false);
    Signals out(2, std::vector<float>(4 * chunk, 0.0f));
    host.run(setting, 0, chunk, out, false, false);
    host.run(setting, chunk, chunk, out, true, false);
    host.run(setting, 2 * chunk, 100, out, true, true);
    host.run(setting, 2 * chunk + 100, 50, out); // a part of its own
    log.messaging->dispatch();
    EXPECT_EQ(log.reduction.size(), 2u);
    ASSERT_EQ(log.reference.size(), 2u);
    EXPECT_EQ(log.reference[0][1], float(2 * chunk + 100));
    EXPECT_EQ(log.reference[1][1], 50.0f);
    ASSERT_EQ(log.audio[MeterId::Output].size(), 2u);
    // The record holds what fits of the part (capacity one chunk here), and says so.
    EXPECT_EQ(log.audio[MeterId::Output][0].size(), std::size_t(chunk));
    EXPECT_EQ(log.audio[MeterId::Output][1].size(), 50u);
}

TEST(HostChunks, PreparingForALongMaximumBlockTakesNoMoreMemoryThanForTheChunk)
{
    // Bytes asked of the allocators while a host is built (its object, buffers, converters and
    // worker); the objects are released before the next count.
    auto bytesToBuild = [](int maxBlock, bool hq) {
        std::size_t const before = allBytes();
        auto host = std::make_unique<TNWPublicDSP>(tnwtest::hostConfig(rate, maxBlock, 2, 2, 2), hq);
        return allBytes() - before;
    };
    for (bool const hq : {false, true})
    {
        SCOPED_TRACE(hq ? "HQ" : "host rate");
        // The first build also fills the tables every instance shares: not counted.
        bytesToBuild(int(chunk), hq);
        std::size_t const atChunk = bytesToBuild(int(chunk), hq);
        for (int const maxBlock : {1024, 4099, 8192})
            EXPECT_LE(bytesToBuild(maxBlock, hq), atChunk) << "maximum block " << maxBlock;
        // And a shorter maximum block takes less.
        EXPECT_LT(bytesToBuild(64, hq), atChunk);
    }
}

} // namespace
