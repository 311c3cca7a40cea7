// The preset list of the preset browser: one collapsible section (RivetHeaderElement) per section
// of the preset controller, one row (RivetPresetElement) per preset, and over a user section's rows
// a transparent overlay that draws where a dragged preset would land. RivetPresetComponent builds
// and wires them, lays them out and carries the list's behaviour: recall by click and arrow keys,
// the menu request of a row, and drag reordering of user presets.
//
// The list is built once from the controller's data and never changes its structure: the preset
// view replaces it after every load of the controller. Which sections are open is the controller's.
//
// Threads: message thread; the painters run on the render thread and read only atomics, the
// atomically swapped paragraph and plain flags that the next repaint picks up.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetTextButton.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/graphics/RivetTextItem.h"
#include "framework/processor/RivetPresetController.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

/// The name a preset shows as: the factory's "Default" is a word of the interface and reads in the
/// interface language; every other name (the factory presets' own, a user's) as it is written.
juce::String shownPresetName(const RivetPresetRecord& record);
/// The same for a name alone, as the toolbar receives it: a user preset of that name keeps it.
juce::String shownPresetName(const juce::String& name, const std::vector<RivetPresetRecord>& presets);

/// One preset: its name and note as one wrapping paragraph, a highlight when it is current and a
/// marker when it is the default preset.
class RivetPresetElement : public juce::RivetComponent, public RivetSignals::Trackable
{
public:
    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        Painter(juce::RivetSkiaComponent::Scaffold* scaffold, int ownIndex);
        void paint(SkCanvas* canvas) override;

        juce::RivetSkiaComponent::Scaffold* const scaffold;
        std::shared_ptr<juce::RivetParagraph> text; ///< atomic store (message) and load (render)
        const int ownIndex;
        const bool rightToLeft; ///< the interface reads right to left: the row is mirrored
        std::atomic<int> currentIndex{0};
        std::atomic<int> defaultIndex{0};
    };

    RivetPresetElement(std::shared_ptr<RivetPresetController> controller, const RivetPresetRecord& record,
                       unsigned index);
    ~RivetPresetElement() override;

    /// Lays the text out for the list width (cached per width), sets the row's size and returns its height.
    int layoutForWidth(int width);
    void setCurrentPresetIndex(unsigned index);
    void updateDefaultPresetIndex();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    /// (preset uuid, event, isMouseUp)
    RivetSignals::Signal<void(std::string, const juce::MouseEvent&, bool)> presetMouseEvent;

    const std::shared_ptr<RivetPresetController> controller;
    const RivetPresetRecord record;
    const unsigned index;
    int cachedWidth = 0;
    int cachedTextHeight = 0;
    const std::shared_ptr<Painter> painter;
};

/// One section: a 20-pixel title strip with an open/close arrow, the rows below it.
class RivetHeaderElement : public juce::RivetMetaComponentWithBackground, public RivetSignals::Trackable
{
public:
    /// Over a user section's rows: the drop position of a dragged preset.
    class DraggableElement : public juce::RivetComponent
    {
    public:
        class Painter : public juce::RivetSkiaComponent::PainterBase
        {
        public:
            explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
            void paint(SkCanvas* canvas) override;

            juce::RivetSkiaComponent::Scaffold* const scaffold;
            int indicatorY = 0;
            bool indicatorVisible = false;
        };

        explicit DraggableElement(std::vector<std::shared_ptr<RivetPresetElement>> rows);
        ~DraggableElement() override;

        /// Starts a drag of row `index`; nothing with fewer than two rows or an index beyond them.
        void startDrag(unsigned index);
        /// Invisible, not dragging, no offset.
        void endDrag();

        bool dragging = false;
        unsigned draggedIndex = 0;
        juce::Point<int> dragOffset;
        const std::vector<std::shared_ptr<RivetPresetElement>> rows;
        const std::shared_ptr<Painter> painter;
    };

    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        /// A colour moved by factor k: towards white in the dark theme (1), towards black otherwise.
        static uint32_t adjusted(uint32_t colour, float k, int theme);

        juce::RivetSkiaComponent::Scaffold* const scaffold;
        bool open = false;
        bool isLastSection = false;
        juce::RivetTextItem title;
    };

    RivetHeaderElement(std::shared_ptr<RivetPresetController> controller, unsigned sectionIndex);
    ~RivetHeaderElement() override;

    void toggleOpen();
    void applySectionOpen(unsigned sectionIndex);
    /// Click, menu request and drag reordering of a row of this section.
    void handlePresetMouse(std::string key, const juce::MouseEvent& event, bool isMouseUp);
    /// The drop position of the drag under way (midpoint rule); empty when the drop would move nothing.
    TNWChecked<unsigned> dropTarget() const;

    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    bool animate(bool force) override;

    RivetSignals::Signal<void()> layoutChanged;
    RivetSignals::Signal<void(std::string)> menuRequested;

    const std::shared_ptr<RivetPresetController> controller;
    const unsigned sectionIndex;
    bool isFactorySection = false;
    int firstPresetIndex = 0;
    juce::RivetTextButton arrow{0, 2};
    std::vector<std::shared_ptr<RivetPresetElement>> rows;
    std::unique_ptr<DraggableElement> overlay;
    const std::shared_ptr<Painter> painter;

private:
    /// Rows shown or hidden, height, arrow state and painter flag for `open`; emits layoutChanged.
    void showOpen(bool open);
    bool sectionIsOpen() const;
};

/// The content of the preset browser's viewport.
class RivetPresetComponent : public juce::RivetMetaComponent, public RivetSignals::Trackable
{
public:
    /// Builds a header per section and a row per preset. Throws "TNWChecked: value not valid" when
    /// the controller holds presets but none is current.
    explicit RivetPresetComponent(std::shared_ptr<RivetPresetController> controller);
    ~RivetPresetComponent() override;

    void layoutRows();
    void layoutRowsAndRepaint();
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    /// Height of a header laid out at `width`: 21 closed, 20 + its rows + 2 open.
    static int headerHeightForWidth(RivetHeaderElement& header, int width);

    const std::shared_ptr<RivetPresetController> controller;
    std::vector<std::shared_ptr<RivetHeaderElement>> headers;
};
