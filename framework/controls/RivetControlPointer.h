// RivetControlPointer: a control's pointer input, owned by the control. The press (the base's share
// of it: a context-menu click forwarded, a double click's focus or reset, MIDI learn's capture, the
// press gesture, the drag anchor's modifiers), Alt-click reset and Alt+Shift sign flip, the drag
// anchor, the release, the wheel (a notched wheel's steps, a smooth wheel's accumulated motion), and
// hover with its tooltip. What a kind of control does with a drag stays the control's
// (RivetControl::applyDragDelta and the kinds' mouseDrag); the control's JUCE mouse callbacks hand
// their events here.
//
// Threads: message thread.
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "product/defs/TNWParameterRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace juce
{

class RivetControl;

class RivetControlPointer
{
public:
    /// The pointer input of `control`, which owns it.
    explicit RivetControlPointer(RivetControl& control) : control(control) {}
    RivetControlPointer(const RivetControlPointer&) = delete;
    RivetControlPointer& operator=(const RivetControlPointer&) = delete;

    /// The whole base press; true when the press was consumed (the kind does nothing more).
    bool handleClickGesture(const MouseEvent& e);
    /// Alt-click reset and Alt+Shift sign flip; true when consumed.
    bool handleModifierClick(ModifierKeys modifiers);
    /// Drag bookkeeping; true means apply nothing this time. Re-anchors at `position` when the
    /// modifiers changed.
    bool updateDragAnchor(ModifierKeys modifiers, bool movedSincePress, Point<float> position);
    /// The base release: a click's tap, then the press's state and gesture ended.
    void release(const MouseEvent& e);
    /// The wheel moved over the control (with scrolling on and no MIDI learn).
    void wheelMoved(const MouseEvent& e, const MouseWheelDetails& wheel);
    /// Resets to the default inside a pointer gesture unless the press already opened one.
    void resetToDefault(bool ownGesture);

    // Hover and tooltip.
    void entered();
    void exited();
    void moved(const MouseEvent& e);

    // ---- the pointer's state
    bool mouseIsDown = false;
    bool dragStarted = false;
    TNWChecked<Point<int>> anchorPosition;
    TNWChecked<float> anchorValue;
    TNWChecked<int> anchorModifiers;
    Point<float> wheelAccumulator;
    int64_t lastWheelTime = 0;
    int64_t lastWheelStepTime = 0;
    int64_t mouseDownTime = 0;

private:
    // The wheel's steps: the delta it moved (the fine mode a quarter), then a notched wheel's one
    // step or a smooth wheel's accumulated motion.
    Point<float> wheelDelta(const MouseWheelDetails& wheel, TNWGranularity mode) const;
    void wheelStep(bool up, ModifierKeys modifiers);
    void wheelNotchMoved(ModifierKeys modifiers, TNWGranularity mode, Point<float> delta, int64_t now);
    void wheelGlided(ModifierKeys modifiers, TNWGranularity mode, Point<float> delta, int64_t now);

    RivetControl& control;
};

} // namespace juce
