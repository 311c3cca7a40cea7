// RivetControl: the base of every on-screen control bound to one of the 24 parameters. It owns what
// the kinds of control share: the binding to the parameter and its description record, stepping, its
// keys and typed value entry (RivetControlKeys `keys`), its pointer input (RivetControlPointer
// `pointer`: hover, tooltip, clicks, drags, wheel), the disabled, locked and modal-dimmed states,
// language and theme, the per-frame animation report, and the hand-over of all render-side state to
// its painter. A control never draws: its painter (RivetControl::Painter)
// does, on the render thread, from the data the control publishes through TNWDataMover.
//
// Modifier flags are JUCE's with the mouse-button bits masked off before any comparison; Command is
// JUCE's command modifier (Ctrl on Linux and Windows), a context-menu click is JUCE's popup-menu click.
// Step modes: 0 fine (Command), 1 standard, 2 coarse; Shift swaps standard and coarse, and the
// "Control Granularity" setting chooses which of the two is the default.
//
// What a kind of control does when it overrides the base: mouseDown calls pointer.handleClickGesture
// first and handles the press itself only when that returns false, normally calling
// pointer.handleModifierClick next; mouseDrag calls pointer.updateDragAnchor and applies the
// pointer's anchorValue plus the distance from its anchorPosition through applyDragDelta only when it
// returns false; mouseUp ends what its own press began and then leaves the control as the base
// mouseUp does (it may call it); updateValueText takes and clears valueTextDirty and rebuilds the text
// with buildTextData when it was set; animate calls the base first and ORs its own activity into the
// result.
//
// Threads: everything here runs on the message thread. The render thread reads only the painter, the
// published painter data, `displayedValue` and the atomics marked as such.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/checked/TNWChecked.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControlKeys.h"
#include "framework/controls/RivetControlPainter.h"
#include "framework/controls/RivetControlPointer.h"
#include "framework/controls/RivetFocusRing.h"
#include "framework/controls/RivetKeyHandler.h"
#include "framework/controls/RivetTooltipClient.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/processor/RivetAudioParameter.h"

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

/// The granularity a value change of the keys and the wheel uses, from the modifiers (button bits
/// masked) and the Granularity preference `granularity` (0 standard, 1 coarse): exactly Command the
/// precision; exactly Shift the coarse step with preference 0, else the standard step; anything else
/// the standard step with preference 0, else the coarse step.
TNWGranularity stepModeForModifiers(ModifierKeys modifiers, int granularity);

/// The modifier flags without the mouse-button bits.
inline int modifierFlagsWithoutButtons(ModifierKeys modifiers)
{
    return modifiers.getRawFlags() & ~ModifierKeys::allMouseButtonModifiers;
}

class RivetControl : public RivetComponent, public RivetTooltipClient, public RivetKeyHandler, public RivetFocusRing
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
        switchAB = 0,      ///< switch between A and B
        copyActiveSide = 1 ///< copy the active side to the other
    };

    using TapTempo = RivetControlKeys::TapTempo;

    /// What formatValueText formats: a typed text or a plain value, on one line or one of two.
    struct ValueTextSource
    {
        int32_t line = 0; ///< 0 single line, 1 first of two, 2 second of two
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
    virtual bool isStepAllowed(TNWGranularity mode, float from, float to);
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
    virtual float applyDragDelta(TNWGranularity mode, float startValue, Point<float> delta);

    // ---- stepping and the value text
    float nextValueUp(TNWGranularity mode, float x);
    float nextValueDown(TNWGranularity mode, float x);
    /// One step up or down on the mode's grid, past values the parameter or isStepAllowed refuses.
    void stepOnce(bool up, ModifierKeys modifiers);
    /// The step mode of `modifiers` at this control's granularity.
    TNWGranularity stepMode(ModifierKeys modifiers) const
    {
        return stepModeForModifiers(modifiers, granularity.load());
    }
    /// Builds the value text into a new TextData and publishes it; returns the first line's bounds.
    Rectangle<float> buildTextData();
    void formatValueText(RivetTextLine& line, const ValueTextSource& source);

    /// The description's default as a normalised value.
    float defaultNormalisedValue() const;

    /// Row `index` of the table (owning nothing: the table lives as long as the process);
    /// std::out_of_range "array::at" above 23.
    static std::shared_ptr<const RivetParameterDescription> tableRow(unsigned int index);
    /// A given record for parameter `index`, shared by the control and its painter; "array::at" above 23.
    static std::shared_ptr<const RivetParameterDescription> givenRow(unsigned int index,
                                                                     RivetParameterDescription record);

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
    /// The pointer's presses, drags, wheel and hover (the kinds call its press and drag steps from
    /// their mouse handlers).
    RivetControlPointer pointer{*this};
    /// The keys, typed value entry and tap tempo.
    RivetControlKeys keys{*this};
    int64_t focusTime = 0;
    std::atomic<float> displayedValue{0.0f};
    std::atomic<bool> valueTextDirty{false};
    std::atomic<bool> repaintRequested{false};

    // ---- settings the editor pushes
    std::atomic<int> keyboardFocusMode{0}; ///< 0 single click, 1 double click
    std::atomic<bool> scrollEnabled{false};
    std::atomic<bool> tooltipsEnabled{false};
    std::atomic<int> granularity{0}; ///< 0 standard, 1 coarse
    std::atomic<bool> midiLearnActive{false};
    TNWChecked<double> hostTempo; ///< beats per minute

    // ---- disabled state
    std::atomic<bool> disabledBy[parameterCount];
    std::map<int, std::atomic<bool>> followedParameters;
    std::atomic<bool> disabled{false};
    std::atomic<bool> parameterActive{false};
    /// The visibility last asked for through setVisible.
    bool visibilityRequested = false;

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
    {};
    RivetControl(::RivetAudioParameter* parameter, unsigned int parameterIndex, Options options,
                 std::shared_ptr<const RivetParameterDescription> row, KindPainter);
    /// The end of construction with the kind's painter: publishes it with setPainter and keeps it as
    /// `painter` (slot 6 at 90 ms), clears disabledBy, takes keyboard focus, marks the value text dirty.
    void finishConstruction(std::shared_ptr<Painter> kindPainter);

    /// Moves keyboard focus to the enclosing editor, or gives it away when there is none that takes it.
    void focusEnclosingEditor();

    void startAnimation(int slot);
    /// Dips the control's picture as a tap does, for `ms` milliseconds: a tap (90 ms) or a key or
    /// text the entry refuses (longer, so that it is seen).
    void flash(float ms);
    /// The focus ring takes the parameter colour of `theme` (8 bits a channel) at full alpha.
    void setFocusRingColour(int theme);

private:
    // The control's own pointer input and keys, with the control's protected steps.
    friend class RivetControlPointer;
    friend class RivetControlKeys;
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
