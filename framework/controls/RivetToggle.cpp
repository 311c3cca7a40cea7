/*
 * Turns presses, drags and keys on a set of choice rectangles into parameter changes, and paints
 * the outline, labels or swatch for the resulting value. The input methods write to the parameter
 * only. updateValueText reads the value back, moves the outline rectangle towards the choice and
 * stores it atomically, and paintContent picks it up on the render thread. The painter holds a
 * pointer to the toggle's layout, so the constructor fills the layout before it makes the painter.
 * Keys open a change gesture on the way down that keyUp has to close.
 */
#include "framework/controls/RivetToggle.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetArgb.h"
#include "framework/controls/RivetControlKind.h"
#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetShapeUnion.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
bool isArrowKey(int code)
{
    return code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey
           || code == KeyPress::rightKey;
}
} // namespace

// ---- painter

RivetToggle::ControlPainter::ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayed,
                                            const Layout* l, int index)
    : RivetControl::Painter(7, std::move(row), displayed),
      layout(l),
      parameterIndex(index)
{
}

RivetToggle::ControlPainter::~ControlPainter() = default;

void RivetToggle::ControlPainter::loadChoiceDrawings(int language, int theme, bool modalDimmed)
{
    // Cleared first, so that the early return below leaves an empty list and paintContent draws no
    // labels.
    choiceDrawings.clear();
    RvDrawingShapeList first;
    findChoiceLabelDrawing(first, *drawingDocument, parameterIndex, 0, language, theme);
    if (first.shapes.empty())
        return;
    // The top byte of the text colour becomes the opacity of all labels: 0x80 gives 128 / 255,
    // about 0.5.
    const float alpha = float(valueTextColour(*description, theme, modalDimmed) >> 24) / 255.0f;
    const int count = int(std::max(description->valueCount, 0.0f));
    for (int i = 0; i < count; ++i)
    {
        // A choice without a drawing still gets an entry, so that an index in this list stays the
        // index of its choice.
        RvDrawingShapeList list;
        findChoiceLabelDrawing(list, *drawingDocument, parameterIndex, i, language, theme);
        list.alpha = alpha;
        choiceDrawings.push_back(std::move(list));
    }
}

void RivetToggle::ControlPainter::paintContent(SkCanvas* canvas, const Data& data)
{
    // Loaded once, so the four numbers of the outline below come from one and the same store.
    const RivetRect16 sel = selection.load();
    // The exchange stands left of the &&, so the flag is consumed even by a toggle without labels.
    // The drawings are rebuilt only when it was set.
    if (valueChanged.exchange(false) && layout->drawsChoiceLabels)
        loadChoiceDrawings(data.language, data.theme, data.modalDimmed);
    const uint32_t rgb = parameterColourFor(*description, data.theme);

    if (description->lookVariant == RivetLook::toggleSwatch)
    {
        paintSwatch(canvas, data, rgb);
        return;
    }
    const auto& rects = layout->choiceRects;
    // The number of drawings comes from valueCount and the number of rectangles from the
    // constructor's caller, so the loop stops at the shorter list.
    for (size_t i = 0; i < choiceDrawings.size() && i < rects.size(); ++i)
    {
        const Rectangle<int> r = rects[i].toNearestInt();
        const Rectangle<float> u = shapeListUnion(choiceDrawings[i], EmptyShapeBox::skip);
        const int saved = canvas->getSaveCount();
        canvas->save();
        // Half of the room left over goes on each side: a drawing 24 wide in a rectangle at 10
        // with width 40 starts at 10 + (40 - 24) / 2 = 18.
        canvas->translate(float(r.getX()) + (float(r.getWidth()) - u.getWidth()) / 2,
                          float(r.getY()) + (float(r.getHeight()) - u.getHeight()) / 2);
        choiceDrawings[i].draw(canvas);
        canvas->restoreToCount(saved);
    }
    SkRect outline = SkRect::MakeXYWH(sel.x, sel.y, sel.width, sel.height);
    // The variant's outline stands 1 further out on each side, so a width of 40 is stroked at 42.
    // updateValueText widens the focus ring's rectangle by the same amount, and the two must stay
    // equal.
    if (description->controlType == RivetControlType::toggleVariant)
        outline.outset(1.0f, 1.0f);
    SkPaint stroke;
    stroke.setAntiAlias(true);
    stroke.setStroke(true);
    stroke.setStrokeWidth(2.0f);
    stroke.setColor(argbWithAlpha(rgb, 0xBF));
    canvas->drawRRect(SkRRect::MakeRectXY(outline, description->cornerRadius, description->cornerRadius), stroke);
}

void RivetToggle::ControlPainter::paintSwatch(SkCanvas* canvas, const Data& data, uint32_t rgb) const
{
    const auto& rects = layout->choiceRects;
    if (rects.size() < 2)
        return;
    // Each side moves in by 4.25, so 20 by 20 becomes 11.5 by 11.5. The swatch runs from the top
    // left of the first rectangle to the bottom right of the second, which requires the second to
    // lie to the right of or below the first.
    const Rectangle<float> a = rects[0].reduced(4.25f), b = rects[1].reduced(4.25f);
    const SkRect swatch = SkRect::MakeLTRB(a.getX(), a.getY(), b.getRight(), b.getBottom());
    const SkRect circle = SkRect::MakeXYWH(a.getX(), a.getY(), a.getWidth(), a.getHeight());
    const float plain = plainFromNormalised(parameterIndex, data.displayedValue);
    SkPaint paint;
    paint.setAntiAlias(true);
    // Only a plain value of exactly 1 counts as on; any other, including one between 0 and 1, is
    // painted pale.
    if (plain != 1.0f)
    {
        const Colour c(rgb);
        // The pale colour keeps the hue and a fifth of the saturation (0.9 becomes 0.18), while
        // its brightness depends on the theme alone.
        const Colour pale =
            Colour::fromHSV(c.getHue(), std::min(c.getSaturation() * 0.2f, 1.0f), data.theme == 1 ? 0.25f : 0.8f, 1.0f);
        paint.setColor(pale.getARGB());
        canvas->drawRect(swatch, paint);
        SkPaint cut;
        cut.setAntiAlias(true);
        cut.setStroke(true);
        cut.setStrokeWidth(0.75f);
        // kClear sets the pixels under the stroke to transparent, so the circle is cut out of the
        // swatch and the stroke needs no colour.
        cut.setBlendMode(SkBlendMode::kClear);
        canvas->drawOval(circle, cut);
        return;
    }
    paint.setColor(argbWithAlpha(rgb, 0xFF));
    canvas->drawRect(swatch, paint);
    SkPaint ring;
    ring.setAntiAlias(true);
    ring.setStroke(true);
    ring.setStrokeWidth(0.75f);
    ring.setColor(argbWithAlpha(rgb, 0x80));
    canvas->drawOval(circle, ring);
    SkPaint mark;
    mark.setColor(argbWithAlpha(Colours::white.getARGB(), 0xD9));
    canvas->drawRect(SkRect::MakeXYWH(b.getX(), b.getY(), b.getWidth(), b.getHeight()), mark);
}

// ---- control

RivetControl::Options RivetToggle::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    o.entryKind = 2;
    o.wrapAround = false;
    o.gestureOnPress = true;
    o.invertWheel = false;
    o.ignoreKeyRepeat = true;
    // Called last, so that whatever it sets for this row replaces the values above.
    setTapOptions(o, d);
    return o;
}

RivetToggle::RivetToggle(::RivetAudioParameter* p, unsigned int index, std::vector<Rectangle<float>> areas)
    : RivetToggle(p, index, std::move(areas), tableRow(index))
{
}

RivetToggle::RivetToggle(::RivetAudioParameter* p, unsigned int index, std::vector<Rectangle<float>> areas,
                         RivetParameterDescription record)
    : RivetToggle(p, index, std::move(areas), givenRow(index, std::move(record)))
{
}

// Both public constructors delegate to this one. The row is dereferenced while the base is being
// built, so it must not be null.
RivetToggle::RivetToggle(::RivetAudioParameter* p, unsigned int index, std::vector<Rectangle<float>> areas,
                         std::shared_ptr<const RivetParameterDescription> row)
    : RivetControl(p, index, optionsFor(*row), row, KindPainter{})
{
    layout.description = &description;
    layout.drawsChoiceLabels =
        description.controlType == RivetControlType::toggle && description.lookVariant != RivetLook::toggleSwatch;
    // The areas arrive in canvas coordinates: with the control at x = 100, an area at 120 is kept
    // at 20. Mouse positions can then be compared with the rectangles directly.
    for (const auto& r : areas)
        layout.choiceRects.push_back(r.translated(-description.bounds.getX(), -description.bounds.getY()));

    if (!layout.drawsChoiceLabels)
    {
        focusRingData->dashOn = 3.0f;
        focusRingData->dashOff = 2.0f;
        focusRingData->margin = 2.0f;
    }

    // The painter receives the address of the layout, not a copy, so the flag and the rectangles
    // above have to be in place by now.
    togglePainter = std::make_shared<ControlPainter>(descriptionRow, displayedValue.load(), &layout, int(index));
    // Filled before finishConstruction receives the painter, so that the labels exist before its
    // first paint; later rebuilds happen in paintContent.
    if (layout.drawsChoiceLabels)
        togglePainter->loadChoiceDrawings(togglePainter->data.staging.language, togglePainter->data.staging.theme,
                                          togglePainter->data.staging.modalDimmed);
    togglePainter->animations.at(0).setDuration(75.0f);
    finishConstruction(togglePainter);
    finishKindConstruction(*this);
}

RivetToggle::~RivetToggle() { togglePainter.reset(); }

void RivetToggle::advance()
{
    const int index = int(parameterIndex);
    const float current = currentPlainValue();
    float x = current + float(stepRatioForValue(index, granularityStandard, current).value());
    // With a range of 0 to 1 and a step of 1, 0 goes to 1, and 1 goes to 2, which lies beyond the
    // maximum and becomes 0.
    if (x > description.maxValue)
        x = description.minValue;
    setParameterFromPlainValue(false, x);
}

std::optional<size_t> RivetToggle::choiceAt(Point<float> position) const
{
    // Where rectangles overlap, the lowest index wins.
    for (size_t i = 0; i < layout.choiceRects.size(); ++i)
        if (layout.choiceRects[i].contains(position))
            return i;
    return std::nullopt;
}

void RivetToggle::selectChoiceAt(Point<float> position)
{
    const auto choice = choiceAt(position);
    if (!choice)
        return;
    // The index of the choice is itself used as the plain value: the third rectangle stands for 2.
    const float n = normalisedFromPlain(int(parameterIndex), float(*choice));
    parameter->setValue(n);
    // In JUCE, setValue alone informs no listener, so the message has to follow it.
    parameter->sendValueChangedMessageToListeners(n);
}

void RivetToggle::mouseDown(const MouseEvent& e)
{
    if (pressTakenByBase(*this, e))
        return;
    // Stored before the return below, because mouseUp needs the position for just those presses
    // that change nothing here.
    pressPosition = e.position;
    const int index = int(parameterIndex);
    // The current choice comes from a host value: one without a rectangle is a press outside them all.
    const float c = snapToStepGrid(index, granularityPrecision, plainFromNormalised(index, pointer.anchorValue.get()));
    // A press on the current choice is left to mouseUp. The range is tested before the cast, so a
    // value of 2 with two rectangles never becomes an index.
    if (c >= 0.0f && c < float(layout.choiceRects.size()) && layout.choiceRects[size_t(c)].contains(e.position))
        return;
    // The swatch steps on for a press anywhere outside the current choice, even between the
    // rectangles; the other looks need a hit on a rectangle.
    if (description.lookVariant == RivetLook::toggleSwatch)
        advance();
    else
        selectChoiceAt(e.position);
}

void RivetToggle::mouseDrag(const MouseEvent& e)
{
    if (pointer.updateDragAnchor(e.mods, e.mouseWasDraggedSinceMouseDown(), {0.0f, 0.0f}))
        return;
    // The choice follows the pointer during the drag; between or outside the rectangles the last
    // one selected stays.
    selectChoiceAt(e.position);
}

void RivetToggle::mouseUp(const MouseEvent& e)
{
    // Flips a two-choice toggle only for a click without a drag, on a choice, with the shown value
    // still equal to that at the press: a value that the press moved from 0 to 1, and that is
    // shown as 1, is not flipped back. The press must also come more than 50 after the focus, so
    // the click that brings the focus does not flip.
    if (pointer.mouseIsDown && description.valueCount == 2.0f && !e.mouseWasDraggedSinceMouseDown()
        && pointer.anchorValue.isValid() && pointer.anchorValue.get() == displayedValue.load()
        && pointer.mouseDownTime - focusTime > 50 && choiceAt(pressPosition))
        advance();
    RivetControl::mouseUp(e);
}

void RivetToggle::mouseMove(const MouseEvent& e)
{
    // Between the rectangles the text of the last choice stays.
    if (!description.valueTooltips.empty())
        if (const auto choice = choiceAt(e.position))
            setTooltipText(String::fromUTF8(valueTooltip(description, *choice)));
    if (isInsideControlArea(e.position) && tooltipsEnabled.load())
    {
        if (hovering && !tooltipShown)
            showTooltip();
    }
    else
        hideTooltip();
}

void RivetToggle::resized()
{
    RivetControl::resized();
    RivetControl::animate(true);
}

bool RivetToggle::handleKey(const HeldKey& key)
{
    if (key.key.getKeyCode() != KeyPress::returnKey)
        return RivetControl::handleKey(key);
    // Left open here; keyUp closes it when Return is released.
    parameter->beginChangeGestureFrom(gestureFromKeys);
    advance();
    return true;
}

bool RivetToggle::keyUp(const HeldKey& key)
{
    const int code = key.key.getKeyCode();
    if (code == KeyPress::returnKey)
    {
        parameter->endChangeGestureFrom(gestureFromKeys);
        return true;
    }
    if (isArrowKey(code))
    {
        // The release may belong to a press that opened no gesture here, so only an open one is
        // ended.
        if (parameter->gestureCount(gestureFromKeys) > 0)
            parameter->endChangeGestureFrom(gestureFromKeys);
        return true;
    }
    return false;
}

void RivetToggle::keyDown(const HeldKey& key)
{
    // A held key repeats but is released once, so only the first press may open a gesture.
    if (!key.isRepeat)
        parameter->beginChangeGestureFrom(gestureFromKeys);
    const int code = key.key.getKeyCode();
    const bool forward = code == KeyPress::upKey || code == KeyPress::rightKey;
    auto baseStep = [&] {
        if (forward)
            stepUp(key.key.getModifiers());
        else
            stepDown(key.key.getModifiers());
    };
    if (description.controlType == RivetControlType::toggleVariant)
    {
        baseStep();
        return;
    }
    if (description.valueCount == 2.0f)
    {
        advance();
        return;
    }
    // Along the arrow's axis: which neighbour lies ahead of the current choice on the screen.
    const float c = currentPlainValue();
    const int ci = int(c);
    const bool horizontal = code == KeyPress::leftKey || code == KeyPress::rightKey;
    // Screen y grows downwards, so right and down count as positive.
    const float sign = (code == KeyPress::rightKey || code == KeyPress::downKey) ? 1.0f : -1.0f;
    auto centre = [&](int i) {
        const Rectangle<float>& r = layout.choiceRects.at(size_t(i));
        return horizontal ? r.getCentreX() : r.getCentreY();
    };
    const float here = centre(ci);
    auto relation = [&](int i) { // 1 ahead, 0 level, -1 behind
        // With centres at 20, 60 and 100 and the middle one selected, the right key gives -40 for
        // the first (behind) and +40 for the last (ahead). Offsets of up to 1 count as level,
        // which absorbs small misalignments.
        const float delta = (centre(i) - here) * sign;
        return delta > 1.0f ? 1 : (delta < -1.0f ? -1 : 0);
    };
    // At either end the missing neighbour is replaced by the current choice, which is level with
    // itself.
    const int p = c == description.minValue ? ci : ci - 1;
    const int n = c == description.maxValue ? ci : ci + 1;
    const int rp = relation(p), rn = relation(n);
    // Equal relations mean that the axis does not tell the neighbours apart, such as the up key in
    // a horizontal row, so the key steps by value. If they differ and neither is ahead, as with
    // the right key on the rightmost choice, nothing moves and nothing wraps.
    if (rp == rn)
        baseStep();
    else if (rp == 1)
        stepDown(key.key.getModifiers());
    else if (rn == 1)
        stepUp(key.key.getModifiers());
}

Rectangle<float> RivetToggle::updateValueText()
{
    const auto& rects = layout.choiceRects;
    if (rects.empty())
        return {};
    const float c = currentPlainValue();
    // A host value whose choice has no rectangle leaves the outline where it is.
    if (c >= 0.0f && c < float(rects.size()))
    {
        Rectangle<float> target = rects[size_t(c)];
        if (description.lookVariant == RivetLook::toggleSwatch)
            target = {target.getX() + 2.25f, target.getY() + 2.25f, std::max(target.getWidth() - 4.5f, 0.0f),
                      std::max(target.getHeight() - 4.5f, 0.0f)};
        auto& slot = painter->animations.at(0);
        if (slot.running.load() && slot.progress.load() != 1.0f)
        {
            const float c0 = slot.smoothingCoefficient.load();
            // The coefficient is the share of the distance that remains after a call: from 60
            // towards 100 with 0.75 the edge moves to 100 + 0.75 * (60 - 100) = 70. Once the
            // animation has ended, the outline takes the target exactly.
            auto glide = [c0](float t, float now) { return t + c0 * (now - t); };
            selection = {glide(target.getX(), selection.getX()), glide(target.getY(), selection.getY()),
                         glide(target.getWidth(), selection.getWidth()),
                         glide(target.getHeight(), selection.getHeight())};
        }
        else
            selection = target;
        togglePainter->selection.store(RivetRect16::from(selection));
    }

    RivetFocusRing::Data& ring = *focusRingData;
    setFocusRingColour(painter->data.staging.theme);
    // The ring is placed around the gliding outline, not its target, so both travel together.
    Rectangle<float> r = selection;
    if (description.controlType == RivetControlType::toggleVariant)
        r = {r.getX() - 1.0f, r.getY() - 1.0f, std::max(r.getWidth() + 2.0f, 0.0f),
             std::max(r.getHeight() + 2.0f, 0.0f)};
    placeFocusRing(ring, r, description.cornerRadius);
    ring.visible = true;
    return {};
}

} // namespace juce
