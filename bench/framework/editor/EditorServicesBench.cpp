// Editor services: reading the user preferences when an editor opens (at most 5 ms), writing a preset
// URL with 23 changed parameters (5 µs) and pasting it (2 ms), composing the diagnostics panel's text
// (100 µs) and painting the panel (3 ms, once a second while the menu is open), and one focus-ring
// paint at 200 % (0.3 ms, every frame while a control has the focus).
//
// The preferences and preset files go to a scratch folder: the program points HOME and
// XDG_CONFIG_HOME there before anything reads them.
#include "platform/skia/core/SkSurface.h"

#include "product/data/RivetParameterDescription.h"

#include "framework/controls/RivetPopupMenu.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetFocusRingParent.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/graphics/RivetLookAndFeel.h"

#include "plugin/RivetPublicDSPHost.h"

#include "tests/support/DiagnosticQuickMap.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
void BM_UserPrefsOnExistingStore(benchmark::State& state)
{
    {
        const RivetUserPrefs first;
    } // the store now holds every key
    for (auto _ : state)
    {
        RivetUserPrefs prefs;
        benchmark::DoNotOptimize(prefs.uiScale.value);
    }
}
BENCHMARK(BM_UserPrefsOnExistingStore)->Unit(benchmark::kMillisecond);

RivetPresetUrl::PlainValues changedValues()
{
    RivetPresetUrl::PlainValues v{};
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& d = parameterDescriptions().at(size_t(i));
        v[size_t(i)] = d.defaultValue == d.minValue ? d.maxValue : d.minValue;
    }
    return v;
}

void BM_MakePresetUrl23Changed(benchmark::State& state)
{
    const auto values = changedValues();
    for (auto _ : state)
        benchmark::DoNotOptimize(RivetPresetUrl::makePresetUrl(values));
}
BENCHMARK(BM_MakePresetUrl23Changed)->Unit(benchmark::kMicrosecond);

void BM_ApplyPresetUrl23Changed(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RivetAudioProcessor processor{makePublicDSPHost};
    const juce::String url = RivetPresetUrl::makePresetUrl(changedValues());
    for (auto _ : state)
        RivetPresetUrl::applyPresetUrl(processor, url);
}
BENCHMARK(BM_ApplyPresetUrl23Changed)->Unit(benchmark::kMillisecond);

using DiagnosticFixtures::quickMap;

void BM_ComposePopupForm(benchmark::State& state)
{
    auto dsp = std::make_shared<RivetDiagnostic::Usage>();
    auto gpu = std::make_shared<RivetDiagnostic::Usage>();
    dsp->load.store(3.2f);
    gpu->load.store(12.0f);
    const auto map = quickMap();
    std::vector<RivetDiagnostic::TextRun> runs;
    for (auto _ : state)
    {
        RivetDiagnostic::compose(runs, map, dsp, gpu, true);
        benchmark::DoNotOptimize(runs.data());
    }
}
BENCHMARK(BM_ComposePopupForm)->Unit(benchmark::kMicrosecond);

void BM_DiagnosticsPanelPaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::RivetLookAndFeel laf;
    auto dsp = std::make_shared<RivetDiagnostic::Usage>();
    auto gpu = std::make_shared<RivetDiagnostic::Usage>();
    juce::PopupMenu menu = RivetDiagnostic::getPopupMenu(quickMap(), dsp, gpu, laf, [] {});
    juce::PopupMenu::MenuItemIterator it(menu);
    it.next();
    auto* item = dynamic_cast<juce::RivetPopupMenu::CustomComponent*>(it.getItem().customComponent.get());
    auto& panel = *item->content;
    dsp->load.store(3.2f);
    gpu->load.store(12.0f);
    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    // Argument 1: a new load reading before every paint (the once-a-second repaint); 0: the same
    // texts again (a repaint from the menu itself).
    const bool newReading = state.range(0) != 0;
    float load = 3.2f;
    for (auto _ : state)
    {
        if (newReading)
            dsp->load.store(load += 0.1f);
        juce::Graphics g(image);
        panel.paint(g);
    }
}
BENCHMARK(BM_DiagnosticsPanelPaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FocusRingPaintAt200(benchmark::State& state)
{
    RivetFocusRingParent::Painter painter(nullptr);
    painter.data.visible = true;
    painter.data.colour[2] = painter.data.colour[3] = 1.0f;
    painter.data.width = 120;
    painter.data.height = 32;
    painter.data.cornerRadius = 4;
    const int w = (120 + 16) * 2, h = (32 + 16) * 2;
    std::vector<uint32_t> pixels(size_t(w * h));
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4);
    SkCanvas* canvas = surface->getCanvas();
    canvas->scale(2, 2);
    for (auto _ : state)
    {
        canvas->clear(0);
        painter.paint(canvas);
    }
}
BENCHMARK(BM_FocusRingPaintAt200)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    const juce::File scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                   .getChildFile("rivet_bench_editor_" + juce::Uuid().toString());
    scratch.createDirectory();
    ::setenv("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", scratch.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scratch.deleteRecursively();
    return 0;
}
