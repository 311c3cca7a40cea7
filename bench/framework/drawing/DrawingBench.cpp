// The drawing description's costs: parsing the embedded document, reading every shape list, drawing
// one label list, and drawing the full editor background (both layout components) into a raster
// surface at scale 1 and 2.
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/graphics/RvDrawingData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

using namespace juce;

namespace
{
/// JUCE's GUI set-up for the components, once for the program.
void initialiseJuce() { static ScopedJuceInitialiser_GUI init; }

struct Raster
{
    Raster(int w, int h) : rowBytes(size_t(w) * 4), memory(rowBytes * size_t(h))
    {
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                              memory.data(), rowBytes);
    }
    size_t rowBytes;
    std::vector<uint8_t> memory;
    sk_sp<SkSurface> surface;
};

/// Every shape list of the document: the arrays at the ends of its objects.
void forEachList(const nlohmann::json& value, const std::function<void(const nlohmann::json&)>& visit)
{
    if (value.is_array())
        visit(value);
    else if (value.is_object())
        for (const auto& member : value)
            forEachList(member, visit);
}
} // namespace

static void BM_ParseEmbeddedDocument(benchmark::State& state)
{
    for (auto _ : state)
    {
        RvDrawingJSON drawing;
        benchmark::DoNotOptimize(drawing.document());
    }
}
BENCHMARK(BM_ParseEmbeddedDocument)->Unit(benchmark::kMillisecond);

static void BM_ReadEveryShapeList(benchmark::State& state)
{
    auto drawing = RvDrawingJSON::getShared();
    const auto document = drawing->document();
    size_t shapes = 0;
    for (auto _ : state)
    {
        shapes = 0;
        forEachList(*document, [&](const nlohmann::json& list) {
            shapes += RvDrawingData::readDrawingData(list, "default", {}).shapes.size();
        });
    }
    state.counters["shapes"] = double(shapes);
}
BENCHMARK(BM_ReadEveryShapeList)->Unit(benchmark::kMillisecond);

static void BM_DrawLabelList20GlyphsScale2(benchmark::State& state)
{
    auto drawing = RvDrawingJSON::getShared();
    // "COMPRESSOR" and "WOW/FLUTTER": 21 glyph outlines.
    nlohmann::json two = nlohmann::json::array();
    const auto& labels = rvLookup(*drawing->document(), {"clump-labels-adv", "en"});
    for (size_t i = 0; i < 2 && i < labels.size(); ++i)
        two.push_back(labels[i]);
    const RvDrawingShapeList list = RvDrawingData::readDrawingData(two, "default", {});
    Raster r(793 * 2, 402 * 2);
    SkCanvas* canvas = r.surface->getCanvas();
    canvas->scale(2, 2);
    for (auto _ : state)
        list.draw(canvas);
}
BENCHMARK(BM_DrawLabelList20GlyphsScale2)->Unit(benchmark::kMicrosecond);

static void BM_EditorBackground(benchmark::State& state)
{
    initialiseJuce();
    const int scale = int(state.range(0));
    RivetLayoutComponent advanced(0, 0, true), main(0, 0, false);
    Raster r(793 * scale, 402 * scale);
    SkCanvas* canvas = r.surface->getCanvas();
    canvas->scale(float(scale), float(scale));
    advanced.paintSkia(canvas); // the first paint reads the lists
    main.paintSkia(canvas);
    for (auto _ : state)
    {
        canvas->clear(SK_ColorTRANSPARENT);
        advanced.paintSkia(canvas);
        main.paintSkia(canvas);
    }
}
BENCHMARK(BM_EditorBackground)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
