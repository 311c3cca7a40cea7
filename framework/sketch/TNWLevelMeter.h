// TNWLevelMeter: the peak level of an audio signal as a bar (or an arc) inside the working area of
// the parameter control the element lies over, so that the bar lines up with that control's value
// scale. Each audio block record the DSP publishes becomes one peak level in decibels; the per-frame
// advance smooths it with attack and release times (counted in frames: the host advances by 1/60 s)
// and blends the colour towards the clip colour while the level sits at or above 0 dB. A meter whose
// level and colour have arrived is settled and asks for no frames.
//
// TNWLEDMeter: the same meter drawn as one round LED whose colour moves from off to on with the
// square of the level on a -60..0 dB scale.
//
// Threads: render thread only; built and destroyed under the sketch component's lock. The record
// intake, the advance and the drawing take no lock and allocate nothing.
#pragma once

#include "platform/skia/core/SkPath.h"

#include "dsp/MeterData.h"

#include "framework/sketch/TNWSketch.h"

#include <functional>

namespace juce
{

class TNWLevelMeter : public TNWSketch
{
public:
    /// 0 neutral, 1 from the bound parameter's accent colours, 2 from the element's own colours;
    /// any other value leaves every colour transparent black.
    using ColorPreset = int32_t;

    /// std::out_of_range "array::at" for preset 1 when the row's parameter index is above 23.
    TNWLevelMeter(int32_t elementId, ColorPreset preset);
    ~TNWLevelMeter() override;

    /// The meter consumer: the block's peak over every channel, in decibels when `toDecibels`,
    /// limited to the level range. std::bad_cast for a record that is not an audio block. Returns
    /// the record's frame count.
    unsigned int update(const MeterData& record);

    /// One frame of the ballistics. The glide ends on its target once within a ten-thousandth of the
    /// level range, and the clip colour on its end once within a thousandth (both far below a pixel
    /// or a colour step), so that a meter at rest settles; the layer is marked only when the bar's
    /// level or colour changed.
    void animate(float seconds) override;
    /// 0 while the level or the clip colour still glides, else infinity.
    float secondsUntilChange() const override;
    /// The bar as the last draw left it and as the draw before did, with a margin for the edges'
    /// anti-aliasing: the rest of the element stays empty.
    Rectangle<float> changedArea() const override;
    void reset() override;

    float levelMin = 0.0f;
    float levelMax = 1.0f;
    bool clampDisplay = true;
    bool clipHold = true;
    bool ballistics = true;
    bool rawDisplay = false;
    bool toDecibels = true;
    int32_t shape = 0;    ///< 0 vertical bar, 1 horizontal bar, 2 arc
    int32_t inverted = 0; ///< the bar fills from the other end, the arc runs the other way
    int32_t capStyle = 0; ///< 0 square ends, 1 round ends
    float thickness = 8.0f;
    float offsetX = 0.0f, offsetY = 0.0f; ///< x to the right, y upwards
    float targetLevel = 0.0f;
    float smoothedLevel = 0.0f;
    float clipAmount = 0.0f;
    float displayLevel = 0.0f;
    /// Light off, on, clip; dark off, on, clip.
    SkColor4f colours[6] = {};
    std::function<float(float)> mapping;
    float attackMs = 10.0f;
    float releaseMs = 250.0f;

protected:
    /// The off-on-clip blend of the theme's triple at fill fraction `v`.
    SkColor4f meterColour(float v) const;
    /// The clip blend the level heads for: 1 at or above 0 dB, else 0.
    float clipTarget() const;

private:
    void drawBar(SkCanvas* canvas);
    void addRoundEnd(float cx, float cy, float angle, float filled);

    SkPath barPath;                                                           ///< rewound every frame
    SkRect drawnBar = SkRect::MakeEmpty(), previousBar = SkRect::MakeEmpty(); ///< bounds of the last two bars
};

class TNWLEDMeter : public TNWLevelMeter
{
public:
    explicit TNWLEDMeter(int32_t elementId);
    ~TNWLEDMeter() override;
    /// The whole (small) element: the LED fills it.
    Rectangle<float> changedArea() const override;

    float ledRadius = 4.0f;
    float ledOffsetX = 0.0f, ledOffsetY = 0.0f;
    float ledAlpha = 1.0f;

private:
    void drawLed(SkCanvas* canvas);

    SkPath ledPath; ///< rewound every frame
};

} // namespace juce
