// Loads and unloads of the library: a host that makes and drops instances (plug-in scans, project
// switches, a render farm's worker) loads the build tree's LV2 library, makes an instance, runs a
// few blocks, and drops both, a hundred times in one process. Each cycle must really unload the
// library (else it measures nothing), and the process's resident memory may grow by less than
// 2 MB over the hundred: what the library takes from the process's global state (FFTW's planner
// among it) goes when its last instance goes.
#include "tools/lv2render/Lv2Host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr const char* ourUri = "urn:tarnwell:halden-compressor-3";

/// The process's resident memory, bytes.
long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

/// The plug-in's library in its bundle.
std::string libraryIn(const std::string& bundle)
{
    for (const auto& entry : std::filesystem::directory_iterator(bundle))
        if (entry.path().extension() == ".so")
            return entry.path().string();
    return {};
}

/// Whether the library is loaded in this process (asking does not load it).
bool loaded(const std::string& library)
{
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

/// One cycle: the library loaded, an instance made and run, both dropped.
void loadRunAndUnload(const std::shared_ptr<HaldenLv2::World>& world)
{
    HaldenLv2::Host host(world, ourUri, 48000.0, 512);
    for (std::size_t c = 0; c < host.mainInputCount(); ++c)
        for (int i = 0; i < 512; ++i)
            host.mainInput(c)[i] = 0.25f * float(i % 64) / 64.0f;
    for (int block = 0; block < 8; ++block)
        host.run(512);
}
} // namespace

TEST(LibraryLoads, AHundredLoadsAndUnloadsLeaveNoMemoryBehind)
{
    setenv("LV2_PATH", HALDEN_BUILD_LV2_DIR, 1);
    // One world for every cycle, as a host keeps its list of plug-ins: only the library comes and goes.
    const auto world = std::make_shared<HaldenLv2::World>();
    std::string library;
    {
        HaldenLv2::Host probe(world, ourUri, 48000.0, 512);
        library = libraryIn(probe.bundlePath());
    }
    ASSERT_FALSE(library.empty()) << "no library in the bundle";
    ASSERT_FALSE(loaded(library)) << "the library stays loaded when its last instance goes: nothing is measured";

    // The process's own first-use costs (the host's, the C library's) settle first.
    for (int cycle = 0; cycle < 5; ++cycle)
        loadRunAndUnload(world);
    const long before = residentBytes();
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        loadRunAndUnload(world);
        ASSERT_FALSE(loaded(library)) << "cycle " << cycle;
    }
    const long growth = residentBytes() - before;
    std::printf("resident memory grew by %.2f MB over 100 loads\n", double(growth) / 1048576.0);
    EXPECT_LT(growth, 2L * 1024 * 1024);
}
