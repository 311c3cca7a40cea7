/*
 * Connects message-thread input to a sketch that the render thread owns and draws. Setters leave
 * values and flags behind; prepareFrame takes them, brings the sketch up to date, and must run
 * before drawing. Drawing then goes through drawChangedElements, compositeElements and
 * finishFrame, in that order. In the other direction, mouse events and file drops make elements
 * fill pendingChanges and pendingGestures, which are applied to the processor's parameters while
 * the lock is held. A new configuration or a closed meter registry replaces the whole sketch,
 * after which initializeSketch pushes the stored settings into the new one.
 */
#include "framework/sketch/RivetSketchPublic.h"

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetControlClock.h"
#include "framework/controls/RivetSketchControl.h"
#include "framework/processor/RivetAudioParameter.h"
#include "framework/processor/RivetParameterValues.h"

#include <limits>

namespace juce
{

// Parameter slots stay null where the processor's list is shorter than 24 or an entry is of
// another type, so code using them tests for null first.
RivetSketchPublic::RivetSketchPublic(AudioProcessor& processor, bool gpuEnabled, SketchFactory factory)
    : RivetFocusRing(focusRingId),
      gpu(gpuEnabled),
      makeSketch(std::move(factory))
{
    focusRingData->margin = 2.5f;
    const auto& list = processor.getParameters();
    for (int i = 0; i < RivetSketchAbstract::parameterCount; ++i)
        parameters[size_t(i)] = i < list.size() ? dynamic_cast<::RivetAudioParameter*>(list[i]) : nullptr;
    // Room for one event's changes to every parameter, each with a begin and an end of gesture.
    pendingChanges.reserve(parameterCount);
    pendingGestures.reserve(2 * parameterCount);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
}

// The controls are shared and may outlive this component, so the forwarder has to be taken off
// them or they would keep a dangling listener.
RivetSketchPublic::~RivetSketchPublic()
{
    for (const auto& control : sketchControls)
        control->removeKeyListener(&keyForwarder);
    // Members are destroyed in reverse order of declaration, which would destroy the lock, the
    // controls map and the registry pointer before the sketch. Resetting it here lets it go while
    // they still exist.
    const std::lock_guard<std::recursive_mutex> guard(lock);
    sketch.reset();
}

// ---- settings

void RivetSketchPublic::setParameterValue(int index, float latest, float earlier)
{
    if (index < 0 || index >= RivetSketchAbstract::parameterCount)
        return;
    // The pair is stored before the flag is raised, so a frame that clears the flag finds the pair
    // in its cell. The flag stays as it was when the exchange returns false.
    if (valueCells[size_t(index)].exchange({latest, earlier}))
        valuesPending = true;
}

// disabledTable is the full master copy, and the whole of it is published, not just the
// difference. The first call for a pair publishes even when it says false, because no entry exists
// yet; repeating the same call then returns early.
void RivetSketchPublic::setElementDisabledBy(int32_t elementId, int32_t parameterIndex, bool disabled)
{
    auto& byParameter = disabledTable[elementId];
    const auto it = byParameter.find(parameterIndex);
    if (it != byParameter.end() && it->second == disabled)
        return;
    byParameter[parameterIndex] = disabled;
    disabledBuffers.publish(disabledTable);
}

void RivetSketchPublic::setHostValues(double position, double tempo)
{
    // The comparison is exact, so any difference in either value counts. The flag starts out true,
    // which hands the initial 0.0 and 120.0 over even if this is never called.
    if (position == hostPosition && tempo == hostTempo)
        return;
    hostPosition = position;
    hostTempo = tempo;
    hostValuesPending = true;
}

bool RivetSketchPublic::hasPendingChanges() const noexcept
{
    // The focused element is kept for the sketch but never read by it: its flag is left out.
    return valuesPending.load() || advancedPaneOpen.changePending() || language.changePending()
           || darkTheme.changePending() || metering.changePending() || focusMode.changePending()
           || variant.changePending() || disabledBuffers.hasNew();
}

// ---- applying settings to the sketch (render thread)

void RivetSketchPublic::applyTheme()
{
    for (const auto& element : sketch->elements)
    {
        // Elements in the meter column keep the light style under the dark theme. The style is set
        // before themeChanged so that the element's handler already sees the new value.
        element->darkStyle = darkTheme.get() == 1 && !element->inMeterColumn;
        element->themeChanged();
        element->redrawAll = true;
    }
    sketch->themeChanged();
}

// The base class starts a sketch at variant -1, so a setting of 0 still differs after a rebuild
// and reaches the new elements. With an equal value the elements are not called.
void RivetSketchPublic::applyVariant()
{
    if (variant.get() == sketch->variant)
        return;
    sketch->variant = variant.get();
    for (const auto& element : sketch->elements)
        element->setVariant(sketch->variant);
}

void RivetSketchPublic::applyLanguage()
{
    for (const auto& element : sketch->elements)
    {
        element->language = language.get();
        element->redrawAll = true;
    }
}

void RivetSketchPublic::applyMetering()
{
    const bool on = metering.get();
    // History is cleared only when metering is on; switching it off leaves the elements' state in
    // place and just tells them.
    if (on)
        restartMeters();
    for (const auto& element : sketch->elements)
    {
        element->metering = on;
        element->meteringChanged();
        element->redrawAll = true;
    }
}

void RivetSketchPublic::restartMeters()
{
    for (const auto& element : sketch->elements)
        element->reset();
    sketch->forceRedraw = true;
    // Moving the tick's start to now makes the one-second interval count from the restart and not
    // from an older tick.
    sketch->lastTick = RivetControlClock::steadyNow();
}

void RivetSketchPublic::applyFocusMode()
{
    const bool doubleClick = focusMode.get() == 1;
    // The mode is kept twice: an atomic on the sketch, and a copy in each element.
    sketch->doubleClickFocus = doubleClick;
    for (const auto& element : sketch->elements)
        element->doubleClickFocus = doubleClick;
}

void RivetSketchPublic::applyDisabledTable()
{
    if (const auto* table = disabledBuffers.takeInPlace())
        sketch->applyDisabledTable(*table);
}

void RivetSketchPublic::initializeSketch()
{
    if (sketch == nullptr)
        return;
    // The lookup searches the map when it is called, so controls added later are found too; an
    // unknown index gives null. It captures this component, which therefore has to outlive the
    // sketch.
    sketch->controlLookup = [this](unsigned int index) -> RivetControl* {
        const auto it = controls.find(index);
        return it != controls.end() ? it->second.get() : nullptr;
    };
    // The state is stored before the notification, since advancedPaneChanged takes no argument and
    // has to read it from the sketch.
    sketch->advancedPaneOpen = advancedPaneOpen.get();
    sketch->advancedPaneChanged();
    applyVariant();
    applyMetering();
    applyFocusMode();
    sketch->setHostValues(hostPosition, hostTempo);
    applyTheme();
    applyLanguage();
    applyDisabledTable();
}

// The caller must make sure there is a sketch, as there is no null test here. Elements drop their
// layers first, while the sketch's GPU objects are still there.
void RivetSketchPublic::releaseSketchLayers()
{
    for (const auto& element : sketch->elements)
        element->invalidateLayers();
    sketch->releaseGPUResources();
}

// Both callers hold the lock. The old sketch gives up its layers before the factory runs, but the
// object itself lives until the new one is assigned over it.
void RivetSketchPublic::buildSketch(MeterMessaging* messaging, const RvSketchAudioParams& record)
{
    if (sketch != nullptr)
        releaseSketchLayers();
    auto next = makeSketch({793, 402, gpu}, record, messaging);
    sketch = std::move(next);
    // The registry is opened only after the factory has returned, when the new sketch is complete.
    if (messaging != nullptr)
        messaging->open();
    sketch->setControls(sketchControls);
    // The next updateFrame receives this flag, and prepareFrame clears it afterwards, so a new
    // sketch gets one GPU initialisation.
    reinitialiseGPU = true;
    initializeSketch();
    audioConfig = record;
}

void RivetSketchPublic::updateAudioConfiguration(std::weak_ptr<MeterMessaging> messaging, RvSketchAudioParams record)
{
    // Locking the weak pointer keeps the registry alive for this call; an expired one gives null,
    // which is treated as having no registry.
    std::shared_ptr<MeterMessaging> next = messaging.lock();
    if (next == meterMessaging && record == audioConfig)
        return;
    // The fallback record comes without a registry: close only those there are.
    if (meterMessaging != nullptr)
        meterMessaging->detachAll();
    // When only the record changed this is the same registry as above, so detachAll must tolerate
    // being run twice in a row.
    if (next != nullptr)
        next->detachAll();
    meterMessaging = std::move(next);
    // The rebuild below connects the meters itself, so a reconnect still waiting from
    // releaseGPUResources would only build the sketch a second time.
    registryClosedByRelease = false;

    // Mouse and key handlers hold this lock while they use the sketch, so it cannot be replaced or
    // destroyed under them.
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (record.isValid())
        buildSketch(meterMessaging.get(), record);
    else if (sketch != nullptr)
    {
        releaseSketchLayers();
        sketch.reset();
    }
}

void RivetSketchPublic::prepareFrame(const SketchGLContextView* context, float interfaceScale)
{
    if (sketch == nullptr)
        return;
    // This comes before the settings, because it may replace the sketch and the changes below have
    // to land in the new one.
    if (registryClosedByRelease)
    {
        // The OpenGL context was re-created: the registry was closed with the old one, and the editor
        // passes no new configuration, so the meters are reconnected here.
        registryClosedByRelease = false;
        if (meterMessaging != nullptr && audioConfig.isValid())
        {
            const std::lock_guard<std::recursive_mutex> guard(lock);
            buildSketch(meterMessaging.get(), audioConfig);
        }
    }
    if (advancedPaneOpen.consumeChange())
    {
        sketch->advancedPaneOpen = advancedPaneOpen.get();
        sketch->advancedPaneChanged();
    }
    if (language.consumeChange())
        applyLanguage();
    if (darkTheme.consumeChange())
        applyTheme();
    if (variant.consumeChange())
        applyVariant();
    if (metering.consumeChange())
        applyMetering();
    if (focusMode.consumeChange())
        applyFocusMode();
    if (hostValuesPending.exchange(false))
        sketch->setHostValues(hostPosition, hostTempo);
    if (disabledBuffers.hasNew())
        applyDisabledTable();
    // The flag is cleared before the cells are read. A value stored during the intake raises it
    // again and is looked at in the next frame; clearing it afterwards could lose that value.
    sketch->intakeParameters(valuesPending.exchange(false), valueCells);
    sketch->updateFrame(context, interfaceScale, reinitialiseGPU);
    reinitialiseGPU = false;
}

void RivetSketchPublic::renderFrame()
{
    drawChangedElements(nullptr);
    compositeElements();
    finishFrame();
}

void RivetSketchPublic::drawChangedElements(std::vector<Rectangle<int>>* changed)
{
    if (sketch != nullptr)
        sketch->drawChangedElements(nullptr, INT32_MIN, INT32_MAX, changed);
}

void RivetSketchPublic::compositeElements()
{
    if (sketch != nullptr)
        sketch->compositeElements(nullptr, INT32_MIN, INT32_MAX);
}

void RivetSketchPublic::finishFrame()
{
    if (sketch == nullptr)
        return;
    // The smoothing step and the end of the forced redraw come after drawing, so both drawing
    // steps of a frame work with the same state.
    sketch->animation.advance();
    sketch->forceRedraw = false;
    if (!focused.load())
        return;
    // The index is read once, because the message thread can set it to -1 at any moment, for
    // instance in focusLost. With -1 the ring keeps its default values and no offset.
    const int32_t k = sketch->keyFocusElement.load();
    SketchFocusRing ring;
    float dx = 0.0f, dy = 0.0f;
    if (k >= 0 && size_t(k) < sketch->elements.size())
    {
        TNWSketch& element = *sketch->elements[size_t(k)];
        ring = element.getFocusRing();
        dx = element.info->bounds.getX() + sketch->elementShift(element);
        dy = element.info->bounds.getY();
    }
    RivetFocusRing::Data& data = *focusRingData;
    data.setColour(ring.colour);
    data.x = ring.x + dx;
    // Shapes 0 and 2 sit exactly at the ring's position, others one unit higher. For an element at
    // (100, 40) without pane shift and a ring at (4, 6), shape 0 gives (104, 46) and shape 1 gives
    // (104, 45).
    data.y = ring.y + dy - (data.shape == 0 || data.shape == 2 ? 0.0f : 1.0f);
    data.width = ring.width;
    data.height = ring.height;
    data.cornerRadius = ring.corner;
    data.visible = true;
}

void RivetSketchPublic::releaseGPUResources()
{
    if (sketch != nullptr)
        sketch->releaseGPUResources();
    // The sketch object is kept, but detaching cuts its meters off, so the mark makes the next
    // prepareFrame build a new one, provided the stored configuration is valid.
    if (meterMessaging != nullptr)
    {
        meterMessaging->detachAll();
        registryClosedByRelease = true;
    }
}

float RivetSketchPublic::secondsUntilChange() const
{
    return sketch != nullptr ? sketch->secondsUntilChange() : std::numeric_limits<float>::infinity();
}

bool RivetSketchPublic::drewElements() const { return sketch != nullptr && sketch->drewElements; }

void RivetSketchPublic::reset()
{
    if (sketch == nullptr)
        return;
    // Called separately because initializeSketch restarts the meters only while metering is on; a
    // reset has to clear them in either case.
    restartMeters();
    initializeSketch();
}

void RivetSketchPublic::setPaneOffset(float offset)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (sketch != nullptr)
        sketch->paneOffset = offset;
}

// ---- message thread

bool RivetSketchPublic::isInterestedInFiles(const StringArray& files)
{
    // A drop of two or more files is refused without asking the sketch or taking the lock.
    if (files.size() != 1)
        return false;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return sketch != nullptr && sketch->isInterestedInFiles(files);
}

namespace
{
/// The parameter at `index`; std::out_of_range "array::at" outside 0 to 23.
template <typename Parameters>
auto parameterAt(const Parameters& parameters, int32_t index)
{
    if (index < 0 || size_t(index) >= parameters.size())
        throw std::out_of_range("array::at");
    return parameters[size_t(index)];
}
} // namespace

void RivetSketchPublic::applyChange(const SketchParameterChange& change, TNWGranularity mode)
{
    ::RivetAudioParameter* parameter = parameterAt(parameters, change.parameterIndex);
    if (parameter == nullptr)
        return;
    // The same quantised value goes to the parameter and its listeners, so they agree. In JUCE
    // setValue does not notify anyone by itself, hence the separate message.
    const float value = quantiseNormalised(change.parameterIndex, mode, change.normalisedValue);
    parameter->setValue(value);
    parameter->sendValueChangedMessageToListeners(value);
}

void RivetSketchPublic::filesDropped(const StringArray& files, int x, int y)
{
    inputSeen = true;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (sketch == nullptr)
        return;
    sketch->filesDropped(files, x, y, pendingChanges);
    // A drop has no pointer gesture around it, so each change gets its own begin and end. Under
    // MIDI learn the changes are thrown away.
    if (!midiLearn)
        for (const auto& change : pendingChanges)
        {
            ::RivetAudioParameter* parameter = parameterAt(parameters, change.parameterIndex);
            if (parameter == nullptr)
                continue;
            parameter->beginChangeGestureFrom(gestureFromValueSet);
            applyChange(change, granularityPrecision);
            parameter->endChangeGestureFrom(gestureFromValueSet);
        }
    pendingChanges.clear();
}

// Runs one event through the sketch, then cursor, focus and parameters, all under the lock. An
// event no element took goes to the parent component after the lock is released.
void RivetSketchPublic::handleMouse(SketchMouseEventType type, const MouseEvent& e)
{
    inputSeen = true;
    bool handled = false;
    {
        const std::lock_guard<std::recursive_mutex> guard(lock);
        // The active element's cursor while it has one; the component's own cursor back otherwise.
        TNWChecked<MouseCursor> cursor;
        if (sketch != nullptr)
        {
            handled = sketch->dispatchMouse(type, e, pendingChanges, pendingGestures);
            // Read after the dispatch, which may have changed the active element. The cast turns a
            // negative index into a huge one, so the size test rejects it as well.
            if (sketch->hasActive && size_t(sketch->activeElement) < sketch->elements.size())
                cursor = sketch->elements[size_t(sketch->activeElement)]->getMouseCursor();
        }
        if (cursor.isValid())
        {
            // The cursor is saved only on the first override. Moving straight from one element
            // with a cursor to another would otherwise save the first element's cursor as the
            // component's own.
            if (!cursorOverridden)
            {
                savedCursor = getMouseCursor();
                cursorOverridden = true;
            }
            setMouseCursor(cursor.get());
        }
        else if (cursorOverridden)
        {
            setMouseCursor(savedCursor);
            cursorOverridden = false;
        }

        if (handled)
        {
            // A press that began on another component does not move the focus. Giving the focus
            // away can call focusLost on this same thread, which takes the lock again, so the
            // mutex has to be recursive.
            if (type == sketchMouseDown && e.originalComponent == this)
            {
                if (sketch->keyFocusElement.load() == -1)
                    RivetSketchAbstract::giveFocusToEditor(this);
                else if (!hasKeyboardFocus(false))
                    grabKeyboardFocus();
            }
            if (midiLearn)
            {
                pendingChanges.clear();
                pendingGestures.clear();
            }
            else
            {
                // Begins come first, then values, then ends, whatever their order in the list. A
                // click that queues a begin and an end for parameter 7 plus one change thus still
                // has its change inside the gesture. Out-of-range gesture indices are skipped
                // here, while an out-of-range change throws in applyChange.
                for (const auto& gesture : pendingGestures)
                    if (gesture.begin && gesture.parameter < parameters.size()
                        && parameters[gesture.parameter] != nullptr)
                        parameters[gesture.parameter]->beginChangeGestureFrom(gestureFromPointer);
                for (const auto& change : pendingChanges)
                {
                    TNWGranularity mode = granularityPrecision;
                    if (change.useGranularity)
                    {
                        // Mouse buttons are removed because a drag carries their flags and the
                        // comparisons below are exact. Command gives precision and shift swaps the
                        // setting: coarse becomes standard, standard becomes coarse. A combination
                        // such as shift with alt matches neither and uses the setting as it is.
                        const ModifierKeys m = ModifierKeys(change.modifiers).withoutMouseButtons();
                        const bool coarse = granularity.load() == 1;
                        if (m.getRawFlags() == ModifierKeys::commandModifier)
                            mode = granularityPrecision;
                        else if (m.getRawFlags() == ModifierKeys::shiftModifier)
                            mode = coarse ? granularityStandard : granularityCoarse;
                        else
                            mode = coarse ? granularityCoarse : granularityStandard;
                    }
                    applyChange(change, mode);
                }
                pendingChanges.clear();
                for (const auto& gesture : pendingGestures)
                    if (!gesture.begin && gesture.parameter < parameters.size()
                        && parameters[gesture.parameter] != nullptr)
                        parameters[gesture.parameter]->endChangeGestureFrom(gestureFromPointer);
                pendingGestures.clear();
            }
        }
    }
    if (handled)
        return;
    if (Component* parent = getParentComponent())
    {
        // The parent's handlers expect positions in its own coordinates, so the event is converted
        // before it is passed on.
        const MouseEvent relative = e.getEventRelativeTo(parent);
        switch (type)
        {
        case sketchMouseEnter:
            parent->mouseEnter(relative);
            break;
        case sketchMouseExit:
            parent->mouseExit(relative);
            break;
        case sketchMouseDown:
            parent->mouseDown(relative);
            break;
        case sketchMouseUp:
            parent->mouseUp(relative);
            break;
        case sketchMouseMove:
            parent->mouseMove(relative);
            break;
        case sketchMouseDrag:
            parent->mouseDrag(relative);
            break;
        }
    }
}

void RivetSketchPublic::mouseEnter(const MouseEvent& e) { handleMouse(sketchMouseEnter, e); }
void RivetSketchPublic::mouseExit(const MouseEvent& e) { handleMouse(sketchMouseExit, e); }
void RivetSketchPublic::mouseDown(const MouseEvent& e) { handleMouse(sketchMouseDown, e); }
void RivetSketchPublic::mouseUp(const MouseEvent& e) { handleMouse(sketchMouseUp, e); }
void RivetSketchPublic::mouseMove(const MouseEvent& e) { handleMouse(sketchMouseMove, e); }
void RivetSketchPublic::mouseDrag(const MouseEvent& e) { handleMouse(sketchMouseDrag, e); }

bool RivetSketchPublic::keyPressed(const KeyPress& key)
{
    inputSeen = true;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    // Without a sketch the answer is false, and JUCE goes on to offer the key to the parent
    // components.
    return sketch != nullptr && static_cast<RivetKeyHandler&>(*sketch).keyPressed(key, this);
}

bool RivetSketchPublic::keyStateChanged(bool isKeyDown)
{
    inputSeen = true;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return sketch != nullptr && static_cast<RivetKeyHandler&>(*sketch).keyStateChanged(isKeyDown, this);
}

// The ring is not shown here, since its position depends on the element; finishFrame places it and
// makes it visible in the next frame.
void RivetSketchPublic::focusGained(FocusChangeType)
{
    focused = true;
    inputSeen = true;
}

void RivetSketchPublic::focusLost(FocusChangeType)
{
    focused = false;
    inputSeen = true;
    focusRingData->visible = false;
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (sketch != nullptr)
    {
        // Key releases go elsewhere once the focus is gone, so keys still held are let go now,
        // before the focused element is forgotten.
        sketch->releaseHeldKeys();
        sketch->keyFocusElement = -1;
    }
}

namespace
{
/// The first element holding the originating control that takes the key.
template <typename Call>
bool forwardToElements(RivetSketchAbstract& sketch, Component* origin, Call&& call)
{
    for (const auto& element : sketch.elements)
    {
        const bool holds = std::any_of(element->controls.begin(), element->controls.end(),
                                       [&](const auto& c) { return static_cast<Component*>(c.get()) == origin; });
        // An element that holds the control but declines the key does not end the search, so
        // another element sharing that control can still take it.
        if (holds && call(*element))
            return true;
    }
    return false;
}
} // namespace

// JUCE asks a component's key listeners before the component itself, so returning true keeps the
// key from the control, and false lets the control handle it.
bool RivetSketchPublic::SketchControlKeyForwarder::keyPressed(const KeyPress& key, Component* origin)
{
    const std::lock_guard<std::recursive_mutex> guard(owner.lock);
    return owner.sketch != nullptr && forwardToElements(*owner.sketch, origin, [&](TNWSketch& element) {
               return element.keyPressedFromControl(key, origin);
           });
}

bool RivetSketchPublic::SketchControlKeyForwarder::keyStateChanged(bool isKeyDown, Component* origin)
{
    const std::lock_guard<std::recursive_mutex> guard(owner.lock);
    return owner.sketch != nullptr && forwardToElements(*owner.sketch, origin, [&](TNWSketch& element) {
               return element.keyStateChangedFromControl(isKeyDown, origin);
           });
}

} // namespace juce
