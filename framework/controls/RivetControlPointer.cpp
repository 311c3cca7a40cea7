/*
 * Turns presses, drags, wheel motion and hovering into edits of the owning control's parameter. A
 * press that nothing consumes sets mouseIsDown and the anchor modifiers; drag bookkeeping and
 * release act while that flag is set, and the wheel is ignored until release clears it. Wheel
 * events share one delta calculation, then take a notched or an accumulating path; both try a
 * continuous change first and fall back to one step, while slow arrow steppers just step. Edits
 * made here run inside a pointer gesture, opened per edit or held from press to release with
 * options.gestureOnPress.
 */
#include "framework/controls/RivetControlPointer.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControl.h"
#include "framework/processor/RivetParameterValues.h"

#include <cmath>

namespace juce
{

namespace
{
/// Opens a pointer gesture for the scope and closes it on the way out, also on an exception.
class PointerGesture
{
public:
    // With `open` false the pointer stays null and the destructor does nothing, so a caller whose
    // press already holds a gesture can use the same code path.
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
    // A copy would end the same gesture a second time.
    PointerGesture(const PointerGesture&) = delete;
    PointerGesture& operator=(const PointerGesture&) = delete;

private:
    ::RivetAudioParameter* parameter;
};
} // namespace

void RivetControlPointer::resetToDefault(bool ownGesture)
{
    // Declared before the value is set, so that both the change and its notification fall between
    // begin and end.
    const PointerGesture gesture(*control.parameter, ownGesture);
    const float n = control.defaultNormalisedValue();
    control.parameter->setValue(n);
    control.parameter->sendValueChangedMessageToListeners(n);
}

bool RivetControlPointer::handleClickGesture(const MouseEvent& e)
{
    // Kept for release(), which reports a tap at the time of the press, not of the release.
    mouseDownTime = e.eventTime.toMilliseconds();
    control.hovering = false;
    control.hideTooltip();

    if (e.mods.isPopupMenu())
    {
        // Only the press this control received first: a child's forwarded press is the child's business.
        if (e.originalComponent == &control && control.getParentComponent() != nullptr)
            RivetComponentRules::forwardMouseDown(control, e);
        return true;
    }
    // Keyboard focus wins over the reset. When neither case applies, the second click goes on
    // below as an ordinary press.
    if (e.getNumberOfClicks() == 2)
    {
        if (control.keyboardFocusMode.load() == 1
            && !(control.midiLearnActive.load() && control.parameterIndex == param::hqMode))
        {
            control.grabKeyboardFocus();
            return true;
        }
        if (control.description.stepping != 1 && !control.options.tapOnClick && !control.midiLearnActive.load())
        {
            resetToDefault(true);
            return true;
        }
    }
    // Consumed before mouseIsDown is set and before a gesture opens, so the matching release
    // returns at once.
    if (control.midiLearnActive.load())
        return true;
    if (control.keyboardFocusMode.load() == 1 && !control.hasKeyboardFocus(false))
        control.focusEnclosingEditor();
    // Every consumed press has returned by now. This begin is paired with the end in release(),
    // which runs under the same option.
    if (control.options.gestureOnPress)
        control.parameter->beginChangeGestureFrom(gestureFromPointer);
    mouseIsDown = true;
    dragStarted = false;
    anchorModifiers = modifierFlagsWithoutButtons(e.mods);
    wheelAccumulator = {};
    return false;
}

// A bipolar control needs an exact match: Alt resets, Alt+Shift flips the sign. Any other control
// resets on every combination that contains Alt, so Ctrl+Alt resets it but leaves a bipolar one
// alone.
bool RivetControlPointer::handleModifierClick(ModifierKeys modifiers)
{
    const int m = modifierFlagsWithoutButtons(modifiers);
    const bool ownGesture = !control.options.gestureOnPress;
    if (control.bipolar)
    {
        if (m == (ModifierKeys::altModifier | ModifierKeys::shiftModifier))
        {
            const PointerGesture gesture(*control.parameter, ownGesture);
            // Negates the plain value, not the normalised one: 6 becomes -6.
            control.setParameterFromPlainValue(false, -control.currentPlainValue());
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

bool RivetControlPointer::updateDragAnchor(ModifierKeys modifiers, bool movedSincePress, Point<float> position)
{
    const int m = modifierFlagsWithoutButtons(modifiers);
    // Alt alone belongs to the reset click, so a drag with it held applies nothing.
    if (!mouseIsDown || m == ModifierKeys::altModifier || !movedSincePress)
        return true;
    if (m == anchorModifiers.get()) // throws "TNWChecked: value not valid" for a drag without a press
    {
        dragStarted = true;
        return false;
    }
    // Changed modifiers start a new anchor at the present position and value. This event applies
    // nothing; the next one with the same modifiers returns false and lets the drag go on from
    // here.
    dragStarted = true;
    anchorModifiers = m;
    // Just the coordinate along the control's axis is kept: (40.7, 12) on a horizontal control
    // anchors at (40, 0).
    anchorPosition = control.description.isHorizontal ? Point<int>(int(position.x), 0) : Point<int>(0, int(position.y));
    anchorValue = control.displayedValue.load();
    return true;
}

void RivetControlPointer::release(const MouseEvent& e)
{
    // A consumed press leaves mouseIsDown false; returning here keeps the gesture from being ended
    // without a begin.
    if (!mouseIsDown)
        return;
    if (control.options.tapOnClick && control.options.tapTempo && !e.mouseWasDraggedSinceMouseDown()
        && !e.mods.isAltDown())
        control.keys.handleTapTempo(2, mouseDownTime);
    mouseIsDown = false;
    wheelAccumulator = {};
    // Back to the empty checked state, so no anchor outlives its press.
    anchorPosition = TNWChecked<Point<int>>();
    anchorValue = TNWChecked<float>();
    anchorModifiers = TNWChecked<int>();
    if (control.options.gestureOnPress)
        control.parameter->endChangeGestureFrom(gestureFromPointer);
}

void RivetControlPointer::wheelMoved(const MouseEvent& e, const MouseWheelDetails& wheel)
{
    if (!control.scrollEnabled.load() || control.midiLearnActive.load())
        return;
    if (!control.hasKeyboardFocus(false) && control.getMouseClickGrabsKeyboardFocus())
        control.grabKeyboardFocus();

    const int64_t now = e.eventTime.toMilliseconds();
    const int64_t dt = now - lastWheelTime;
    // A second event with the same time stamp is dropped, as is the wheel during a press. Neither
    // updates lastWheelTime.
    if (dt == 0 || mouseIsDown)
        return;
    // After a pause of more than 150 ms, leftover motion no longer counts towards the next step.
    if (dt > 150)
        wheelAccumulator = {};
    lastWheelTime = now;

    const TNWGranularity mode = control.stepMode(e.mods);
    const Point<float> delta = wheelDelta(wheel, mode);
    if (!wheel.isSmooth)
        wheelNotchMoved(e.mods, mode, delta, now);
    else
        wheelGlided(e.mods, mode, delta, now);
}

// The two flips act on dy alone and cancel when both apply. A deltaY of 0.2 that is inertial, in
// the precision mode, gives 0.2 * 0.5 * 0.25 = 0.025.
Point<float> RivetControlPointer::wheelDelta(const MouseWheelDetails& wheel, TNWGranularity mode) const
{
    float dy = wheel.deltaY;
    if (wheel.isReversed)
        dy = -dy;
    if (control.options.invertWheel)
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

void RivetControlPointer::wheelStep(bool up, ModifierKeys modifiers)
{
    if (up)
        control.stepUp(modifiers);
    else
        control.stepDown(modifiers);
}

void RivetControlPointer::wheelNotchMoved(ModifierKeys modifiers, TNWGranularity mode, Point<float> delta, int64_t now)
{
    const float dx = delta.x, dy = delta.y;
    // The larger axis wins, the vertical one on a tie. The signs differ: a dy of 0.1 gives 2.56, a
    // dx of 0.1 gives -2.56.
    const float d = std::abs(dy) < std::abs(dx) ? -25.6f * dx : 25.6f * dy;
    if (d == 0.0f)
    {
        wheelAccumulator = {};
        return;
    }
    {
        const PointerGesture gesture(*control.parameter);
        const float v = control.parameter->getValue();
        if (control.description.controlType == RivetControlType::slowArrowStepper)
        {
            // However fast the notches come, a slow stepper moves at most once per 150 ms, and not
            // at all from a NaN value.
            if (!std::isnan(v) && now - lastWheelStepTime > 150)
            {
                wheelStep(d > 0.0f, modifiers);
                lastWheelStepTime = now;
            }
        }
        else
        {
            // d is passed as x and negated as y, since y grows downwards in JUCE: a positive d
            // means right and up alike.
            const float r = control.applyDragDelta(mode, v, {d, -d});
            if (r == v) // the grid swallowed the motion: still one step
            {
                wheelStep(d > 0.0f, modifiers);
                lastWheelStepTime = now;
            }
        }
    }
    wheelAccumulator = {};
}

// Sums small motions until they are worth acting on. With a delta.y of 0.003 each event adds
// 0.384: the second reaches 0.768 and passes the 0.5 threshold, while a slow stepper needs eight
// (3.072) to pass 3.
void RivetControlPointer::wheelGlided(ModifierKeys modifiers, TNWGranularity mode, Point<float> delta, int64_t now)
{
    wheelAccumulator += Point<float>(128.0f * delta.x, 128.0f * delta.y);
    const float d =
        std::abs(wheelAccumulator.y) < std::abs(wheelAccumulator.x) ? wheelAccumulator.x : wheelAccumulator.y;
    const bool slowStepper = control.description.controlType == RivetControlType::slowArrowStepper;
    const float threshold = slowStepper ? 3.0f : 0.5f;
    // Leaves before the gesture opens, so motion still being gathered produces no empty gesture.
    // The sum is kept.
    if (std::abs(d) < threshold)
        return;
    const PointerGesture gesture(*control.parameter);
    const float v = control.parameter->getValue();
    // At an end of the range, motion pushing further outwards is discarded; otherwise it would
    // have to be undone before a turn back took effect.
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
            // Within the 150 ms the sum is kept, so the step can still follow with a later event.
            if (now - lastWheelStepTime > 150)
            {
                // The size of d has already reached the threshold, so a false comparison means
                // downwards.
                wheelStep(d >= threshold, modifiers);
                wheelAccumulator = {};
                lastWheelStepTime = now;
            }
            clearAtEnds();
        }
        return;
    }
    const float r = control.applyDragDelta(mode, v, {d, -d});
    // A NaN v is unequal to everything, so it also ends here and takes no step.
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

void RivetControlPointer::entered()
{
    if (control.painter->data.staging.hoverMarkersEnabled)
    {
        control.painter->data.staging.hovered = true;
        control.painter->data.publish();
        control.startAnimation(5);
        control.repaintRequested.store(true);
    }
    // Set even when hover markers are off, because moved() needs it to show the tooltip.
    control.hovering = true;
}

void RivetControlPointer::exited()
{
    if (control.painter->data.staging.hoverMarkersEnabled)
    {
        control.painter->data.staging.hovered = false;
        control.painter->data.publish();
        control.startAnimation(5);
        control.repaintRequested.store(true);
    }
    control.hideTooltip();
    control.hovering = false;
}

void RivetControlPointer::moved(const MouseEvent& e)
{
    if (control.isInsideControlArea(e.position) && control.tooltipsEnabled.load())
    {
        // A press clears `hovering`, so the tooltip stays away after a click until the pointer has
        // left and entered again.
        if (control.hovering && !control.tooltipShown)
            control.showTooltip();
    }
    else
        control.hideTooltip();
}

} // namespace juce
