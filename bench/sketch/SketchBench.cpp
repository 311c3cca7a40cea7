// The sketch view's per-frame work on the render thread: the parameter intake with its smoothing,
// the meter registry's delivery into the five displays, and their advance and drawing on raster
// layers (the backing upload and compositing are the GPU's and not measured here).
#include <MeterMessaging.h>
#include <TNW0002RivetSketch.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace juce;

namespace
{
const RvSketchAudioParams audio{256, 256, 48000.0, 48000.0, 2, 2, 0, 0, 0};

void BM_ParameterIntake(benchmark::State& state)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio, nullptr);
    std::array<SketchValueCell, RivetSketchAbstract::parameterCount> cells;
    sketch.intakeParameters(true, cells);
    float v = 0.0f;
    for (auto _ : state)
    {
        v = v > 0.9f ? 0.0f : v + 0.01f;
        for (auto& cell : cells)
            cell.exchange({v, v});
        sketch.intakeParameters(true, cells);
        sketch.animation.advance();
        benchmark::DoNotOptimize(sketch.smoothedPlainValues.data());
    }
}
BENCHMARK(BM_ParameterIntake);

void BM_MeterFrame(benchmark::State& state)
{
    MeterMessaging registry(5);
    TNW0002RivetSketch sketch({793, 402, false}, audio, &registry);
    registry.open();
    TNWAudioBuffer<double> block(2, 256);
    for (unsigned i = 0; i < 256; ++i)
        block.channel(0)[i] = block.channel(1)[i] = 0.5 * std::sin(0.1 * i);
    // One raster target per element, at 2x.
    std::vector<std::vector<uint32_t>> memory;
    std::vector<sk_sp<SkSurface>> surfaces;
    for (const auto& element : sketch.elements)
    {
        const int w = int(element->info->bounds.getWidth() * 2), h = int(element->info->bounds.getHeight() * 2);
        memory.emplace_back(size_t(w) * size_t(h));
        surfaces.push_back(SkSurface::MakeRasterDirect(
            SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType), memory.back().data(), size_t(w) * 4));
        surfaces.back()->getCanvas()->scale(2, 2);
    }
    sketch.advancedPaneOpen = true;
    int frame = 0;
    for (auto _ : state)
    {
        // About 3 blocks of 256 frames per 60 Hz frame at 48 kHz.
        for (int b = 0; b < 3; ++b)
        {
            registry.pushAudioBuffer(0, block, 256);
            registry.pushAudioBuffer(1, block, 256);
            registry.pushAudioBuffer(3, block, 256);
            registry.pushDataPoint(2, (frame % 40) < 20 ? -12.0f : -3.0f);
            const float reference[2] = {-18.0f, 256.0f};
            registry.pushDataArray(4, reference, 2);
        }
        registry.dispatch();
        for (size_t i = 0; i < sketch.elements.size(); ++i)
        {
            sketch.elements[i]->animate(1.0f / 60.0f);
            sketch.elements[i]->draw(surfaces[i]->getCanvas(), false);
        }
        ++frame;
    }
}
BENCHMARK(BM_MeterFrame);
} // namespace

BENCHMARK_MAIN();
