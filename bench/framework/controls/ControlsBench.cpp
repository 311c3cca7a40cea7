// Controls: what one editor frame costs a number control on both threads, a value change (value text
// shaped again), a typed text read into a value, and an arrow-key step.
#include "platform/skia/core/SkSurface.h"

#include "framework/controls/RivetNumberControl.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace juce;

namespace
{
struct Fixture
{
    RivetAudioParameter parameter{20};
    RivetNumberControl control{&parameter, 20};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(240 * 128));
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(240, 128), pixels.data(), 240 * 4);
    Fixture()
    {
        control.applyLanguageAndTheme({0, 0}, true);
        control.setDisplayedValue(0.7f);
        control.animate(true);
        control.completeAnimations();
        surface->getCanvas()->scale(2, 2);
    }
};

/// Render thread: one painted frame of a settled number control at scale 2 (no new data).
void BM_NumberControlPaint(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        f.control.painter->paint(f.surface->getCanvas());
}
BENCHMARK(BM_NumberControlPaint);

/// Message thread: a new value from the host, the frame's animate (value text shaped and published).
void BM_NumberControlValueChange(benchmark::State& state)
{
    Fixture f;
    float v = 0.0f;
    for (auto _ : state)
    {
        v = v >= 1.0f ? 0.0f : v + 0.01f;
        f.control.setDisplayedValue(v);
        benchmark::DoNotOptimize(f.control.animate(true));
    }
}
BENCHMARK(BM_NumberControlValueChange);

/// Message thread: typed texts of every reading read into plain values.
void BM_ReadTypedValue(benchmark::State& state)
{
    auto d = parameterDescriptions().at(19);
    d.valueKind = 8;
    const String texts[] = {"1.5k", "-3", "A4", "c#5", "1/4T", "3/8D", "12.25"};
    const TNWChecked<double> tempo(120.0);
    for (auto _ : state)
        for (const auto& t : texts)
            benchmark::DoNotOptimize(readTypedValue(t, d, true, tempo));
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(texts)));
}
BENCHMARK(BM_ReadTypedValue);

/// Message thread: one arrow-key step up and one down.
void BM_ArrowStep(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        f.control.stepUp({});
        f.control.setDisplayedValue(f.parameter.getValue());
        f.control.stepDown({});
        f.control.setDisplayedValue(f.parameter.getValue());
    }
}
BENCHMARK(BM_ArrowStep);
} // namespace

int main(int argc, char** argv)
{
    ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
