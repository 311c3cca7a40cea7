// RivetPresetView: the preset browser as the user sees it. A title bar ("Presets") with three glyph
// buttons (new preset, the current preset's menu, close), below it the preset list in a viewport
// with a vertical scroll bar, a popup menu per preset and the browser's keyboard shortcuts. The view
// changes no preset file itself except for "Make Default": saving, updating, editing and deleting
// go through a preset dialog that it asks the editor for (`openDialog`), closing through
// `closeRequested`.
//
// The list is rebuilt as a whole after every load of the controller, asynchronously, so several
// loads in a row make one rebuild.
//
// Threads: message thread; the painters run on the render thread and read the size and palette.
#pragma once

#include "framework/controls/RivetTextButton.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/presets/RivetPresetList.h"
#include "framework/editor/presets/RivetScrollBar.h"
#include "framework/processor/RivetPresetController.h"

#include <array>
#include <memory>
#include <string>

/// The title bar: "Presets" on the bar colour over a soft shadow.
class RivetPresetToolbar : public juce::RivetComponent
{
public:
    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;
        juce::RivetSkiaComponent::Scaffold* const scaffold;
    };

    explicit RivetPresetToolbar(std::shared_ptr<RivetPresetController> controller);
    ~RivetPresetToolbar() override;
    void resized() override {}

    const std::shared_ptr<RivetPresetController> controller;
    const std::shared_ptr<Painter> painter;
};

class RivetPresetView : public juce::RivetMetaComponentWithBackground,
                        public RivetSignals::Trackable,
                        private juce::AsyncUpdater
{
public:
    using ModalSettings = RivetModalViewer::ModalSettings;

    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;
        juce::RivetSkiaComponent::Scaffold* const scaffold;
    };

    /// One toolbar button: 0 from the left edge, 1 from the right; its glyph (one code point, UTF-8).
    struct ButtonSlot
    {
        int alignment = 0;
        std::shared_ptr<juce::RivetTextButton> button;
        std::string glyph;
    };

    explicit RivetPresetView(std::shared_ptr<RivetPresetController> controller);
    ~RivetPresetView() override;

    /// Replaces the list by a new one for the controller; asynchronous: on a later turn of the loop.
    void rebuild(bool asynchronous);
    virtual void refresh();
    /// Scrolls the row of preset `index` into view: flush with the bottom when below, with the top when above.
    void scrollToPreset(unsigned index);
    /// The menu of the preset `key`, at the pointer; without a key the current preset's, at the menu button.
    void showPresetMenu(TNWChecked<std::string> key);
    void showCurrentPresetMenu();
    /// The menu of the record at `index`: its name as header, "Make Default", and for a user preset
    /// "Edit", "Update" and "Delete".
    juce::PopupMenu makePresetMenu(unsigned index) const;
    /// A menu result; `view` is null when the view went while the menu was open.
    static void presetMenuFinished(int result, RivetPresetView* view, const std::string& key);
    void openSaveDialog();
    void requestClose();
    void styleToolbarButtons();
    void resetToolbarButtons();

    void resized() override;
    void setVisible(bool shouldBeVisible) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void lookAndFeelChanged() override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool animate(bool force) override;

    RivetSignals::Signal<void()> closeRequested;
    RivetSignals::Signal<void(ModalSettings)> openDialog;
    RivetSignals::Signal<void(bool)> menuOpenChanged;

    RivetViewport viewport;
    std::shared_ptr<RivetPresetToolbar> toolbar;
    std::array<ButtonSlot, 3> buttons;
    std::shared_ptr<RivetPresetComponent> list;
    std::shared_ptr<RivetPresetController> controller;
    std::shared_ptr<Painter> painter;

private:
    /// Carries the one `presetRecalled` connection of the current build; replaced by each rebuild.
    struct ScrollRelay : RivetSignals::Trackable
    {
        explicit ScrollRelay(RivetPresetView& v) : view(v) {}
        void scroll(unsigned index) { view.scrollToPreset(index); }
        RivetPresetView& view;
    };

    void handleAsyncUpdate() override;
    /// The sizes of the list's headers and the list for width `width`, then the current preset into view.
    void layoutList(int width);
    bool currentIsUserPreset() const;

    std::unique_ptr<ScrollRelay> scrollRelay;
};

/// Makes the first preset with `key` the default preset; nothing for a key no preset has. A file
/// that cannot be written is reported to the user and changes nothing.
void makePresetDefaultByKey(RivetPresetController& controller, const std::string& key);

/// A dismissible request holding only {0: kind}.
RivetModalViewer::ModalSettings makeModalSettings(int kind);
