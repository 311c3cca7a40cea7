/*
 * Feeds one stereo programme to a set of plug-in hosts and stores each one's CPU use per recorded
 * round. Lanes are added first, then warmUp() and round() both go through pass(), which hands
 * single chunks to runChunk(). Adding every lane before the first round keeps entry r of all lanes
 * in the same round, so ratios can be formed within it. fixedCostPerCall() stands apart and works
 * on the figures of several block sizes.
 */
#include "bench/plugin/InterleavedCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace pluginbench
{
InterleavedCpu::InterleavedCpu(std::shared_ptr<HaldenLv2::World> w, std::vector<float> const& l,
                               std::vector<float> const& r, std::uint32_t chunkLength)
    : world(std::move(w)),
      left(l),
      right(r),
      chunk(chunkLength)
{
    // Zero is tested first because the remainder below divides by it. left and right are
    // references, so the caller's vectors must outlive this object.
    if (chunk == 0 || left.size() != right.size() || left.size() % chunk != 0)
        throw std::invalid_argument("the programme must be a whole number of chunks");
}

InterleavedCpu::Lane const* InterleavedCpu::add(Plugin const& plugin, std::uint32_t block)
{
    if (block == 0 || chunk % block != 0)
        throw std::invalid_argument("a chunk must be a whole number of blocks");
    if (!world->has(plugin.uri))
        return nullptr;
    auto lane = std::make_unique<Lane>();
    lane->plugin = &plugin;
    lane->block = block;
    lane->host = std::make_unique<HaldenLv2::Host>(world, plugin.uri, rate, block, plugin.controls);
    if (plugin.hq)
        lane->host->setProperty(hqProperty(plugin), *plugin.hq);
    lanes.push_back(std::move(lane));
    // Stays valid as more lanes are added: the vector holds pointers, so its growth does not move
    // the Lane.
    return lanes.back().get();
}

double InterleavedCpu::runChunk(Lane& lane, std::size_t start)
{
    HaldenLv2::Host& host = *lane.host;
    std::uint32_t const block = lane.block;
    float const* source[2] = {left.data(), right.data()};
    double const begin = HaldenLv2::threadCpuSeconds();
    for (std::size_t offset = start; offset < start + chunk; offset += block)
    {
        // Inputs alternate left and right; a mono plug-in gets the left channel.
        for (std::size_t c = 0; c < host.mainInputCount(); ++c)
            std::copy_n(source[c % 2] + offset, block, host.mainInput(c));
        for (std::size_t c = 0; c < host.sidechainInputCount(); ++c)
            std::copy_n(source[c % 2] + offset, block, host.sidechainInput(c));
        host.run(block);
    }
    double const cpu = HaldenLv2::threadCpuSeconds() - begin;
    benchmark::DoNotOptimize(host.output(0)[0]);
    return cpu;
}

void InterleavedCpu::pass(bool record)
{
    std::vector<double> cpu(lanes.size(), 0.0);
    for (std::size_t start = 0; start < left.size(); start += chunk, ++turn)
        for (std::size_t k = 0; k < lanes.size(); ++k)
        {
            // turn carries on across passes. With three lanes the order is 0, 1, 2, then 1, 2, 0.
            std::size_t const i = (k + turn) % lanes.size();
            cpu[i] += runChunk(*lanes[i], start);
        }
    if (!record)
        return;
    double const seconds = double(left.size()) / rate;
    // 1.024 ms of CPU over 10.24 s of audio is stored as 100.
    for (std::size_t i = 0; i < lanes.size(); ++i)
        lanes[i]->usPerSecond.push_back(cpu[i] * 1e6 / seconds);
    ++rounds;
}

void InterleavedCpu::warmUp() { pass(false); }

void InterleavedCpu::round() { pass(true); }

// At 48 kHz, blocks of 16 and 32 make 3000 and 1500 calls per second; 2500 and 1750 us then give
// 750 / 1500 = 0.5 us per call. At least two different block lengths are needed for a slope.
double fixedCostPerCall(std::vector<std::uint32_t> const& blocks, std::vector<double> const& usPerSecond)
{
    std::size_t const n = std::min(blocks.size(), usPerSecond.size());
    if (n < 2)
        return 0.0;
    // CPU per second of audio = per-sample cost + calls per second x cost per call: the slope of
    // a straight line through (calls per second, CPU per second). Fitted in this form every point
    // carries about the same noise; per call, the longest blocks' noise would swamp the fit.
    double meanX = 0.0, meanY = 0.0;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        x[i] = rate / double(blocks[i]);
        meanX += x[i] / double(n);
        meanY += usPerSecond[i] / double(n);
    }
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        sxy += (x[i] - meanX) * (usPerSecond[i] - meanY);
        sxx += (x[i] - meanX) * (x[i] - meanX);
    }
    return sxy / sxx;
}
} // namespace pluginbench
