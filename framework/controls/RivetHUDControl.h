// RivetHUDControl: the small heads-up row of multi-state buttons in the editor's view, each bound to
// one parameter, each state standing for one value of it and drawn from the drawing document's
// "hud-controls" section. A click asks for the next state's value through `valueRequested` (the
// editor sets the parameter); a value change seen elsewhere moves the button to the matching state.
// A toggle item switches between one special value (state 1) and the value the parameter had before.
//
// Threads: message thread, except the painter (render thread).
#pragma once

#include "product/data/RivetEditorLayout.h"

#include "framework/controls/RivetTextButton.h"
#include "framework/graphics/RvDrawingJSON.h"

#include <memory>
#include <vector>

namespace juce
{

class RivetHUDControl : public RivetComponent, public RivetSignals::Trackable
{
public:
    /// The product's heads-up row description (`isToggle` is its `onOffStates`, `rect` its `bounds`,
    /// the states its value texts).
    using Definition = HUDControlSpec;
    using HUDItem = HUDButtonSpec;

    class Painter : public RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s) {}
        void paint(SkCanvas* canvas) override;
        RivetSkiaComponent::Scaffold* const scaffold;
    };

    explicit RivetHUDControl(const Definition& definition);
    ~RivetHUDControl() override;

    /// (Re)builds every state's drawing for a language index.
    void loadLabels(unsigned int language);
    /// A parameter's new normalised value; indices without an item are ignored.
    void parameterChanged(unsigned int parameterIndex, float normalisedValue);
    /// The slot of every button's `clicked`.
    void buttonClicked(unsigned int state, unsigned int id);
    /// "name — label" (or the name alone for an empty label) as the button's tooltip.
    void updateButtonTooltip(unsigned int state, unsigned int itemIndex);
    /// Animates every button; the HUD itself never asks for frames.
    bool animate(bool force) override;

    /// (parameter index, normalised value) after a click.
    RivetSignals::Signal<void(unsigned int, float)> valueRequested;

    std::shared_ptr<Painter> painter;
    Rectangle<float> bounds;
    std::vector<HUDItem> items;
    std::vector<std::unique_ptr<RivetTextButton>> buttons;
    std::vector<float> rememberedValues;
    std::shared_ptr<RvDrawingJSON> drawingDocument;
};

} // namespace juce
