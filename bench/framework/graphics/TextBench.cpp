// Text costs: shaping a value text, drawing it, laying out a tooltip paragraph, the look and feel's
// text-layout cache, measuring a menu and drawing one popup item into a juce::Graphics.
#include "platform/skia/core/SkiaCore.h"

#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetSkiaJuceComponent.h"
#include "framework/graphics/RivetTextItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <vector>

using namespace juce;

namespace
{
const std::string valueText = "-6.0\uE803"; // the value and the "dB" unit glyph

/// JUCE's GUI set-up for the look and feel, kept until the process ends (never torn down at exit,
/// after the benchmark library's own statics).
void ensureJuce()
{
    static ScopedJuceInitialiser_GUI* init = new ScopedJuceInitialiser_GUI();
    (void)init;
}

void ShapeValueText(benchmark::State& state)
{
    const RivetTextStyle style = makeFont(4, 0xFF000000, 1, 0xFF111111, 0, 17);
    RivetTextItem item;
    for (auto _ : state)
    {
        makeShapedTextBlob(item, valueText, style, {0, 0});
        benchmark::DoNotOptimize(item.blob.get());
    }
}
BENCHMARK(ShapeValueText)->Unit(benchmark::kMicrosecond);

void DrawValueText(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const int w = 80 * scale, h = 30 * scale;
    std::vector<uint8_t> pixels(size_t(w * h) * 4);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t(w) * 4);
    SkCanvas* canvas = surface->getCanvas();
    canvas->scale(float(scale), float(scale));
    RivetTextItem item;
    makeShapedTextBlob(item, valueText, makeFont(4, 0xFF000000, 1, 0xFF111111, 0, 17), {0, 0});
    for (auto _ : state)
        benchmark::DoNotOptimize(drawTextBlob(item, canvas, {0, 0}, SkRect::MakeWH(80, 30)));
}
BENCHMARK(DrawValueText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void LayOutTooltip(benchmark::State& state)
{
    const std::string text("Sets how quickly the compressor reacts to a rise in level; shorter times catch transients, "
                           "longer ones keep them.");
    const RivetTextStyle style = makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14);
    RivetParagraph p;
    for (auto _ : state)
    {
        p.reset(false);
        p.addText(text, style);
        p.layout(300);
        benchmark::DoNotOptimize(p.paragraph.get());
    }
}
BENCHMARK(LayOutTooltip)->Unit(benchmark::kMicrosecond);

void CacheHit(benchmark::State& state)
{
    ensureJuce();
    RivetLookAndFeel laf;
    laf.regularTextLayout(laf.menuLayouts, "Preferences", 0xFF000000);
    for (auto _ : state)
        benchmark::DoNotOptimize(&laf.regularTextLayout(laf.menuLayouts, "Preferences", 0xFF000000));
}
BENCHMARK(CacheHit);

void MeasureWarmMenu(benchmark::State& state)
{
    ensureJuce();
    RivetLookAndFeel laf;
    std::vector<String> texts;
    for (int k = 0; k < 12; ++k)
        texts.push_back("Menu item " + String(k));
    // Made once: a default Options asks the display for the mouse position.
    const PopupMenu::Options options;
    int w = 0, h = 0;
    for (const auto& t : texts)
        laf.getIdealPopupMenuItemSizeWithOptions(t, false, 22, w, h, options);
    for (auto _ : state)
    {
        for (const auto& t : texts)
            laf.getIdealPopupMenuItemSizeWithOptions(t, false, 22, w, h, options);
        benchmark::DoNotOptimize(w + h);
    }
}
BENCHMARK(MeasureWarmMenu)->Unit(benchmark::kMicrosecond);

void DrawPopupItemScale2(benchmark::State& state)
{
    ensureJuce();
    RivetLookAndFeel laf;
    Image image(Image::ARGB, 440, 52, true, SoftwareImageType());
    const PopupMenu::Item item = PopupMenu::Item("Preferences").setID(1);
    const PopupMenu::Options options;
    for (auto _ : state)
    {
        Graphics g(image);
        g.addTransform(AffineTransform::scale(2.0f));
        laf.drawPopupMenuItemWithOptions(g, {0, 0, 220, 26}, true, item, options);
    }
}
BENCHMARK(DrawPopupItemScale2)->Unit(benchmark::kMicrosecond);
} // namespace
