// Drawing shapes: one shape list of the drawing description read into ready-to-draw shapes, and
// drawn onto a canvas. Every drawing object a shape needs (path, gradient, dash or roughening effect,
// blur) is made while the list is read; drawing only sets up paints.
//
// Entry format (an object): "default" and optionally "dark" style objects with "fill" (["f", ARGB]
// or ["g", [[ARGB, [x, y]], [ARGB, [x, y]]]]), "stroke" ([ARGB, width]), "dash" ([[intervals], phase])
// and "shadow" ([radius, alpha, [x, y, w, h], RGB]); on the entry "shake" ([segment, deviation]),
// "blur" ([radius]), "sk_pts" ([[x, y], ...]) with "sk_verbs" ([0..5, ...]), "bounds" ([x, y, w, h])
// and "hideIfParametersVisible" ([index, ...]).
//
// A malformed entry (an array shorter than its format, a value of another JSON kind, a style
// missing, "sk_pts" without "sk_verbs") is skipped whole and the rest of the list is read. A list
// value that is neither an array nor an object reads as empty. Numbers: a boolean reads 0 or 1; a
// float where an integer is wanted is clamped to the integer's range and truncated toward zero;
// colours are the low 32 bits.
//
// Threads: reading on any thread; a list belongs to one owner and is drawn on the thread that
// paints it. Copies share the immutable drawing objects by reference count.
#pragma once

#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkiaCore.h"

#include "dsp/checked/TNWChecked.h"

#include <juce_graphics/juce_graphics.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace juce
{

class RvDrawingShape
{
public:
    struct Stroke
    {
        float width = 0.0f;       ///< pixels
        std::uint32_t colour = 0; ///< ARGB
    };

    /// Fill pass, shadow pass (inside `shadowClip`), then the outline.
    void draw(SkCanvas* canvas) const;
    /// The fill pass alone: the plain colour with its shader, path effect and blur; else the
    /// gradient alone; else nothing.
    void drawFill(SkCanvas* canvas) const;

    Rectangle<float> bounds;        ///< the entry's box
    std::uint32_t fillColour = 0;   ///< ARGB; 0: no plain fill
    sk_sp<SkShader> fillShader;     ///< linear gradient of a "g" fill
    TNWChecked<Stroke> stroke;      ///< outline, when present
    sk_sp<SkPathEffect> pathEffect; ///< dash or discrete effect
    sk_sp<SkMaskFilter> maskFilter; ///< blur of the plain fill
    TNWChecked<DropShadow> shadow;  ///< shadow pass, when present (offset always 0, 0)
    Rectangle<int> shadowClip;      ///< clip of the fill and shadow passes with a shadow
    SkPath path;
    /// The shadow pass's blur, made with the shadow when the entry is read.
    sk_sp<SkMaskFilter> shadowBlur;
};

class RvDrawingShapeList
{
public:
    /// Draws every shape in order, inside one layer of `alpha` when it is not exactly 1; leaves the
    /// canvas's save count as it found it.
    void draw(SkCanvas* canvas) const;

    std::vector<RvDrawingShape> shapes;
    float alpha = 1.0f; ///< group opacity; an owner may lower it
};

/// The shape list of `value` (an array, or an object's member values in key order; null reads as
/// empty) in style `styleName` ("default" or "dark"), without entries whose
/// "hideIfParametersVisible" names a parameter that is not in `hiddenParameters`.
RvDrawingShapeList readDrawingShapes(const nlohmann::json& value, const std::string& styleName,
                                     const std::set<int>& hiddenParameters);

} // namespace juce
