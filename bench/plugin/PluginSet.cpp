/*
 * Holds the fixed table of measured plug-ins, built on first use, and replaces the process's LV2
 * search path.
 */
#include "bench/plugin/PluginSet.h"

#include <cstdlib>

namespace pluginbench
{
namespace
{
char const* const oursUri = "urn:tarnwell:halden-compressor-3";
} // namespace

std::vector<Plugin> const& plugins()
{
    // A new row needs its PluginId enumerator at the same position, before pluginCount: oursHqOn
    // is 1, so row 1 carries hq 1.0f.
    static std::vector<Plugin> const list{
        {"ours HQ off", oursUri, {}, 0.0f},
        {"ours HQ on", oursUri, {}, 1.0f},
        {"LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", {}, std::nullopt},
        {"Calf Vinyl", "http://calf.sourceforge.net/plugins/Vinyl", {{"drone", 0.5f}, {"aging", 0.5f}}, std::nullopt},
        {"Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor", {}, std::nullopt},
    };
    return list;
}

void useBuildTreeLv2()
{
    // The final 1 overwrites an LV2_PATH inherited from the environment.
    setenv("LV2_PATH", HALDEN_BUILD_LV2_DIR ":/usr/local/lib/lv2:/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2", 1);
}
} // namespace pluginbench
