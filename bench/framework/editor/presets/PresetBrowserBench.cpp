// The preset browser with a user file of 1,000 presets beside the factory file, every section open:
// building the list with its first layout (at most 80 ms), laying the rows out again at the same
// width (1 ms; LayoutRowsAgain/0 is the second layout after building, /1 every later one: both
// reuse the rows' cached layouts), a save through the Save dialog up to the rebuilt list, the controller's write and
// reload included (150 ms), and painting every visible painter of the browser into raster surfaces
// at 100 % (10 ms).
#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkSurface.h"

#include "framework/editor/presets/RivetPresetList.h"
#include "framework/editor/presets/RivetPresetModal.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/processor/RivetPresetController.h"

#include "bench/framework/editor/presets/LargeUserPresetFile.h"
#include "tests/framework/processor/PresetTestProcessor.h"
#include "tests/framework/processor/PresetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct Browser
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::RivetLookAndFeelWrapper> lookAndFeel = juce::RivetLookAndFeelWrapper::getShared();
    PresetTestSupport::ScratchHome home;
    PresetTestProcessor processor;
    std::shared_ptr<RivetPresetController> controller;

    Browser()
    {
        home.userFile().getParentDirectory().createDirectory();
        writeLargeUserFile(home.userFile(), 1000);
        controller = std::make_shared<RivetPresetController>(processor, processor.pluginState);
        controller->sources = {{presetSourceUser, RivetPresetFiles::userFilePath},
                               {presetSourceFactory, HALDEN_FACTORY_PRESETS}};
        controller->load();
        openAll();
        if (!controller->hasCurrentPreset)
            controller->recallPreset(0, 1, true);
    }

    void openAll()
    {
        for (auto& s : controller->sections)
            s.expanded = true;
    }

    std::shared_ptr<RivetPresetComponent> buildList()
    {
        auto list = std::make_shared<RivetPresetComponent>(controller);
        list->setSize(395, 0);
        list->layoutRows();
        return list;
    }
};

void BuildListWithFirstLayout(benchmark::State& state)
{
    Browser b;
    for (auto _ : state)
    {
        auto list = b.buildList();
        benchmark::DoNotOptimize(list->getHeight());
    }
    state.counters["presets"] = double(b.controller->presets.size());
}

void LayoutRowsAgain(benchmark::State& state)
{
    // The second layout right after building, and any later one.
    Browser b;
    const bool steady = state.range(0) != 0;
    auto list = b.buildList();
    if (steady)
        list->layoutRows();
    for (auto _ : state)
    {
        if (!steady)
        {
            state.PauseTiming();
            list = b.buildList();
            state.ResumeTiming();
        }
        list->layoutRows();
        benchmark::DoNotOptimize(list->getHeight());
    }
}

void SaveThroughTheDialog(benchmark::State& state)
{
    Browser b;
    RivetPresetView view(b.controller);
    view.setBounds(0, 0, 395, 350);
    view.refresh();
    RivetPresetController::Values values{};
    for (int i = 0; i < parameterCount; ++i)
        values[size_t(i)] = parameterSpecs[size_t(i)].defaultValue;
    RivetModalViewer::ModalSettings settings;
    settings.dismissible = 1;
    settings.entries = {{0, 0}};
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto dialog = RivetPresetModal::create(b.controller, "", settings, values);
        auto& save = dynamic_cast<RivetPresetSaveModal&>(*dialog);
        // A fresh name each time, so the dialog saves rather than asking to replace.
        save.nameField->editor->setText("Timing " + juce::String(++n));
        state.ResumeTiming();
        save.confirm();
        b.openAll();
        view.refresh(); // what the view's asynchronous rebuild runs
        benchmark::DoNotOptimize(view.list->getHeight());
    }
    state.counters["presets"] = double(b.controller->presets.size());
}

/// Every visible painter under `c`, each with its component's size.
void collectPainters(juce::Component& c, std::vector<juce::RivetSkiaComponent*>& out)
{
    if (!c.isVisible())
        return;
    if (auto* view = dynamic_cast<juce::RivetSkiaComponent*>(&c))
        out.push_back(view);
    for (int i = 0; i < c.getNumChildComponents(); ++i)
        collectPainters(*c.getChildComponent(i), out);
}

void PaintVisiblePainters(benchmark::State& state)
{
    Browser b;
    RivetPresetView view(b.controller);
    view.setBounds(0, 0, 395, 350);
    view.refresh();
    view.setVisible(true);
    std::vector<juce::RivetSkiaComponent*> painted;
    collectPainters(view, painted);
    // Only what shows in the viewport: rows scrolled out of it are never drawn.
    const juce::Rectangle<int> shown = view.getLocalBounds();
    std::vector<juce::RivetSkiaComponent*> visible;
    std::vector<sk_sp<SkSurface>> surfaces;
    for (auto* p : painted)
    {
        const auto area =
            view.getLocalArea(dynamic_cast<juce::Component*>(p), dynamic_cast<juce::Component*>(p)->getLocalBounds());
        const auto inView = area.getIntersection(shown);
        if (inView.isEmpty())
            continue;
        visible.push_back(p);
        const auto& bounds = dynamic_cast<juce::Component*>(p)->getBounds();
        p->scaffold->bounds = bounds;
        surfaces.push_back(SkSurface::MakeRaster(
            SkImageInfo::MakeN32Premul(std::max(bounds.getWidth(), 1), std::max(bounds.getHeight(), 1))));
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < visible.size(); ++i)
        {
            SkCanvas* canvas = surfaces[i]->getCanvas();
            canvas->clear(0);
            if (const auto painter = std::atomic_load(&visible[i]->scaffold->painter))
                painter->paint(canvas);
        }
        benchmark::ClobberMemory();
    }
    state.counters["painters"] = double(visible.size());
}
} // namespace

BENCHMARK(BuildListWithFirstLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutRowsAgain)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutRowsAgain)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PaintVisiblePainters)->Unit(benchmark::kMillisecond);
