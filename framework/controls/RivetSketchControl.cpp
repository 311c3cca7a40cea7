/*
 * Puts a parameter control in front of a wrapped component. Each pointer handler settles the
 * control's own tooltip, hover and focus state where it has any, then forwards the event in the
 * wrapped component's coordinates. The public constructors turn an index or a record into a shared
 * row and delegate to the private one, which creates the painter before the two finishing calls.
 * The painter's atomic fields are shared by paintContent and hitTest.
 */
#include "framework/controls/RivetSketchControl.h"

#include "framework/controls/RivetControlKind.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/processor/RivetParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace juce
{

// ---- painter

RivetSketchControl::ControlPainter::ControlPainter(std::shared_ptr<const RivetParameterDescription> row,
                                                   float displayed)
    : RivetControl::Painter(7, std::move(row), displayed)
{
}

RivetSketchControl::ControlPainter::~ControlPainter() = default;

void RivetSketchControl::ControlPainter::paintContent(SkCanvas* canvas, const Data& data)
{
    // Read once, so the hook and the text agree within a frame even if the flag changes meanwhile.
    const bool isHidden = hidden.load();
    if (!isHidden)
        if (const auto hook = loadDrawHook())
            (*hook)(canvas, this);
    // The hook has already run by now: it is called even when this rectangle is empty, and without
    // the rotation and clip below.
    const RivetRect16 r = drawBounds.load();
    if (isHidden || !(r.width > 0.0f) || !(r.height > 0.0f))
        return;
    const int saved = canvas->getSaveCount();
    canvas->save();
    const float a = angle.load();
    // Skia takes degrees. The pivot is the rectangle's centre, and since the clip is set after the
    // rotation it turns with the text.
    if (a != 0.0f)
        canvas->rotate(radiansToDegrees(a), r.x + r.width / 2, r.y + r.height / 2);
    const float radius = cornerRadius.load();
    canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(r.x, r.y, r.width, r.height), radius, radius),
                      SkClipOp::kIntersect, true);
    if (data.textData != nullptr)
    {
        // Four pixels are kept free on each side; a rectangle narrower than 8 gives width 0, not a
        // negative one. The second line sits 11.5 pixels below the first.
        const float w = std::max(r.width - 8.0f, 0.0f), h = std::max(r.height - 2.0f, 0.0f);
        drawTextLine(canvas, data.textData->lines[0], r.x + 4.0f, r.y - 3.0f, w, h);
        drawTextLine(canvas, data.textData->lines[1], r.x + 4.0f, r.y + 8.5f, w, h);
    }
    canvas->restoreToCount(saved);
}

// ---- control

RivetControl::Options RivetSketchControl::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    if (d.valueKind == RivetValueKind::none)
    {
        o.entryKind = 2;
        o.wrapAround = true;
    }
    else
        o.entryKind = d.valueKind == RivetValueKind::hertz ? 3 : 1;
    o.gestureOnPress = true;
    o.invertWheel = false;
    setTapOptions(o, d);
    // Read after setTapOptions has had the options, because the repeat setting follows its result.
    o.ignoreKeyRepeat = o.tapTempo;
    return o;
}

RivetSketchControl::RivetSketchControl(::RivetAudioParameter* p, unsigned int index, Component* wrapped)
    : RivetSketchControl(p, index, wrapped, tableRow(index))
{
}

RivetSketchControl::RivetSketchControl(::RivetAudioParameter* p, unsigned int index, Component* wrapped,
                                       RivetParameterDescription record)
    : RivetSketchControl(p, index, wrapped, givenRow(index, std::move(record)))
{
}

RivetSketchControl::RivetSketchControl(::RivetAudioParameter* p, unsigned int index, Component* wrapped,
                                       std::shared_ptr<const RivetParameterDescription> row)
    : RivetControl(p, index, optionsFor(*row), row, KindPainter{}),
      wrappedComponent(wrapped)
{
    // JUCE consults these flags in Component::hitTest, which the override below replaces, so
    // hitBounds decides what the control takes.
    setInterceptsMouseClicks(false, false);
    setMouseClickGrabsKeyboardFocus(true);
    focusRingData->shape = 2;
    controlPainter = std::make_shared<ControlPainter>(descriptionRow, displayedValue.load());
    finishConstruction(controlPainter);
    finishKindConstruction(*this);
}

RivetSketchControl::~RivetSketchControl() { controlPainter.reset(); }

void RivetSketchControl::mouseMove(const MouseEvent& e)
{
    wrappedComponent->mouseMove(e.getEventRelativeTo(wrappedComponent));
}

void RivetSketchControl::mouseEnter(const MouseEvent& e)
{
    hovering = true;
    if (tooltipsEnabled.load() && !tooltipShown)
        showTooltip();
    wrappedComponent->mouseEnter(e.getEventRelativeTo(wrappedComponent));
}

void RivetSketchControl::mouseExit(const MouseEvent& e)
{
    hideTooltip();
    hovering = false;
    wrappedComponent->mouseExit(e.getEventRelativeTo(wrappedComponent));
}

void RivetSketchControl::mouseDown(const MouseEvent& e)
{
    hideTooltip();
    hovering = false;
    // In focus mode 0 any press takes the focus; in other modes only the second click of a double
    // click does.
    if (getWantsKeyboardFocus() && isEnabled() && (keyboardFocusMode.load() == 0 || e.getNumberOfClicks() == 2))
        grabKeyboardFocus();
    // Without the focus here, a press still takes it from whichever component had it, by way of
    // the editor if that accepts it.
    if (!hasKeyboardFocus(false))
    {
        if (auto* editor = findParentComponentOfClass<AudioProcessorEditor>())
        {
            if (editor->getWantsKeyboardFocus() && editor->isEnabled())
                editor->grabKeyboardFocus();
            else if (auto* focused = Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
        }
    }
    // Forwarded last, so the wrapped component's handler runs with the focus already settled.
    wrappedComponent->mouseDown(e.getEventRelativeTo(wrappedComponent));
}

void RivetSketchControl::mouseDrag(const MouseEvent& e)
{
    wrappedComponent->mouseDrag(e.getEventRelativeTo(wrappedComponent));
}

void RivetSketchControl::mouseUp(const MouseEvent& e)
{
    wrappedComponent->mouseUp(e.getEventRelativeTo(wrappedComponent));
}

bool RivetSketchControl::hitTest(int x, int y)
{
    // The hidden flag blocks hits only while hitOnlyWhenShown is set; otherwise a hidden graphic
    // can still be grabbed.
    if (hitOnlyWhenShown && controlPainter->hidden.load())
        return false;
    const RivetRect16 r = controlPainter->hitBounds.load();
    // The area is not rotated: the angle applies to the drawing only, while the corner radius is
    // shared with it.
    Path area;
    area.addRoundedRectangle(r.x, r.y, r.width, r.height, controlPainter->cornerRadius.load());
    return area.contains(float(x), float(y), 1.0f);
}

void RivetSketchControl::focusGained(FocusChangeType cause)
{
    // False raises the control without asking for the focus a second time.
    toFront(false);
    RivetControl::focusGained(cause);
}

Rectangle<float> RivetSketchControl::updateValueText()
{
    Rectangle<float> bounds;
    // The exchange stands first so that the flag is cleared even while typed text forces a rebuild
    // on every call. With neither, the returned box is empty.
    if (valueTextDirty.exchange(false) || keys.getTypedText().isNotEmpty())
        bounds = buildTextData();
    const String name = String::fromUTF8(description.name != nullptr ? description.name : "");
    String text = name;
    if (showValueInTooltip)
        text = name + ": "
               + RivetParameterText::valueTextWithUnit(*parameter, painter->data.staging.language, currentPlainValue());
    if (text != tooltipText)
        setTooltipText(text);
    return bounds;
}

} // namespace juce
