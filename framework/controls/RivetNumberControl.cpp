#include "framework/controls/RivetNumberControl.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControlKind.h"
#include "framework/processor/RivetParameterValues.h"

#include <algorithm>
#include <cmath>

namespace juce
{

// ---- text lines

namespace
{
void drawPlacedTextLine(SkCanvas* canvas, const RivetTextLine& line, const SkMatrix& placement)
{
    if (!line.ready.load())
        return;
    const int saved = canvas->getSaveCount();
    canvas->save();
    canvas->concat(placement);
    if (line.alpha != 1.0f)
        canvas->saveLayerAlpha(nullptr, U8CPU(std::lround(std::clamp(line.alpha, 0.0f, 1.0f) * 255.0f)));
    for (const auto& item : line.items)
        drawTextBlob(item, canvas, SkPoint::Make(0, 0), SkRect::MakeEmpty());
    canvas->restoreToCount(saved);
}

/// The placement of a value text in its box, narrowed to the box less `inset` on each side.
SkMatrix fittedPlacement(const RivetTextLine& line, const SkRect& box, float inset)
{
    const float narrowing = RivetControlPainter::narrowingToFit(line, box.width() - 2.0f * inset);
    return RivetControlPainter::placeTextLine(line, box, 1.0f, narrowing);
}
} // namespace

void drawTextLine(SkCanvas* canvas, const RivetTextLine& line, float x, float y, float width, float height, float scale)
{
    drawPlacedTextLine(canvas, line,
                       RivetControlPainter::placeTextLine(line, SkRect::MakeXYWH(x, y, width, height), scale));
}

SkRect textLineBounds(const RivetTextLine& line, float x, float y, float width, float height)
{
    const SkMatrix m = RivetControlPainter::placeTextLine(line, SkRect::MakeXYWH(x, y, width, height), 1.0f);
    return m.mapRect(line.inkBounds());
}

void drawFittedTextLine(SkCanvas* canvas, const RivetTextLine& line, const SkRect& box, float inset)
{
    drawPlacedTextLine(canvas, line, fittedPlacement(line, box, inset));
}

SkRect fittedTextLineBounds(const RivetTextLine& line, const SkRect& box, float inset)
{
    return fittedPlacement(line, box, inset).mapRect(line.inkBounds());
}

// ---- control

RivetControl::Options RivetNumberControl::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    o.entryKind = d.valueKind == RivetValueKind::hertz && d.displayMode == RivetDisplayMode::kilo ? 3 : 1;
    o.gestureOnPress = true;
    setTapOptions(o, d);
    o.ignoreKeyRepeat = o.tapTempo;
    return o;
}

RivetNumberControl::RivetNumberControl(::RivetAudioParameter* p, unsigned int index)
    : RivetNumberControl(p, index, tableRow(index))
{
}

RivetNumberControl::RivetNumberControl(::RivetAudioParameter* p, unsigned int index, RivetParameterDescription record)
    : RivetNumberControl(p, index, givenRow(index, std::move(record)))
{
}

RivetNumberControl::RivetNumberControl(::RivetAudioParameter* p, unsigned int index,
                                       std::shared_ptr<const RivetParameterDescription> row)
    : RivetControl(p, index, optionsFor(*row), row, KindPainter{})
{
    valueBox = description.activeBounds;
    dragSpan = std::max({valueBox.getWidth(), valueBox.getHeight(), 124.0f});
    finishConstruction(std::make_shared<ControlPainter>(descriptionRow, displayedValue.load(), valueBox));

    // The ring keeps close to the box: the name above it and the neighbours beside it stay clear.
    RivetFocusRing::Data& ring = *focusRingData;
    ring.margin = 1.0f;
    ring.strokeWidth = 1.5f;
    if (description.lookVariant == RivetLook::numberLargeText)
        ring.shape = 2;
    placeFocusRing(ring,
                   description.lookVariant == RivetLook::numberBarBelow ? valueBox.expanded(2.0f, -2.0f) : valueBox,
                   description.cornerRadius);
    setFocusRingColour(painter->data.staging.theme);
    ring.visible = true;
    finishKindConstruction(*this);
}

RivetNumberControl::~RivetNumberControl() = default;

void RivetNumberControl::mouseDown(const MouseEvent& e)
{
    if (pressTakenByBase(*this, e))
        return;
    pointer.anchorPosition = e.getPosition();
}

void RivetNumberControl::mouseDrag(const MouseEvent& e)
{
    if (pointer.updateDragAnchor(e.mods, e.mouseWasDraggedSinceMouseDown(), valueBox.getCentre()))
        return;
    // A press consumed by a modifier click (reset, sign flip) recorded no position: nothing to measure from.
    if (!pointer.anchorPosition.isValid() || !pointer.anchorValue.isValid())
        return;
    const Point<int> anchor = pointer.anchorPosition.get();
    const int dx = e.getPosition().x - anchor.x;
    const int dy = e.getPosition().y - anchor.y;
    const int m = modifierFlagsWithoutButtons(e.mods);

    if (m != ModifierKeys::commandModifier)
    {
        TNWGranularity mode = m == ModifierKeys::shiftModifier ? granularityCoarse : granularityStandard;
        if (granularity.load() == 1)
            mode = mode == granularityCoarse ? granularityStandard : granularityCoarse;
        applyDragDelta(mode, pointer.anchorValue.get(), Point<float>(float(dx), float(dy)));
        return;
    }

    // Step drag: whole steps, each one a fixed distance from the anchor, which follows every step.
    const bool horizontal = description.isHorizontal;
    const int d = horizontal ? dx : dy;
    if (d >= -1 && d <= 1)
        return;
    const int index = int(parameterIndex);
    const float start = pointer.anchorValue.get();
    const float v = snapToStepGrid(index, granularityPrecision, plainFromNormalised(index, start));
    const bool up = horizontal ? dx > 0 : dy < 0;
    const StepRatio first = nextStepValue(index, up, v);
    const float s1 = float(first.numerator) / float(first.denominator);
    const float u = up ? v + s1 : v - s1;
    const float pixelsPerStep = std::abs(dragSpan * (normalisedFromPlain(index, u) - start));
    const float n = std::round(float(d) / (pixelsPerStep > 1.0f ? 3.0f * pixelsPerStep : 3.0f));
    if (n == 0.0f || std::isnan(n))
        return;
    const bool stepUpward = horizontal ? n > 0.0f : n < 0.0f;
    const StepRatio again = nextStepValue(index, stepUpward, v);
    const float s = float(again.numerator) / float(again.denominator);
    const float target = horizontal ? v + n * s : v - n * s;
    if (target == v)
        return;
    pointer.anchorValue = setParameterFromPlainValue(false, target);
    pointer.anchorPosition = e.getPosition();
}

float RivetNumberControl::applyDragDelta(TNWGranularity mode, float startValue, Point<float> delta)
{
    float x = description.isHorizontal ? startValue + delta.x / dragSpan : startValue - delta.y / dragSpan;
    x = !(x > 0.0f) ? 0.0f : (!(x < 1.0f) ? 1.0f : x);
    const float n = quantiseNormalised(int(parameterIndex), mode, x);
    parameter->setValue(n);
    parameter->sendValueChangedMessageToListeners(n);
    return n;
}

void RivetNumberControl::updateMouseCursor()
{
    if (midiLearnActive.load())
        setMouseCursor(MouseCursor::ParentCursor);
    else
        setMouseCursor(description.isHorizontal ? MouseCursor::LeftRightResizeCursor : MouseCursor::UpDownResizeCursor);
}

Rectangle<float> RivetNumberControl::updateValueText()
{
    painter->animations.at(0).setDuration(150.0f);
    if (valueTextDirty.exchange(false))
        return buildTextData();
    return {};
}

// ---- painter

RivetNumberControl::ControlPainter::ControlPainter(std::shared_ptr<const RivetParameterDescription> row,
                                                   float displayedValue, Rectangle<float> box)
    : Painter(7, row, displayedValue),
      valueBox{box.getX(), box.getY(), box.getWidth(), box.getHeight()},
      vertical(!row->isHorizontal),
      bipolar(row->stepping != 1 && row->minValue < 0.0f && row->maxValue > 0.0f),
      shownFill(displayedValue)
{
}

RivetNumberControl::ControlPainter::~ControlPainter() = default;

void RivetNumberControl::ControlPainter::paintContent(SkCanvas* canvas, const Data& data)
{
    const float X = valueBox[0], Y = valueBox[1], W = valueBox[2], H = valueBox[3];
    const uint32_t rgb = parameterColourFor(*description, data.theme) & 0x00FFFFFFu;
    const RivetTextLine* text = data.textData != nullptr ? &data.textData->lines[0] : nullptr;
    // The text keeps clear of the box's sides, narrowed where it would not.
    auto drawText = [canvas, text](float x, float y, float w, float h, float inset) {
        if (text != nullptr)
            drawFittedTextLine(canvas, *text, SkRect::MakeXYWH(x, y, w, h), inset);
    };

    float f = data.displayedValue;
    const auto& slot = animations.at(0);
    if (slot.running.load() && slot.progress.load() != 1.0f)
        f = f + slot.smoothingCoefficient.load() * (shownFill - f);
    const float a = !(f > 0.0f) ? 0.0f : std::min(f, 1.0f);
    shownFill = a;

    SkPaint fill;
    fill.setAntiAlias(true);
    if (description->lookVariant == RivetLook::numberBarBelow)
    {
        fill.setColor(rgb | 0xD9000000u);
        canvas->drawRect(SkRect::MakeLTRB(X, Y + H / 2 + 4, X + a * W, Y + H / 2 + 10), fill);
        drawText(X, Y + H / 2 - 16, W, 12, 0.0f);
        return;
    }

    const float radius = description->cornerRadius;
    canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(X, Y, W, H), radius, radius), SkClipOp::kIntersect, true);
    if (description->lookVariant == RivetLook::numberLargeText)
    {
        drawText(X + 2, Y, W - 4, H, 0.0f);
        return;
    }

    // The indicator (a line across the box and a dot on it, the dot largest at the ends) travels
    // inside the box by the dot's largest radius and a pixel, so that no box edge cuts the dot; the
    // fill reaches the line, from the box's start or, for a value about zero, from its middle.
    constexpr float largestDot = 4.0f;
    const float travel = (vertical ? H : W) - 2.0f * (largestDot + 1.0f);
    const float start = (vertical ? Y + H : X) + (vertical ? -1.0f : 1.0f) * (largestDot + 1.0f);
    const float at = start + (vertical ? -a : a) * travel; // the line's place along the axis
    const float from = bipolar ? start + (vertical ? -0.5f : 0.5f) * travel : (vertical ? Y + H : X);
    fill.setColor(rgb | 0x26000000u);
    if (vertical)
        canvas->drawRect(SkRect::MakeLTRB(X, std::min(at, from), X + W, std::max(at, from)), fill);
    else
        canvas->drawRect(SkRect::MakeLTRB(std::min(at, from), Y, std::max(at, from), Y + H), fill);

    // The indicator is drawn whole at every value, its dot never under the text: where the dot would
    // meet the text, a text across a horizontal box moves aside (to the nearer side where it fits),
    // and along a vertical box's line the dot moves aside of the text.
    const float r = 2.0f * std::sqrt(std::abs(1.0f - 2.0f * a)) + 2.0f;
    constexpr float dotGap = 3.0f; // between the dot and the text's ink
    const SkRect box = SkRect::MakeXYWH(X, Y, W, H);
    SkMatrix placement = text != nullptr ? fittedPlacement(*text, box, valueTextInset) : SkMatrix::I();
    SkRect b = text != nullptr ? placement.mapRect(text->inkBounds()) : SkRect::MakeEmpty();
    float dotX = vertical ? X + W / 2 : at, dotY = vertical ? at : Y + H / 2;
    const bool textShown = text != nullptr && text->ready.load() && !b.isEmpty();
    const auto meets = [](float lo, float hi, float textLo, float textHi) {
        return hi + dotGap > textLo && lo - dotGap < textHi;
    };
    if (textShown && !vertical && meets(at - r, at + r, b.left(), b.right()))
    {
        const float toLeft = at - r - dotGap - b.right(), toRight = at + r + dotGap - b.left();
        const bool leftFits = b.left() + toLeft >= X + valueTextInset;
        const bool rightFits = b.right() + toRight <= X + W - valueTextInset;
        const bool left = leftFits && rightFits ? -toLeft <= toRight : (leftFits || (!rightFits && -toLeft <= toRight));
        const float dx = left ? toLeft : toRight;
        placement.postTranslate(dx, 0.0f);
        b.offset(dx, 0.0f);
    }
    else if (textShown && vertical && meets(at - r, at + r, b.top(), b.bottom())
             && meets(dotX - r, dotX + r, b.left(), b.right()))
    {
        const float leftX = b.left() - dotGap - r, rightX = b.right() + dotGap + r;
        const bool leftFits = leftX - r >= X + 1.0f, rightFits = rightX + r <= X + W - 1.0f;
        dotX = leftFits && (!rightFits || dotX - leftX <= rightX - dotX) ? leftX : rightX;
    }

    // The line stops at the dot, so that no pixel gets both colours. It never crosses the text: the
    // text's padded band is clipped out across the whole box, so no piece of the line shows between
    // its characters.
    fill.setColor(rgb | (vertical ? 0xB2000000u : 0xCC000000u));
    const int saved = canvas->getSaveCount();
    canvas->save();
    if (textShown)
    {
        const SkRect band = vertical
                                ? SkRect::MakeLTRB(b.left() - 4.0f, b.top() - 3.0f, b.right() + 4.0f, b.bottom() + 3.0f)
                                : SkRect::MakeLTRB(b.left() - 4.0f, Y, b.right() + 4.0f, Y + H);
        canvas->clipRect(band, SkClipOp::kDifference, true);
    }
    if (vertical)
    {
        canvas->drawRect(SkRect::MakeLTRB(X, at - 0.5f, dotX - r, at + 0.5f), fill);
        canvas->drawRect(SkRect::MakeLTRB(dotX + r, at - 0.5f, X + W, at + 0.5f), fill);
    }
    else
    {
        canvas->drawRect(SkRect::MakeLTRB(at - 0.5f, Y, at + 0.5f, dotY - r), fill);
        canvas->drawRect(SkRect::MakeLTRB(at - 0.5f, dotY + r, at + 0.5f, Y + H), fill);
    }
    canvas->restoreToCount(saved);
    canvas->drawCircle(dotX, dotY, r, fill);
    if (text != nullptr)
        drawPlacedTextLine(canvas, *text, placement);
}

} // namespace juce
