#include "framework/editor/core/RivetFocusRingParent.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"
#include "platform/skia/core/SkPath.h"
#include "platform/skia/core/SkPathMeasure.h"

#include <algorithm>
#include <cmath>

using juce::RivetFocusRing;

RivetFocusRingParent::Painter::Painter(juce::RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

SkPath RivetFocusRingParent::Painter::outline(const RivetFocusRing::Data& d)
{
    const float m = d.margin, r = d.cornerRadius, x = d.x, y = d.y, w = d.width, h = d.height;
    SkPath path;
    switch (d.shape)
    {
    case 0:
    {
        SkRRect rr = SkRRect::MakeRectXY(SkRect::MakeXYWH(x, y, w, h), r, r);
        rr.inset(-m, -m);
        path.addRRect(rr, SkPathDirection::kCW);
        break;
    }
    case 2: // a bracket open to the left
        path.moveTo(x, y - m);
        path.lineTo(x + w + m - r, y - m);
        path.conicTo(x + w + m, y - m, x + w + m, y - m + r, 0.5f);
        path.lineTo(x + w + m, y + h + m - r);
        path.conicTo(x + w + m, y + h + m, x + w + m - r, y + h + m, 0.5f);
        path.lineTo(x, y + h + m);
        break;
    case 3: // a line above and one below
        path.moveTo(x, y - m);
        path.lineTo(x + w + m, y - m);
        path.moveTo(x + w + m, y + h + m + 2);
        path.lineTo(x, y + h + m + 2);
        break;
    default:
        path.moveTo(x, y);
        path.lineTo(x + w, y + h);
        break;
    }
    return path;
}

void RivetFocusRingParent::Painter::paint(SkCanvas* canvas)
{
    if (!data.visible)
        return;
    canvas->save();
    canvas->translate(8, 8);
    // One full dash cycle every 90 paints, the remainder keeping the dividend's sign.
    phase = std::fmod(phase - 0.011111112f, 1.0f);

    // Dashes in the theme's text colour, whole: they stand out (well above 3:1) from the panels and
    // the boxes they pass beside in both themes; the element's own colour at 65 % was 1.6:1 to 2.2:1
    // over some. Without a component (a painter drawn alone) the light theme's. A ring inside its
    // element (a slider's, within its value box) runs over the element's fill instead: it takes the
    // colour the element writes on that fill (the record's), as the light theme's black on a red box
    // was under 3:1 at 80 %.
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(data.strokeWidth);
    if (data.margin < 0.0f)
    {
        auto channel = [](float v) { return U8CPU(std::clamp(std::lround(double(v) * 255.0), 0L, 255L)); };
        paint.setColor(SkColorSetARGB(0xFF, channel(data.colour[0]), channel(data.colour[1]), channel(data.colour[2])));
    }
    else
        paint.setColor(SkColor(scaffold != nullptr ? scaffold->findColour(0x3000005) : 0xFF000000u) | 0xFF000000u);

    const SkPath path = outline(data);
    // The dashes fit the first contour a whole number of times; a contour shorter than half a cycle
    // gets no dashes and is drawn solid.
    const SkPathMeasure measure(path, false, 1);
    const float length = measure.getLength();
    const float cycle = data.dashOn + data.dashOff;
    const float n = std::round(length / cycle);
    if (n > 0 && std::isfinite(n))
    {
        const float k = length / (n * cycle);
        const SkScalar intervals[2] = {data.dashOn * k, data.dashOff * k};
        paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, (data.dashOn * k + data.dashOff * k) * phase));
    }

    const float* t = data.transform;
    canvas->concat(SkMatrix::MakeAll(t[0], t[1], t[2], t[3], t[4], t[5], 0, 0, 1));
    canvas->drawPath(path, paint);
    canvas->restore();
}

RivetFocusRingParent::RivetFocusRingParent()
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    painterHold = std::make_shared<Painter>(scaffold.get());
    painter = painterHold.get();
    setPainter(painterHold);
}

RivetFocusRingParent::~RivetFocusRingParent() = default;

bool RivetFocusRingParent::animate(bool force)
{
    if (current.load() != nullptr || changed.load() || force)
    {
        scaffold->dirty.store(true);
        changed.store(false);
        return true;
    }
    return false;
}

void RivetFocusRingParent::setCurrentRecord(std::shared_ptr<RivetFocusRing::Data> record,
                                            juce::Rectangle<int> focusedBounds)
{
    const auto previous = current.exchange(record);
    if (previous == record)
        return;
    changed.store(true);
    if (record != nullptr)
        setBounds(focusedBounds.getX() - 8, focusedBounds.getY() - 8, std::max(0, focusedBounds.getWidth() + 16),
                  std::max(0, focusedBounds.getHeight() + 16));
}

void RivetFocusRingParent::applyForRender(const std::shared_ptr<RivetFocusRing::Data>& snapshotRecord)
{
    const auto record = current.load();
    const RivetFocusRing::Data toShow =
        record != nullptr && record == snapshotRecord ? *record : RivetFocusRing::Data::none();
    if (toShow == shown)
        return;
    painter->data = toShow;
    shown = toShow;
    scaffold->dirty.store(true);
}
