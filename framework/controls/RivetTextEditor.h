// RivetTextEditor: the framework's single-line text field, drawn with Skia: a box with corner radius 2,
// a soft shadow along its edge and an outline that thickens with the keyboard focus; one line of text
// laid out as a paragraph and scrolled horizontally so that the caret stays visible; a blinking caret,
// a selection highlight and the underlines of an input-method composition. It edits its text itself
// (typing, deletion, clipboard keys, a context menu, mouse selection, word moves) and serves the
// platform's text input through juce::TextInputTarget.
//
// Character positions count Unicode code points throughout (juce::String's indices).
//
// Threads: everything on the message thread except Painter::paint (render thread), which reads only
// the data mover's block, the atomically stored paragraph and `caretRestart`.
#pragma once

#include "platform/skia/core/SkPath.h"

#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/graphics/TNWDataMover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

namespace juce
{

class RivetTextEditor : public RivetComponent, public TextInputTarget, public RivetSignals::Trackable
{
public:
    class Painter : public RivetSkiaComponent::PainterBase
    {
    public:
        struct Data
        {
            bool caretVisible = false; ///< not read-only and no selection
            float textOffset[2] = {0.0f, 0.0f};
            SkRect box = SkRect::MakeEmpty();
            SkRect caret = SkRect::MakeEmpty();
            SkRect selection = SkRect::MakeEmpty(); ///< empty draws nothing
            SkPath underlines;
        };

        explicit Painter(RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        RivetSkiaComponent::Scaffold* const scaffold;
        float caretPhase = 0.0f;
        std::atomic<bool> caretRestart{false};
        TNWDataMover<Data> data;
        std::shared_ptr<RivetParagraph> paragraph; ///< atomic store and load only
    };

    /// Menu item ids of the context menu.
    enum MenuItem
    {
        deleteItem = 0x1002,
        cutItem = 0x1003,
        copyItem = 0x1004,
        pasteItem = 0x1005,
        selectAllItem = 0x1006
    };

    RivetTextEditor();
    ~RivetTextEditor() override;

    // ---- users' setters (each relays out and marks the scaffold dirty)
    /// Replaces the text; emits nothing and leaves caret and selection alone.
    void setText(const String& newText);
    void setTextToShowWhenEmpty(const String& text, uint32_t colour);
    void setReadOnly(bool shouldBeReadOnly);
    const String& getText() const { return text; }

    /// Caret to `index` (clamped), selection collapsed there.
    void setCaretPosition(int index);
    /// Caret to `index` (clamped); with `extend` the selection grows or shrinks from its anchor.
    void moveCaretTo(int index, bool extend);
    /// Everything selected, caret at 0.
    void selectAll();

    void copySelection();
    void deleteSelection();
    void deleteBackward();
    void deleteForward();
    /// The clipboard text without leading and trailing white space, when anything remains.
    void paste();

    /// Relayouts the shown text and scrolls it so that the caret stays visible.
    void updateLayout();
    /// Publishes caret, selection and underlines to the painter.
    void updateCaret();

    /// The context menu for the current state (items enabled by the read-only flag and the selection).
    PopupMenu makeContextMenu() const;
    /// The chosen menu item; nothing for a result of 0 or below or a vanished editor.
    static void menuItemChosen(int result, RivetTextEditor* editor);

    // ---- juce::Component
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void mouseDoubleClick(const MouseEvent& e) override;
    bool keyPressed(const KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    bool animate(bool force) override;

    // ---- juce::TextInputTarget
    int getTotalNumChars() const override;
    int getCaretPosition() const override;
    bool isTextInputActive() const override;
    Range<int> getHighlightedRegion() const override;
    void setHighlightedRegion(const Range<int>& range) override;
    void setTemporaryUnderlining(const Array<Range<int>>& ranges) override;
    String getTextInRange(const Range<int>& range) const override;
    void insertTextAtCaret(const String& textToInsert) override;
    Rectangle<int> getCaretRectangleForCharIndex(int index) const override;
    int getCharIndexForPoint(Point<int> point) const override;
    RectangleList<int> getTextBounds(Range<int> range) const override;

    RivetSignals::Signal<void()> textChanged;
    RivetSignals::Signal<void()> escapePressed;
    RivetSignals::Signal<void()> returnPressed;

    const std::shared_ptr<Painter> painter;
    std::shared_ptr<RivetParagraph> paragraph;
    bool readOnly = false;
    bool escapeAndReturnConsumed = true;
    bool selectAllWhenFocused = false;
    int32_t border = 2;
    Point<float> textOffset{7.0f, 3.0f};
    int32_t caretIndex = 0;
    Range<int> selection;
    Array<Range<int>> underlines;
    std::atomic<bool> dirty{true};
    /// While extending: 0 undecided, 1 the start follows the caret, 2 the end follows it.
    int32_t anchorMode = 0;
    String text;
    String placeholder;
    uint32_t placeholderColour = 0;
    RivetTextStyle textStyle;

private:
    /// What the current paragraph was laid out from.
    String laidOutText;
    uint32_t laidOutColour = 0;
    int32_t laidOutFontId = -1;

    int clampIndex(int index) const;
    // The steps of keyPressed, in the order it tries them; each says whether it took the key.
    bool readOnlyKeyPressed(const KeyPress& key);
    bool moveCaretToEndByKey(const KeyPress& key);
    bool moveCaretByKey(const KeyPress& key);
    /// Where a caret key moves the caret, or -1 for a key that does not move it.
    int caretTargetOf(const KeyPress& key) const;
    bool clipboardKeyPressed(const KeyPress& key);
    bool deletionKeyPressed(const KeyPress& key);
    /// Escape and Return (without modifiers) emit their signal; empty for any other key.
    std::optional<bool> escapeOrReturnPressed(const KeyPress& key);
    /// The right edge of the character before the caret (0 at the start or without a box).
    float caretX() const;
    /// The first box of the paragraph's rectangles for [start, end) (clamped), or none.
    bool firstBox(int start, int end, SkRect& box) const;
    void restartBlink();
    void markDirty();
};

} // namespace juce
