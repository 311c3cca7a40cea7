// RivetControl: keys, stepping, typed value entry, tap tempo, focus and the value text.
#include "framework/controls/RivetControl.h"
#include "framework/graphics/RivetInterfaceText.h"

#include "framework/processor/RivetFrameworkHelpers.h"
#include "framework/processor/RivetParameterValues.h"
#include "product/defs/TNWParameterRules.h"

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
    static const std::regex number(R"(^[\+\-]?\d*[\.,]?\d*[Kk]?$)", std::regex::ECMAScript);
    static const std::regex tempoNumber(R"(^[\+\-]?\d*[\.,\/]?\d*[KkTtDd]?$)", std::regex::ECMAScript);
    static const std::regex numberOrNote(R"(^[\+\-]?\d*[\.,]?\d*[Kk]?$|^[A-Ga-g][#b]?\-?\d*$)",
                                         std::regex::ECMAScript);
    static const std::regex ratio(R"(^\d*\/?\d*$)", std::regex::ECMAScript);
    switch (entryKind)
    {
    case 1: return tempoUnits ? &tempoNumber : &number;
    case 3: return &numberOrNote;
    case 4: return &ratio;
    default: return nullptr;
    }
}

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
        if (octave >= -1 && octave <= 10)
            note += 12 * int(octave - 4);
    }
    if (note < 0 || note > 143)
        return std::nullopt;
    return float(440.0 * std::pow(1.0594630943592953, double(note - 69)));
}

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
                const bool tempo = tempoUnits && hostTempo.isValid() && hostTempo.get() != 0.0;
                if (tempo)
                {
                    double r = double(first / second);
                    if (parts[1].endsWithIgnoreCase("T"))
                        r *= 0.6666666666666666;
                    else if (parts[1].endsWithIgnoreCase("D"))
                        r *= 1.5;
                    const double s = r * 240.0 / hostTempo.get();
                    if (d.valueKind == 8)
                        value = finite(s * 1000.0);
                    else if (d.valueKind == 5)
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
            if (i + 1 < list.size() && v > list[i] && v < list[i + 1])
                return float(list[i + 1] - v < v - list[i] ? i + 1 : i);
        }
        return std::nullopt; // NaN lies nowhere in the list
    }
    return value;
}

// ---- key handler

bool RivetControl::isKeyTarget(Component* component)
{
    if (popupOpen)
        return false;
    return RivetKeyHandler::isKeyTarget(component);
}

void RivetControl::focusEnclosingEditor()
{
    if (auto* editor = findParentComponentOfClass<AudioProcessorEditor>();
        editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (Component* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

bool RivetControl::handleKey(const HeldKey& held)
{
    Component* focused = Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || !(focused == this || isParentOf(focused)))
        return false;
    const int code = held.key.getKeyCode();
    if (code == KeyPress::tabKey)
    {
        commitTypedText();
        const bool back = modifierFlagsWithoutButtons(held.key.getModifiers()) == ModifierKeys::shiftModifier;
        moveKeyboardFocusToSibling(!back);
        return true;
    }
    if (code == KeyPress::returnKey)
    {
        const bool committed = commitTypedText();
        if (keyboardFocusMode.load() == 1)
        {
            focusEnclosingEditor();
            return true;
        }
        return committed;
    }
    if (code == KeyPress::escapeKey)
    {
        cancelTypedText();
        focusEnclosingEditor();
        return true;
    }
    if (code == KeyPress::backspaceKey)
        return deleteLastCharacter();
    // Inside a typed number Left and Right move the caret: the entry is not thrown away.
    if ((code == KeyPress::leftKey || code == KeyPress::rightKey) && moveTypedCaret(code == KeyPress::rightKey))
        return true;
    if (isArrow(code))
    {
        cancelTypedText();
        keyDown(held);
        return true;
    }
    return handleTypedCharacter(held.key.getTextCharacter());
}

void RivetControl::keyDown(const HeldKey& held)
{
    if (!held.isRepeat)
        parameter->beginChangeGestureFrom(gestureFromKeys);
    const int code = held.key.getKeyCode();
    if (code == KeyPress::downKey || code == KeyPress::leftKey)
        stepDown(held.key.getModifiers());
    else if (code == KeyPress::upKey || code == KeyPress::rightKey)
        stepUp(held.key.getModifiers());
}

bool RivetControl::keyUp(const HeldKey& held)
{
    if (!isArrow(held.key.getKeyCode()))
        return false;
    if (parameter->gestureCount(gestureFromKeys) > 0)
        parameter->endChangeGestureFrom(gestureFromKeys);
    return true;
}

// ---- stepping

namespace
{
/// x on the grid of `step`, halves toward zero.
float gridTowardZero(float x, float step)
{
    const float q = x / step;
    return std::trunc(q >= 0.0f ? q + 0.49999997f : q - 0.49999997f) * step;
}
} // namespace

float RivetControl::nextValueUp(int mode, float x)
{
    const int index = int(parameterIndex);
    if (options.wrapAround && x == description.maxValue)
        return description.minValue;
    const auto& coarse = description.snapValues;
    if (mode == granularityCoarse && !coarse.empty())
    {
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
    if (g > x)
        return g;
    const float top = gridTowardZero(description.maxValue, step);
    if (std::isnan(g) || g == top)
        return g;
    float r = g;
    while (true)
    {
        const StepRatio up = nextStepValue(index, true, r);
        float next = r + float(up.numerator) / float(up.denominator);
        next = snapToStepGrid(index, mode, snapToStepGrid(index, granularityPrecision, next));
        if (next > g || next == top || next == r) // a walk that cannot move any further ends too
            return next;
        r = next;
    }
}

float RivetControl::nextValueDown(int mode, float x)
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
        return *(it - 1);
    }
    const StepRatio ratio = stepRatioForValue(index, mode, x);
    const float step = float(ratio.numerator) / float(ratio.denominator);
    const float g = gridTowardZero(x, step);
    if (g < x)
        return g;
    const float bottom = gridTowardZero(description.minValue, step);
    if (std::isnan(g) || g == bottom)
        return g;
    float r = g;
    while (true)
    {
        const StepRatio down = nextStepValue(index, false, r);
        float next = r - float(down.numerator) / float(down.denominator);
        next = snapToStepGrid(index, mode, snapToStepGrid(index, granularityPrecision, next));
        if (next < g || next == bottom || next == r)
            return next;
        r = next;
    }
}

bool RivetControl::isStepAllowed(int mode, float from, float to)
{
    if (mode != granularityCoarse || parameterIndex != param::wowFlutterSpeed || description.valueKind != 10
        || description.controlType != RivetControlType::toggleVariant)
        return true;
    if (from != std::floor(from) || from < 0.0f || from > 2.0f)
        return true;
    return to >= 0.0f && to <= 2.0f && std::fmod(to, 3.0f) == std::fmod(from, 3.0f);
}

void RivetControl::stepUp(ModifierKeys modifiers) { stepOnce(true, modifiers); }

void RivetControl::stepDown(ModifierKeys modifiers) { stepOnce(false, modifiers); }

void RivetControl::stepOnce(bool up, ModifierKeys modifiers)
{
    cancelTypedText();
    const int mode = stepMode(modifiers);
    const float x = currentPlainValue();
    const auto next = [this, up, mode](float v) { return up ? nextValueUp(mode, v) : nextValueDown(mode, v); };
    float n = next(x);
    if (description.stepping == 1)
    {
        // With wrapAround and no allowed value at all the walk would circle for ever: one full cycle of
        // candidates is the most it looks at.
        const int limit = int(std::max(description.valueCount, 0.0f)) + 1;
        int candidates = 0;
        while (!parameter->isValueAllowed(n) || !isStepAllowed(mode, x, n))
        {
            const bool atEnd = up ? n >= description.maxValue : n <= description.minValue;
            if ((!options.wrapAround && atEnd) || ++candidates > limit)
                return;
            n = next(n);
        }
    }
    setParameterFromPlainValue(false, n);
}

// ---- typed entry

void RivetControl::setTypedText(const String& text)
{
    typedCaret = text.length();
    if (text == typedText)
        return;
    typedText = text;
    typedTextChanged(typedText);
}

void RivetControl::editTypedText(const String& text, int caret)
{
    setTypedText(text);
    typedCaret = std::clamp(caret, 0, typedText.length());
    caretPhase = 0.0f;
    valueTextDirty.store(true);
    painter->valueChanged.store(true);
    repaintRequested.store(true);
}

bool RivetControl::moveTypedCaret(bool right)
{
    if (typedText.isEmpty() || options.entryKind == 0 || options.entryKind == 2)
        return false;
    editTypedText(typedText, typedCaret + (right ? 1 : -1));
    return true;
}

void RivetControl::flash(float ms)
{
    painter->animations.at(6).setDuration(ms);
    startAnimation(6);
}

void RivetControl::typedTextChanged(const String&) {}

bool RivetControl::handleTypedCharacter(juce_wchar c)
{
    if (typedText.isEmpty())
    {
        if (c == '`')
        {
            commitTypedText();
            moveKeyboardFocusToSibling(false);
            return true;
        }
        if ((c == 't' || c == 'T') && options.tapTempo)
        {
            handleTapTempo(1, RivetControlClock::wallMilliseconds());
            return true;
        }
    }
    if (options.entryKind == 2 && c >= '0' && c <= '9')
    {
        bool secondDigit = false;
        const auto& unavailable = description.disabledChoices;
        if (unavailable.empty())
        {
            using namespace param;
            static const int twoDigit[] = {inputGain, compressionAmount, wowFlutterAmount, loFiAmount, outputGain,
                                           masterMix, wowFlutterMix, wowFlutterPhase, loFiNoiseGain, loFiCrunch,
                                           sidechainExternal, sidechainTilt, preprocessInputGain,
                                           postprocessOutputGain};
            secondDigit = std::find(std::begin(twoDigit), std::end(twoDigit), int(parameterIndex)) != std::end(twoDigit);
        }
        else
        {
            for (size_t i = unavailable.size(); i-- > 0;)
                if (!unavailable[i])
                {
                    secondDigit = i >= 9;
                    break;
                }
        }
        setTypedText(typedText + String::charToString(c));
        caretPhase = 0.0f;
        valueTextDirty.store(true);
        painter->valueChanged.store(true);
        if (secondDigit)
        {
            pendingCommit = true;
            pendingSince = RivetControlClock::steadyNow();
        }
        else
            commitTypedText();
        return true;
    }
    if (typedText.isEmpty() && CharacterFunctions::isWhitespace(c))
        return false;
    // A key without a character (a function key) is no typed character.
    const std::regex* pattern = entryPattern(options.entryKind, tempoUnits);
    if (c != 0 && pattern != nullptr)
    {
        const String candidate =
            typedText.substring(0, typedCaret) + String::charToString(c) + typedText.substring(typedCaret);
        if (std::regex_match(candidate.toStdString(), *pattern))
        {
            editTypedText(candidate, typedCaret + 1);
            return true;
        }
    }
    if (typedText.isEmpty())
        return false;
    // During an entry a character that would not leave a number is refused where it is seen.
    if (c != 0)
        flash(refusalFlashMs);
    return true;
}

bool RivetControl::deleteLastCharacter()
{
    if (options.entryKind == 0 || options.entryKind == 2 || typedText.isEmpty())
        return false;
    if (typedCaret > 0)
        editTypedText(typedText.substring(0, typedCaret - 1) + typedText.substring(typedCaret), typedCaret - 1);
    return true;
}

void RivetControl::cancelTypedText()
{
    if (options.entryKind == 0)
        return;
    setTypedText({});
    pendingCommit = false;
    if (options.entryKind != 2)
    {
        painter->valueChanged.store(true);
        valueTextDirty.store(true);
        repaintRequested.store(true);
    }
}

bool RivetControl::commitTypedText()
{
    if (typedText.isEmpty())
        return false;
    const int kind = options.entryKind;
    if (kind == 2)
    {
        pendingCommit = false;
        const double n = typedText.getDoubleValue();
        const int index = int(parameterIndex);
        const float v = snapToStepGrid(index, granularityPrecision, float(n - 1.0 > 0.0 ? n - 1.0 : 0.0));
        std::optional<float> chosen;
        if (parameter->isValueAllowed(v))
            chosen = v;
        else
        {
            std::optional<float> below, above;
            for (float w = v; w > description.minValue && !below;)
            {
                w -= 1.0f;
                if (parameter->isValueAllowed(w))
                    below = w;
            }
            for (float w = v; w < description.maxValue && !above;)
            {
                w += 1.0f;
                if (parameter->isValueAllowed(w))
                    above = w;
            }
            if (below && above)
                chosen = (v - *below < *above - v) ? below : above; // a tie takes the upper one
            else
                chosen = below ? below : above;
        }
        setTypedText({});
        if (chosen)
        {
            parameter->beginChangeGestureFrom(gestureFromKeys);
            {
                ::RivetAudioParameter::endChangeGestureCleanup cleanup(*parameter, gestureFromKeys);
                setParameterFromPlainValue(true, *chosen);
            }
            if (description.momentary != 1)
                parameter->endChangeGestureFrom(gestureFromKeys);
            startAnimation(2);
        }
        return true;
    }
    if (kind == 0)
        return true;

    const std::optional<float> value = readTypedValue(typedText, description, tempoUnits, hostTempo);
    cancelTypedText();
    if (!value)
        flash(refusalFlashMs); // nothing set: the box shows its value again, marked
    if (value)
    {
        parameter->beginChangeGestureFrom(gestureFromKeys);
        {
            ::RivetAudioParameter::endChangeGestureCleanup cleanup(*parameter, gestureFromKeys);
            setParameterFromPlainValue(true, *value);
        }
        // A momentary parameter keeps its gesture until the key that triggered it is released.
        if (description.momentary != 1)
            parameter->endChangeGestureFrom(gestureFromKeys);
    }
    return true;
}

void RivetControl::handleTapTempo(int source, int64_t timeMs)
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
    if (!(d > 0.0) || d > tap.window)
    {
        restart();
        return;
    }
    if (tap.hasSmoothed)
    {
        const double e = std::min(t - tap.firstTapTime, 4.0);
        d = d + (tap.smoothedInterval - d) * std::exp(-1.2039728043259357 * tap.smoothedInterval / e);
    }
    tap.smoothedInterval = d;
    tap.hasSmoothed = true;

    std::optional<float> value;
    if (description.valueKind == 5 || description.valueKind == 6)
        value = float(double(description.tapTempoScale) / d);
    else if (description.valueKind == 8)
        value = float(d * double(description.tapTempoScale));
    if (value)
    {
        flash(tapFlashMs);
        parameter->beginChangeGestureFrom(gestureFromKeys);
        {
            ::RivetAudioParameter::endChangeGestureCleanup cleanup(*parameter, gestureFromKeys);
            setParameterFromPlainValue(false, *value);
        }
        parameter->endChangeGestureFrom(gestureFromKeys);
    }
}

// ---- focus

void RivetControl::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        focusTime = RivetControlClock::wallMilliseconds();
    keysReleased = true;
    heldKeys.clear();
    repaintRequested.store(true);
}

void RivetControl::focusLost(FocusChangeType)
{
    if (tapTempo != nullptr)
    {
        tapTempo->hasLast = false;
        tapTempo->hasSmoothed = false;
        tapTempo->firstTapTime = tapTempo->lastTapTime = 0.0;
        tapTempo->source = 0;
    }
    cancelTypedText();
    releaseHeldKeys();
    if (parameter->gestureCount(gestureFromKeys) >= 1)
        parameter->endChangeGestureFrom(gestureFromKeys);
    repaintRequested.store(true);
}

// ---- value text

Rectangle<float> RivetControl::updateValueText() { return {}; }

void RivetControl::valueChanged() {}

Rectangle<float> RivetControl::buildTextData()
{
    auto textData = std::make_shared<Painter::TextData>();
    if (typedText.isNotEmpty())
    {
        ValueTextSource source;
        source.line = 0;
        source.fromText = true;
        source.text = typedText;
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
    const SkRect ink = textData->lines[0].inkBounds();
    painter->data.staging.textData = textData;
    painter->data.publish();
    return {ink.left(), ink.top(), ink.width(), ink.height()};
}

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
        const auto shown = [](String t) {
            if (t.length() > 1 && (t[1] == '#' || t[1] == 'b'))
                t = t.substring(0, 1) + unitToSymbolGlyphs(t.substring(1, 2), 0) + t.substring(2);
            return t.toUpperCase();
        };
        const String& typed = source.text.get();
        // The caret of this control's own entry; a text given otherwise has it at its end.
        const int caret = typed == typedText ? typedCaret : typed.length();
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
            const auto text = ::RivetAudioParameter::valueToText(int(parameterIndex), false, staging.language, false, x);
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
            unit = unitToSymbolGlyphs(::RivetAudioParameter::unitText(int(parameterIndex), false, x), glyphStyle);
        }
    }

    uint32_t colour = Painter::valueTextColour(description, staging.theme, staging.modalDimmed);
    if (!allowed)
    {
        const uint32_t alpha = std::min<uint32_t>(255, uint32_t(std::lround(double(colour >> 24) * 0.5)));
        colour = (colour & 0x00FFFFFFu) | (alpha << 24);
    }

    line.ready.store(false);
    line.advance = 0.0f;
    line.items.clear();
    line.alignment = description.valueTextAlignment;

    RivetFontAxes axes;
    for (const auto& [tag, value] : style->variationAxes)
    {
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
        float unitSize = style->size;
        if (style->fontId == 13)
            unitSize = style->size - 1.0f;
        else
            Painter::addTextItem(line, " ", makeFont(style->fontId, colour, 1, 0xFF111111, 0, style->size * 0.25f, axes));
        // In the value's own colour: faded to 0.6 it read at 2.4:1 on the boxes' colours.
        Painter::addTextItem(line, unit.toStdString(), makeFont(4, colour, 1, 0xFF111111, 0, unitSize));
    }

    if (source.fromText)
    {
        caretPhase = caretPhase + 0.015151517f;
        caretPhase -= std::floor(caretPhase);
        const uint32_t caretColour = caretPhase < 0.5f ? colour : (colour & 0x00FFFFFFu);
        Painter::addTextItem(line, "|", makeFont(style->fontId, caretColour, 1, 0xFF111111, 0, style->size, axes));
        if (afterCaret.isNotEmpty())
            Painter::addTextItem(line, afterCaret.toStdString(), mainStyle);
    }
    line.ready.store(true);
}

} // namespace juce
