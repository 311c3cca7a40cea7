#pragma once

/*  The signal signatures the framework announces with, one name each, so that owners and receivers agree on
    the exact argument types (a receiver may still take fewer parameters or convertible ones). Types owned by
    other parts of the framework are only declared here; this header pulls in neither JUCE nor them.

    Every signal runs its slots on the message thread, except the DSP host's two swap signals, which run on
    the thread that completes a DSP swap (the audio thread while audio runs). */

#include "platform/signals/RivetSignals.h"

#include <string>

namespace juce
{
class String;
class MouseEvent;
} // namespace juce

class RivetScrollBar;

/** The toolbar and task-button ids; defined by the editor, which must keep `int` as the underlying type. */
enum RvTaskButtonId : int;

namespace RivetSignals
{

/** Something changed; nothing to pass (DSP swap, MIDI map, presets, modals, enablement, text editing...). */
using VoidSignal = Signal<void()>;

/** A button identifier, preset or section index, or a number of modal states to close. */
using UIntSignal = Signal<void(unsigned int)>;

/** A click: new state index, button identifier. */
using UIntUIntSignal = Signal<void(unsigned int, unsigned int)>;

/** Set a parameter: parameter index, new value. */
using UIntFloatSignal = Signal<void(unsigned int, float)>;

/** A parameter changed: parameter index, new value. */
using IntFloatSignal = Signal<void(int, float)>;

/** A flag: a popup menu opens (true) or was dismissed (false); a preset's modified state. */
using BoolSignal = Signal<void(bool)>;

/** Undo available, redo available. */
using BoolBoolSignal = Signal<void(bool, bool)>;

/** A signal that passes one value of a type nested in its owner, which cannot be declared ahead here:
    `RivetControl` uses `ValueSignal<ABAction>`, and the preset view and dialogs use
    `ValueSignal<RivetModalViewer::ModalSettings>`. */
template <typename Value>
using ValueSignal = Signal<void(Value)>;

/** The key of the preset that became current. */
using StringRefSignal = Signal<void(const juce::String&)>;

/** Name of the current preset, its modified state. */
using StringRefBoolSignal = Signal<void(const juce::String&, bool)>;

/** A preset recall is about to change, or has changed, the parameters: the preset's name. */
using StringSignal = Signal<void(juce::String)>;

/** Open the preset menu for this preset key. */
using StdStringSignal = Signal<void(std::string)>;

/** A mouse event on a preset row: preset key, the event, released (true on mouse-up). */
using PresetMouseSignal = Signal<void(std::string, const juce::MouseEvent&, bool)>;

/** The scroll position changed: the scroll bar, the new position. */
using ScrollBarSignal = Signal<void(RivetScrollBar*, double)>;

/** A task-button id and a value. */
using TaskButtonSignal = Signal<void(RvTaskButtonId, int)>;

} // namespace RivetSignals
