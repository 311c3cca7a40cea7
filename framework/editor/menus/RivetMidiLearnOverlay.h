// The glowing pink frame around the whole editor while MIDI learn is on. It lies above every view
// of the editor's content and takes no clicks, so every control stays clickable (and so can become
// the learn target) while the frame shows.
//
// Threads: the component on the message thread; its painter on the render thread, reading only
// the scaffold's size.
#pragma once

#include "framework/graphics/RivetSkiaComponent.h"

#include <memory>

class RivetMidiLearnOverlay : public juce::RivetSkiaComponent
{
public:
    /// Strokes (0, 0, width, height) 4 pixels wide in 0xFFFF1493 through a normal blur of radius 10
    /// in the transformed space: half the stroke lies outside and is clipped, leaving a soft glow
    /// along the inside of the edge.
    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        static constexpr uint32_t colour = 0xFFFF1493u;
        juce::RivetSkiaComponent::Scaffold* scaffold;
    };

    RivetMidiLearnOverlay();

    Painter* painter = nullptr;

private:
    std::shared_ptr<Painter> painterHold;
};
