// The plug-ins bench_plugin measures: ours (HQ off and HQ on) and three peers run through our LV2
// host's core, and where lilv looks for them.
#pragma once

#include "product/defs/TNWParameterTable.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pluginbench
{
constexpr double rate = 48000.0;

struct Plugin
{
    char const* label;
    char const* uri;
    std::map<std::string, float> controls;
    std::optional<float> hq; ///< our HQ Mode, sent as a parameter before the first block
};

/// The property through which `hq` reaches our plug-in: its parameter's URI.
inline std::string hqProperty(Plugin const& plugin)
{
    return std::string(plugin.uri) + ":" + std::to_string(int(param::hqMode));
}

enum PluginId : unsigned
{
    oursHqOff,
    oursHqOn,
    lspCompressor,
    calfVinyl,
    calfCompressor,
    pluginCount
};

/// Indexed by PluginId: ours with default parameters, HQ off and on; LSP Compressor Stereo
/// (defaults), Calf Vinyl (drone and aging 0.5) and Calf Compressor (defaults).
std::vector<Plugin> const& plugins();

/// Our LV2 from the build tree first, then the system folders where Debian installs the peers; the
/// user's ~/.lv2 is left out, so that an installed copy of ours is never measured instead. Set
/// before the first lilv world is made.
void useBuildTreeLv2();
} // namespace pluginbench
