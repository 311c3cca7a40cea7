// RivetControl: binding, state and lifecycle, stepping on the value grid and the value text, and
// the JUCE callbacks handed to its pointer input (RivetControlPointer) and its keys
// (RivetControlKeys). The painter is RivetControlPainter.
#include "framework/controls/RivetControl.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetFrameworkHelpers.h"
#include "framework/processor/RivetParameterText.h"
#include "framework/processor/RivetParameterValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace juce
{

// The flags must equal one modifier exactly, so Shift and Command together count as neither and
// leave the preference to decide. Preferring coarse (1), a plain step is coarse and Shift makes it
// standard; with preference 0 the two swap. Command alone gives the precision grid under either
// preference.
TNWGranularity stepModeForModifiers(ModifierKeys modifiers, int granularity)
{
    const int m = modifierFlagsWithoutButtons(modifiers);
    if (m == ModifierKeys::commandModifier)
        return granularityPrecision;
    // Shift takes the step size the Granularity preference (1 Coarse) does not.
    const bool coarsePreferred = granularity != 0;
    const bool shift = m == ModifierKeys::shiftModifier;
    return shift != coarsePreferred ? granularityCoarse : granularityStandard;
}

// ---- construction

std::shared_ptr<const RivetParameterDescription> RivetControl::tableRow(unsigned int index)
{
    const RivetParameterDescription& row = parameterDescriptions().at(index);
    // The empty owner makes this pointer hold the row's address without owning it: nothing is
    // freed when the last copy goes, so the row must outlive every control that uses it.
    return std::shared_ptr<const RivetParameterDescription>(std::shared_ptr<void>(), &row);
}

// Unlike tableRow, the result owns its record, which lives as long as some holder such as
// descriptionRow keeps it.
std::shared_ptr<const RivetParameterDescription> RivetControl::givenRow(unsigned int index,
                                                                        RivetParameterDescription record)
{
    parameterDescriptions().at(index); // a parameter index above 23 has no control
    return std::make_shared<const RivetParameterDescription>(std::move(record));
}

// The delegated constructor finishes first, so descriptionRow and displayedValue are already set
// when the painter is built from them. An exception from the painter's construction then also runs
// the destructor, which takes the key listener off again.
RivetControl::RivetControl(::RivetAudioParameter* p, unsigned int index, Options o)
    : RivetControl(p, index, o, tableRow(index), KindPainter{})
{
    finishConstruction(std::make_shared<Painter>(7, descriptionRow, displayedValue.load()));
}

RivetControl::RivetControl(::RivetAudioParameter* p, unsigned int index, Options o, RivetParameterDescription record)
    : RivetControl(p, index, o, givenRow(index, std::move(record)), KindPainter{})
{
    finishConstruction(std::make_shared<Painter>(7, descriptionRow, displayedValue.load()));
}

// The shared part of construction; the KindPainter argument only selects this overload. It leaves
// the painter unset, so the delegating constructor must call finishConstruction before anything
// that reaches through painter. The parameter is read here and must not be null.
RivetControl::RivetControl(::RivetAudioParameter* p, unsigned int index, Options o,
                           std::shared_ptr<const RivetParameterDescription> row, KindPainter)
    : RivetFocusRing(int32_t(index)),
      parameter(p),
      parameterIndex(index),
      options(o),
      description(*row),
      descriptionRow(row)
{
    drawingDocument = RvDrawingJSON::getShared();

    twoLineText = description.controlType == RivetControlType::sketch;
    // The range has to lie on both sides of zero: -12 to 12 is bipolar, 0 to 12 is not, and a
    // control with stepping 1 is not whatever its range.
    bipolar = description.stepping != 1 && description.minValue < 0.0f && description.maxValue > 0.0f;
    const std::int32_t kind = description.valueKind;
    tempoUnits = kind == RivetValueKind::milliseconds || kind == RivetValueKind::groupedWithMilliseconds
                 || (kind == RivetValueKind::hertz && description.displayMode != RivetDisplayMode::kilo);
    // Stored directly rather than through setDisplayedValue, which writes to the painter's staging
    // data, and there is no painter yet.
    displayedValue.store(parameter->getValue());

    // Collects the parameters that name this one among their dependants. Those in
    // dependencyExclusions are left out because updateDisabledState treats them as strict
    // requirements, not as alternatives of which one is enough.
    if (description.dependencyMode == 1)
    {
        const auto& required = description.dependencyExclusions;
        for (int i = 0; i < parameterCount; ++i)
        {
            if (std::find(required.begin(), required.end(), i) != required.end())
                continue;
            const auto& dependants = parameterDescriptions().at(size_t(i)).dependentParameters;
            if (std::find(dependants.begin(), dependants.end(), int(parameterIndex)) != dependants.end())
                followedParameters[i].store(true);
        }
    }

    if (options.tapTempo)
    {
        keys.tapTempo = std::make_unique<RivetControlKeys::TapTempo>();
        // The window follows the longest interval the range can ask for: a rate's lowest value, or
        // a time's highest. With a factor of 1 and a minimum of 0.5 the interval is 2 and the
        // window 2.4 after the 20 percent margin. The cap of 5 also catches a minimum of zero,
        // where the division gives infinity.
        double window = 5.0;
        const double factor = description.tapTempoScale;
        if (description.valueKind == RivetValueKind::hertz || description.valueKind == RivetValueKind::rate)
            window = factor / description.minValue;
        else if (description.valueKind == RivetValueKind::milliseconds)
            window = description.maxValue / factor;
        keys.tapTempo->window = std::min(window * 1.2, 5.0);
    }

    addKeyListener(this);
    ignoreKeyRepeat = options.ignoreKeyRepeat;

    setTooltipText(String::fromUTF8(description.name != nullptr ? description.name : ""));
}

// Second half of construction, run once the painter exists. Clearing disabledBy means the first
// refreshParameterState of an active parameter finds no change in its own entry and does not call
// updateDisabledState.
void RivetControl::finishConstruction(std::shared_ptr<Painter> kindPainter)
{
    painter = std::move(kindPainter);
    setPainter(painter);
    // Slot 6 is the one flash starts; flash replaces this duration with its own.
    painter->animations.at(6).setDuration(90.0f);
    for (auto& d : disabledBy)
        d.store(false);
    setWantsKeyboardFocus(true);
    painter->valueChanged.store(true);
    valueTextDirty.store(true);
}

// The constructor registered the control as its own key listener, so the entry is taken out before
// the object goes.
RivetControl::~RivetControl() { removeKeyListener(this); }

RivetBlankControl::RivetBlankControl(::RivetAudioParameter* p, unsigned int index, Options o)
    : RivetControl(p, index, o)
{
}

RivetBlankControl::~RivetBlankControl() = default;

// A nonzero tapTempoScale turns on all three tap options together. The constructor divides by that
// scale for millisecond parameters, so tapTempo must not be set where the scale is zero.
RivetControl::Options RivetBlankControl::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    o.gestureOnPress = true;
    const bool tap = d.tapTempoScale != 0.0f;
    o.ignoreKeyRepeat = o.tapTempo = o.tapOnClick = tap;
    return o;
}

// ---- state

void RivetControl::startAnimation(int slot) { painter->animations.at(size_t(slot)).start(); }

void RivetControl::flash(float ms)
{
    painter->animations.at(6).setDuration(ms);
    startAnimation(6);
}

// The default is converted without snapping it to the precision grid, unlike values that go
// through setParameterFromPlainValue.
float RivetControl::defaultNormalisedValue() const
{
    return normalisedFromPlain(int(parameterIndex), description.defaultValue);
}

void RivetControl::setFocusRingColour(int theme) { focusRingData->setColour(parameterColourFor(description, theme)); }

// Copies the parameter's flags into the control. Active needs both enabled and active to be set,
// and the result drives JUCE's enabled state as well as this control's own entry in disabledBy.
void RivetControl::refreshParameterState()
{
    const bool enabled = parameter->enabled.load();
    const bool active = enabled && parameter->active.load();
    parameterActive.store(active);
    setEnabled(active);

    const bool ownDisabled = !active;
    // exchange returns the previous entry, so the dependency rule is evaluated again only when the
    // parameter's own state flips, not on each refresh.
    if (disabledBy[parameterIndex].exchange(ownDisabled) != ownDisabled)
        updateDisabledState();

    // Parameter 0 and momentary parameters are not lockable. Publishing only on a difference keeps
    // repeated refreshes from asking for repaints.
    const bool lockable = parameterIndex != 0 && description.momentary != 1;
    if (painter->data.staging.lockable != lockable)
    {
        painter->data.staging.lockable = lockable;
        painter->data.publish();
        repaintRequested.store(true);
    }
}

// Applies one of two rules to the disabledBy entries. Outside dependency mode 1, a single set
// entry disables the control. In mode 1 only its own entry and the listed requirements can do so
// alone; after that it needs one followed parameter that is on. If it follows 3 and 5, with 3 off
// and 5 on but itself disabled, the control is disabled.
void RivetControl::updateDisabledState()
{
    bool result = false;
    if (description.dependencyMode != 1)
    {
        for (const auto& d : disabledBy)
            result = result || d.load();
    }
    else
    {
        bool required = disabledBy[parameterIndex].load();
        // Indices outside the table are skipped before disabledBy is read, so such an entry in the
        // list has no effect.
        for (int i : description.dependencyExclusions)
            if (i >= 0 && i < parameterCount && disabledBy[i].load())
                required = true;
        if (required)
            result = true;
        else
        {
            // Enabled only while some followed parameter is on and not itself disabled; with none to
            // follow the control stays disabled.
            bool enabledBySome = false;
            for (const auto& [i, on] : followedParameters)
                if (on.load() && !(i >= 0 && i < parameterCount && disabledBy[i].load()))
                    enabledBySome = true;
            result = !enabledBySome;
        }
    }
    // The fade in slot 1 starts only when the result flips; animate then moves the drawn level
    // toward the new state.
    if (disabled.exchange(result) != result)
        startAnimation(1);
}

// Changes only what is shown and sends nothing to the parameter. The result tells the caller
// whether the value differed; an equal value costs no publish and no animation.
bool RivetControl::setDisplayedValue(float normalised)
{
    const float before = displayedValue.load();
    if (before == normalised) // NaN never compares equal, so a NaN is always a change
        return false;
    displayedValue.store(normalised);
    painter->data.staging.displayedValue = normalised;
    painter->data.publish();
    startAnimation(0);
    valueChanged();
    painter->valueChanged.store(true);
    valueTextDirty.store(true);
    return true;
}

// Snaps to the precision grid before normalising, then sets the parameter and tells its listeners.
// It does not store displayedValue itself, so currentPlainValue, which reads that, follows only
// once setDisplayedValue has run. Returns the normalised value that was sent.
float RivetControl::setParameterFromPlainValue(bool markTextDirty, float plain)
{
    const int index = int(parameterIndex);
    const float snapped = snapToStepGrid(index, granularityPrecision, plain);
    const float normalised = normalisedFromPlain(index, snapped);
    parameter->setValue(normalised);
    parameter->sendValueChangedMessageToListeners(normalised);
    if (markTextDirty)
    {
        valueTextDirty.store(true);
        painter->valueChanged.store(true);
        repaintRequested.store(true);
    }
    return normalised;
}

float RivetControl::currentPlainValue() const
{
    const int index = int(parameterIndex);
    // Converting to normalised and back can leave a float slightly off its grid, so the value is
    // snapped again: something like 2.9999998 on a tenths grid reads as 3.
    return snapToStepGrid(index, granularityPrecision, plainFromNormalised(index, displayedValue.load()));
}

// Only the drawing changes here: the parameter is not touched, and a call for a parameter that
// cannot be locked is ignored.
void RivetControl::setLocked(bool locked)
{
    if (parameterIndex == param::masterOnOff || description.momentary == 1)
        return;
    if (painter->data.staging.locked != locked)
    {
        painter->data.staging.locked = locked;
        painter->data.publish();
        repaintRequested.store(true);
    }
}

void RivetControl::setModalDimmed(bool dimmed)
{
    if (painter->data.staging.modalDimmed != dimmed)
    {
        painter->data.staging.modalDimmed = dimmed;
        painter->data.publish();
        startAnimation(3);
    }
}

void RivetControl::setVisible(bool shouldBeVisible)
{
    // The request is kept apart from the actual visibility, because a parameter flagged
    // layoutUnavailable stays hidden even when true is asked for.
    visibilityRequested = shouldBeVisible;
    Component::setVisible(shouldBeVisible && !parameter->layoutUnavailable.load());
}

// The rectangles in hitRects are holes: a point inside one is refused, and anything else goes to
// the JUCE test. Their edges are inclusive, so the size check matters: without it an empty
// rectangle at 0, 0 would swallow the point 0, 0.
bool RivetControl::hitTest(int x, int y)
{
    for (const auto& hole : description.hitRects)
    {
        if (hole.getWidth() > 0.0f && hole.getHeight() > 0.0f && float(x) >= hole.getX() && float(x) <= hole.getRight()
            && float(y) >= hole.getY() && float(y) <= hole.getBottom())
            return false;
    }
    return Component::hitTest(x, y);
}

// The left and top edges belong to the area, the right and bottom edges do not: with x from 0 to
// 100, 99.9 is inside and 100 is outside.
bool RivetControl::isInsideControlArea(Point<float> p)
{
    const auto& a = description.activeBounds;
    return p.x >= a.getX() && p.x < a.getRight() && p.y >= a.getY() && p.y < a.getBottom();
}

void RivetControl::applyLanguageAndTheme(LanguageAndTheme lt, bool hoverMarkersEnabled)
{
    const auto offset = description.languageOffsets.find(RivetLanguage::toLanguageTag(lt.language));
    if (offset != description.languageOffsets.end())
        setTransform(AffineTransform::translation(offset->second.x, offset->second.y));

    // All fields are staged before the single publish, so language, theme and hover setting go out
    // together. Turning the hover markers off also clears a hover already staged, which would
    // otherwise remain set.
    auto& staging = painter->data.staging;
    staging.language = lt.language;
    staging.theme = lt.theme;
    staging.hoverMarkersEnabled = hoverMarkersEnabled;
    if (!hoverMarkersEnabled)
        staging.hovered = false;
    painter->data.publish();

    painter->valueChanged.store(true);
    valueTextDirty.store(true);
    repaintRequested.store(true);
}

// Only sets a flag on each animation; the repaint request makes a following animate on a visible
// window produce a frame.
void RivetControl::completeAnimations()
{
    for (auto& a : painter->animations)
        a.skipToEnd.store(true);
    painter->data.publish();
    repaintRequested.store(true);
}

// Advances the control by one frame and returns whether there is something to draw. False means
// that nothing changed, no animation runs and no typed text needs its caret, or that the window is
// not visible and the call was not forced.
bool RivetControl::animate(bool force)
{
    // Without Component::isShowing: see RivetComponentRules::onVisibleWindow.
    if (!RivetComponentRules::onVisibleWindow(*this) && !force)
        return false;
    // The request is consumed only after the visibility check, so a repaint asked for while the
    // control is hidden waits until it is shown. exchange must come first in the expression, or a
    // forced frame would leave the request standing.
    const bool changed = repaintRequested.exchange(false) || force;

    auto& disabledFade = painter->animations.at(1);
    if (changed || disabledFade.running.load())
    {
        auto& staging = painter->data.staging;
        const float target = disabled.load() ? 1.0f : 0.0f;
        float level = target;
        // Each frame keeps a share of the remaining distance. With a coefficient of 0.9, a level
        // going from 0 to 1 becomes 1 + 0.9 x (0 - 1) = 0.1, then 0.19. Since this never quite
        // arrives, the level is set to the target itself once progress is 1 or the animation has
        // stopped.
        if (disabledFade.running.load() && disabledFade.progress.load() != 1.0f)
            level = target + disabledFade.smoothingCoefficient.load() * (staging.disabledLevel - target);
        staging.disabledLevel = level;

        setFocusRingColour(staging.theme);
        painter->data.publish();
    }

    // Slot 3 is the modal dimming, which formatValueText takes into the text's colour, so the text
    // has to be rebuilt for as long as it runs.
    if (painter->animations.at(3).running.load())
    {
        painter->valueChanged.store(true);
        valueTextDirty.store(true);
    }

    bool typing = false;
    if (options.entryKind == 2)
    {
        // With entry kind 2 a pending entry is committed once more than 250 ms have passed since
        // pendingSince. The flag is cleared before the commit, so the same entry is not committed
        // again on the next frame.
        if (keys.pendingCommit && RivetControlClock::steadyNow() - keys.pendingSince > std::chrono::milliseconds(250))
        {
            keys.pendingCommit = false;
            keys.commitTypedText();
        }
    }
    else if (options.entryKind != 0)
        typing = keys.getTypedText().isNotEmpty();

    // For the other entry kinds, typed text alone keeps the frames coming: the caret's blink
    // advances only when the text is formatted.
    bool anyRunning = false;
    for (const auto& a : painter->animations)
        anyRunning = anyRunning || a.running.load();
    if (!(anyRunning || changed || typing))
        return false;

    updateValueText();
    scaffold->dirty.store(true);
    painter->finishAnimationFrame();
    return true;
}

// ---- pointer input: JUCE's callbacks handed to the control's pointer

void RivetControl::mouseDown(const MouseEvent& e) { pointer.handleClickGesture(e); }

void RivetControl::mouseDrag(const MouseEvent&) {}

void RivetControl::mouseUp(const MouseEvent& e) { pointer.release(e); }

void RivetControl::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) { pointer.wheelMoved(e, wheel); }

void RivetControl::mouseEnter(const MouseEvent&) { pointer.entered(); }

void RivetControl::mouseExit(const MouseEvent&) { pointer.exited(); }

void RivetControl::mouseMove(const MouseEvent& e) { pointer.moved(e); }

void RivetControl::updateMouseCursor() {}

// startValue is normalised, and delta is measured against the active area's full width or height.
// Dragging up 50 in an area 200 high adds 0.25, so 0.5 becomes 0.75. A reversed control does the
// same sum on 1 - value, so 0.2 dragged up by a tenth of the height ends at 0.1.
float RivetControl::applyDragDelta(TNWGranularity mode, float startValue, Point<float> delta)
{
    const bool invert = description.isReversed;
    float v = invert ? 1.0f - startValue : startValue;
    if (description.isHorizontal)
        v += delta.x / description.activeBounds.getWidth();
    else
        v -= delta.y / description.activeBounds.getHeight();
    // The comparisons are negated so that NaN fails them and becomes 0; a zero distance over a
    // zero extent would produce one.
    v = !(v > 0.0f) ? 0.0f : (!(v < 1.0f) ? 1.0f : v);
    if (invert)
        v = 1.0f - v;
    // Snapping comes after the reversal is undone, so the steps are those of the parameter's own
    // scale.
    const float n = quantiseNormalised(int(parameterIndex), mode, v);
    parameter->setValue(n);
    parameter->sendValueChangedMessageToListeners(n);
    return n;
}

// ---- keys: the control's hooks, handed to its keys

bool RivetControl::isKeyTarget(Component* component)
{
    // While the popup is open the control takes no keys, whatever the base class would answer.
    if (popupOpen)
        return false;
    return RivetKeyHandler::isKeyTarget(component);
}

// Hands focus to the editor if it can take it. Otherwise the component that has focus gives it up,
// which need not be this control.
void RivetControl::focusEnclosingEditor()
{
    if (auto* editor = findParentComponentOfClass<AudioProcessorEditor>();
        editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (Component* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

bool RivetControl::handleKey(const HeldKey& held) { return keys.handleKey(held); }

void RivetControl::keyDown(const HeldKey& held) { keys.arrowKeyDown(held); }

bool RivetControl::keyUp(const HeldKey& held) { return keys.keyUp(held); }

void RivetControl::typedTextChanged(const String&) {}

void RivetControl::focusGained(FocusChangeType cause) { keys.focusGained(cause); }

void RivetControl::focusLost(FocusChangeType) { keys.focusLost(); }

// ---- stepping

namespace
{
/// x on the grid of `step`, halves toward zero.
float gridTowardZero(float x, float step)
{
    // The whole number of steps is found first and then multiplied back: 0.26 on a step of 0.1 is
    // 2.6 steps, rounded to 3, giving about 0.3. Using the sign of q makes negative values mirror
    // positive ones.
    const float q = x / step;
    return std::trunc(q >= 0.0f ? q + 0.49999997f : q - 0.49999997f) * step;
}

/// The first value of the mode's grid beyond `g` (upward or downward), or `end`: the walk goes by
/// the finest steps and snaps each place to the mode's grid. A coarser grid than the finest one
/// (half a decibel over tenths) pulls the first few places back onto `g`, so the walk keeps its
/// own fine place rather than restarting from the snapped one, which would never get away.
float walkToNextGridValue(int index, TNWGranularity mode, bool up, float g, float end)
{
    // Going up from 1.0 on a half grid over tenths, 1.1 and 1.2 both snap back to 1.0, and 1.3
    // snaps to 1.5, which is returned.
    float fine = g;
    while (true)
    {
        // The finest step is asked for again at each place, since it can depend on the size of the
        // value.
        const StepRatio s = nextStepValue(index, up, fine);
        const float size = float(s.numerator) / float(s.denominator);
        const float further = snapToStepGrid(index, granularityPrecision, up ? fine + size : fine - size);
        const float next = snapToStepGrid(index, mode, further);
        if ((up ? next > g : next < g) || next == end || further == fine) // a walk that cannot move ends too
            return next;
        fine = further;
    }
}
} // namespace

// Tries three sources in order: the wrap from maximum to minimum, the snapValues list for coarse
// steps, then the step grid. On a grid of 1, 2.6 rounds to 3, which already lies above and is
// returned; 2.4 rounds to 2, so the walk goes on from 2 to reach 3.
float RivetControl::nextValueUp(TNWGranularity mode, float x)
{
    const int index = int(parameterIndex);
    if (options.wrapAround && x == description.maxValue)
        return description.minValue;
    const auto& coarse = description.snapValues;
    if (mode == granularityCoarse && !coarse.empty())
    {
        // The binary search needs snapValues in ascending order. With 0, 5 and 10, a value of 4
        // finds 5 and takes it, while 5 finds itself and moves on to 10.
        const auto it = std::lower_bound(coarse.begin(), coarse.end(), x);
        if (it == coarse.end())
            return coarse.back();
        if (*it > x)
            return *it;
        return it + 1 != coarse.end() ? *(it + 1) : coarse.back();
    }
    const StepRatio ratio = stepRatioForValue(index, mode, x);
    const float step = float(ratio.numerator) / float(ratio.denominator);
    const float g = gridTowardZero(x, step);
    // A grid value that differs from x only by the rounding of the grid's arithmetic (-6 on the
    // tenths' grid is -6.0000002) is x itself: the step goes on from it.
    if (g - x > step * 1e-3f)
        return g;
    const float top = gridTowardZero(description.maxValue, step);
    // At the top of the grid the value stays put, and a NaN is handed back here instead of
    // entering the walk.
    if (std::isnan(g) || g == top)
        return g;
    return walkToNextGridValue(index, mode, true, g, top);
}

float RivetControl::nextValueDown(TNWGranularity mode, float x)
{
    const int index = int(parameterIndex);
    if (options.wrapAround && x == description.minValue)
        return description.maxValue;
    const auto& coarse = description.snapValues;
    if (mode == granularityCoarse && !coarse.empty())
    {
        const auto it = std::lower_bound(coarse.begin(), coarse.end(), x); // first entry not below x
        if (it == coarse.begin())
            return coarse.front();
        // The entry before the first one not below x is strictly smaller than x: with 0, 5 and 10,
        // both 7 and 10 go to 5. A value above the whole list lands on its last entry.
        return *(it - 1);
    }
    const StepRatio ratio = stepRatioForValue(index, mode, x);
    const float step = float(ratio.numerator) / float(ratio.denominator);
    const float g = gridTowardZero(x, step);
    // The mirror of nextValueUp: on a grid of 1, 2.4 rounds to 2 and returns it, while 2.6 rounds
    // to 3 and walks down from there to 2.
    if (x - g > step * 1e-3f)
        return g;
    const float bottom = gridTowardZero(description.minValue, step);
    if (std::isnan(g) || g == bottom)
        return g;
    return walkToNextGridValue(index, mode, false, g, bottom);
}

bool RivetControl::isStepAllowed(TNWGranularity mode, float from, float to)
{
    if (mode != granularityCoarse || parameterIndex != param::wowFlutterSpeed
        || description.valueKind != RivetValueKind::ratio || description.controlType != RivetControlType::toggleVariant)
        return true;
    if (from != std::floor(from) || from < 0.0f || from > 2.0f)
        return true;
    // Within 0 to 2 the remainder by 3 is the value itself, so from a whole 1 only 1 passes; 0 and
    // 2 are refused, as is anything outside the range.
    return to >= 0.0f && to <= 2.0f && std::fmod(to, 3.0f) == std::fmod(from, 3.0f);
}

void RivetControl::stepUp(ModifierKeys modifiers) { stepOnce(true, modifiers); }

void RivetControl::stepDown(ModifierKeys modifiers) { stepOnce(false, modifiers); }

// Computes the next value from the shown one and sends it to the parameter. Any typed text is
// cancelled first, so the step starts from the value rather than from an unfinished entry.
void RivetControl::stepOnce(bool up, ModifierKeys modifiers)
{
    keys.cancelTypedText();
    const TNWGranularity mode = stepMode(modifiers);
    const float x = currentPlainValue();
    const auto next = [this, up, mode](float v) { return up ? nextValueUp(mode, v) : nextValueDown(mode, v); };
    float n = next(x);
    if (description.stepping == 1)
    {
        // With wrapAround and no allowed value at all the walk would circle for ever: one full cycle of
        // candidates is the most it looks at.
        const int limit = int(std::max(description.valueCount, 0.0f)) + 1;
        int candidates = 0;
        // Refused candidates are stepped over in the same direction. Without wrapping, a refused
        // value at the end of the range gives up and leaves the parameter unchanged.
        while (!parameter->isValueAllowed(n) || !isStepAllowed(mode, x, n))
        {
            const bool atEnd = up ? n >= description.maxValue : n <= description.minValue;
            if ((!options.wrapAround && atEnd) || ++candidates > limit)
                return;
            n = next(n);
        }
    }
    // The text is not marked dirty here; setDisplayedValue does that when the shown value changes.
    setParameterFromPlainValue(false, n);
}

// ---- value text

Rectangle<float> RivetControl::updateValueText() { return {}; }

void RivetControl::valueChanged() {}

Rectangle<float> RivetControl::buildTextData()
{
    // A new object is built each time instead of editing the one already published, which the
    // painter may still hold.
    auto textData = std::make_shared<Painter::TextData>();
    // Typed text takes the place of the value for as long as there is any.
    if (keys.getTypedText().isNotEmpty())
    {
        ValueTextSource source;
        source.line = 0;
        source.fromText = true;
        source.text = keys.getTypedText();
        formatValueText(textData->lines[0], source);
    }
    else
    {
        const float x = currentPlainValue();
        ValueTextSource source;
        source.value = x;
        if (twoLineText)
        {
            source.line = 1;
            formatValueText(textData->lines[0], source);
            source.line = 2;
            formatValueText(textData->lines[1], source);
        }
        else
        {
            source.line = 0;
            formatValueText(textData->lines[0], source);
        }
    }
    // The returned area covers the first line only, even when a second one was built.
    const SkRect ink = textData->lines[0].inkBounds();
    painter->data.staging.textData = textData;
    painter->data.publish();
    return {ink.left(), ink.top(), ink.width(), ink.height()};
}

// Rebuilds one line from either typed text or a value, in the first font of the description, or
// the second when the value reads as a label. A description with no fonts throws.
void RivetControl::formatValueText(RivetTextLine& line, const ValueTextSource& source)
{
    const auto& fonts = description.valueFonts;
    if (fonts.empty())
        throw std::out_of_range("vector");
    const ParameterTextFont* style = &fonts.at(0);

    const auto& staging = painter->data.staging;
    String main;
    String afterCaret; // the typed text right of the caret
    String unit;
    bool allowed = true;
    if (source.fromText)
    {
        // The accidental in second place is replaced before the upper-casing, which would
        // otherwise turn a flat's b into B.
        const auto shown = [](String t) {
            if (t.length() > 1 && (t[1] == '#' || t[1] == 'b'))
                t = t.substring(0, 1) + unitToSymbolGlyphs(t.substring(1, 2), 0) + t.substring(2);
            return t.toUpperCase();
        };
        const String& typed = source.text.get();
        // The caret of this control's own entry; a text given otherwise has it at its end.
        const int caret = typed == keys.getTypedText() ? keys.getTypedCaret() : typed.length();
        // The whole text is converted first and then cut at the caret. With ab3 and the caret
        // after the a, the b is still seen in second place; converted on its own, b3 would lose
        // the accidental.
        const String whole = shown(typed);
        main = shown(typed.substring(0, caret));
        afterCaret = whole.substring(main.length());
    }
    else
    {
        const float x = source.value.get();
        allowed = parameter->isValueAllowed(x);
        if (source.line != 2)
        {
            const auto text = RivetParameterText::valueToText(int(parameterIndex), false, staging.language, false, x);
            // A value in words ("Off", a choice's name) reads in the interface's language; a number stays.
            main = text.isLabel || !description.valueLabels.empty()
                       ? RivetInterfaceText::translated(text.text, staging.language)
                       : text.text;
            if (text.isLabel && fonts.size() > 1)
                style = &fonts[1];
        }
        if (source.line != 1)
        {
            const bool slider = description.controlType == RivetControlType::slider;
            const int glyphStyle = style->fontId == 13 ? (slider ? 2 : 1) : 0;
            unit = unitToSymbolGlyphs(RivetParameterText::unitText(int(parameterIndex), false, x), glyphStyle);
        }
    }

    uint32_t colour = Painter::valueTextColour(description, staging.theme, staging.modalDimmed);
    if (!allowed)
    {
        // A value the parameter does not allow is drawn at half its alpha: 255 becomes 127.5,
        // rounded to 128.
        const uint32_t alpha = std::min<uint32_t>(255, uint32_t(std::lround(double(colour >> 24) * 0.5)));
        colour = (colour & 0x00FFFFFFu) | (alpha << 24);
    }

    // ready stays false while the items are replaced and is set only after the last one is in.
    line.ready.store(false);
    line.advance = 0.0f;
    line.items.clear();
    line.alignment = description.valueTextAlignment;

    RivetFontAxes axes;
    for (const auto& [tag, value] : style->variationAxes)
    {
        // Skia's tag needs four characters, so a shorter name is padded with spaces and a longer
        // one is cut.
        char t[4] = {' ', ' ', ' ', ' '};
        for (size_t i = 0; i < 4 && i < tag.size(); ++i)
            t[i] = tag[i];
        axes.emplace_back(SkSetFourByteTag(t[0], t[1], t[2], t[3]), value);
    }
    const RivetTextStyle mainStyle = makeFont(style->fontId, colour, 1, 0xFF111111, 0, style->size, axes);
    if (!(source.fromText && main.isEmpty())) // a caret at the start of a typed text has nothing before it
        Painter::addTextItem(line, main.toStdString(), mainStyle);

    if (unit.isNotEmpty())
    {
        // Font 13 sets the unit directly after the value, one size smaller. Other fonts get a
        // space at a quarter of the size between them: 5 for a size of 20.
        float unitSize = style->size;
        if (style->fontId == 13)
            unitSize = style->size - 1.0f;
        else
            Painter::addTextItem(line, " ",
                                 makeFont(style->fontId, colour, 1, 0xFF111111, 0, style->size * 0.25f, axes));
        // In the value's own colour: faded to 0.6 it read at 2.4:1 on the boxes' colours.
        Painter::addTextItem(line, unit.toStdString(), makeFont(4, colour, 1, 0xFF111111, 0, unitSize));
    }

    if (source.fromText)
    {
        float& caretPhase = keys.caretPhase;
        // The phase moves by 1/66 on each formatting, so the caret shows for about 33 frames and
        // hides for about 33; the rate follows the frames, not the clock.
        caretPhase = caretPhase + 0.015151517f;
        caretPhase -= std::floor(caretPhase);
        // The hidden caret is still added, only transparent, so the text to its right does not
        // shift as it blinks.
        const uint32_t caretColour = caretPhase < 0.5f ? colour : (colour & 0x00FFFFFFu);
        Painter::addTextItem(line, "|", makeFont(style->fontId, caretColour, 1, 0xFF111111, 0, style->size, axes));
        if (afterCaret.isNotEmpty())
            Painter::addTextItem(line, afterCaret.toStdString(), mainStyle);
    }
    line.ready.store(true);
}

} // namespace juce
