#include "bench/plugin/InstanceMemory.h"

#include "bench/plugin/PluginSet.h"
#include "bench/support/TargetReport.h"
#include "tools/lv2render/Lv2Host.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pluginbench
{
namespace
{
constexpr unsigned instanceCount = 32;
/// Starts the child's result line (a plug-in may print lines of its own).
constexpr char const* resultMarker = "instance-memory ";

/// A "Name:   value kB" line of a /proc file, in kB; 0 when missing.
double procKb(char const* file, char const* name)
{
    std::ifstream in(file);
    std::string line;
    std::string const key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
        {
            std::istringstream fields(line.substr(key.size()));
            double kb = 0.0;
            fields >> kb;
            return kb;
        }
    return 0.0;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Half a second of a quiet tone through every input in blocks of `block`, so that the instance's
/// buffers are in use.
void runAudio(HaldenLv2::Host& host, std::uint32_t block)
{
    for (std::uint32_t done = 0; done < std::uint32_t(rate / 2); done += block)
    {
        for (std::size_t c = 0; c < host.mainInputCount(); ++c)
            for (std::uint32_t i = 0; i < block; ++i)
                host.mainInput(c)[i] = 0.1f * float((done + i) % 97) / 97.0f - 0.05f;
        host.run(block);
    }
}

/// Lets the plug-ins' own threads finish what the audio started (our HQ switch releases its
/// old object on a worker), then reads the sizes.
void settleAndRead(double& rss, double& pss)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rss = procKb("/proc/self/status", "VmRSS");
    pss = procKb("/proc/self/smaps_rollup", "Pss");
}
} // namespace

int instanceMemoryChild(unsigned index, std::uint32_t maxBlock)
{
    if (index >= plugins().size() || maxBlock == 0)
        return 2;
    Plugin const& plugin = plugins()[index];
    useBuildTreeLv2();
    HaldenLv2::setFlushDenormalsToZero();
    auto world = std::make_shared<HaldenLv2::World>();
    if (!world->has(plugin.uri))
        return 3;

    InstanceMemory m;
    m.instances = instanceCount;
    std::vector<std::unique_ptr<HaldenLv2::Host>> hosts;
    std::vector<double> wallMs, cpuMs;
    for (unsigned k = 0; k < instanceCount; ++k)
    {
        auto const wall = std::chrono::steady_clock::now();
        double const cpu = processCpuSeconds();
        hosts.push_back(std::make_unique<HaldenLv2::Host>(world, plugin.uri, rate, maxBlock, plugin.controls));
        double const ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
        if (k == 0)
            m.firstLoadMs = ms;
        else
        {
            wallMs.push_back(ms);
            cpuMs.push_back((processCpuSeconds() - cpu) * 1e3);
        }
        if (plugin.hq)
            hosts.back()->setProperty(hqProperty(plugin), *plugin.hq);
        runAudio(*hosts.back(), maxBlock);
        if (k == 0)
        {
            HaldenLv2::Host const& first = *hosts.back();
            std::size_t const audioPorts = first.mainInputCount() + first.sidechainInputCount() + first.outputCount();
            m.hostBuffersKb = double(audioPorts) * double(first.maxBlock()) * sizeof(float) / 1024.0;
            settleAndRead(m.rssOneKb, m.pssOneKb);
        }
    }
    settleAndRead(m.rssManyKb, m.pssManyKb);
    m.loadMedianMs = benchsupport::median(wallMs);
    m.loadMinMs = benchsupport::quantile(wallMs, 0.0);
    m.loadCpuMedianMs = benchsupport::median(cpuMs);
    std::printf("%s%u %.1f %.1f %.1f %.1f %.4f %.4f %.4f %.4f %.1f\n", resultMarker, m.instances, m.rssOneKb,
                m.rssManyKb, m.pssOneKb, m.pssManyKb, m.firstLoadMs, m.loadMedianMs, m.loadMinMs, m.loadCpuMedianMs,
                m.hostBuffersKb);
    std::fflush(stdout);
    return 0;
}

std::optional<InstanceMemory> measureInstanceMemory(unsigned index, std::uint32_t maxBlock)
{
    char self[4096];
    ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::nullopt;
    self[length] = '\0';
    // Only the result line comes back; the plug-ins' log lines (a Calf library reports on its
    // synthesiser settings while loading) are dropped with the child's stderr.
    std::string const command = std::string("'") + self + "' " + instanceMemoryOption + std::to_string(index) + ":"
                                + std::to_string(maxBlock) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    InstanceMemory m;
    int fields = 0;
    char line[1024];
    std::string const marker = resultMarker;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        if (marker.compare(0, marker.size(), line, marker.size()) == 0)
            fields = std::sscanf(line + marker.size(), "%u %lf %lf %lf %lf %lf %lf %lf %lf %lf", &m.instances,
                                 &m.rssOneKb, &m.rssManyKb, &m.pssOneKb, &m.pssManyKb, &m.firstLoadMs, &m.loadMedianMs,
                                 &m.loadMinMs, &m.loadCpuMedianMs, &m.hostBuffersKb);
    int const status = pclose(pipe);
    if (fields != 10 || status != 0 || m.instances < 2)
        return std::nullopt;
    return m;
}
} // namespace pluginbench
