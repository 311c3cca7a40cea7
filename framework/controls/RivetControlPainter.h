// The render-thread half of every RivetControl (RivetControl::Painter) with the records it draws from:
// the painter data the control publishes (language, theme, hover, disabled fade, lock and modal
// markers, value text) and the value-text lines. The base painter draws what all kinds share (hover
// corner marks, the tap flash and disabled fade as a layer alpha, the lock pattern, the parameter's
// background and label drawings), then the kind's paintContent, then advances the animations.
//
// Threads: the control writes the staging data and publishes on the message thread; paint and the
// drawing loads run on the render thread. They share only the data mover, the animation slots, the
// `valueChanged` flag and the published TextData (complete before publication; only paint writes the
// lines' alpha afterwards).
#pragma once

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkPath.h"

#include "product/data/RivetParameterDescription.h"

#include "framework/controls/RivetControlClock.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/graphics/RivetTextItem.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/RvDrawingShape.h"
#include "framework/graphics/TNWDataMover.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace juce
{

/// One line of value text: styled runs laid side by side from x = 0.
struct RivetTextLine
{
    std::atomic<bool> ready{false}; ///< the line is complete
    float alpha = 1.0f;             ///< multiplied into the drawing by the kinds
    float advance = 0.0f;           ///< x of the next item
    std::vector<RivetTextItem> items;
    int32_t alignment = 0; ///< 0 centre, 1 left, 2 right

    /// The union of the items' bounds (all zero for an empty line).
    SkRect inkBounds() const;
};

/// The parameter colour of a description in a theme (1 dark, else light) as opaque ARGB, each channel
/// clamped to 0..1 and rounded to 8 bits.
uint32_t parameterColourFor(const RivetParameterDescription& description, int theme);

class RivetControlPainter : public RivetSkiaComponent::PainterBase
{
public:
    /// The value text of a control: a first line and a second (for two-line controls).
    struct TextData
    {
        RivetTextLine lines[2];
    };

    /// What the control publishes each time something visible changes.
    struct Data
    {
        int32_t language = 12;
        int32_t theme = 2;
        bool hoverMarkersEnabled = true;
        float displayedValue = 0.0f; ///< normalised
        float disabledLevel = 0.0f;  ///< smoothed disabled fade, 0..1
        bool locked = false;
        bool hovered = false;
        bool modalDimmed = false;
        bool lockable = false;
        std::shared_ptr<TextData> textData;
    };

    /// Seven animation slots (see RivetControl), the description row it draws and the first value.
    RivetControlPainter(unsigned int animationCount, std::shared_ptr<const RivetParameterDescription> row,
                        float displayedValue);
    ~RivetControlPainter() override;

    /// Render thread: hover marks, layer alpha, lock pattern, drawings, paintContent, animation step.
    void paint(SkCanvas* canvas) override;
    /// Render thread: the kind's own drawing, with the data taken this frame.
    virtual void paintContent(SkCanvas* canvas, const Data& data);
    /// Render thread: (re)loads the background and label drawings when language, theme or the
    /// hover-marker setting changed since the last load.
    void loadParameterDrawings(const Data& data);

    /// The value-text colour of a description (opaque white unless the kind colours its text by the
    /// parameter colour; alpha 0 while a modal dialog dims the control).
    static uint32_t valueTextColour(const RivetParameterDescription& description, int theme, bool modalDimmed);
    /// Appends a shaped run at the line's advance; returns the new advance.
    static float addTextItem(RivetTextLine& line, const std::string& utf8, const RivetTextStyle& style);
    /// Scale `scale` (horizontally `scale` × `narrowing`), then the translation that aligns the line
    /// horizontally in `rect` and centres its ink vertically.
    static SkMatrix placeTextLine(const RivetTextLine& line, const SkRect& rect, float scale, float narrowing = 1.0f);
    /// The horizontal factor (at most 1) that makes the line's ink at most `width` wide.
    static float narrowingToFit(const RivetTextLine& line, float width);

    /// The static row (or the control's given record); never null.
    const RivetParameterDescription* const description;
    float hoverLevel = 0.0f;
    int32_t cachedLanguage = 12;
    int32_t cachedTheme = 2;
    bool cachedHoverMarkers = true;
    bool drawingsLoaded = false;
    RvDrawingShapeList labelShapes;
    RvDrawingShapeList backgroundShapes;
    TNWDataMover<Data> data;
    /// Set by the control whenever the shown value, language or typed text changes; kinds take it.
    std::atomic<bool> valueChanged{false};
    std::shared_ptr<RvDrawingJSON> drawingDocument;
    bool lockPathBuilt = false;
    SkPath lockPath;

private:
    void buildLockPath();
    std::shared_ptr<const RivetParameterDescription> rowHold;
    /// The four corner marks of the hover rectangle, built once.
    SkPath hoverMarks[4];
    bool hoverMarksBuilt = false;
    /// The data taken at the latest paint.
    Data* taken = nullptr;
};

} // namespace juce
