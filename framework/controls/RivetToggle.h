// RivetToggle: a parameter with a few choices laid out side by side, each owning a rectangle of the
// interface. A press inside a rectangle selects its choice, a press on the selected choice of a
// two-choice toggle flips it on release, and a rounded outline in the parameter's colour glides to the
// selected rectangle. The choice labels are drawings of the drawing description.
//
// Threads: the toggle on the message thread; its ControlPainter on the render thread, which reads the
// constant layout, the selection as one 16-byte atomic value and its own choice drawings.
#pragma once

#include "framework/controls/RivetAtomicRect.h"
#include "framework/controls/RivetControl.h"
#include "framework/graphics/RvDrawingShape.h"

#include <memory>
#include <optional>
#include <vector>

namespace juce
{

class RivetToggle : public RivetControl
{
public:
    struct Layout
    {
        const RivetParameterDescription* description = nullptr;
        bool drawsChoiceLabels = false;            ///< kind 7 and not look 7
        std::vector<Rectangle<float>> choiceRects; ///< by choice, in the control's coordinates
    };

    class ControlPainter : public RivetControl::Painter
    {
    public:
        ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayedValue, const Layout* layout,
                       int parameterIndex);
        ~ControlPainter() override;
        void paintContent(SkCanvas* canvas, const Data& data) override;
        /// Rebuilds `choiceDrawings` for a language and theme (empty when choice 0 has no drawing).
        void loadChoiceDrawings(int language, int theme, bool modalDimmed);

        const Layout* const layout;
        RivetAtomicRect selection;
        std::vector<RvDrawingShapeList> choiceDrawings;
        const int parameterIndex;

    private:
        void paintSwatch(SkCanvas* canvas, const Data& data, uint32_t rgb) const;
    };

    /// For parameter `index` (0..23) of the table with its choice rectangles on the canvas;
    /// std::out_of_range "array::at" above 23.
    RivetToggle(::RivetAudioParameter* parameter, unsigned int index, std::vector<Rectangle<float>> choiceAreas);
    RivetToggle(::RivetAudioParameter* parameter, unsigned int index, std::vector<Rectangle<float>> choiceAreas,
                RivetParameterDescription record);
    ~RivetToggle() override;

    static Options optionsFor(const RivetParameterDescription& description);

    /// One display step up, wrapping to the minimum beyond the maximum.
    void advance();
    /// Selects the choice whose rectangle holds the point (left and top edges in, right and bottom out).
    void selectChoiceAt(Point<float> position);
    /// The choice whose rectangle holds the point, if any.
    std::optional<size_t> choiceAt(Point<float> position) const;

    void mouseMove(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void resized() override;
    bool handleKey(const HeldKey& key) override;
    bool keyUp(const HeldKey& key) override;
    Rectangle<float> updateValueText() override;
    void keyDown(const HeldKey& key) override;

    Layout layout;
    std::shared_ptr<ControlPainter> togglePainter;
    Rectangle<float> selection;

private:
    RivetToggle(::RivetAudioParameter* parameter, unsigned int index, std::vector<Rectangle<float>> choiceAreas,
                std::shared_ptr<const RivetParameterDescription> row);
    Point<float> pressPosition;
};

} // namespace juce
