// RivetTextButton: the framework's push button for toolbars, task buttons, dialogs, lists and the HUD.
// It has one or more states, each showing its own content (a text line, a drawing or a paragraph),
// acts on mouse-down, pulses its content on every press and can flash to draw attention. The painter
// fades between the off and on colours of its background with the press pulse.
//
// RivetTextButtonRow: two two-state buttons side by side.
//
// Threads: the button on the message thread; its Painter on the render thread. They share the data
// mover, the atomically replaced content pointer, the animation slots and the Scaffold.
#pragma once

#include "platform/skia/core/SkPath.h"

#include "framework/controls/RivetControlPainter.h"
#include "framework/controls/RivetTooltipClient.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/graphics/RvDrawingShape.h"
#include "framework/graphics/TNWDataMover.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{

/// A JUCE path as an SkPath: one contour per sub-path, appended in order, winding fill.
SkPath toSkPath(const Path& path);

class RivetTextButton : public RivetComponent, public RivetTooltipClient, public RivetSignals::Trackable
{
public:
    /// What one state shows: the first of the three that is present.
    struct ButtonData
    {
        std::unique_ptr<RivetTextLine> textLine;
        std::unique_ptr<RvDrawingShapeList> shapes;
        std::unique_ptr<RivetParagraph> paragraph;
    };

    class Painter : public RivetSkiaComponent::PainterBase
    {
    public:
        /// The block the button publishes (32 bytes).
        struct Data
        {
            float stateValue = 1.0f; ///< content opacity of the current state
            float flashLevel = 1.0f; ///< brightness factor of the flash
            bool outlined = false;
            bool shadow = false;
            bool on = false;   ///< the current state is not state 0
            int32_t style = 0; ///< 0 circle, 1 rounded rectangle, 2 check box, 3 rectangle
            bool hover = false;
            bool checkAtRight = false; ///< a check box stands at the right of the button (read right to left)
            float pulseAmount = 0.0f;  ///< 5 / sqrt(width x height)
            float contentOffset[2] = {0.0f, 0.0f};
        };

        explicit Painter(RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        RivetSkiaComponent::Scaffold* const scaffold;
        TNWDataMover<Data> data;
        float smoothedOn = 0.0f;
        std::shared_ptr<const ButtonData> content; ///< atomic store and load only

    private:
        void paintBackground(SkCanvas* canvas, const Data& d, float w, float h, uint32_t fill, uint32_t outline);
        void paintContent(SkCanvas* canvas, const Data& d, const ButtonData& c, float w, float h, float bump);
        /// LookAndFeel_V4's tick of height 0.75, made once on the message thread.
        const Path tick;
    };

    /// `stateCount` below 2 gives one state.
    RivetTextButton(unsigned int id, unsigned int stateCount);
    ~RivetTextButton() override;

    /// An index of `stateCount` or more is ignored. `animate` starts the press pulse.
    void setState(unsigned int index, bool animate);
    /// One text line in `style` for every state.
    void setAllStatesData(const std::string& text, const RivetTextStyle& style, bool animate);
    /// A text line in `style` for one state; nothing for an index beyond the states.
    void setStateData(unsigned int index, const std::string& text, const RivetTextStyle& style, bool animate);
    /// Stores `content` as the state's content (shown at once when the state is current).
    void storeStateData(unsigned int index, std::shared_ptr<const ButtonData> content, bool animate);
    /// Lists state 0 as unclickable and applies the current state's click interception.
    void addUnclickableState();
    /// Starts the 500 ms flash (animation slot 1).
    void flash();

    /// The text line of a state's content: one run of `text` in `style`, centred, ready.
    static std::unique_ptr<RivetTextLine> makeButtonTextLine(const std::string& text, const RivetTextStyle& style);

    void mouseEnter(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    bool keyPressed(const KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void resetInteraction() override;
    bool animate(bool force) override;

    RivetSignals::Signal<void(unsigned int, unsigned int)> clicked; ///< (state after the click, id)
    RivetSignals::Signal<void(unsigned int)> altClicked;
    RivetSignals::Signal<void(unsigned int)> commandClicked;
    RivetSignals::Signal<void(unsigned int)> flashFinished;

    const unsigned int id;
    const unsigned int stateCount;
    const std::shared_ptr<Painter> painter;
    bool dirty = true;
    bool tooltipsEnabled = true;
    std::vector<int32_t> unclickableStates;
    bool cycleOnClick = true;
    bool handCursor = false;
    unsigned int currentState = 0;
    std::vector<std::shared_ptr<const ButtonData>> states;
    std::vector<float> stateValues;

private:
    /// The click after focus and tooltip handling: next state, pulse, `clicked`.
    void plainClick();
    void applyClickInterception();
    void emitFlashFinished();
};

class RivetTextButtonRow : public RivetMetaComponent
{
public:
    RivetTextButtonRow();

    /// Makes both buttons `width` wide (at least `buttonWidth`) and places them side by side in reading
    /// order: the first at the left, or at the right when `rightToLeft`. The row takes their size.
    void layOutButtons(int width, bool rightToLeft);

    std::vector<std::shared_ptr<RivetTextButton>> buttons;
    int32_t buttonWidth = 80;
    int32_t buttonHeight = 24;
    int32_t spacing = 6;
    int32_t margin = 8;
};

} // namespace juce
