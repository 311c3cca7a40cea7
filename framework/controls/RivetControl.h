// RivetControl: the base of every on-screen control bound to one of the 24 parameters. It owns what
// the kinds of control share: the binding to the parameter and its description record, keys, stepping
// and typed value entry, pointer input (hover, tooltip, clicks, drags, wheel), the disabled, locked
// and modal-dimmed states, language and theme, the per-frame animation report, and the hand-over of
// all render-side state to its painter. A control never draws: its painter (RivetControl::Painter)
// does, on the render thread, from the data the control publishes through TNWDataMover.
//
// Modifier flags are JUCE's with the mouse-button bits masked off before any comparison; Command is
// JUCE's command modifier (Ctrl on Linux and Windows), a context-menu click is JUCE's popup-menu click.
// Step modes: 0 fine (Command), 1 standard, 2 coarse; Shift swaps standard and coarse, and the
// "Control Granularity" setting chooses which of the two is the default.
//
// What a kind of control does when it overrides the base: mouseDown calls handleClickGesture first and
// handles the press itself only when that returns false, normally calling handleModifierClick next;
// mouseDrag calls updateDragAnchor and applies anchorValue plus the distance from anchorPosition
// through applyDragDelta only when it returns false; mouseUp ends what its own press began and then
// leaves the control as the base mouseUp does (it may call it); updateValueText takes and clears
// valueTextDirty and rebuilds the text with buildTextData when it was set; animate calls the base
// first and ORs its own activity into the result.
//
// Threads: everything here runs on the message thread. The render thread reads only the painter, the
// published painter data, `displayedValue` and the atomics marked as such.
#pragma once

#include "framework/controls/RivetControlPainter.h"
#include "framework/controls/RivetFocusRing.h"
#include "framework/controls/RivetKeyHandler.h"
#include "framework/controls/RivetTooltipClient.h"

#include "framework/processor/RivetAudioParameter.h"
#include "product/data/RivetParameterDescription.h"
#include "platform/signals/RivetSignals.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "dsp/checked/TNWChecked.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace juce
{

class RvDrawingJSON;

/// The mode a value change of the keys and the wheel uses, from the modifiers (button bits masked):
/// exactly Command 0; exactly Shift 2 with granularity 0, else 1; anything else 1 with granularity 0,
/// else 2.
int stepModeForModifiers(ModifierKeys modifiers, int granularity);

/// The modifier flags without the mouse-button bits.
inline int modifierFlagsWithoutButtons(ModifierKeys modifiers)
{
    return modifiers.getRawFlags() & ~ModifierKeys::allMouseButtonModifiers;
}

/// The plain value a typed text stands for (entry kinds 1, 3 and 4): label patterns, note names, "k"
/// for thousands, a decimal point or comma ("0.5" and "0,5" alike, whatever the system's locale), fractions (bar fractions of the host tempo with `tempoUnits`), then the value list;
/// nothing for a text that cannot be read (no digit, a note outside 0..143, a zero divisor, a
/// non-positive period for a frequency, or a reading that is not finite).
std::optional<float> readTypedValue(const String& text, const RivetParameterDescription& description, bool tempoUnits,
                                    TNWChecked<double> hostTempo);

class RivetControl : public RivetComponent,
                     public RivetTooltipClient,
                     public RivetKeyHandler,
                     public RivetFocusRing
{
public:
    using Painter = RivetControlPainter;
    using LookAndFeelMethods = RivetControlLookAndFeelMethods;

    /// What the kind of control asks of the base.
    struct Options
    {
        int32_t entryKind = 0;        ///< 0 none, 1 number, 2 choice number, 3 number or note name, 4 ratio
        bool wrapAround = false;      ///< stepping past an end continues at the other end
        bool gestureOnPress = false;  ///< a press opens a pointer gesture that the release closes
        bool invertWheel = false;     ///< wheel motion is negated
        bool ignoreKeyRepeat = false; ///< auto-repeated presses of a held key are swallowed
        bool tapTempo = false;        ///< the t key taps tempo
        bool tapOnClick = false;      ///< a click taps tempo (and double-click reset is off)
    };

    /// What the A/B signal asks of the editor.
    enum ABAction : int32_t
    {
        switchAB = 0,       ///< switch between A and B
        copyActiveSide = 1  ///< copy the active side to the other
    };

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

    /// What formatValueText formats: a typed text or a plain value, on one line or one of two.
    struct ValueTextSource
    {
        int32_t line = 0;        ///< 0 single line, 1 first of two, 2 second of two
        bool fromText = false;
        TNWChecked<String> text;
        TNWChecked<float> value; ///< plain
    };

    /// The language and theme the editor pushes.
    struct LanguageAndTheme
    {
        int32_t language = 0; ///< 0..12
        int32_t theme = 0;    ///< 0 light, 1 dark
    };

    /// Bound to row `parameterIndex` of the description table; std::out_of_range "array::at" above 23.
    RivetControl(::RivetAudioParameter* parameter, unsigned int parameterIndex, Options options);
    /// Bound to a description record given by value (a row the product's table does not have).
    RivetControl(::RivetAudioParameter* parameter, unsigned int parameterIndex, Options options,
                 RivetParameterDescription record);
    ~RivetControl() override;

    // ---- binding and state (message thread)

    /// Reads the parameter's enabled and active flags into the enablement, the own disabledBy entry
    /// and the lock-marker eligibility.
    void refreshParameterState();
    /// Recomputes `disabled` from disabledBy and followedParameters; starts the disabled fade on change.
    void updateDisabledState();
    /// Shows a new normalised value (NaN counts as different); true when the stored value changed.
    bool setDisplayedValue(float normalised);
    /// Sets the parameter to the plain value on the display grid (no gesture); returns the normalised value.
    float setParameterFromPlainValue(bool markTextDirty, float plain);
    /// The displayed value as a plain value on the display grid.
    float currentPlainValue() const;
    /// The lock marker of a parameter locked when switching presets (ignored for index 0 and momentary ones).
    void setLocked(bool locked);
    /// Dims the value text while a modal dialog is open.
    void setModalDimmed(bool dimmed);
    /// Language offset, painter data and text rebuild for a new language, theme or hover-marker setting.
    void applyLanguageAndTheme(LanguageAndTheme languageAndTheme, bool hoverMarkersEnabled);
    /// Ends every painter animation at the next painted frame and republishes the painter data.
    void completeAnimations();

    // ---- juce::Component
    void mouseMove(const MouseEvent& e) override;
    void mouseEnter(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    /// Stores the request; the component is visible only when requested and the parameter is not hidden.
    void setVisible(bool shouldBeVisible) override;
    /// Points in a hole of the description (edges included) are not taken; else JUCE's rule.
    bool hitTest(int x, int y) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    // ---- RivetComponent
    /// One editor frame: disabled fade, focus-ring colour, the choice-number timer, value text and
    /// the animations' finished signals. True while the control still needs frames.
    bool animate(bool force) override;

    // ---- the operations the kinds override (in this order)
    bool isKeyTarget(Component* component) override;
    /// Sets the JUCE mouse cursor; the base sets none.
    virtual void updateMouseCursor();
    bool handleKey(const HeldKey& key) override;
    bool keyUp(const HeldKey& key) override;
    virtual void stepUp(ModifierKeys modifiers);
    virtual void stepDown(ModifierKeys modifiers);
    virtual bool isStepAllowed(int mode, float from, float to);
    /// Rebuilds the value text when it is dirty; returns the text bounds. The base builds nothing.
    virtual Rectangle<float> updateValueText();
    /// Called when the displayed value changed; nothing in the base.
    virtual void valueChanged();
    /// Arrow keys: a source-1 gesture per non-repeat press and one step per press or repeat.
    virtual void keyDown(const HeldKey& key);
    /// Called on every change of the typed text; nothing in the base.
    virtual void typedTextChanged(const String& text);
    /// Left and top edges in, right and bottom out.
    virtual bool isInsideControlArea(Point<float> position);
    /// Sets the value `startValue` plus a drag of `delta` pixels (mode's grid); returns the value set.
    virtual float applyDragDelta(int mode, float startValue, Point<float> delta);

    // ---- pointer input the kinds call from their mouse handlers
    /// The whole base mouseDown; true when the press was consumed (the kind does nothing more).
    bool handleClickGesture(const MouseEvent& e);
    /// Alt-click reset and Alt+Shift sign flip; true when consumed.
    bool handleModifierClick(ModifierKeys modifiers);
    /// Drag bookkeeping; true means apply nothing this time. Re-anchors at `position` when the
    /// modifiers changed.
    bool updateDragAnchor(ModifierKeys modifiers, bool movedSincePress, Point<float> position);

    // ---- keys, stepping and typed entry
    bool commitTypedText();
    void cancelTypedText();
    bool deleteLastCharacter();
    bool handleTypedCharacter(juce_wchar c);
    void handleTapTempo(int source, int64_t timeMs);
    float nextValueUp(int mode, float x);
    float nextValueDown(int mode, float x);
    /// One step up or down on the mode's grid, past values the parameter or isStepAllowed refuses.
    void stepOnce(bool up, ModifierKeys modifiers);
    /// The step mode of `modifiers` at this control's granularity.
    int stepMode(ModifierKeys modifiers) const { return stepModeForModifiers(modifiers, granularity.load()); }
    /// Builds the value text into a new TextData and publishes it; returns the first line's bounds.
    Rectangle<float> buildTextData();
    void formatValueText(RivetTextLine& line, const ValueTextSource& source);
    /// The typed text; setting a different text calls typedTextChanged and puts the caret at its end.
    const String& getTypedText() const { return typedText; }
    void setTypedText(const String& text);
    /// Where the next typed character goes and what Backspace deletes before, in characters of the
    /// typed text (0 to its length).
    int getTypedCaret() const { return typedCaret; }
    /// Left or Right inside a typed entry (number kinds): moves the caret one character, staying
    /// at the ends; false when there is no entry to move in.
    bool moveTypedCaret(bool right);

    /// The description's default as a normalised value.
    float defaultNormalisedValue() const;

    /// Row `index` of the table (owning nothing: the table lives as long as the process);
    /// std::out_of_range "array::at" above 23.
    static std::shared_ptr<const RivetParameterDescription> tableRow(unsigned int index);
    /// A given record for parameter `index`, shared by the control and its painter; "array::at" above 23.
    static std::shared_ptr<const RivetParameterDescription> givenRow(unsigned int index, RivetParameterDescription record);

    // ---- binding (fixed at construction)
    ::RivetAudioParameter* const parameter;
    const uint32_t parameterIndex;
    const Options options;
    const RivetParameterDescription description;
    /// The row the painter draws from: the table's row, or the record the control was given.
    const std::shared_ptr<const RivetParameterDescription> descriptionRow;
    bool twoLineText = false;
    bool bipolar = false;
    bool tempoUnits = false;

    // ---- interaction state
    bool mouseIsDown = false;
    bool dragStarted = false;
    TNWChecked<Point<int>> anchorPosition;
    TNWChecked<float> anchorValue;
    TNWChecked<int> anchorModifiers;
    Point<float> wheelAccumulator;
    int64_t lastWheelTime = 0;
    int64_t lastWheelStepTime = 0;
    int64_t mouseDownTime = 0;
    int64_t focusTime = 0;
    std::atomic<float> displayedValue{0.0f};
    std::atomic<bool> valueTextDirty{false};
    std::atomic<bool> repaintRequested{false};

    // ---- settings the editor pushes
    std::atomic<int> keyboardFocusMode{0}; ///< 0 single click, 1 double click
    std::atomic<bool> scrollEnabled{false};
    std::atomic<bool> tooltipsEnabled{false};
    std::atomic<int> granularity{0};       ///< 0 standard, 1 coarse
    std::atomic<bool> midiLearnActive{false};
    TNWChecked<double> hostTempo;          ///< beats per minute

    // ---- disabled state
    std::atomic<bool> disabledBy[parameterCount];
    std::map<int, std::atomic<bool>> followedParameters;
    std::atomic<bool> disabled{false};
    std::atomic<bool> parameterActive{false};
    /// The visibility last asked for through setVisible.
    bool visibilityRequested = false;

    // ---- typed entry
    float caretPhase = 0.0f;
    bool pendingCommit = false;
    RivetControlClock::SteadyTime pendingSince{};
    std::unique_ptr<TapTempo> tapTempo;

    // ---- shared objects
    std::shared_ptr<Painter> painter;
    std::shared_ptr<RvDrawingJSON> drawingDocument;
    bool popupOpen = false;
    RivetSignals::Signal<void(bool)> popupShown;
    RivetSignals::Signal<void(ABAction)> abActionRequested;

protected:
    /// For kinds with a painter of their own: builds the base without making the base painter; the kind
    /// calls installPainter with its painter.
    struct KindPainter
    {
    };
    RivetControl(::RivetAudioParameter* parameter, unsigned int parameterIndex, Options options,
                 std::shared_ptr<const RivetParameterDescription> row, KindPainter);
    /// The end of construction with the kind's painter: publishes it with setPainter and keeps it as
    /// `painter` (slot 6 at 90 ms), clears disabledBy, takes keyboard focus, marks the value text dirty.
    void finishConstruction(std::shared_ptr<Painter> kindPainter);

    /// Moves keyboard focus to the enclosing editor, or gives it away when there is none that takes it.
    void focusEnclosingEditor();
    /// Resets to the default inside a pointer gesture unless the press already opened one.
    void resetToDefault(bool ownGesture);

    // The wheel's steps: the delta it moved (the fine mode a quarter), then a notched wheel's one
    // step or a smooth wheel's accumulated motion.
    Point<float> wheelDelta(const MouseWheelDetails& wheel, int mode) const;
    void wheelStep(bool up, ModifierKeys modifiers);
    void wheelNotchMoved(ModifierKeys modifiers, int mode, Point<float> delta, int64_t now);
    void wheelGlided(ModifierKeys modifiers, int mode, Point<float> delta, int64_t now);

    void startAnimation(int slot);
    /// Dips the control's picture as a tap does, for `ms` milliseconds: a tap (90 ms) or a key or
    /// text the entry refuses (longer, so that it is seen).
    void flash(float ms);
    /// The focus ring takes the parameter colour of `theme` (8 bits a channel) at full alpha.
    void setFocusRingColour(int theme);

private:
    /// Sets the text and the caret; shows them.
    void editTypedText(const String& text, int caret);

    String typedText;
    int typedCaret = 0;
};

/// A control with nothing of its own: a hit area with tooltip, hover markers, reset, wheel and arrows.
class RivetBlankControl : public RivetControl
{
public:
    RivetBlankControl(::RivetAudioParameter* parameter, unsigned int parameterIndex, Options options);
    ~RivetBlankControl() override;

    /// The options the editor gives a blank control: no typed entry, a gesture per press, and with a
    /// tap factor the tap-tempo options (t key, clicks, repeats swallowed).
    static Options optionsFor(const RivetParameterDescription& description);
};

} // namespace juce
