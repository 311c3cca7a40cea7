/*
 * Strokes a blurred frame round the scaffold's bounds, read afresh on each paint, so it follows a
 * resize by itself.
 */
#include "framework/editor/menus/RivetMidiLearnOverlay.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"

RivetMidiLearnOverlay::Painter::Painter(juce::RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

void RivetMidiLearnOverlay::Painter::paint(SkCanvas* canvas)
{
    SkPaint stroke;
    stroke.setAntiAlias(true);
    stroke.setStroke(true);
    stroke.setStrokeWidth(4.0f);
    stroke.setColor(colour);
    // Skia's blur takes a sigma, so the radius of 10 is converted first.
    stroke.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(10.0f), true));
    canvas->drawRect(SkRect::MakeWH(float(scaffold->bounds.getWidth()), float(scaffold->bounds.getHeight())), stroke);
}

RivetMidiLearnOverlay::RivetMidiLearnOverlay()
{
    setInterceptsMouseClicks(false, false);
    // painterHold shares ownership; `painter` is a plain view of the same object.
    painterHold = std::make_shared<Painter>(scaffold.get());
    painter = painterHold.get();
    setPainter(painterHold);
}
