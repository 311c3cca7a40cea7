// RivetControlKeys: a control's keys, owned by the control. The keys a focused control takes (Tab and
// Shift-Tab, Return, Escape, Backspace, the arrows' steps inside a key gesture), typed value entry (the
// typed text, checked against the entry kind's pattern after each character, and its commit: a
// choice number after its digits, any other kind read by readTypedValue), tap tempo by the t key and
// by clicks, and what gaining and losing the focus does to them. Stepping itself and the value text
// stay the control's (RivetControl::stepUp, stepDown, buildTextData); the control's key-listener and
// focus callbacks hand their events here.
//
// Threads: message thread.
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "product/data/RivetParameterDescription.h"

#include "framework/controls/RivetControlClock.h"
#include "framework/controls/RivetKeyHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace juce
{

class RivetControl;

/// The plain value a typed text stands for (entry kinds 1, 3 and 4): label patterns, note names, "k"
/// for thousands, a decimal point or comma ("0.5" and "0,5" alike, whatever the system's locale),
/// fractions (bar fractions of the host tempo with `tempoUnits`), then the value list;
/// nothing for a text that cannot be read (no digit, a note outside 0..143, a zero divisor, a
/// non-positive period for a frequency, or a reading that is not finite).
std::optional<float> readTypedValue(const String& text, const RivetParameterDescription& description, bool tempoUnits,
                                    TNWChecked<double> hostTempo);

class RivetControlKeys
{
public:
    using HeldKey = RivetKeyHandler::HeldKey;

    /// The tap-tempo record (present with the tapTempo option).
    struct TapTempo
    {
        double window = 5.0; ///< seconds: a longer interval restarts the measurement
        bool hasLast = false;
        double smoothedInterval = 0.0;
        bool hasSmoothed = false;
        double firstTapTime = 0.0; ///< seconds
        double lastTapTime = 0.0;  ///< seconds
        int32_t source = 0;        ///< 1 key, 2 click
    };

    /// The keys of `control`, which owns them.
    explicit RivetControlKeys(RivetControl& control) : control(control) {}
    RivetControlKeys(const RivetControlKeys&) = delete;
    RivetControlKeys& operator=(const RivetControlKeys&) = delete;

    /// A key pressed while the control (or a child) has the focus; true when taken.
    bool handleKey(const HeldKey& key);
    /// The base's arrow keys: a source-1 gesture per non-repeat press and one step per press or repeat.
    void arrowKeyDown(const HeldKey& key);
    /// An arrow's release ends its key gesture; true for an arrow.
    bool keyUp(const HeldKey& key);
    /// The focus came (`cause` a click stamps the time) or went (typing, taps and held keys end).
    void focusGained(Component::FocusChangeType cause);
    void focusLost();

    // ---- typed entry
    bool commitTypedText();
    void cancelTypedText();
    bool deleteLastCharacter();
    bool handleTypedCharacter(juce_wchar c);
    void handleTapTempo(int source, int64_t timeMs);
    /// The typed text; setting a different text calls the control's typedTextChanged and puts the
    /// caret at its end.
    const String& getTypedText() const { return typedText; }
    void setTypedText(const String& text);
    /// Where the next typed character goes and what Backspace deletes before, in characters of the
    /// typed text (0 to its length).
    int getTypedCaret() const { return typedCaret; }
    /// Left or Right inside a typed entry (number kinds): moves the caret one character, staying
    /// at the ends; false when there is no entry to move in.
    bool moveTypedCaret(bool right);

    float caretPhase = 0.0f;
    bool pendingCommit = false;
    RivetControlClock::SteadyTime pendingSince{};
    std::unique_ptr<TapTempo> tapTempo;

private:
    /// Sets the text and the caret; shows them.
    void editTypedText(const String& text, int caret);

    RivetControl& control;
    String typedText;
    int typedCaret = 0;
};

} // namespace juce
