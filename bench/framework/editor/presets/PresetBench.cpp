// The preset controller's synchronous file work on the message thread, with a user file of 1,000
// presets beside the factory file: a load (both files read and parsed, the default and current
// preset chosen) and a save (the user file rewritten, then everything reloaded and the new preset
// recalled). Targets on the development machine: load under 30 ms, save under 60 ms.
#include "product/defs/TNWParameterTable.h"

#include "framework/processor/RivetPresetController.h"

#include "bench/framework/editor/presets/LargeUserPresetFile.h"
#include "tests/framework/processor/PresetTestProcessor.h"
#include "tests/framework/processor/PresetTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct Fixture
{
    PresetTestSupport::ScratchHome home;
    PresetTestProcessor processor;
    std::unique_ptr<RivetPresetController> controller;

    Fixture()
    {
        home.userFile().getParentDirectory().createDirectory();
        writeLargeUserFile(home.userFile(), 1000);
        controller = std::make_unique<RivetPresetController>(processor, processor.pluginState);
        controller->sources = {{presetSourceUser, RivetPresetFiles::userFilePath},
                               {presetSourceFactory, HALDEN_FACTORY_PRESETS}};
        controller->load();
    }
};

void LoadUserAndFactoryFiles(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        f.controller->load();
        benchmark::DoNotOptimize(f.controller->presets.data());
    }
    state.counters["presets"] = static_cast<double>(f.controller->presets.size());
}

void SaveNewPresetAndReload(benchmark::State& state)
{
    Fixture f;
    RivetPresetController::Values values{};
    for (int i = 0; i < parameterCount; ++i)
        values[static_cast<std::size_t>(i)] = parameterSpecs[static_cast<std::size_t>(i)].defaultValue;
    for (auto _ : state)
    {
        // The same name each time: the preset is replaced, so the file keeps its size.
        benchmark::DoNotOptimize(f.controller->saveNewPreset("Timing", "", "", values));
    }
    state.counters["presets"] = static_cast<double>(f.controller->presets.size());
}
} // namespace

BENCHMARK(LoadUserAndFactoryFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveNewPresetAndReload)->Unit(benchmark::kMillisecond);
