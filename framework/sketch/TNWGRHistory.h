// TNWGRHistory: the compressor's recent gain reduction as a trace scrolling across a small box.
// Each gain record (dB, 0 = none, reduction negative) retargets a cubic glide of the displayed value;
// each frame the glide steps, the stored history scrolls by the elapsed time, the current value
// enters at the entry edge and the history becomes screen points. Layer 1 holds the trace (redrawn
// whenever what it shows changed), layer 0 the frame lines and the optional decibel and time grids
// (redrawn only when the range's lower end, a grid property or a highlight fade changes). The history
// scrolls with the steady clock; a level line across the box (silence, or a steady reduction) looks
// the same wherever it scrolled to, so it costs no drawing and asks for no frames.
//
// Its look and behaviour come from a property map of 20 typed entries; the default map is applied
// at construction and `setProperties` changes entries of the same type.
//
// Threads: render thread only (construction, property changes, intake, advance and drawing), under
// the sketch component's lock for construction and destruction. Times come from the controls'
// steady clock so that tests step it frame by frame. Steady frames allocate nothing: the trace
// paths are rewound and the point vectors keep the capacity reserved at construction.
#pragma once

#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPath.h"

#include "vector/TNWTypes.h"

#include "dsp/MeterData.h"

#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/sketch/TNWSketch.h"

#include <map>
#include <utility>
#include <variant>
#include <vector>

namespace juce
{

class TNWGRHistory : public TNWSketch
{
public:
    enum class SlowDirection : int32_t
    {
        falling = 0,
        rising = 1
    };
    enum class BaselineMode : int32_t
    {
        none = 0,
        topEdge = 1,
        bottomEdge = 2,
        atValue = 3
    };
    enum class ScrollDirection : int32_t
    {
        enterLeft = 0,
        enterRight = 1
    };
    enum class LineInset : int32_t
    {
        none = 0,
        halfLineWidth = 1
    };
    /// A 32-bit ARGB colour (a distinct alternative from the numbers).
    struct Colour32
    {
        uint32_t argb = 0;
        bool operator==(const Colour32&) const = default;
    };

    using PropertyValue =
        std::variant<bool, float, SlowDirection, BaselineMode, ScrollDirection, LineInset, TNWRange<float>, Colour32>;

    enum Property : int32_t
    {
        AutoRange = 0,
        ShowZeroShadow = 1,
        ShowBorder = 2,
        ShowTimeGrid = 3,
        ShowLevelGrid = 4,
        ShowLevelLabels = 5,
        HighlightLevelGrid = 6,
        HighlightTimeGrid = 7,
        SlowDirectionKey = 8,
        BaselineModeKey = 9,
        ScrollDirectionKey = 10,
        LineInsetKey = 11,
        RestValue = 12,
        BaselineValue = 13,
        LineWidth = 14,
        TimeSpan = 15,
        AutoRangeLimits = 16,
        DisplayRange = 17,
        Insets = 18,
        AboveZeroColour = 19
    };

    struct Glide
    {
        float frameRate = 60.0f;
        float value = 0.0f;
        float duration = 0.0f;
        float target = 0.0f;
        float t = 1.0f;
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
        TNWChecked<float> low, high;
        TNWChecked<float> previousTarget;

        /// Heads for `x` over `seconds` from the current value and slope.
        void retarget(float x, float seconds);
        /// One frame forwards.
        void step();
    };

    /// std::out_of_range "map::at:  key not found" for an id the element table does not have.
    /// `range` is kept until the default map replaces it with DisplayRange.
    TNWGRHistory(int32_t elementId, bool clickResetsMeters, TNWRange<float> range);
    ~TNWGRHistory() override;

    /// The default map of the 20 keys.
    static std::map<int32_t, PropertyValue> defaultProperties();

    /// Before construction ends: replaces the map. After: changes only entries of the stored type
    /// that differ (a missing key: std::out_of_range "map::at:  key not found").
    void setProperties(const std::map<int32_t, PropertyValue>& changes);

    /// The meter consumer; std::bad_cast for a record that is not a data point.
    void update(const MeterData& record);

    /// One frame: the glide steps, the history scrolls by the time since the last frame and takes
    /// the current value at the entry edge. The trace's layer is marked only when its picture
    /// changed: a level line across the whole box (nothing happening, or a steady reduction)
    /// looks the same however far it scrolled.
    void animate(float seconds) override;
    /// 0 while the value glides, the range moves, a grid highlight fades or the trace scrolls or
    /// grows visibly; the time until the hold of the last record runs out (0.25 s after it) while
    /// the value is away from rest; otherwise infinity.
    float secondsUntilChange() const override;
    void reset() override;
    void themeChanged() override;

    /// y of value v on the element: larger values higher up. Throws when the mapping is invalid.
    float yOf(float v) const;

    int32_t capacity = 0;
    bool initialised = false;
    std::map<int32_t, PropertyValue> properties;
    TNWRange<float> displayRange{-36.0f, 0.0f};
    TNWChecked<TNWRange<float>> mappedRange;
    TNWChecked<TNWRange<float>> reportedRange;
    TNWRange<float> autoRangeLimits{-48.0f, -24.0f};
    float topInset = 0.0f;
    float height = 0.0f;
    float currentValue = 0.0f;
    float lastValue = 0.0f;
    double lastDataTime = 0.0;
    double lastFrameTime = 0.0;
    SkPoint baseline[2] = {};
    std::vector<float> screenPoints;
    std::vector<std::pair<float, float>> history; ///< (x, value), newest first
    sk_sp<SkShader> weakGradient, strongGradient;
    bool gradientsStale = false;
    float gridKey = 0.0f;
    float timeSpan = 0.0f;
    bool levelHighlight = false, timeHighlight = false;
    float levelFade = 0.0f, timeFade = 0.0f;
    RivetSkiaComponent::PainterBase::Animation levelAnimation, timeAnimation;
    /// The height of the level line the trace layer shows across the whole box; empty when it shows
    /// anything else (or nothing yet).
    TNWChecked<float> drawnLineY;
    /// The last frame moved the automatic range.
    bool rangeMoving = false;
    SkPath leftTicks, rightTicks, timeTicks, labelledLines, zeroHatch;
    Glide glide;

private:
    template <typename T>
    T property(int32_t key) const;
    float width() const { return info->bounds.getWidth(); }
    SkColor4f traceColour() const;
    void updateMapping();
    void updateBaseline();
    /// The height of the trace when its screen points are one level line from edge to edge of the
    /// box; empty otherwise.
    TNWChecked<float> levelLineY() const;
    void drawTrace(SkCanvas* canvas);
    void drawFrameAndGrid(SkCanvas* canvas);
    struct GridLook;
    GridLook gridLook(SkCanvas* canvas) const;
    void drawBorder(SkCanvas* canvas, const GridLook& look) const;
    void drawZeroShadow(SkCanvas* canvas, const GridLook& look) const;
    /// The level lines, ticks and labels; the 0 dB line cuts its notch out of the canvas.
    void drawLevelGrid(SkCanvas* canvas, const GridLook& look);
    void drawZeroLine(SkCanvas* canvas, const GridLook& look, const SkRRect& zeroNotch);
    void drawTimeGrid(SkCanvas* canvas, const GridLook& look);

    SkPath tracePath, fillPath; ///< rewound every frame
};

} // namespace juce
