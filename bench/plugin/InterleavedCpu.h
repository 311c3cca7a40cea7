// CPU per second of audio of several plug-in instances ("lanes": a plug-in at one block size),
// measured so that load from elsewhere on the machine falls on every lane alike: the programme is
// cut into chunks of about half a second, each round runs every lane through the whole programme
// chunk by chunk (all lanes take chunk 1, then all take chunk 2, ...), and the thread CPU clock is
// read once per chunk, never per block (one read costs about as much as a short block of a small
// plug-in). The order of the lanes within a chunk turns with every chunk and round.
#pragma once

#include "bench/plugin/PluginSet.h"
#include "tools/lv2render/Lv2Host.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pluginbench
{
class InterleavedCpu
{
public:
    struct Lane
    {
        Plugin const* plugin;
        std::uint32_t block;
        std::unique_ptr<HaldenLv2::Host> host;
        /// Microseconds of CPU per second of audio, one entry per recorded round.
        std::vector<double> usPerSecond;
    };

    /// Stereo programme (the sidechain inputs, where a plug-in has them, get the same signal);
    /// its length must be a whole number of chunks, and a chunk a whole number of every block.
    InterleavedCpu(std::shared_ptr<HaldenLv2::World> world, std::vector<float> const& left,
                   std::vector<float> const& right, std::uint32_t chunk);

    /// A lane for `plugin` at `block`; null when the plug-in is not installed.
    Lane const* add(Plugin const& plugin, std::uint32_t block);
    /// One pass over the programme that is not recorded (with HQ on, the switch happens here).
    void warmUp();
    /// One recorded round.
    void round();

    std::size_t roundsRecorded() const noexcept { return rounds; }

private:
    /// Runs one chunk of the programme from `start` through a lane; thread CPU seconds.
    double runChunk(Lane& lane, std::size_t start);
    void pass(bool record);

    std::shared_ptr<HaldenLv2::World> world;
    std::vector<float> const& left;
    std::vector<float> const& right;
    std::uint32_t chunk;
    std::vector<std::unique_ptr<Lane>> lanes;
    std::size_t rounds = 0;
    std::size_t turn = 0;
};

/// The cost of one run() call whatever its length, in microseconds: least squares over the blocks
/// of CPU per second of audio against calls per second.
double fixedCostPerCall(std::vector<std::uint32_t> const& blocks, std::vector<double> const& usPerSecond);
} // namespace pluginbench
