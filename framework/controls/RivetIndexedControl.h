// RivetIndexedControl: a parameter with a few numbered choices (0, 1, 2 ...) shown in a value box, as
// a drawing of the current choice from the drawing description or as text. A click steps (by the
// box's half, on a press inside the box, or by the arrow zones of kinds 3 and 13), the middle of a
// kind-3 or kind-13 control opens a popup menu of every choice (both only in the box's row: the name
// under it and the ground above it take no press), the arrow keys walk the list (up is
// the previous choice), and a momentary parameter springs back to its default when the press or the
// key ends.
//
// Threads: the control and its menu on the message thread; its ControlPainter on the render thread,
// which shares only `hoveredArrow` (atomic) and the base painter's data.
#pragma once

#include "framework/controls/RivetControl.h"
#include "framework/graphics/RvDrawingShape.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace juce
{

/// The drawn label of `choice` of parameter `parameterIndex` in `language` (0..12) and `theme` (1 dark)
/// from `document`'s "param-string-translations" section: the language's entry, "en" when the choice
/// has none for the language, an empty list when the choice has no drawing. Merges the translations
/// once for a language other than 0; never alters the document.
void findChoiceLabelDrawing(RvDrawingShapeList& out, RvDrawingJSON& document, int parameterIndex, int choice,
                            int language, int theme);

class RivetIndexedControl : public RivetControl
{
public:
    class ControlPainter : public RivetControl::Painter
    {
    public:
        ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayedValue,
                       Rectangle<float> valueBox, int parameterIndex);
        ~ControlPainter() override;
        void paintContent(SkCanvas* canvas, const Data& data) override;

        std::atomic<int32_t> hoveredArrow{0}; ///< 0 none, 1 left, 2 right (message thread writes)
        const Rectangle<float> valueBox;
        std::map<uint8_t, float> arrowHover{{1, 0.0f}, {2, 0.0f}}; ///< render thread
        RvDrawingShapeList choiceLabel;                            ///< render thread
        const int parameterIndex;

    private:
        void paintArrows(SkCanvas* canvas, uint32_t rgb);
        void paintBox(SkCanvas* canvas, uint32_t rgb, float pulse, float on) const;
        void paintLabel(SkCanvas* canvas, const Data& data, uint32_t rgb, int choice, float pulse);
        SkPath arrowGlyphs[2];
        bool arrowGlyphsBuilt = false;
    };

    /// For parameter `index` (0..23) of the table; std::out_of_range "array::at" above.
    RivetIndexedControl(::RivetAudioParameter* parameter, unsigned int index);
    /// For a given description record of parameter `index`.
    RivetIndexedControl(::RivetAudioParameter* parameter, unsigned int index, RivetParameterDescription record);
    ~RivetIndexedControl() override;

    /// The options a choice control asks of the base for a description.
    static Options optionsFor(const RivetParameterDescription& description);

    void mouseMove(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    bool handleKey(const HeldKey& key) override;
    bool keyUp(const HeldKey& key) override;
    void stepUp(ModifierKeys modifiers) override;
    void stepDown(ModifierKeys modifiers) override;
    void valueChanged() override;
    void keyDown(const HeldKey& key) override;

    /// The menu of every choice: excluded integers left out, disallowed ones disabled, the current one
    /// ticked, ids choice + 1, drawn items when the description asks for them and a drawing exists.
    PopupMenu buildChoiceMenu();
    /// Builds the menu and shows it asynchronously at `menuAnchor` (above it when the screen has room),
    /// counting it as open.
    void showChoiceMenu();
    /// The completion of a shown menu; nothing for a control deleted meanwhile (null).
    static void choiceMenuFinished(int result, RivetIndexedControl* control);
    /// The tooltip: the choice's entry while the pointer is over the value box, else the name.
    void updateChoiceTooltip(float plainValue);

    /// The options of the menu last shown (target, area, width, columns, item height, preselection).
    PopupMenu::Options lastMenuOptions;

    Component menuAnchor;
    const Rectangle<float> valueBox;
    std::shared_ptr<ControlPainter> controlPainter;
    Rectangle<float> leftArrowZone;
    Rectangle<float> rightArrowZone;
    int32_t openMenuCount = 0;
    bool pointerOverValueBox = false;

private:
    RivetIndexedControl(::RivetAudioParameter* parameter, unsigned int index,
                        std::shared_ptr<const RivetParameterDescription> row);
    void stepFromPress(bool up, ModifierKeys modifiers);
    void setHoveredArrow(int32_t arrow);
    int64_t keyDownTime = 0;
};

} // namespace juce
