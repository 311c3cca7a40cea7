// The sketch view's per-frame work on the render thread, as the editor runs it: the product view with
// the advanced pane open and metering on, records arriving as from a 48 kHz host with blocks of 512
// (about 1.6 per meter per 60 Hz frame). Figures are render-thread CPU time per frame
// (CLOCK_THREAD_CPUTIME_ID), the median of the repetitions; each run's label says whether it meets
// its budget:
// - BM_FrameGL: dispatch, intake, the frame update and every element's draw, upload and compositing
//   in the EGL context (submitted, no glFinish): 1.0 ms at scale 1, 2.0 ms at scale 2;
// - BM_FrameRaster: the same without GL (records, intake, animation and every element's draw into a
//   raster record of its own): 0.6 ms at scale 1, 1.5 ms at scale 2;
// - BM_LevelMeterUpdate: one 2 x 512 block into a level meter: 2 us.
// Allocations are not measured here: the meter tests count them around steady frames.
#include "dsp/MeterMessaging.h"

#include "framework/sketch/TNWLevelMeter.h"
#include "framework/sketch/TNWSketch.h"

#include "plugin/view/TNW0002RivetSketch.h"
#ifdef HALDEN_BENCH_GL
#include "tests/support/EGLTestContext.h"
#include "tests/support/SketchGLFrame.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

using namespace juce;

namespace
{
constexpr unsigned blockSize = 512;
constexpr double sampleRate = 48000.0;
const RvSketchAudioParams audio{int32_t(blockSize), int32_t(blockSize), sampleRate, sampleRate, 2, 2, 2, 0, 0};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

/// Marks the repetition by the median of its frames against the budget.
void budgetLabel(benchmark::State& state, std::vector<double>& frameSeconds, double budgetMs)
{
    if (frameSeconds.empty())
        return;
    std::nth_element(frameSeconds.begin(), frameSeconds.begin() + frameSeconds.size() / 2, frameSeconds.end());
    const double medianMs = frameSeconds[frameSeconds.size() / 2] * 1e3;
    state.counters["median_ms"] = medianMs;
    state.counters["budget_ms"] = budgetMs;
    state.SetLabel(medianMs <= budgetMs ? "within budget" : "OVER BUDGET");
}

/// Times each frame in thread CPU time and labels the repetition by its median.
template <typename Frame>
void timeFrames(benchmark::State& state, Frame& frame, double budgetMs)
{
    std::vector<double> times;
    times.reserve(size_t(state.max_iterations));
    for (auto _ : state)
    {
        const double t0 = threadSeconds();
        frame();
        times.push_back(threadSeconds() - t0);
        state.SetIterationTime(times.back());
    }
    budgetLabel(state, times, budgetMs);
}

/// Pushes the blocks whose end falls inside the next 1/60 s frame, like an audio thread at 48 kHz:
/// input, output and sidechain blocks, the gain reduction and the reference level.
struct RecordFeed
{
    explicit RecordFeed(MeterMessaging& r) : registry(r), in(2, blockSize), out(2, blockSize), side(2, blockSize)
    {
        for (unsigned i = 0; i < blockSize; ++i)
        {
            const double s = std::sin(2 * M_PI * 1000.0 * i / sampleRate);
            in.channel(0)[i] = in.channel(1)[i] = 0.5 * s;
            out.channel(0)[i] = out.channel(1)[i] = 0.25 * s;
            side.channel(0)[i] = side.channel(1)[i] = 0.1 * s;
        }
    }
    void frame()
    {
        frameEnd += 1.0 / 60.0;
        while (blockEnd + double(blockSize) / sampleRate <= frameEnd)
        {
            blockEnd += double(blockSize) / sampleRate;
            ++blocks;
            registry.pushAudioBuffer(0, in, blockSize);
            registry.pushAudioBuffer(1, out, blockSize);
            registry.pushAudioBuffer(3, side, blockSize);
            registry.pushDataPoint(2, (blocks % 80) < 40 ? -9.0f : -3.0f);
            const float reference[2] = {(blocks % 50) < 25 ? -18.0f : -12.0f, float(blockSize)};
            registry.pushDataArray(4, reference, 2);
        }
    }
    MeterMessaging& registry;
    TNWAudioBuffer<double> in, out, side;
    double frameEnd = 0.0, blockEnd = 0.0;
    long blocks = 0;
};

using Cells = std::array<SketchValueCell, RivetSketchAbstract::parameterCount>;

#ifdef HALDEN_BENCH_GL
void BM_FrameGL(benchmark::State& state)
{
    const float scale = float(state.range(0));
    EGLTestContext gl(int(793 * scale), int(402 * scale));
    if (!gl.valid())
    {
        state.SkipWithError(gl.why().c_str());
        return;
    }
    const SketchGLContextView view{[] { return true; }, [scale] { return double(scale); }};
    MeterMessaging registry(5);
    TNW0002RivetSketch sketch({793, 402, true}, audio, &registry);
    registry.open();
    sketch.advancedPaneOpen = true;
    RecordFeed feed(registry);
    Cells cells;
    bool first = true;
    auto frame = [&] {
        feed.frame();
        registry.dispatch();
        sketch.intakeParameters(false, cells);
        compositeSketchFrame(sketch, view, first);
        first = false;
    };
    for (int i = 0; i < 60; ++i) // warm-up: backing records, caches, the pane's elements
        frame();
    juce::gl::glFinish();
    timeFrames(state, frame, scale == 1.0f ? 1.0 : 2.0);
    juce::gl::glFinish();
    registry.detachAll();
}
BENCHMARK(BM_FrameGL)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
#endif

void BM_FrameRaster(benchmark::State& state)
{
    const float scale = float(state.range(0));
    MeterMessaging registry(5);
    TNW0002RivetSketch sketch({793, 402, false}, audio, &registry);
    registry.open();
    sketch.advancedPaneOpen = true;
    RecordFeed feed(registry);
    Cells cells;
    // One raster record per element at the scale.
    std::vector<std::vector<uint32_t>> memory;
    std::vector<sk_sp<SkSurface>> surfaces;
    for (const auto& element : sketch.elements)
    {
        const int w = int(std::ceil(element->info->bounds.getWidth() * scale));
        const int h = int(std::ceil(element->info->bounds.getHeight() * scale));
        memory.emplace_back(size_t(w) * size_t(h));
        surfaces.push_back(SkSurface::MakeRasterDirect(
            SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType), memory.back().data(), size_t(w) * 4));
        surfaces.back()->getCanvas()->scale(scale, scale);
    }
    auto frame = [&] {
        feed.frame();
        registry.dispatch();
        sketch.intakeParameters(false, cells);
        for (size_t i = 0; i < sketch.elements.size(); ++i)
        {
            sketch.elements[i]->animate(1.0f / 60.0f);
            sketch.elements[i]->draw(surfaces[i]->getCanvas(), false);
        }
        sketch.animation.advance();
    };
    for (int i = 0; i < 60; ++i)
        frame();
    timeFrames(state, frame, scale == 1.0f ? 0.6 : 1.5);
    registry.detachAll();
}
BENCHMARK(BM_FrameRaster)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_LevelMeterUpdate(benchmark::State& state)
{
    TNWLevelMeter meter(0, 0);
    SharedMeterTypes::TNWAudioBufferMeter<double> record(2, blockSize);
    for (unsigned i = 0; i < blockSize; ++i)
        record.buffer->channel(0)[i] = record.buffer->channel(1)[i] = 0.5 * std::sin(0.05 * i);
    record.numSamples = blockSize;
    const double t0 = threadSeconds();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(meter.update(record));
        benchmark::ClobberMemory();
    }
    const double us = (threadSeconds() - t0) * 1e6 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["us_per_block"] = us;
    state.SetLabel(us <= 2.0 ? "within budget (2 us)" : "OVER BUDGET (2 us)");
}
BENCHMARK(BM_LevelMeterUpdate)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

void BM_ParameterIntake(benchmark::State& state)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio, nullptr);
    Cells cells;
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

/// One element the input meter's size (79 by 290, so 158 by 580 pixels at scale 2) with one dirty
/// raster layer: the layer redrawn and composited onto the target (budget 0.4 ms).
void BM_ElementDrawOneDirtyLayer(benchmark::State& state)
{
    TNWSketch element(0, {});
    element.addLayer(0, [](SkCanvas* canvas) {
        if (canvas == nullptr)
            return;
        canvas->clear(SK_ColorTRANSPARENT);
        SkPaint p;
        p.setColor(0xFF33AA66u);
        canvas->drawRect(SkRect::MakeXYWH(8, 40, 63, 200), p);
    });
    std::vector<uint32_t> memory(size_t(158) * 580);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(158, 580, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               memory.data(), 158 * 4);
    surface->getCanvas()->scale(2, 2);
    for (auto _ : state)
    {
        element.layers[0].state = 2;
        element.draw(surface->getCanvas(), false);
    }
}
BENCHMARK(BM_ElementDrawOneDirtyLayer);
} // namespace
