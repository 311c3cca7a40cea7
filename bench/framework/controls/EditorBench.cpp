// The editor's frame with all 24 parameter controls, a slider drag, and the slider's and the choice
// control's painters at scale 2.
#include "platform/skia/core/SkSurface.h"

#include "tests/support/ProductControls.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace juce;

namespace
{
constexpr unsigned int inputGain = 1; // vertical slider, track (0, 54, 79, 218)
constexpr unsigned int wowSpeed = 11; // choice control with step arrows

std::array<std::unique_ptr<RivetAudioParameter>, parameterCount> makeParameters()
{
    std::array<std::unique_ptr<RivetAudioParameter>, parameterCount> p;
    for (unsigned int i = 0; i < unsigned(parameterCount); ++i)
        p[i] = std::make_unique<RivetAudioParameter>(i);
    return p;
}

/// A raster target of `w` by `h` logical pixels at scale 2.
struct Target
{
    Target(int w, int h)
        : pixels(size_t(w * 2) * size_t(h * 2)),
          surface(
              SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w * 2, h * 2), pixels.data(), size_t(w * 2) * 4))
    {
        surface->getCanvas()->scale(2, 2);
    }
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

/// The editor's canvas on the desktop (an X display: the benchmarks run under xvfb-run). A control
/// animates only while it is showing, so every timed frame needs one.
struct EditorWindow : Component
{
    EditorWindow()
    {
        setBounds(0, 0, 793, 402);
        addToDesktop(0);
        setVisible(true);
    }
    ~EditorWindow() override { removeFromDesktop(); }
    void add(RivetControl& c)
    {
        addAndMakeVisible(c);
        c.setBounds(c.description.bounds.toNearestInt());
    }
};

/// False (and the benchmark skipped) when no display gave the window a peer.
bool showing(benchmark::State& state, const RivetControl& c)
{
    if (c.isShowing())
        return true;
    state.SkipWithError("no X display: run under xvfb-run");
    return false;
}

/// Language, theme and a forced frame, every animation sent to its end, and the render thread's part
/// played (a few painted frames end the slots), so that the control is idle.
void settle(RivetControl& c)
{
    c.applyLanguageAndTheme({0, 0}, true);
    c.animate(true);
    c.completeAnimations();
    std::vector<uint32_t> pixels(size_t(400 * 300));
    auto scratch = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(400, 300), pixels.data(), 400 * 4);
    for (int frame = 0; frame < 5; ++frame)
    {
        c.animate(false);
        for (int paint = 0; paint < 3; ++paint)
            c.painter->paint(scratch->getCanvas());
    }
}

MouseEvent pointerAt(Component& c, Point<float> p, Point<float> down, bool dragged)
{
    return MouseEvent(Desktop::getInstance().getMainMouseSource(), p, ModifierKeys(ModifierKeys::leftButtonModifier),
                      MouseInputSource::defaultPressure, 0, 0, 0, 0, &c, &c, Time::getCurrentTime(), down,
                      Time::getCurrentTime(), 1, dragged);
}

/// Message thread: one idle editor frame, animate (false) on every control with nothing changed.
void BM_IdleEditorTick(benchmark::State& state)
{
    auto parameters = makeParameters();
    auto controls =
        ControlHarness::makeProductControls([&](unsigned int i) -> RivetAudioParameter& { return *parameters[i]; });
    EditorWindow window;
    for (auto& c : controls)
        window.add(*c);
    for (auto& c : controls)
        settle(*c);
    if (!showing(state, *controls.front()))
        return;
    int64_t busy = 0;
    for (auto _ : state)
        for (auto& c : controls)
            busy += c->animate(false) ? 1 : 0;
    // Controls that asked for another frame, per tick (0 when the editor is idle).
    state.counters["busy"] = benchmark::Counter(double(busy) / double(state.iterations()));
}
BENCHMARK(BM_IdleEditorTick);

/// Message thread: Input Gain's slider dragged by one event, then the frame (the host's value shown,
/// the box gliding and the value text rebuilt).
void BM_SliderDragAndTick(benchmark::State& state)
{
    RivetAudioParameter parameter(inputGain);
    RivetSlider slider(&parameter, inputGain);
    EditorWindow window;
    window.add(slider);
    settle(slider);
    if (!showing(state, slider))
        return;
    const Point<float> down(39.0f, 160.0f);
    slider.mouseDown(pointerAt(slider, down, down, false));
    int step = 0;
    int64_t changes = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 40;
        const float before = parameter.getValue();
        slider.mouseDrag(pointerAt(slider, down + Point<float>(0.0f, float(step - 20)), down, true));
        changes += parameter.getValue() != before ? 1 : 0;
        slider.setDisplayedValue(parameter.getValue());
        benchmark::DoNotOptimize(slider.animate(false));
    }
    // The share of events that moved the value (each pixel of the 218-px track is a new value).
    state.counters["moved"] = benchmark::Counter(double(changes) / double(state.iterations()));
    slider.mouseUp(pointerAt(slider, down, down, true));
}
BENCHMARK(BM_SliderDragAndTick);

/// Render thread: one frame of a settled control's painter at scale 2 (background and label shapes
/// included).
void paintControl(benchmark::State& state, RivetControl& c)
{
    settle(c);
    Target target(int(std::ceil(c.description.bounds.getWidth())), int(std::ceil(c.description.bounds.getHeight())));
    for (int frame = 0; frame < 20; ++frame)
        c.painter->paint(target.surface->getCanvas());
    for (auto _ : state)
        c.painter->paint(target.surface->getCanvas());
}

void BM_InputGainSliderPaint(benchmark::State& state)
{
    RivetAudioParameter parameter(inputGain);
    RivetSlider slider(&parameter, inputGain);
    paintControl(state, slider);
}
BENCHMARK(BM_InputGainSliderPaint);

void BM_WowFlutterSpeedPaint(benchmark::State& state)
{
    RivetAudioParameter parameter(wowSpeed);
    RivetIndexedControl choice(&parameter, wowSpeed);
    paintControl(state, choice);
}
BENCHMARK(BM_WowFlutterSpeedPaint);
} // namespace
