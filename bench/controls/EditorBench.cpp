// The editor's frame with all 24 parameter controls, a slider drag, and the slider's and the choice
// control's painters at scale 2.
#include <ProductControls.h>

#include <SkSurface.h>

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace juce;

namespace
{
constexpr unsigned int inputGain = 1;  // vertical slider, track (0, 54, 79, 218)
constexpr unsigned int wowSpeed = 11;  // choice control with step arrows

std::array<std::unique_ptr<RivetAudioParameter>, 24> makeParameters()
{
    std::array<std::unique_ptr<RivetAudioParameter>, 24> p;
    for (unsigned int i = 0; i < 24; ++i)
        p[i] = std::make_unique<RivetAudioParameter>(i);
    return p;
}

/// A raster target of `w` by `h` logical pixels at scale 2.
struct Target
{
    Target(int w, int h)
        : pixels(size_t(w * 2) * size_t(h * 2)),
          surface(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w * 2, h * 2), pixels.data(), size_t(w * 2) * 4))
    {
        surface->getCanvas()->scale(2, 2);
    }
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

void settle(RivetControl& c)
{
    c.applyLanguageAndTheme({0, 0}, true);
    c.animate(true);
    c.completeAnimations();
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
    auto controls = ControlHarness::makeProductControls([&](unsigned int i) -> RivetAudioParameter& { return *parameters[i]; });
    for (auto& c : controls)
        settle(*c);
    for (int frame = 0; frame < 30; ++frame)
        for (auto& c : controls)
            c->animate(false);
    for (auto _ : state)
        for (auto& c : controls)
            benchmark::DoNotOptimize(c->animate(false));
}
BENCHMARK(BM_IdleEditorTick);

/// Message thread: Input Gain's slider dragged by one event, then the frame (the host's value shown,
/// the box gliding and the value text rebuilt).
void BM_SliderDragAndTick(benchmark::State& state)
{
    RivetAudioParameter parameter(inputGain);
    RivetSlider slider(&parameter, inputGain);
    settle(slider);
    const Point<float> down(39.0f, 160.0f);
    slider.mouseDown(pointerAt(slider, down, down, false));
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 40;
        slider.mouseDrag(pointerAt(slider, down + Point<float>(0.0f, float(step - 20)), down, true));
        slider.setDisplayedValue(parameter.getValue());
        benchmark::DoNotOptimize(slider.animate(false));
    }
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
