// What an idle instance costs: our LV2 from the build tree loaded and activated in our LV2 host, no
// audio and no editor, left alone for two seconds after half a second to settle. The process's CPU
// time (less this thread's) and the wake-ups of its other threads (their voluntary and involuntary
// context switches) over those seconds, per second. Targets: at most 2 ms of CPU and at most 20
// wake-ups per second. Apart from the CPU rows of PluginBench.cpp so that each can change alone.
#include "tests/support/ThreadActivity.h"
#include "tools/lv2render/Lv2Host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
double clockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Context switches of every thread of the process but the calling one.
long long otherThreadSwitches()
{
    const pid_t self = pid_t(gettid());
    long long sum = 0;
    for (const ThreadActivity::Thread& t : ThreadActivity::threads())
        if (t.tid != self)
            sum += t.voluntary + t.involuntary;
    return sum;
}

std::string against(double value, double target) { return value <= target ? "target met" : "target NOT met"; }

void BM_PluginIdle(benchmark::State& state)
{
    setenv("LV2_PATH", HALDEN_BUILD_LV2_DIR, 1);
    constexpr double seconds = 2.0;
    for (auto _ : state)
    {
        if (!HaldenLv2::Host::isInstalled("urn:tarnwell:halden-compressor-3"))
        {
            state.SkipWithError("our LV2 is not in the build tree: build HaldenCompressor3_LV2");
            return;
        }
        HaldenLv2::Host host("urn:tarnwell:halden-compressor-3", 48000.0, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        const double cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        const long long switchesStart = otherThreadSwitches();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const long long switches = otherThreadSwitches() - switchesStart;
        const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - clockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;

        const double cpuMsPerSecond = cpu * 1e3 / seconds;
        const double wakeUpsPerSecond = double(switches) / seconds;
        state.SetIterationTime(cpu);
        state.counters["idle_cpu_ms_per_s"] = cpuMsPerSecond;
        state.counters["idle_wakeups_per_s"] = wakeUpsPerSecond;
        state.SetLabel("idle CPU <= 2 ms/s: " + against(cpuMsPerSecond, 2.0)
                       + "; idle wake-ups <= 20/s: " + against(wakeUpsPerSecond, 20.0));
    }
}
BENCHMARK(BM_PluginIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
