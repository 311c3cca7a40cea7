/*
 * Turns the keys of a focused control into value changes: arrow steps, typed values and tapped
 * tempo. handleKey sorts the keys; accepted characters collect in typedText, and commitTypedText
 * reads the finished text, through readTypedValue except for choice numbers, and sets the
 * parameter inside a gestureFromKeys gesture. The first press of an arrow opens such a gesture and
 * keyUp closes it, so focusLost has to close one left open. A choice number that may take another
 * digit stays pending until it is committed or cancelled.
 */
#include "framework/controls/RivetControlKeys.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControl.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/processor/RivetFrameworkHelpers.h"
#include "framework/processor/RivetParameterValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <regex>

namespace juce
{

namespace
{
// The dip of the control's picture: short for a tap, longer for a refused key or text.
constexpr float tapFlashMs = 90.0f;
constexpr float refusalFlashMs = 300.0f;

bool isArrow(int code)
{
    return code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey
           || code == KeyPress::rightKey;
}

/// The pattern the whole typed text must match after each accepted character; null for none. A
/// decimal point may be typed as a point or a comma (the interface's languages write either), and a
/// number may carry its sign, "+" as the value texts show it or "-".
const std::regex* entryPattern(int entryKind, bool tempoUnits)
{
    // Every part is optional because the pattern is tested after each character: "-", "-1", "-1."
    // and "-1.5k" must all pass on the way to a finished number.
    static const std::regex number(R"(^[\+\-]?\d*[\.,]?\d*[Kk]?$)", std::regex::ECMAScript);
    // Point, comma and slash share one optional place, so "1/4T" passes while "1.5/4" is refused
    // at the slash.
    static const std::regex tempoNumber(R"(^[\+\-]?\d*[\.,\/]?\d*[KkTtDd]?$)", std::regex::ECMAScript);
    static const std::regex numberOrNote(R"(^[\+\-]?\d*[\.,]?\d*[Kk]?$|^[A-Ga-g][#b]?\-?\d*$)", std::regex::ECMAScript);
    static const std::regex ratio(R"(^\d*\/?\d*$)", std::regex::ECMAScript);
    switch (entryKind)
    {
    case 1:
        return tempoUnits ? &tempoNumber : &number;
    case 3:
        return &numberOrNote;
    case 4:
        return &ratio;
    default:
        return nullptr;
    }
}

// Guards the number reading: JUCE reads text without digits, such as "-" or "k", as 0, which would
// otherwise be set as a value.
bool containsDigit(const String& s)
{
    for (auto p = s.getCharPointer(); !p.isEmpty(); ++p)
        if (*p >= '0' && *p <= '9')
            return true;
    return false;
}

/// A note name (letter, optional # or b, optional octave) as a frequency; nothing outside notes 0..143.
std::optional<float> readNoteName(const String& text)
{
    // Note numbers in octave 4, which is also the octave of a name typed without one. The caller
    // has checked that the first letter is A to G, so the index stays inside the table.
    static const int bases[] = {69, 71, 60, 62, 64, 65, 67}; // A B C D E F G
    const juce_wchar letter = CharacterFunctions::toUpperCase(text[0]);
    int note = bases[letter - 'A'];
    if (text.length() > 1 && text[1] == '#')
        ++note;
    else if (text.length() > 1 && text[1] == 'b')
        --note;

    // The trailing digits, read with saturation: an octave too long for an int is simply out of range.
    int end = text.length();
    int start = end;
    while (start > 0 && CharacterFunctions::isDigit(text[start - 1]))
        --start;
    if (start < end)
    {
        long long octave = 0;
        for (int i = start; i < end; ++i)
            octave = std::min<long long>(octave * 10 + (text[i] - '0'), INT_MAX);
        if (start > 0 && text[start - 1] == '-')
            octave = -octave;
        // Octave 4 adds nothing: "C#5" is 60 + 1 + 12 = 73 and "Bb3" is 71 - 1 - 12 = 58.
        if (octave >= -1 && octave <= 10)
            note += 12 * int(octave - 4);
    }
    // Tested after the accidental, which can push a name over either end: "C-1" is 0 and accepted,
    // "Cb-1" is -1 and refused; "B10" is 143, "B#10" is 144.
    if (note < 0 || note > 143)
        return std::nullopt;
    // Equal temperament around A4 = 440 Hz: each semitone multiplies by the twelfth root of 2, so
    // note 81 gives 880 Hz.
    return float(440.0 * std::pow(1.0594630943592953, double(note - 69)));
}

// The float is tested as well because a finite double such as 1e300 no longer is finite once
// narrowed.
std::optional<float> finite(double v)
{
    if (!std::isfinite(v) || !std::isfinite(float(v)))
        return std::nullopt;
    return float(v);
}
} // namespace

std::optional<float> readTypedValue(const String& text, const RivetParameterDescription& d, bool tempoUnits,
                                    TNWChecked<double> hostTempo)
{
    // The description's own patterns go first and must match the whole text. The index of the
    // first match is itself the plain value, so it skips the number reading and the typedValues
    // list below.
    const std::string utf8 = text.toStdString();
    for (size_t i = 0; i < d.typedPatterns.size(); ++i)
        if (std::regex_match(utf8, d.typedPatterns[i]))
            return float(i);

    std::optional<float> value;
    const String trimmed = text.trim();
    if (trimmed.isNotEmpty() && String("ABCDEFGabcdefg").containsChar(trimmed[0]))
        value = readNoteName(trimmed);
    else
    {
        // A decimal comma reads as the point (JUCE's reading, which ignores the locale, would stop
        // at it and read "0,5" as 0 and "1,5" as 1).
        const String number = text.replaceCharacter(',', '.');
        if (!containsDigit(number))
            return std::nullopt;
        if (!number.containsChar('/'))
        {
            // The suffix is cut off in either case and multiplies by a thousand: "1.5k" and "1,5K"
            // both give 1500.
            if (number.containsIgnoreCase("k"))
                value = finite(number.upToFirstOccurrenceOf("k", false, true).getDoubleValue() * 1000.0);
            else
                value = finite(number.getDoubleValue());
        }
        else
        {
            StringArray parts;
            parts.addTokens(number, "/", "\"");
            if (parts.size() == 2)
            {
                // A division by zero (or a reading that is not finite) is no value: "1/0" would
                // otherwise set a range end and "0/0" the minimum.
                const float first = float(parts[0].getDoubleValue());
                const float second = float(parts[1].getDoubleValue());
                if (second == 0.0f)
                    return std::nullopt;
                // Without a usable host tempo the fraction is a plain quotient, "3/4" giving 0.75;
                // the tempo test also keeps the division by hostTempo below from dividing by zero.
                const bool tempo = tempoUnits && hostTempo.isValid() && hostTempo.get() != 0.0;
                if (tempo)
                {
                    double r = double(first / second);
                    if (parts[1].endsWithIgnoreCase("T"))
                        r *= 0.6666666666666666;
                    else if (parts[1].endsWithIgnoreCase("D"))
                        r *= 1.5;
                    // 240 / BPM is the length of four beats in seconds. At 120 BPM "1/4" is 0.25 *
                    // 2 = 0.5 s, set as 500 ms or 2 Hz by value kind; "1/4T" is two thirds of
                    // that, about 333 ms or 3 Hz.
                    const double s = r * 240.0 / hostTempo.get();
                    if (d.valueKind == RivetValueKind::milliseconds)
                        value = finite(s * 1000.0);
                    else if (d.valueKind == RivetValueKind::hertz)
                        value = s > 0.0 ? finite(1.0 / s) : std::nullopt;
                    else
                        value = finite(s);
                }
                else
                    value = finite(double(first / second));
            }
            else
                value = finite(number.getDoubleValue());
        }
    }
    if (!value)
        return std::nullopt;

    // With a typedValues list the result is a position in the list, not the number typed. The
    // search relies on ascending order.
    const auto& list = d.typedValues;
    if (!list.empty())
    {
        const float v = *value;
        if (v < list.front())
            return d.minValue;
        if (v > list.back())
            return d.maxValue;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (v == list[i])
                return float(i);
            // The nearer neighbour wins and a tie takes the lower one: in a list 1, 2, 4 a typed 3
            // gives index 1, and 3.2 gives index 2.
            if (i + 1 < list.size() && v > list[i] && v < list[i + 1])
                return float(list[i + 1] - v < v - list[i] ? i + 1 : i);
        }
        return std::nullopt; // NaN lies nowhere in the list
    }
    return value;
}
// ---- key handler

bool RivetControlKeys::handleKey(const HeldKey& held)
{
    // Keys count only while the focus is on this control or one of its children; otherwise false
    // leaves the key to others.
    Component* focused = Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || !(focused == &control || control.isParentOf(focused)))
        return false;
    const int code = held.key.getKeyCode();
    if (code == KeyPress::tabKey)
    {
        // Commit before the focus moves, since focusLost discards whatever is still typed.
        commitTypedText();
        const bool back = modifierFlagsWithoutButtons(held.key.getModifiers()) == ModifierKeys::shiftModifier;
        control.moveKeyboardFocusToSibling(!back);
        return true;
    }
    if (code == KeyPress::returnKey)
    {
        // With single-click focus mode, Return is consumed only if there was an entry to commit;
        // in mode 1 it is consumed either way and also gives up the focus.
        const bool committed = commitTypedText();
        if (control.keyboardFocusMode.load() == 1)
        {
            control.focusEnclosingEditor();
            return true;
        }
        return committed;
    }
    if (code == KeyPress::escapeKey)
    {
        cancelTypedText();
        control.focusEnclosingEditor();
        return true;
    }
    if (code == KeyPress::backspaceKey)
        return deleteLastCharacter();
    // Inside a typed number Left and Right move the caret: the entry is not thrown away.
    if ((code == KeyPress::leftKey || code == KeyPress::rightKey) && moveTypedCaret(code == KeyPress::rightKey))
        return true;
    if (isArrow(code))
    {
        // Reached by Up and Down, and by Left and Right when there is no caret to move. The entry
        // is dropped first, so the step starts from the parameter's value and not from half-typed
        // text.
        cancelTypedText();
        control.keyDown(held);
        return true;
    }
    return handleTypedCharacter(held.key.getTextCharacter());
}

void RivetControlKeys::arrowKeyDown(const HeldKey& held)
{
    // Auto-repeats step inside the gesture the first press opened; opening one per repeat would
    // leave more gestures than the single release can close.
    if (!held.isRepeat)
        control.parameter->beginChangeGestureFrom(gestureFromKeys);
    const int code = held.key.getKeyCode();
    if (code == KeyPress::downKey || code == KeyPress::leftKey)
        control.stepDown(held.key.getModifiers());
    else if (code == KeyPress::upKey || code == KeyPress::rightKey)
        control.stepUp(held.key.getModifiers());
}

bool RivetControlKeys::keyUp(const HeldKey& held)
{
    if (!isArrow(held.key.getKeyCode()))
        return false;
    // The count is checked because focusLost may already have closed the gesture before the
    // release arrives.
    if (control.parameter->gestureCount(gestureFromKeys) > 0)
        control.parameter->endChangeGestureFrom(gestureFromKeys);
    return true;
}

// ---- typed entry

void RivetControlKeys::setTypedText(const String& text)
{
    // The caret goes to the end even when the text is unchanged, so editTypedText has to place its
    // own caret after this call.
    typedCaret = text.length();
    if (text == typedText)
        return;
    typedText = text;
    control.typedTextChanged(typedText);
}

void RivetControlKeys::editTypedText(const String& text, int caret)
{
    setTypedText(text);
    typedCaret = std::clamp(caret, 0, typedText.length());
    caretPhase = 0.0f;
    control.valueTextDirty.store(true);
    control.painter->valueChanged.store(true);
    control.repaintRequested.store(true);
}

bool RivetControlKeys::moveTypedCaret(bool right)
{
    // False for an empty entry lets handleKey treat Left and Right as steps. Choice numbers have
    // no caret to move.
    if (typedText.isEmpty() || control.options.entryKind == 0 || control.options.entryKind == 2)
        return false;
    editTypedText(typedText, typedCaret + (right ? 1 : -1));
    return true;
}

bool RivetControlKeys::handleTypedCharacter(juce_wchar c)
{
    // These characters are shortcuts only before an entry begins; once something is typed, "t" can
    // be the triplet suffix of a tempo value.
    if (typedText.isEmpty())
    {
        if (c == '`')
        {
            commitTypedText();
            control.moveKeyboardFocusToSibling(false);
            return true;
        }
        if ((c == 't' || c == 'T') && control.options.tapTempo)
        {
            handleTapTempo(1, RivetControlClock::wallMilliseconds());
            return true;
        }
    }
    if (control.options.entryKind == 2 && c >= '0' && c <= '9')
    {
        bool secondDigit = false;
        const auto& unavailable = control.description.disabledChoices;
        if (unavailable.empty())
        {
            using namespace param;
            // With no disabledChoices to measure, this list names the parameters whose typed
            // number waits for a further digit; for others the first digit commits at once.
            static const int twoDigit[] = {
                inputGain,         compressionAmount, wowFlutterAmount,    loFiAmount,           outputGain,
                masterMix,         wowFlutterMix,     wowFlutterPhase,     loFiNoiseGain,        loFiCrunch,
                sidechainExternal, sidechainTilt,     preprocessInputGain, postprocessOutputGain};
            secondDigit =
                std::find(std::begin(twoDigit), std::end(twoDigit), int(control.parameterIndex)) != std::end(twoDigit);
        }
        else
        {
            // Searches from the end for the last choice still available. Numbers are typed from 1,
            // so index 9 is choice 10: if the last available index is 8, no second digit can
            // follow and the first commits immediately.
            for (size_t i = unavailable.size(); i-- > 0;)
                if (!unavailable[i])
                {
                    secondDigit = i >= 9;
                    break;
                }
        }
        setTypedText(typedText + String::charToString(c));
        caretPhase = 0.0f;
        control.valueTextDirty.store(true);
        control.painter->valueChanged.store(true);
        if (secondDigit)
        {
            // Each further digit restarts the wait, and typedText keeps the earlier ones: "1" then
            // "2" is committed as 12.
            pendingCommit = true;
            pendingSince = RivetControlClock::steadyNow();
        }
        else
            commitTypedText();
        return true;
    }
    // A space cannot start an entry, so it is passed on unhandled.
    if (typedText.isEmpty() && CharacterFunctions::isWhitespace(c))
        return false;
    // A key without a character (a function key) is no typed character.
    const std::regex* pattern = entryPattern(control.options.entryKind, control.tempoUnits);
    if (c != 0 && pattern != nullptr)
    {
        // The character is tried at the caret and the whole result tested, so an insertion in the
        // middle is judged by the text it would leave.
        const String candidate =
            typedText.substring(0, typedCaret) + String::charToString(c) + typedText.substring(typedCaret);
        if (std::regex_match(candidate.toStdString(), *pattern))
        {
            editTypedText(candidate, typedCaret + 1);
            return true;
        }
    }
    // Outside an entry an unaccepted key is passed on; during one it is swallowed, so that a
    // mistyped character does not trigger something else.
    if (typedText.isEmpty())
        return false;
    // During an entry a character that would not leave a number is refused where it is seen.
    if (c != 0)
        control.flash(refusalFlashMs);
    return true;
}

bool RivetControlKeys::deleteLastCharacter()
{
    if (control.options.entryKind == 0 || control.options.entryKind == 2 || typedText.isEmpty())
        return false;
    // Deletes before the caret, not at the end of the text. With the caret at 0 nothing changes,
    // but the key is still consumed.
    if (typedCaret > 0)
        editTypedText(typedText.substring(0, typedCaret - 1) + typedText.substring(typedCaret), typedCaret - 1);
    return true;
}

void RivetControlKeys::cancelTypedText()
{
    if (control.options.entryKind == 0)
        return;
    setTypedText({});
    pendingCommit = false;
    if (control.options.entryKind != 2)
    {
        control.painter->valueChanged.store(true);
        control.valueTextDirty.store(true);
        control.repaintRequested.store(true);
    }
}

bool RivetControlKeys::commitTypedText()
{
    if (typedText.isEmpty())
        return false;
    const int kind = control.options.entryKind;
    if (kind == 2)
    {
        pendingCommit = false;
        // Choices are typed from 1 and stored from 0: "3" gives 2, while "0" is held at 0 and so
        // means the same as "1".
        const double n = typedText.getDoubleValue();
        const int index = int(control.parameterIndex);
        const float v = snapToStepGrid(index, granularityPrecision, float(n - 1.0 > 0.0 ? n - 1.0 : 0.0));
        std::optional<float> chosen;
        if (control.parameter->isValueAllowed(v))
            chosen = v;
        else
        {
            // The chosen value is refused, so look for the closest allowed one on each side in
            // whole steps. From 3, with 2 and 5 allowed, 2 is taken; with 2 and 4 allowed, the tie
            // gives 4.
            std::optional<float> below, above;
            for (float w = v; w > control.description.minValue && !below;)
            {
                w -= 1.0f;
                if (control.parameter->isValueAllowed(w))
                    below = w;
            }
            for (float w = v; w < control.description.maxValue && !above;)
            {
                w += 1.0f;
                if (control.parameter->isValueAllowed(w))
                    above = w;
            }
            if (below && above)
                chosen = (v - *below < *above - v) ? below : above; // a tie takes the upper one
            else
                chosen = below ? below : above;
        }
        setTypedText({});
        // If no value is allowed in either direction the parameter stays as it was, yet the entry
        // is cleared and the key consumed.
        if (chosen)
        {
            control.parameter->beginChangeGestureFrom(gestureFromKeys);
            {
                ::RivetAudioParameter::endChangeGestureCleanup cleanup(*control.parameter, gestureFromKeys);
                control.setParameterFromPlainValue(true, *chosen);
            }
            if (control.description.momentary != 1)
                control.parameter->endChangeGestureFrom(gestureFromKeys);
            control.startAnimation(2);
        }
        return true;
    }
    if (kind == 0)
        return true;

    // The text has to be read before cancelTypedText empties it. Cancelling first also means the
    // control shows its own value again, whether or not the reading succeeded.
    const std::optional<float> value =
        readTypedValue(typedText, control.description, control.tempoUnits, control.hostTempo);
    cancelTypedText();
    if (!value)
        control.flash(refusalFlashMs); // nothing set: the box shows its value again, marked
    if (value)
    {
        control.parameter->beginChangeGestureFrom(gestureFromKeys);
        {
            ::RivetAudioParameter::endChangeGestureCleanup cleanup(*control.parameter, gestureFromKeys);
            control.setParameterFromPlainValue(true, *value);
        }
        // A momentary control.parameter keeps its gesture until the key that triggered it is released.
        if (control.description.momentary != 1)
            control.parameter->endChangeGestureFrom(gestureFromKeys);
    }
    return true;
}

// Derives a tempo from the time between taps. The first tap only starts the series; a value is set
// from the second on, and only for hertz, rate and milliseconds parameters.
void RivetControlKeys::handleTapTempo(int source, int64_t timeMs)
{
    if (tapTempo == nullptr)
        return;
    TapTempo& tap = *tapTempo;
    const double t = double(timeMs) * 0.001;
    auto restart = [&tap, t] {
        tap.hasLast = true;
        tap.lastTapTime = tap.firstTapTime = t;
        tap.hasSmoothed = false;
    };
    // Taps from different sources are not measured against each other: a change of source makes
    // this tap the first of a new series.
    if (source != tap.source)
    {
        tap.source = source;
        restart();
        return;
    }
    if (!tap.hasLast)
    {
        restart();
        return;
    }
    double d = t - tap.lastTapTime;
    tap.lastTapTime = t;
    // A clock that stood still or ran back, or a pause longer than the window, starts a new
    // series. It also keeps the interval positive, which the divisions below need.
    if (!(d > 0.0) || d > tap.window)
    {
        restart();
        return;
    }
    if (tap.hasSmoothed)
    {
        // Averages the new interval with the smoothed one, whose weight grows with the time since
        // the first tap, up to 4 s. Taps at 0, 0.5 and 1.1 s give a new interval of 0.6, an old
        // weight of about 0.58 and a result of about 0.542 s.
        const double e = std::min(t - tap.firstTapTime, 4.0);
        d = d + (tap.smoothedInterval - d) * std::exp(-1.2039728043259357 * tap.smoothedInterval / e);
    }
    tap.smoothedInterval = d;
    tap.hasSmoothed = true;

    // A frequency is the inverse of the interval and a time is proportional to it: at 0.5 s a
    // scale of 1 gives 2 Hz, and a scale of 1000 gives 500 ms.
    std::optional<float> value;
    if (control.description.valueKind == RivetValueKind::hertz || control.description.valueKind == RivetValueKind::rate)
        value = float(double(control.description.tapTempoScale) / d);
    else if (control.description.valueKind == RivetValueKind::milliseconds)
        value = float(d * double(control.description.tapTempoScale));
    if (value)
    {
        control.flash(tapFlashMs);
        control.parameter->beginChangeGestureFrom(gestureFromKeys);
        {
            ::RivetAudioParameter::endChangeGestureCleanup cleanup(*control.parameter, gestureFromKeys);
            control.setParameterFromPlainValue(false, *value);
        }
        control.parameter->endChangeGestureFrom(gestureFromKeys);
    }
}

// ---- focus

void RivetControlKeys::focusGained(Component::FocusChangeType cause)
{
    // Only focus gained by a click is timed; focus arriving by Tab leaves focusTime as it was.
    if (cause == Component::focusChangedByMouseClick)
        control.focusTime = RivetControlClock::wallMilliseconds();
    control.keysReleased = true;
    control.heldKeys.clear();
    control.repaintRequested.store(true);
}

void RivetControlKeys::focusLost()
{
    // Forgets the tap series, so the first tap after the focus returns is not measured against one
    // from before.
    if (tapTempo != nullptr)
    {
        tapTempo->hasLast = false;
        tapTempo->hasSmoothed = false;
        tapTempo->firstTapTime = tapTempo->lastTapTime = 0.0;
        tapTempo->source = 0;
    }
    // Losing focus discards the entry, including a pending choice number; a caller that wants it
    // kept must commit first, as the Tab branch does.
    cancelTypedText();
    control.releaseHeldKeys();
    // Checked after releaseHeldKeys, so that only a gesture still open is ended, for example one a
    // momentary parameter kept after a commit.
    if (control.parameter->gestureCount(gestureFromKeys) >= 1)
        control.parameter->endChangeGestureFrom(gestureFromKeys);
    control.repaintRequested.store(true);
}

} // namespace juce
