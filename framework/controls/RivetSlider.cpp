/*
 * Implements a slider whose box slides, resizes and turns with its parameter. The box is kept in
 * track coordinates, centred at 0 across the track, and boxTransform places it in the component
 * for painting, hit testing, dragging and the focus ring alike. Input handlers change the
 * parameter or start animation slot 0; updateValueText then moves the box towards its target,
 * stores it atomically for the painter and emits boxMoved. Modes 1 and 2 are the upper and lower
 * halves of a range pair, mode 0 a slider on its own.
 */
#include "framework/controls/RivetSlider.h"

#include "platform/skia/core/SkEffects.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetArgb.h"
#include "framework/controls/RivetControlKind.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/processor/RivetParameterText.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
constexpr float tiltRadians = -0.76794487f; // -44 degrees

/// Halves toward zero: the slider's step drag keeps to the nearer step only past the middle.
float roundHalfTowardZero(float x)
{
    // Gives 0 for 0.5, 1 for 1.5 and -1 for -1.5, but 2 for 1.6.
    const float r = std::round(x);
    return std::abs(x - std::trunc(x)) == 0.5f ? std::trunc(x) : r;
}
} // namespace

// ---- transform

SkMatrix RivetSlider::boxTransform(const Layout& l, Rectangle<float> b, float h, bool rangeOffset)
{
    // Adds what the stored box lacks: its place across the track, the tilt, and the offsets of a
    // range pair. Any change here moves the drawn box, its hit area and its focus ring together,
    // which is what keeps them aligned.
    const RivetParameterDescription& d = *l.description;
    if (l.mode == 1 || l.mode == 2)
    {
        float o = 0.0f;
        if (rangeOffset)
            o = (l.area.getWidth() / 2 + l.area.getX() - (b.getX() + b.getWidth() / 2)) / (l.area.getWidth() / 2);
        const float tx = b.getWidth() * o * 0.5f * 0.33f;
        const float dv = d.lookVariant == RivetLook::sliderNamedBox ? 12.0f : 4.0f;
        // With gap 11 and a box 20 high, mode 2 puts the centre 5.5 + 5 + 5 = 15.5 below the
        // slider's top, and mode 1 the same distance above its bottom. The box's near edge is then
        // 5.5 from the split, exactly at the band.
        const float ty = l.mode == 2 ? 0.5f * l.labelGap + 5.0f + b.getHeight() / dv
                                     : h - 0.5f * l.labelGap - 5.0f - b.getHeight() / dv;
        return SkMatrix::Translate(tx, ty);
    }
    if (l.mode == 0 && d.lookVariant == RivetLook::sliderTextBeside)
        return SkMatrix::Translate(l.boxWidth / 2, 0.0f);
    if (l.mode == 0 && d.isHorizontal)
    {
        const float radians = d.lookVariant == RivetLook::sliderNamedBox ? -0.0f : tiltRadians;
        SkMatrix m;
        // Turning about the box's own centre leaves the centre on its value. The shift to the
        // middle of the track comes after the rotation so that it stays vertical.
        m.setRotate(radiansToDegrees(radians), b.getX() + b.getWidth() / 2, 0.0f);
        m.postTranslate(0.0f, l.area.getY() + l.area.getHeight() / 2);
        return m;
    }
    if (l.mode == 0)
        return SkMatrix::Translate(l.area.getX() + l.area.getWidth() / 2, 0.0f);
    return SkMatrix::I();
}

// ---- painter

RivetSlider::ControlPainter::ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayed,
                                            const Layout* l, std::weak_ptr<RivetSkiaComponent::Scaffold> scaffold)
    : RivetControl::Painter(7, std::move(row), displayed),
      layout(l),
      owner(std::move(scaffold))
{
    box.store(RivetRect16{0.0f, 0.0f, l->boxWidth, l->boxHeight});
}

RivetSlider::ControlPainter::~ControlPainter() = default;

void RivetSlider::ControlPainter::paintContent(SkCanvas* canvas, const Data& data)
{
    // One atomic copy serves the whole paint, so shadow, fill and text agree while the message
    // thread moves the box.
    const RivetRect16 b = box.load();
    const RivetParameterDescription& d = *description;
    const SkRRect R =
        SkRRect::MakeRectXY(SkRect::MakeXYWH(b.x, b.y, b.width, b.height), d.cornerRadius, d.cornerRadius);
    const uint32_t rgb = parameterColourFor(d, data.theme);
    const int look = d.lookVariant;

    const int saved = canvas->getSaveCount();
    canvas->save();
    canvas->concat(boxTransform(*layout, b.to<Rectangle<float>>(), componentHeight.load(), true));

    if (look != RivetLook::sliderTextBeside)
    {
        uint32_t colour = 0x26000000u;
        float radius = 6.0f;
        if (look == RivetLook::sliderOutlined)
        {
            colour = argbWithAlpha(rgb, 0x1A);
            radius = 0.0f;
        }
        else if (look == RivetLook::sliderNamedBox)
        {
            colour = data.theme == 1 ? 0xB2000000u : 0x47000000u;
            radius = 2.0f;
        }
        SkPaint shadow;
        shadow.setAntiAlias(true);
        shadow.setColor(colour);
        shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(radius)));
        canvas->save();
        canvas->drawRRect(R, shadow);
        canvas->restore();
    }

    if (look == RivetLook::sliderOutlined)
    {
        SkPaint clear;
        clear.setAntiAlias(true);
        // Erases whatever lies under the box, including the tint just drawn, so that the
        // translucent panel fill below is not mixed with the track.
        clear.setBlendMode(SkBlendMode::kClear);
        canvas->drawRRect(R, clear);
        SkPaint stroke;
        stroke.setAntiAlias(true);
        stroke.setStroke(true);
        stroke.setStrokeWidth(1.0f);
        stroke.setColor(argbWithAlpha(rgb, 0xBF));
        canvas->drawRRect(R, stroke);
        // Stays 0 when the scaffold is already gone and the lock fails.
        uint32_t panel = 0;
        if (const auto scaffold = owner.lock())
            panel = scaffold->findColour(0x300000B);
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(argbWithAlpha(panel, 0xBF));
        canvas->drawRRect(R, fill);
    }
    else if (look != RivetLook::sliderTextBeside)
    {
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(argbWithAlpha(rgb, 0xFF));
        canvas->drawRRect(R, fill);
    }

    if (data.textData != nullptr)
    {
        const RivetTextLine& line = data.textData->lines[0];
        if (look == RivetLook::sliderNamedBox)
        {
            const SkRect ink = textLineBounds(line, b.x, b.y, b.width, b.height);
            // While a named box is still growing, its value stays out until the ink fits the
            // width.
            if (showValue.load() && b.width >= ink.width())
                drawTextLine(canvas, line, b.x, b.y, b.width, b.height);
        }
        else if (look == RivetLook::sliderTextBeside)
        {
            // Beside the box, underlined by three pixels in the text colour.
            const float x = b.x + b.width + 4.0f;
            drawTextLine(canvas, line, x, b.y, std::max(line.advance, b.width), b.height);
            const SkRect ink = textLineBounds(line, x, b.y, std::max(line.advance, b.width), b.height);
            SkPaint underline;
            underline.setColor(RivetControlPainter::valueTextColour(d, data.theme, data.modalDimmed));
            canvas->drawRect(SkRect::MakeLTRB(ink.fLeft, ink.fBottom + 2.0f, ink.fRight, ink.fBottom + 5.0f),
                             underline);
        }
        else
        {
            // A text wider than the box is set narrower to fit it: a value is never cut.
            drawFittedTextLine(canvas, line, SkRect::MakeXYWH(b.x, b.y, b.width, b.height), valueTextInset);
        }
    }
    canvas->restoreToCount(saved);
}

// ---- control

RivetControl::Options RivetSlider::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    // Hertz gets kind 3 only when shown in kilo; plain hertz falls through to 1, and a ratio gets
    // 4.
    o.entryKind = d.valueKind == RivetValueKind::hertz && d.displayMode == RivetDisplayMode::kilo
                      ? 3
                      : (d.valueKind == RivetValueKind::ratio ? 4 : 1);
    o.wrapAround = false;
    o.gestureOnPress = true;
    o.invertWheel = false;
    setTapOptions(o, d);
    o.ignoreKeyRepeat = o.tapTempo;
    return o;
}

RivetSlider::RivetSlider(::RivetAudioParameter* p, unsigned int index, int mode, unsigned int boxWidth)
    : RivetSlider(p, index, mode, boxWidth, tableRow(index))
{
}

RivetSlider::RivetSlider(::RivetAudioParameter* p, unsigned int index, int mode, unsigned int boxWidth,
                         RivetParameterDescription record)
    : RivetSlider(p, index, mode, boxWidth, givenRow(index, std::move(record)))
{
}

RivetSlider::RivetSlider(::RivetAudioParameter* p, unsigned int index, int mode, unsigned int boxWidth,
                         std::shared_ptr<const RivetParameterDescription> row)
    : RivetControl(p, index, optionsFor(*row), row, KindPainter{})
{
    // The layout must be complete before the painter is made: the painter keeps a pointer to it
    // and its constructor already reads the box size.
    layout.description = &description;
    layout.mode = mode;
    // A width of 0 means the description's handle size, with a negative size taken as 0.
    layout.boxWidth = float(boxWidth != 0 ? boxWidth : unsigned(std::max(description.handleSize, 0)));
    layout.boxHeight = description.lookVariant == RivetLook::sliderNamedBox ? layout.boxWidth : 20.0f;
    layout.area = description.activeBounds;
    layout.labelGap = mode == 1 || mode == 2 ? 11.0f : 0.0f;
    box = {0.0f, 0.0f, layout.boxWidth, layout.boxHeight};

    RivetFocusRing::Data& ring = *focusRingData;
    // The look chosen below overrides this margin: a named box in a range pair ends with 2.0, not
    // 2.5.
    if (mode == 1 || mode == 2)
        ring.margin = 2.5f;
    if (description.lookVariant == RivetLook::sliderTextBeside)
        ring.margin = 1.0f;
    else if (description.lookVariant == RivetLook::sliderNamedBox)
        ring.margin = 2.0f;
    else if (ringInsideBox())
    {
        // The box travels past titles and scale numbers (and reaches the track's ends half its
        // height beyond them): a ring around it would cross them. It runs just inside the box's
        // edge instead, clear of the value text, which keeps two pixels from the sides.
        ring.margin = -1.0f;
        ring.strokeWidth = 1.0f;
    }

    sliderPainter = std::make_shared<ControlPainter>(descriptionRow, displayedValue.load(), &layout, scaffold);
    finishConstruction(sliderPainter);
    finishKindConstruction(*this);
}

RivetSlider::~RivetSlider() { sliderPainter.reset(); }

void RivetSlider::resized()
{
    layout.componentHeight = float(getHeight());
    // The render thread gets the height through this atomic; mode 1 needs it because its box is
    // placed from the bottom edge.
    sliderPainter->componentHeight.store(layout.componentHeight);
    RivetControl::resized();
}

Point<float> RivetSlider::boxCentreInParent() const
{
    // Leaves out the inward nudge, so the range band and its lines stand at the exact value and
    // not at the shifted box.
    const SkMatrix m = boxTransform(layout, box, float(getHeight()), false);
    const SkRect r = m.mapRect(SkRect::MakeXYWH(box.getX(), box.getY(), box.getWidth(), box.getHeight()));
    return {r.centerX() + float(getX()), r.centerY() + float(getY())};
}

bool RivetSlider::insideTransformedBox(Point<float> position) const
{
    Path path;
    path.addRoundedRectangle(box, description.cornerRadius);
    const SkMatrix m = boxTransform(layout, box, float(getHeight()), true);
    // The outline is transformed, not the point, so a tilted box is hit as it is drawn. Both
    // matrices are listed row by row here, which puts Skia's skewX second.
    path.applyTransform(AffineTransform(m.getScaleX(), m.getSkewX(), m.getTranslateX(), m.getSkewY(), m.getScaleY(),
                                        m.getTranslateY()));
    return path.contains(position, 1.0f);
}

bool RivetSlider::isInsideControlArea(Point<float> position) { return insideTransformedBox(position); }

void RivetSlider::revealBox()
{
    valueShown = true;
    // The painter reads its own atomic flag; valueShown stays with the message thread. Starting
    // slot 0 makes updateValueText work out the box again, now at a size that fits the text.
    sliderPainter->showValue.store(true);
    auto& slot = painter->animations.at(0);
    slot.suppressNextStart.store(true);
    slot.start();
}

void RivetSlider::hideBox()
{
    valueShown = false;
    // Typed text keeps the value visible even though the box is no longer revealed.
    sliderPainter->showValue.store(typing);
    auto& slot = painter->animations.at(0);
    slot.suppressNextStart.store(true);
    slot.start();
}

void RivetSlider::mouseDown(const MouseEvent& e)
{
    if (pressTakenByBase(*this, e))
        return;
    const int m = modifierFlagsWithoutButtons(e.mods);
    if (description.lookVariant == RivetLook::sliderNamedBox && (e.mods.isShiftDown() || e.mods.isCommandDown()))
        revealBox();

    const Point<float> pos = e.getPosition().toFloat();
    const bool inside = insideTransformedBox(pos);
    // A press inside the box only sets the anchor. So does one forwarded from the range control:
    // it has another originalComponent, and jumping to it would pull both ends to the pointer.
    if (!inside && (e.originalComponent == this || layout.mode == 0))
    {
        const float along = description.isHorizontal ? e.position.x : e.position.y;
        // With Command alone the scale marks are skipped, so a press near one lands where the
        // pointer is and not on the mark's value.
        if (m != ModifierKeys::commandModifier)
        {
            for (const auto& mark : description.scaleMarks)
            {
                // Both limits are exclusive: a mark from 10 to 20 takes a press at 15 but not one
                // at 10.
                if (along > mark.from && along < mark.to)
                {
                    pointer.anchorValue = setParameterFromPlainValue(false, mark.value);
                    pointer.anchorPosition = e.getPosition();
                    return;
                }
            }
        }
        // Beside the track (the title above it, the ground around it) a press moves nothing: a drag
        // from there moves the value by its distance, from the value it had.
        if (!layout.area.contains(pos))
        {
            pointer.anchorPosition = e.getPosition();
            return;
        }
        // On the track the box jumps under the pointer: a drag from its centre to the press.
        const SkMatrix t = boxTransform(layout, box, float(getHeight()), true);
        const SkPoint c = t.mapXY(box.getCentreX(), box.getCentreY());
        // Only the coordinate along the track is kept, in whole pixels: a centre at 42.7 counts as
        // 42, and a press at 60 is applied as a drag of 18.
        const Point<int> centre = description.isHorizontal ? Point<int>(int(c.fX), 0) : Point<int>(0, int(c.fY));
        pointer.anchorPosition = centre;
        const Point<int> event =
            description.isHorizontal ? Point<int>(e.getPosition().x, 0) : Point<int>(0, e.getPosition().y);
        if (event != centre)
            pointer.anchorValue =
                applyDragDelta(stepMode(e.mods), pointer.anchorValue.get(), (event - centre).toFloat());
        // Later movement is measured from the press, since the jump has already covered the way
        // from the old centre.
        pointer.anchorPosition = e.getPosition();
        return;
    }
    pointer.anchorPosition = e.getPosition();
}

void RivetSlider::mouseDrag(const MouseEvent& e)
{
    const SkMatrix t = boxTransform(layout, box, float(getHeight()), true);
    const SkPoint c = t.mapXY(box.getCentreX(), box.getCentreY());
    if (pointer.updateDragAnchor(e.mods, e.mouseWasDraggedSinceMouseDown(), {c.fX, c.fY}))
        return;
    // The modifier may be pressed in the middle of a drag, after mouseDown has had its chance to
    // reveal the box.
    if (description.lookVariant == RivetLook::sliderNamedBox && (e.mods.isShiftDown() || e.mods.isCommandDown())
        && !valueShown && !typing)
        revealBox();
    if (!pointer.anchorPosition.isValid() || !pointer.anchorValue.isValid())
        return;
    const Point<int> anchor = pointer.anchorPosition.get();
    const float dx = float(e.getPosition().x - anchor.x);
    const float dy = float(e.getPosition().y - anchor.y);
    const TNWGranularity mode = stepMode(e.mods);
    // A non-zero step mode is worked out by applyDragDelta from the anchor; the code after this
    // block handles mode 0, which goes by whole display steps.
    if (mode != 0)
    {
        applyDragDelta(mode, pointer.anchorValue.get(), {dx, dy});
        return;
    }

    // Screen y grows downwards, so upward movement counts as positive on a vertical slider.
    const float d = description.isHorizontal ? dx : -dy;
    if (d == 0.0f)
        return;
    const int index = int(parameterIndex);
    const float a = pointer.anchorValue.get();
    const float p = plainFromNormalised(index, a);
    const float length = description.isHorizontal ? layout.area.getWidth() : layout.area.getHeight();
    const StepRatio step = nextStepValue(index, d > 0.0f, p);
    const float stepPlain = float(step.numerator) / float(step.denominator);
    const float towards = d > 0.0f ? p + stepPlain : p - stepPlain;
    // The length on the track of the step in the drag's direction: a normalised change of 0.05 on
    // a 200 pixel track is 10 pixels.
    const float stepPixels = std::abs((normalisedFromPlain(index, towards) - a) * length);
    // With a 10 pixel step, a drag of 10 gives 10 / 20 = 0.5, rounded to no step, and 11 gives
    // one. The floor of 1 prevents a division by zero and limits very fine steps to one per pixel.
    const float n = roundHalfTowardZero(d / std::max(2.0f * stepPixels, 1.0f));
    // Returns without touching the anchor, so slow movement adds up over several events until a
    // step is due.
    if (n == 0.0f)
        return;
    const StepRatio again = nextStepValue(index, n > 0.0f, p);
    // For a plain value of 2, three steps of 1/10 give 2 + 3 / 10 = 2.3.
    const float target = p + n * float(again.numerator) / float(again.denominator);
    if (target != p)
    {
        pointer.anchorValue = setParameterFromPlainValue(false, target);
        // The anchor moves only together with the value, so the next step is counted from here.
        pointer.anchorPosition = e.getPosition();
    }
}

void RivetSlider::mouseUp(const MouseEvent& e)
{
    // In focus mode 1 a drag can reveal the value without the slider having the focus; then no
    // focusLost would follow to hide it, so the release does.
    if (description.lookVariant == RivetLook::sliderNamedBox && keyboardFocusMode.load() == 1
        && !hasKeyboardFocus(false) && valueShown)
        hideBox();
    RivetControl::mouseUp(e);
}

void RivetSlider::focusLost(FocusChangeType cause)
{
    if (description.lookVariant == RivetLook::sliderNamedBox && valueShown)
        hideBox();
    RivetControl::focusLost(cause);
}

void RivetSlider::keyDown(const HeldKey& key)
{
    // Requires the slider's own focus, so keys meant for another component do not open the box.
    if (description.lookVariant == RivetLook::sliderNamedBox && hasKeyboardFocus(false))
        revealBox();
    RivetControl::keyDown(key);
}

void RivetSlider::typedTextChanged(const String& text)
{
    if (description.lookVariant != RivetLook::sliderNamedBox)
        return;
    typing = text.isNotEmpty();
    // The value is shown for either reason, so clearing the typed text does not hide a box that
    // was revealed by a key or a modifier.
    sliderPainter->showValue.store(typing || valueShown);
}

bool RivetSlider::hitTest(int x, int y)
{
    if (!RivetControl::hitTest(x, y))
        return false;
    // The split line in the parent's coordinates, which are also the low slider's because it sits
    // at y 0; the high slider subtracts its own y. With split 40 and gap 11 the low one takes rows
    // up to 34 and the high one from 46, leaving 35 to 45 to the range control.
    const float half = layout.area.getY() + layout.area.getHeight() / 2;
    if (layout.mode == 1)
        return x >= 0 && y >= 0 && x < getWidth() && float(y) < half - layout.labelGap / 2;
    if (layout.mode == 2)
        return x >= 0 && x < getWidth() && float(y) >= half + layout.labelGap / 2 - float(getY()) && y < getHeight();
    return true;
}

Rectangle<float> RivetSlider::updateValueText()
{
    bool rebuilt = false;
    // The exchange comes first so that the flag is always consumed. If nothing is rebuilt,
    // textBounds keeps the last measured box and is returned again.
    if (valueTextDirty.exchange(false) || keys.getTypedText().isNotEmpty())
    {
        textBounds = buildTextData();
        rebuilt = true;
        if (description.lookVariant == RivetLook::sliderNamedBox)
        {
            const float plain = snapToDisplayPrecision(int(parameterIndex), currentPlainValue());
            setTooltipText(String::fromUTF8(description.name != nullptr ? description.name : "") + ": "
                           + RivetParameterText::valueToText(int(parameterIndex), false, painter->data.staging.language,
                                                             false, plain)
                                 .text);
        }
    }

    auto& slot = painter->animations.at(0);
    // Without a running animation the box stays put. A named box is also worked out again when its
    // text changes, because its width depends on it.
    if (slot.running.load() || (description.lookVariant == RivetLook::sliderNamedBox && rebuilt))
    {
        float targetW = layout.boxWidth, targetH = layout.boxHeight;
        if (description.lookVariant == RivetLook::sliderNamedBox && (valueShown || typing))
        {
            // Corner radius 2 and a text of 30 by 12 give max(4, 6) + 30 = 36 wide and max(18, 19)
            // = 19 high.
            targetW = std::max(description.cornerRadius + 2.0f, 6.0f) + textBounds.getWidth();
            targetH = std::max(textBounds.getHeight() + 6.0f, 19.0f);
        }
        const float u = displayedValue.load();
        const float v = description.isReversed ? 1.0f - u : u;
        Point<float> target;
        // Horizontal tracks place the box by v, which honours the reversed setting; vertical ones
        // put the value 1 at the top.
        if (description.isHorizontal)
        {
            target = {v * layout.area.getWidth() + layout.area.getX(), 0.0f};
            if (description.lookVariant == RivetLook::sliderNamedBox)
            {
                const float p = std::min(layout.area.getX(),
                                         description.bounds.getWidth() - (layout.area.getX() + layout.area.getWidth()));
                const float r = focusRingData->margin + targetW / 2;
                // Applies when the space beside the track cannot hold half the box plus the ring
                // margin. With 10 pixels free, margin 2 and width 36, r is 20: the centre moves 10
                // right at u = 0, not at all at 0.5, and 10 left at u = 1.
                if (p < r)
                    target.x += (u - 0.5f) * -2.0f * (r - p);
            }
        }
        else
            target = {0.0f, (1.0f - u) * layout.area.getHeight() + layout.area.getY()};

        slot.setDuration(pointer.dragStarted ? 50.0f : 100.0f);
        float w = targetW, h = targetH;
        Point<float> centre = target;
        if (slot.running.load() && slot.progress.load() != 1.0f)
        {
            // The coefficient is the share of the remaining way still to go: a box at 80 with
            // target 100 and 0.25 is placed at 95. It starts from the current box, so a target
            // that changes midway causes no jump. At progress 1 the target is used as it is.
            const float c0 = slot.smoothingCoefficient.load();
            w = targetW + c0 * (box.getWidth() - targetW);
            h = targetH + c0 * (box.getHeight() - targetH);
            if (description.isHorizontal)
                centre.x = target.x + c0 * (box.getCentreX() - target.x);
            else
                centre.y = target.y + c0 * (box.getCentreY() - target.y);
        }
        box = {centre.x - w / 2, centre.y - h / 2, w, h};
        // Stored for the painter before the signal goes out; in a range pair the signal marks the
        // band for an update.
        sliderPainter->box.store(RivetRect16::from(box));
        boxMoved.emit();
    }

    RivetFocusRing::Data& ring = *focusRingData;
    const SkMatrix m = boxTransform(layout, box, float(getHeight()), true);
    // Taken with the inward nudge, as in paintContent, so the ring surrounds the box as drawn.
    const float t[6] = {m.getScaleX(), m.getSkewX(), m.getTranslateX(), m.getSkewY(), m.getScaleY(), m.getTranslateY()};
    std::copy(std::begin(t), std::end(t), ring.transform);
    placeFocusRing(ring, box, description.cornerRadius);
    // Sets the general colour first; the two looks below then replace it with their text colour,
    // so the order matters.
    setFocusRingColour(painter->data.staging.theme);
    if (description.lookVariant == RivetLook::sliderTextBeside)
    {
        ring.shape = 3;
        ring.setColour(RivetControlPainter::valueTextColour(description, painter->data.staging.theme, false));
    }
    else if (ringInsideBox()) // on the box's fill: the colour of its text
        ring.setColour(RivetControlPainter::valueTextColour(description, painter->data.staging.theme, false));
    ring.visible = true;
    return textBounds;
}

bool RivetSlider::ringInsideBox() const
{
    // True for a single slider with a plain filled box. The constructor sets the margin by it and
    // updateValueText the colour, so both must go on asking the same question.
    const int look = description.lookVariant;
    return layout.mode == 0 && look != RivetLook::sliderOutlined && look != RivetLook::sliderNamedBox
           && look != RivetLook::sliderTextBeside;
}

} // namespace juce
