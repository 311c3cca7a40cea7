// RivetRangeControl: two adjacent parameters that describe a range (low end, high end) as one widget:
// two sliders stacked on one horizontal track (the low slider's box above, the high slider's below),
// a tinted band between the two boxes with lines from its ends to the boxes, one focus ring around the
// band, the keys of the pair and the tab order between its two sliders. Each slider stays a full
// RivetSlider bound to its own parameter.
//
// Threads: message thread, except Painter::paint on the render thread, which reads only the published
// data block and the low slider's painter.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetFocusRing.h"
#include "framework/controls/RivetKeyHandler.h"
#include "framework/controls/RivetSlider.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/graphics/TNWDataMover.h"

#include <atomic>
#include <memory>

namespace juce
{

class RivetRangeControl : public RivetComponent,
                          public RivetFocusRing,
                          public RivetSignals::Trackable,
                          public RivetKeyHandler
{
public:
    class Painter : public RivetSkiaComponent::PainterBase
    {
    public:
        struct Data
        {
            float lowBoxCentre[2] = {0.0f, 0.0f};
            float highBoxCentre[2] = {0.0f, 0.0f};
            float band[4] = {0.0f, 0.0f, 0.0f, 0.0f}; ///< left, top, right, bottom
            uint32_t colour = 0;                      ///< ARGB
            int32_t language = 12;                    ///< of the low slider, for its drawings
            int32_t theme = 2;
        };

        Painter(RivetSkiaComponent::Scaffold* scaffold, std::shared_ptr<RivetControl::Painter> lowPainter);
        void paint(SkCanvas* canvas) override;

        RivetSkiaComponent::Scaffold* const scaffold;
        const std::shared_ptr<RivetControl::Painter> lowPainter;
        TNWDataMover<Data> data;
    };

    class RivetKeyboardFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        RivetKeyboardFocusTraverser(RivetSlider* low, RivetSlider* high) : lowSlider(low), highSlider(high) {}
        Component* getDefaultComponent(Component* parent) override;
        Component* getNextComponent(Component* current) override;
        Component* getPreviousComponent(Component* current) override;

        RivetSlider* const lowSlider;
        RivetSlider* const highSlider;
    };

    /// std::out_of_range "array::at" for an index above 23, before the slider of that index exists.
    RivetRangeControl(::RivetAudioParameter* lowParameter, unsigned int lowIndex, ::RivetAudioParameter* highParameter,
                      unsigned int highIndex);
    /// With given description records (a pair the product's table does not have).
    RivetRangeControl(::RivetAudioParameter* lowParameter, unsigned int lowIndex, RivetParameterDescription lowRecord,
                      ::RivetAudioParameter* highParameter, unsigned int highIndex,
                      RivetParameterDescription highRecord);
    ~RivetRangeControl() override;

    void mouseDown(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    bool animate(bool force) override;

    bool handleKey(const HeldKey& key) override;
    bool keyUp(const HeldKey& key) override;
    bool isKeyTarget(Component* component) override;

    void markDirty() { dirty.store(true); }
    /// Clicks are taken only while both sliders and their ancestors are enabled.
    void updateClickInterception();

    std::shared_ptr<RivetSlider> lowSlider;
    std::shared_ptr<RivetSlider> highSlider;
    std::shared_ptr<Painter> painter;
    std::atomic<bool> pressed{false};
    std::atomic<bool> dirty{false};

private:
    void construct();
    void passFocusToEditor();
    float splitLine() const;
};

} // namespace juce
