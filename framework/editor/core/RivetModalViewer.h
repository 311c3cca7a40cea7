// The modal viewer: the full-window surface that holds one modal content (a preset dialog) above the
// editor's controls. It paints a nearly opaque background, places the content, shows a Dismiss button
// for dismissible content and turns that button or Escape into its `dismissed` signal. A content it
// lets go is released only on the next asynchronous update, so a dialog may close the viewer from
// inside its own button handler.
//
// Threads: message thread, except the painter (render thread), which reads its alpha atomically.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetTextButton.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class RivetModalViewer : public juce::RivetMetaComponentWithBackground,
                         public juce::AsyncUpdater,
                         public RivetSignals::Trackable
{
public:
    /// What the content asked of the viewer: whether it may be dismissed, and entries of its own.
    struct ModalSettings
    {
        uint8_t dismissible = 0;
        std::map<int, juce::var> entries;

        /// Same flag, same size, every pair equal.
        friend bool operator==(const ModalSettings& a, const ModalSettings& b)
        {
            return a.dismissible == b.dismissible && a.entries == b.entries;
        }
        friend bool operator!=(const ModalSettings& a, const ModalSettings& b) { return !(a == b); }
    };

    /// Fills the whole canvas with the palette's background colour at `alpha`, replacing what is below.
    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        /// The background colour 0x3000002 with its alpha byte replaced by round(alpha * 255).
        static uint32_t backgroundColour(uint32_t paletteColour, float alpha);

        juce::RivetSkiaComponent::Scaffold* scaffold;
        /// 0.5 at construction, 0.925 while a content is shown (the editor sets it).
        std::atomic<float> alpha{0.5f};
    };

    /// `dismissButton` (made by the editor: the close glyph, tooltip "Dismiss") emits `dismissed`
    /// when clicked; it may be null.
    explicit RivetModalViewer(std::shared_ptr<juce::RivetTextButton> dismissButton);
    ~RivetModalViewer() override;

    /// Removes the children (last first), resets the settings, retires the content (released at the
    /// next asynchronous update) and clears it.
    void clearContent();
    /// Stores the settings; the Dismiss button is shown only for dismissible content.
    void setSettings(const ModalSettings& newSettings);
    void emitDismissed();
    /// Escape (27) emits `dismissed` and is consumed when dismissible; any other key goes to the
    /// content (false without one).
    bool keyPressed(const juce::KeyPress& key) override;
    /// The first child (the content) takes the whole viewer.
    void resized() override;
    /// Releases the retired contents.
    void handleAsyncUpdate() override;

    RivetSignals::Signal<void()> dismissed;
    ModalSettings settings;
    std::shared_ptr<juce::RivetTextButton> dismissButton;
    std::shared_ptr<juce::RivetComponent> content;
    std::vector<std::shared_ptr<juce::RivetComponent>> retired;
    std::atomic<bool> shown{false};
    Painter* painter = nullptr;
    std::shared_ptr<Painter> painterHold;

private:
    void dismissClicked(unsigned int state, unsigned int id);
};
