// RivetControl: pointer input (hover and tooltip, presses, modifier clicks, drags, release, wheel).
#include "framework/controls/RivetControl.h"

#include "framework/processor/RivetParameterValues.h"
#include "product/defs/TNWParameterRules.h"

#include <cmath>

namespace juce
{

namespace
{
/// Opens a pointer gesture for the scope and closes it on the way out, also on an exception.
class PointerGesture
{
public:
    explicit PointerGesture(::RivetAudioParameter& p, bool open = true) : parameter(open ? &p : nullptr)
    {
        if (parameter != nullptr)
            parameter->beginChangeGestureFrom(gestureFromPointer);
    }
    ~PointerGesture()
    {
        if (parameter != nullptr)
            parameter->endChangeGestureFrom(gestureFromPointer);
    }
    PointerGesture(const PointerGesture&) = delete;
    PointerGesture& operator=(const PointerGesture&) = delete;

private:
    ::RivetAudioParameter* parameter;
};
} // namespace

void RivetControl::resetToDefault(bool ownGesture)
{
    const PointerGesture gesture(*parameter, ownGesture);
    const float n = defaultNormalisedValue();
    parameter->setValue(n);
    parameter->sendValueChangedMessageToListeners(n);
}

bool RivetControl::handleClickGesture(const MouseEvent& e)
{
    mouseDownTime = e.eventTime.toMilliseconds();
    hovering = false;
    hideTooltip();

    if (e.mods.isPopupMenu())
    {
        // Only the press this control received first: a child's forwarded press is the child's business.
        if (e.originalComponent == this && getParentComponent() != nullptr)
            RivetComponentRules::forwardMouseDown(*this, e);
        return true;
    }
    if (e.getNumberOfClicks() == 2)
    {
        if (keyboardFocusMode.load() == 1 && !(midiLearnActive.load() && parameterIndex == param::hqMode))
        {
            grabKeyboardFocus();
            return true;
        }
        if (description.stepping != 1 && !options.tapOnClick && !midiLearnActive.load())
        {
            resetToDefault(true);
            return true;
        }
    }
    if (midiLearnActive.load())
        return true;
    if (keyboardFocusMode.load() == 1 && !hasKeyboardFocus(false))
        focusEnclosingEditor();
    if (options.gestureOnPress)
        parameter->beginChangeGestureFrom(gestureFromPointer);
    mouseIsDown = true;
    dragStarted = false;
    anchorModifiers = modifierFlagsWithoutButtons(e.mods);
    wheelAccumulator = {};
    return false;
}

bool RivetControl::handleModifierClick(ModifierKeys modifiers)
{
    const int m = modifierFlagsWithoutButtons(modifiers);
    const bool ownGesture = !options.gestureOnPress;
    if (bipolar)
    {
        if (m == (ModifierKeys::altModifier | ModifierKeys::shiftModifier))
        {
            const PointerGesture gesture(*parameter, ownGesture);
            setParameterFromPlainValue(false, -currentPlainValue());
            return true;
        }
        if (m != ModifierKeys::altModifier)
            return false;
    }
    else if ((m & ModifierKeys::altModifier) == 0)
        return false;
    resetToDefault(ownGesture);
    return true;
}

bool RivetControl::updateDragAnchor(ModifierKeys modifiers, bool movedSincePress, Point<float> position)
{
    const int m = modifierFlagsWithoutButtons(modifiers);
    if (!mouseIsDown || m == ModifierKeys::altModifier || !movedSincePress)
        return true;
    if (m == anchorModifiers.get()) // throws "TNWChecked: value not valid" for a drag without a press
    {
        dragStarted = true;
        return false;
    }
    dragStarted = true;
    anchorModifiers = m;
    anchorPosition = description.isHorizontal ? Point<int>(int(position.x), 0) : Point<int>(0, int(position.y));
    anchorValue = displayedValue.load();
    return true;
}

float RivetControl::applyDragDelta(int mode, float startValue, Point<float> delta)
{
    const bool invert = description.isReversed;
    float v = invert ? 1.0f - startValue : startValue;
    if (description.isHorizontal)
        v += delta.x / description.activeBounds.getWidth();
    else
        v -= delta.y / description.activeBounds.getHeight();
    v = !(v > 0.0f) ? 0.0f : (!(v < 1.0f) ? 1.0f : v);
    if (invert)
        v = 1.0f - v;
    const float n = quantiseNormalised(int(parameterIndex), mode, v);
    parameter->setValue(n);
    parameter->sendValueChangedMessageToListeners(n);
    return n;
}

void RivetControl::mouseDown(const MouseEvent& e) { handleClickGesture(e); }

void RivetControl::mouseDrag(const MouseEvent&) {}

void RivetControl::mouseUp(const MouseEvent& e)
{
    if (!mouseIsDown)
        return;
    if (options.tapOnClick && options.tapTempo && !e.mouseWasDraggedSinceMouseDown() && !e.mods.isAltDown())
        handleTapTempo(2, mouseDownTime);
    mouseIsDown = false;
    wheelAccumulator = {};
    anchorPosition = TNWChecked<Point<int>>();
    anchorValue = TNWChecked<float>();
    anchorModifiers = TNWChecked<int>();
    if (options.gestureOnPress)
        parameter->endChangeGestureFrom(gestureFromPointer);
}

void RivetControl::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel)
{
    if (!scrollEnabled.load() || midiLearnActive.load())
        return;
    if (!hasKeyboardFocus(false) && getMouseClickGrabsKeyboardFocus())
        grabKeyboardFocus();

    const int64_t now = e.eventTime.toMilliseconds();
    const int64_t dt = now - lastWheelTime;
    if (dt == 0 || mouseIsDown)
        return;
    if (dt > 150)
        wheelAccumulator = {};
    lastWheelTime = now;

    const int mode = stepMode(e.mods);
    const Point<float> delta = wheelDelta(wheel, mode);
    if (!wheel.isSmooth)
        wheelNotchMoved(e.mods, mode, delta, now);
    else
        wheelGlided(e.mods, mode, delta, now);
}

Point<float> RivetControl::wheelDelta(const MouseWheelDetails& wheel, int mode) const
{
    float dy = wheel.deltaY;
    if (wheel.isReversed)
        dy = -dy;
    if (options.invertWheel)
        dy = -dy;
    float dx = wheel.deltaX;
    if (wheel.isInertial)
    {
        dx *= 0.5f;
        dy *= 0.5f;
    }
    // The fine step mode moves a quarter as far.
    const float scale = mode == granularityPrecision ? 0.25f : 1.0f;
    return {dx * scale, dy * scale};
}

void RivetControl::wheelStep(bool up, ModifierKeys modifiers)
{
    if (up)
        stepUp(modifiers);
    else
        stepDown(modifiers);
}

void RivetControl::wheelNotchMoved(ModifierKeys modifiers, int mode, Point<float> delta, int64_t now)
{
    const float dx = delta.x, dy = delta.y;
    const float d = std::abs(dy) < std::abs(dx) ? -25.6f * dx : 25.6f * dy;
    if (d == 0.0f)
    {
        wheelAccumulator = {};
        return;
    }
    {
        const PointerGesture gesture(*parameter);
        const float v = parameter->getValue();
        if (description.controlType == RivetControlType::slowArrowStepper)
        {
            if (!std::isnan(v) && now - lastWheelStepTime > 150)
            {
                wheelStep(d > 0.0f, modifiers);
                lastWheelStepTime = now;
            }
        }
        else
        {
            const float r = applyDragDelta(mode, v, {d, -d});
            if (r == v) // the grid swallowed the motion: still one step
            {
                wheelStep(d > 0.0f, modifiers);
                lastWheelStepTime = now;
            }
        }
    }
    wheelAccumulator = {};
}

void RivetControl::wheelGlided(ModifierKeys modifiers, int mode, Point<float> delta, int64_t now)
{
    wheelAccumulator += Point<float>(128.0f * delta.x, 128.0f * delta.y);
    const float d = std::abs(wheelAccumulator.y) < std::abs(wheelAccumulator.x) ? wheelAccumulator.x
                                                                                 : wheelAccumulator.y;
    const bool slowStepper = description.controlType == RivetControlType::slowArrowStepper;
    const float threshold = slowStepper ? 3.0f : 0.5f;
    if (std::abs(d) < threshold)
        return;
    const PointerGesture gesture(*parameter);
    const float v = parameter->getValue();
    auto clearAtEnds = [this, d, v] {
        if ((d > 0.0f && v >= 1.0f) || (d < 0.0f && v <= 0.0f))
            wheelAccumulator = {};
    };
    if (slowStepper)
    {
        if (std::isnan(v))
            wheelAccumulator = {};
        else
        {
            if (now - lastWheelStepTime > 150)
            {
                wheelStep(d >= threshold, modifiers);
                wheelAccumulator = {};
                lastWheelStepTime = now;
            }
            clearAtEnds();
        }
        return;
    }
    const float r = applyDragDelta(mode, v, {d, -d});
    if (r != v)
        wheelAccumulator = {};
    else
    {
        wheelStep(d >= threshold, modifiers);
        wheelAccumulator = {};
        lastWheelStepTime = now;
        clearAtEnds();
    }
}

// ---- hover and tooltip

void RivetControl::mouseEnter(const MouseEvent&)
{
    if (painter->data.staging.hoverMarkersEnabled)
    {
        painter->data.staging.hovered = true;
        painter->data.publish();
        startAnimation(5);
        repaintRequested.store(true);
    }
    hovering = true;
}

void RivetControl::mouseExit(const MouseEvent&)
{
    if (painter->data.staging.hoverMarkersEnabled)
    {
        painter->data.staging.hovered = false;
        painter->data.publish();
        startAnimation(5);
        repaintRequested.store(true);
    }
    hideTooltip();
    hovering = false;
}

void RivetControl::mouseMove(const MouseEvent& e)
{
    if (isInsideControlArea(e.position) && tooltipsEnabled.load())
    {
        if (hovering && !tooltipShown)
            showTooltip();
    }
    else
        hideTooltip();
}

void RivetControl::updateMouseCursor() {}

} // namespace juce
