// The pieces the editor's dialogs are built from:
// - RivetGenericForm: stacks its elements vertically, centres them horizontally, places the block at
//   the golden section of its height and gives Tab an order over its elements;
// - RivetComponentWithLabel<T>: a text editor or text button with a label at its left (at its right,
//   the whole field mirrored, in a right-to-left interface) and an optional "Optional" tag;
//   RivetTextEditorWithLabel is the text-editor form of it;
// - RivetClickableLink: an underlined line of text that opens a web address when clicked;
// - drawAlignedText: shapes a text in a style and draws it aligned in a rectangle.
//
// Threads: components on the message thread, painters on the render thread. The link's text reaches
// its painter through an atomically replaced pointer and an exchanged flag.
#pragma once

#include "framework/controls/RivetTextButton.h"
#include "framework/controls/RivetTextEditor.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/graphics/RivetTextItem.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace juce
{

/// Draws `text` shaped in `style`, placed in the rectangle (lt, rb) by the style's alignment (0 left,
/// 1 centre, 2 right) and, vertically, with its lowest point on the bottom edge for mode 2 or centred
/// otherwise. Returns the offset it drew at. Render thread (or any thread that owns the canvas).
SkPoint drawAlignedText(SkCanvas* canvas, const std::string& text, const RivetTextStyle& style, int verticalMode,
                        SkPoint leftTop, SkPoint rightBottom);

class RivetGenericForm : public RivetMetaComponent
{
public:
    /// Tab order over the form's elements, wrapping, skipping those that refuse the focus.
    class GenericFormFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        explicit GenericFormFocusTraverser(std::vector<std::shared_ptr<Component>> elements);
        Component* getDefaultComponent(Component* parent) override;
        Component* getNextComponent(Component* current) override;
        Component* getPreviousComponent(Component* current) override;

        std::vector<std::shared_ptr<Component>> elements;

    private:
        /// The first element from the one after (or before) `current` on that takes the focus; null
        /// after one pass over the list.
        Component* step(Component* current, bool forward) const;
    };

    RivetGenericForm();
    ~RivetGenericForm() override;

    /// Replaces every child by `elements`, in order, and marks every painter dirty.
    void setElements(std::vector<std::shared_ptr<Component>> elements);

    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    /// Stacks the children by transforms (see the source); nothing while the form has no area.
    void resized() override;

    /// Whether a child takes no part in the stacking (its property "floating").
    static bool isFloating(const Component& c);

    std::vector<std::shared_ptr<Component>> elements;
    bool goldenPlacement = true;
};

/// The label painter of a labelled field: the label and, when optional, the "Optional" tag.
class RivetLabelledFieldPainter : public RivetSkiaComponent::PainterBase
{
public:
    RivetLabelledFieldPainter(RivetSkiaComponent::Scaffold* scaffold, std::string label, bool optional);
    void paint(SkCanvas* canvas) override;

    /// The size of the "Optional" tag, and the least size of a label, in the interface language:
    /// 10 px, or more where the language's label floor asks for more at the smallest window size.
    static float leastTextSize();

    RivetSkiaComponent::Scaffold* const scaffold;
    const std::string label;
    const bool optional;
    /// The label's box: at the field's left end, or its right end read right to left.
    const Rectangle<int> labelBounds;
    /// The "Optional" tag in the interface language.
    const std::string optionalTag;
    /// The interface reads right to left: the label at the right of its box, the tag at the left.
    const bool rightToLeft;
    /// The label's size: 14 px, smaller (to leastTextSize at the least) for a label that would not fit
    /// its box beside the tag of an optional field.
    const float labelSize;
};

/// The width of a labelled field: the label's box (96 wide), a gap and the control.
inline constexpr int labelledFieldWidth = 296;

template <typename T>
class RivetComponentWithLabel : public RivetComponent
{
public:
    using Painter = RivetLabelledFieldPainter;

    RivetComponentWithLabel(std::shared_ptr<T> control, const std::string& label, bool optional)
        : component(std::move(control))
    {
        if (component != nullptr)
        {
            // The control runs from 104 (a text editor) or 108 (a button) to the field's end, so that
            // every field of a form is as wide and their labels stand in one column. Read right to
            // left the field is mirrored: the control from the left end, the label at the right.
            const int x = std::is_base_of_v<RivetTextEditor, T> ? 104 : 108;
            addAndMakeVisible(*component);
            component->setSize(labelledFieldWidth - x, 26);
            component->setTopLeftPosition(RivetInterfaceText::rightToLeft() ? 0 : x, 4);
        }
        setSize(labelledFieldWidth, 34);
        painter = std::make_shared<Painter>(scaffold.get(), label, optional);
        setPainter(painter);
    }

    bool animate(bool force) override { return component != nullptr && component->animate(force); }

    std::shared_ptr<T> component;
    std::shared_ptr<Painter> painter;
};

class RivetTextEditorWithLabel : public RivetComponentWithLabel<RivetTextEditor>
{
public:
    RivetTextEditorWithLabel(const std::string& label, bool optional);
    ~RivetTextEditorWithLabel() override;

    std::shared_ptr<RivetTextEditor> editor;
};

class RivetClickableLink : public RivetComponent
{
public:
    class Painter : public RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        RivetSkiaComponent::Scaffold* const scaffold;
        std::atomic<bool> textChangedFlag{false};
        std::shared_ptr<const std::string> linkText; ///< atomic store and load only
        RivetTextItem shapedText;
    };

    RivetClickableLink();
    ~RivetClickableLink() override;

    /// The shown text and the address a click opens.
    void setLink(const std::string& text, const std::string& address);

    void mouseMove(const MouseEvent& e) override;
    /// Any button: opens a non-empty address.
    void mouseDown(const MouseEvent& e) override;

    /// How addresses are opened (the user's browser); tests replace it. Message thread.
    static std::function<void(const URL&)> launcher;

    std::shared_ptr<Painter> painter;
    URL url;
};

} // namespace juce
