/*
 * Folds one load sample into a running mean and a sum of squared deviations, then copies both and
 * publishes the mean through a relaxed atomic store.
 */
#include "framework/processor/RivetCPUUsage.h"

void addUsageSample(RivetAudioProcessor::CPUUsage& usage, double x) noexcept
{
    if (usage.count <= 0)
    {
        usage.count = 0;
        usage.mean = x;
        usage.m2 = 0.0;
    }
    else
    {
        const double previous = usage.mean;
        // Samples 10 then 20: count is 1, so the mean becomes 10 + 10 / 2 = 15 and m2 grows by 5 *
        // 10 = 50.
        usage.mean = previous + (x - previous) / double(usage.count + 1);
        usage.m2 += (x - usage.mean) * (x - previous);
    }
    usage.meanCopy = usage.mean;
    usage.m2Copy = usage.m2;
    ++usage.count;
    usage.load.store(float(usage.mean), std::memory_order_relaxed);
}
