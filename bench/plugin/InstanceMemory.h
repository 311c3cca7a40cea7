// Memory and instantiation of many instances of one plug-in in one process, measured in a child
// process of its own (bench_plugin started again with --instance-memory=<plug-in index>:<maximum
// block>), so that nothing else the benchmark holds is counted. The child loads one instance with
// the maximum block given, runs it for half a second of audio in blocks of that length, reads its
// resident and proportional set sizes, then loads and runs 31 more, timing each load (instantiation
// and activation), and reads them again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pluginbench
{
struct InstanceMemory
{
    unsigned instances = 0;                     ///< N of the second reading
    double rssOneKb = 0.0, rssManyKb = 0.0;     ///< VmRSS with 1 and with N instances
    double pssOneKb = 0.0, pssManyKb = 0.0;     ///< Pss of smaps_rollup with 1 and with N instances
    double firstLoadMs = 0.0;                   ///< the first instance (the library loads then)
    double loadMedianMs = 0.0, loadMinMs = 0.0; ///< instances 2 to N, wall clock
    double loadCpuMedianMs = 0.0;               ///< instances 2 to N, CPU of the whole process
    /// The audio port buffers our host gives each instance (maximum block x audio ports x 4
    /// bytes): resident with the instance, but the host's, which a real host shares between the
    /// plug-ins it runs.
    double hostBuffersKb = 0.0;

    double rssPerExtraMb() const { return (rssManyKb - rssOneKb) / double(instances - 1) / 1024.0; }
    double pssPerExtraMb() const { return (pssManyKb - pssOneKb) / double(instances - 1) / 1024.0; }
    /// The plug-in's own share: RSS per extra instance less the host's port buffers.
    double pluginPerExtraMb() const { return rssPerExtraMb() - hostBuffersKb / 1024.0; }
};

/// The option that makes bench_plugin a measuring child.
inline constexpr char const* instanceMemoryOption = "--instance-memory=";

/// The maximum block the instances are told when none is asked for.
inline constexpr std::uint32_t defaultMaximumBlock = 512;

/// Runs the child for plug-in `index` (PluginSet) at `maxBlock` and reads its result; empty when
/// the plug-in is not installed or the child failed.
std::optional<InstanceMemory> measureInstanceMemory(unsigned index, std::uint32_t maxBlock = defaultMaximumBlock);

/// The child's side: measures plug-in `index` at `maxBlock` and prints the result for the parent.
/// Exit status.
int instanceMemoryChild(unsigned index, std::uint32_t maxBlock);
} // namespace pluginbench
