// Benchmarks measured against a stated target: each figure becomes a counter of its benchmark run
// (the figure and its target), the run's label says whether the target was met, and the program
// prints one line per figure when it ends, so a whole run can be read off at the bottom.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace benchsupport
{
struct TargetFigure
{
    std::string benchmark; ///< the run's name
    std::string name;      ///< what was measured ("construction median")
    double value = 0.0;
    double limit = 0.0; ///< at most this
    std::string unit;
    std::string detail;    ///< what else the reader needs beside the figure (spread, peers), or ""
    bool hasTarget = true; ///< false: printed for information only

    bool met() const { return !hasTarget || value <= limit; }
};

inline std::vector<TargetFigure>& targetFigures()
{
    static std::vector<TargetFigure> figures;
    return figures;
}

/// The `q` quantile (0 to 1) of `values` by the nearest rank; 0 for none.
inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
    return values[rank];
}

inline double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

/// Records `value` against `limit` (at most) under `counter` of the run named `run`, and labels the
/// run with "met" or "NOT met" for each of its figures so far. `detail` is printed after the
/// figure's summary line.
inline void reportTarget(benchmark::State& state, const std::string& run, const std::string& counter, double value,
                         double limit, const std::string& unit, const std::string& detail = {})
{
    state.counters[counter] = value;
    state.counters[counter + "_target"] = limit;
    targetFigures().push_back(TargetFigure{run, counter, value, limit, unit, detail});
    std::string label;
    for (const auto& f : targetFigures())
        if (f.benchmark == run)
            label += (label.empty() ? "" : "; ") + f.name + (f.met() ? " met" : " NOT met");
    state.SetLabel(label);
}

/// Records `value` under `counter` of the run named `run` without a target: the summary prints it
/// beside the others, for information.
inline void reportFigure(benchmark::State& state, const std::string& run, const std::string& counter, double value,
                         const std::string& unit)
{
    state.counters[counter] = value;
    targetFigures().push_back(TargetFigure{run, counter, value, 0.0, unit, {}, false});
}

/// Prints every recorded figure against its target, one line each.
inline void printTargetSummary()
{
    if (targetFigures().empty())
        return;
    std::printf("\nTargets:\n");
    for (const auto& f : targetFigures())
    {
        if (f.hasTarget)
            std::printf("  %-48s %-28s %9.3f %-3s (target at most %g %s): %s\n", f.benchmark.c_str(), f.name.c_str(),
                        f.value, f.unit.c_str(), f.limit, f.unit.c_str(), f.met() ? "target met" : "target NOT met");
        else
            std::printf("  %-48s %-28s %9.3f %-3s (no target, for information)\n", f.benchmark.c_str(), f.name.c_str(),
                        f.value, f.unit.c_str());
        if (!f.detail.empty())
            std::printf("      %s\n", f.detail.c_str());
    }
    std::fflush(stdout);
}
} // namespace benchsupport
