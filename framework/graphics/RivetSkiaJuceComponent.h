// Skia drawing inside JUCE's own painting: a component that JUCE paints with Skia drawing into an
// image (RivetSkiaJuceComponent, and RivetTempJuceSkiaComponent, the base of the layout component),
// and one Skia drawing into a juce::Graphics (paintSkiaIntoGraphics, for tooltips and popup menus).
//
// Threads: whichever thread runs JUCE's paint (the render thread for the layout components drawn into
// the editor's background image, the message thread for tooltip and menu windows).
#pragma once

#include "platform/signals/RivetSignals.h"
#include "platform/skia/core/SkiaCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{

class RivetSkiaJuceComponent : public Component
{
public:
    /// Draws paintSkia into an image of the physical pixel size (made again only when the size or the
    /// scale changed), cleared to transparent first, and draws the image into the component.
    void paint(Graphics& g) override;
    /// Draws the content in the component's own coordinates; nothing by default.
    virtual void paintSkia(SkCanvas* canvas);

    sk_sp<SkSurface> surface;
    float imageScale = 1.0f;
    Image image;
    Point<int> imageSize;
};

class RivetTempJuceSkiaComponent : public RivetSkiaJuceComponent
{
public:
    /// As RivetComponent: passes the event to the parent's mouseDown.
    void mouseDown(const MouseEvent& e) override;
    /// As RivetComponent: clicks follow the enablement of the component and its ancestors; then emits
    /// `enablementSignal`.
    void enablementChanged() override;
    virtual void resetInteraction();
    virtual bool animate(bool force);

    RivetSignals::Signal<void()> enablementSignal;
};

/// Runs `draw` on a canvas over a cleared image of `area`'s size at g's physical pixel scale and draws
/// the image at the area's position. Nothing for an area of width or height 0; an empty function
/// throws std::bad_function_call.
void paintSkiaIntoGraphics(Graphics& g, const std::function<void(SkCanvas*)>& draw, Rectangle<float> area);

} // namespace juce
