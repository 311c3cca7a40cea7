// TNWLevelIndicator: a small triangular pointer on the scale of the parameter control the element
// lies over, marking a measured level in that parameter's units. Level records (a level and the
// frames it covers) are reduced to a statistic over a sliding window of closed chunks of at least
// 125 ms (at most 12 kept, about 1.5 s), snapped to the parameter's display precision and turned
// into the parameter's normalised position, towards which the pointer glides.
//
// Threads: render thread only; built and destroyed under the sketch component's lock. The record
// intake, the advance and the drawing take no lock and allocate nothing once the window is full.
#pragma once

#include "platform/skia/core/SkPaint.h"
#include "platform/skia/core/SkPath.h"

#include "dsp/MeterData.h"

#include "framework/sketch/RvSketchAudioParams.h"
#include "framework/sketch/TNWSketch.h"

#include <vector>

namespace juce
{

class TNWLevelIndicator : public TNWSketch
{
public:
    /// "TNWChecked: value not valid" when the row is not bound to a parameter.
    TNWLevelIndicator(int32_t elementId, const RvSketchAudioParams& audioParams, float initialValue);
    ~TNWLevelIndicator() override;

    /// The meter consumer: values[0] the level, values[1] the frame count. std::bad_cast for a
    /// record that is not a value array.
    void update(const MeterData& record);

    /// One frame of the pointer's glide and fade. Each ends on its target once within a
    /// ten-thousandth (far below a pixel or an alpha step), so that a pointer at rest settles; the
    /// layer is marked only when the position or the fade changed.
    void animate(float seconds) override;
    /// 0 while the pointer glides or fades, else infinity.
    float secondsUntilChange() const override;
    /// The pointer where the last draw put it and where the draw before did, with its shadow.
    Rectangle<float> changedArea() const override;
    /// Back to `initialValue`, invisible until the next closed chunk holds a level; the window is kept.
    void reset() override;

    static constexpr size_t windowChunks = 12;
    static constexpr double chunkMinimumSeconds = 0.125;

    RvSketchAudioParams audioParams;
    float initialValue = 0.0f;
    bool drawn = false;
    float pointerSize = 12.0f;
    SkColor4f pointerColour = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f};
    int32_t pointerSide = 1; ///< horizontal: 3 hangs from the top, else stands on the bottom edge;
                             ///< vertical: 0 on the area's right edge, else the element's left edge
    bool vertical = true;
    int32_t statistic = 0; ///< 0 maximum, 1 mean, 2 minimum
    bool faint = false;
    bool showPointer = true;
    std::vector<float> window; ///< closed chunks, oldest first
    float chunkValue = 0.0f;
    double chunkSeconds = 0.0;
    float windowValue = 0.0f;
    float targetPosition = 0.0f;
    float position = 0.0f;
    float fadeTarget = 1.0f;
    float fade = 0.0f;
    float valid = 1.0f;
    /// Whether the window holds a level above the scale's bottom. Until then (no audio at all, or
    /// silence, which the meter reports as the bottom) there is nothing to point at and the pointer
    /// stays hidden; a reset hides it until the next closed chunk.
    bool levelHeard = false;
    float glideMs = 250.0f;

private:
    float chunkStart() const;
    /// The fade the pointer heads for, before the validity of the level.
    float fadeGoal() const;
    float normalisedPosition(float value) const;
    void drawPointer(SkCanvas* canvas);

    SkPath triangle;                                                                  ///< rewound every frame
    SkRect drawnPointer = SkRect::MakeEmpty(), previousPointer = SkRect::MakeEmpty(); ///< bounds, last two draws
    sk_sp<SkMaskFilter> shadowBlur;
};

} // namespace juce
