#include "framework/controls/RivetTextEditor.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"

#include "framework/graphics/RivetInterfaceText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <bitset>
#include <cmath>

namespace juce
{

namespace tl = skia::textlayout;

namespace
{
constexpr int kBackgroundId = 0x1000200;
constexpr int kTextId = 0x1000201;
constexpr int kHighlightId = 0x1000202;
constexpr int kOutlineId = 0x1000205;
constexpr int kFocusedOutlineId = 0x1000206;
/// The text is always laid out at this size, whatever the style says.
constexpr float kLayoutSize = 14.5f;
/// Left and right margin of the scrolled text inside the box.
constexpr float kMargin = 7.0f;

int flagsOf(const KeyPress& key) { return key.getModifiers().withoutMouseButtons().getRawFlags(); }

/// Control, Alt and Command held, each key counted once (on Linux and Windows Command is Control).
int commandKeysHeld(int flags)
{
    const int mask = ModifierKeys::ctrlModifier | ModifierKeys::altModifier | ModifierKeys::commandModifier;
    return int(std::bitset<32>(unsigned(flags & mask)).count());
}

/// A letter shortcut: exactly `modifiers` held and the letter, in either case.
bool isShortcut(const KeyPress& key, juce_wchar letter, int modifiers)
{
    return flagsOf(key) == modifiers && CharacterFunctions::toUpperCase(juce_wchar(key.getKeyCode())) == letter;
}

bool isKey(const KeyPress& key, int keyCode, int modifiers)
{
    return key.getKeyCode() == keyCode && flagsOf(key) == modifiers;
}
} // namespace

// ---- painter

RivetTextEditor::Painter::Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s)
{
    Data initial;
    initial.caretVisible = true;
    data.write(initial);
}

void RivetTextEditor::Painter::paint(SkCanvas* canvas)
{
    const Data& d = *data.read().first;
    const SkRRect shape = SkRRect::MakeRectXY(d.box.makeInset(1, 1), 2, 2);
    const uint32_t textColour = scaffold->findColour(kTextId);

    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(scaffold->findColour(kBackgroundId));
    canvas->drawRRect(shape, fill);

    SkPaint shadow;
    shadow.setAntiAlias(true);
    shadow.setStyle(SkPaint::kStroke_Style);
    shadow.setStrokeWidth(0);
    shadow.setColor(0xBF000000u);
    shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(2), true));
    canvas->drawRRect(shape, shadow);

    const bool focused = scaffold->focusState == 1;
    SkPaint outline;
    outline.setAntiAlias(true);
    outline.setStyle(SkPaint::kStroke_Style);
    outline.setStrokeWidth(focused ? 2.0f : 1.0f);
    outline.setColor(scaffold->findColour(focused ? kFocusedOutlineId : kOutlineId));
    canvas->drawRRect(shape, outline);

    const int saved = canvas->getSaveCount();
    canvas->save();
    canvas->clipRRect(shape, SkClipOp::kIntersect, true);
    const std::shared_ptr<RivetParagraph> p = std::atomic_load(&paragraph);
    if (p != nullptr && p->paragraph != nullptr && p->layoutWidth.isValid())
        p->paragraph->paint(canvas, d.textOffset[0], d.textOffset[1]);
    if (!d.selection.isEmpty())
    {
        SkPaint highlight;
        highlight.setAntiAlias(true);
        highlight.setColor(scaffold->findColour(kHighlightId));
        canvas->drawRect(d.selection, highlight);
    }
    if (!d.underlines.isEmpty())
    {
        SkPaint underline;
        underline.setAntiAlias(true);
        underline.setColor(textColour);
        canvas->drawPath(d.underlines, underline);
    }
    if (focused && d.caretVisible)
    {
        if (caretRestart.exchange(false))
            caretPhase = 0.0f;
        else
            caretPhase = std::fmod(caretPhase + 0.015151517f, 1.0f);
        SkPaint caret;
        caret.setAntiAlias(true);
        caret.setColor(caretPhase > 0.5f ? (textColour & 0x00FFFFFFu) : textColour);
        canvas->drawRect(d.caret, caret);
    }
    canvas->restoreToCount(saved);
}

// ---- editor

RivetTextEditor::RivetTextEditor()
    : painter(std::make_shared<Painter>(scaffold.get())),
      textStyle(makeFont(1, 0xFFFFFFFFu, 0, 0xFF111111u, 0, 11.0f))
{
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    setMouseCursor(MouseCursor::IBeamCursor);
    setPainter(painter);
    dirty.store(true);
}

RivetTextEditor::~RivetTextEditor() = default;

void RivetTextEditor::markDirty() { scaffold->dirty.store(true); }

void RivetTextEditor::restartBlink() { painter->caretRestart.store(true); }

int RivetTextEditor::clampIndex(int index) const { return std::clamp(index, 0, text.length()); }

void RivetTextEditor::setText(const String& newText)
{
    text = newText;
    updateLayout();
    markDirty();
}

void RivetTextEditor::setTextToShowWhenEmpty(const String& shown, uint32_t colour)
{
    placeholder = shown;
    placeholderColour = colour;
    updateLayout();
    markDirty();
}

void RivetTextEditor::setReadOnly(bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    updateLayout();
    markDirty();
}

void RivetTextEditor::setCaretPosition(int index)
{
    anchorMode = 0;
    caretIndex = clampIndex(index);
    restartBlink();
    updateLayout();
    markDirty();
    selection = Range<int>(caretIndex, caretIndex);
    updateCaret();
    markDirty();
}

void RivetTextEditor::moveCaretTo(int index, bool extend)
{
    caretIndex = clampIndex(index);
    restartBlink();
    updateLayout();
    markDirty();
    if (!extend)
    {
        anchorMode = 0;
        selection = Range<int>(caretIndex, caretIndex);
    }
    else
    {
        if (anchorMode == 0)
            anchorMode =
                std::abs(caretIndex - selection.getStart()) < std::abs(caretIndex - selection.getEnd()) ? 1 : 2;
        int anchor;
        if (anchorMode == 1)
        {
            anchor = selection.getEnd();
            if (caretIndex >= anchor)
                anchorMode = 2;
        }
        else
        {
            anchor = selection.getStart();
            if (caretIndex < anchor)
                anchorMode = 1;
        }
        selection = Range<int>(std::min(anchor, caretIndex), std::max(anchor, caretIndex));
    }
    updateCaret();
    markDirty();
}

void RivetTextEditor::selectAll()
{
    setCaretPosition(text.length());
    moveCaretTo(0, true);
}

void RivetTextEditor::copySelection()
{
    const String selected = getTextInRange(selection);
    if (selected.isNotEmpty())
        SystemClipboard::copyTextToClipboard(selected);
}

void RivetTextEditor::deleteSelection()
{
    if (readOnly)
        return;
    caretIndex = clampIndex(selection.getEnd());
    restartBlink();
    updateLayout();
    insertTextAtCaret({});
}

void RivetTextEditor::deleteBackward()
{
    if (selection.isEmpty() && selection.getStart() > 0)
        selection = Range<int>(selection.getStart() - 1, selection.getStart());
    deleteSelection();
}

void RivetTextEditor::deleteForward()
{
    if (selection.isEmpty() && selection.getStart() < text.length())
        selection = Range<int>(selection.getStart(), selection.getStart() + 1);
    deleteSelection();
}

void RivetTextEditor::paste()
{
    if (readOnly)
        return;
    const String clip = SystemClipboard::getTextFromClipboard().trim();
    if (clip.isNotEmpty())
        insertTextAtCaret(clip);
}

bool RivetTextEditor::firstBox(int start, int end, SkRect& box) const
{
    if (paragraph == nullptr || paragraph->paragraph == nullptr)
        return false;
    start = clampIndex(start);
    end = clampIndex(end);
    if (end <= start)
        return false;
    const auto boxes = paragraph->paragraph->getRectsForRange(unsigned(start), unsigned(end),
                                                              tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
    if (boxes.empty())
        return false;
    box = boxes.front().rect;
    return true;
}

float RivetTextEditor::caretX() const
{
    SkRect box;
    return caretIndex > 0 && firstBox(caretIndex - 1, caretIndex, box) ? box.fRight : 0.0f;
}

void RivetTextEditor::updateLayout()
{
    String shown = text;
    uint32_t colour = scaffold->findColour(kTextId);
    if (!hasKeyboardFocus(false) && text.isEmpty() && placeholder.isNotEmpty())
    {
        shown = placeholder;
        colour = placeholderColour;
    }

    // A caret move or a repeated relayout keeps the text as it is: the published paragraph (never
    // changed after publication) then stays; anything the layout depends on makes a new one.
    if (paragraph == nullptr || shown != laidOutText || colour != laidOutColour || textStyle.fontId != laidOutFontId)
    {
        auto next = std::make_shared<RivetParagraph>();
        next->reset(false, RivetReading::text); // the caret and the scrolling count from the left
        RivetTextStyle style = textStyle;
        style.size = kLayoutSize;
        style.colour = colour;
        next->addText(shown.toStdString(), style);
        next->layout(10000.0f);
        paragraph = next;
        std::atomic_store(&painter->paragraph, std::move(next));
        laidOutText = shown;
        laidOutColour = colour;
        laidOutFontId = textStyle.fontId;
    }

    if (shown.isEmpty())
        textOffset = {kMargin, 3.0f};
    else
    {
        // Keep the caret inside the box; once the whole text fits again, put it back at the margin.
        float x = textOffset.x;
        const float c = caretX();
        const float limit = float(getWidth() - 2 * border) - kMargin;
        const float t = paragraph->paragraph != nullptr ? paragraph->paragraph->getLongestLine() : 0.0f;
        if (x + c > limit)
            x = limit - c;
        else if (x + c < kMargin)
            x = kMargin - c;
        else if (x + t < limit)
            x = t > limit - kMargin ? limit - t : kMargin;
        textOffset = {x, 3.0f};
    }
    updateCaret();
}

void RivetTextEditor::updateCaret()
{
    auto d = painter->data.write();
    d->caretVisible = !readOnly && selection.isEmpty();
    d->textOffset[0] = textOffset.x;
    d->textOffset[1] = textOffset.y;
    const float w = float(getWidth()), h = float(getHeight()), b = float(border);
    d->box = SkRect::MakeLTRB(b, b, w - b, h - b);
    const float c = caretX(), x = textOffset.x, y = textOffset.y;
    d->caret = SkRect::MakeLTRB(c + x, b + y, c + x + 2, b + y + h - 2 * b - 6);

    SkRect box;
    if (firstBox(selection.getStart(), selection.getEnd(), box))
    {
        box.offset(x, y);
        d->selection = box;
    }
    else
        d->selection = SkRect::MakeEmpty();

    d->underlines.reset();
    for (const auto& range : underlines)
        if (firstBox(range.getStart(), range.getEnd(), box))
            d->underlines.addRect(
                SkRect::MakeLTRB(box.fLeft + x, box.fBottom - 2 + y, box.fRight + x, box.fBottom + y));
}

// ---- context menu

PopupMenu RivetTextEditor::makeContextMenu() const
{
    PopupMenu menu;
    using RivetInterfaceText::tr;
    menu.addItem(cutItem, tr("Cut"), !readOnly);
    menu.addItem(copyItem, tr("Copy"), !selection.isEmpty());
    menu.addItem(pasteItem, tr("Paste"), !readOnly);
    menu.addItem(deleteItem, tr("Delete"), !readOnly);
    menu.addSeparator();
    menu.addItem(selectAllItem, tr("Select All"), true);
    return menu;
}

void RivetTextEditor::menuItemChosen(int result, RivetTextEditor* editor)
{
    if (result <= 0 || editor == nullptr)
        return;
    switch (result)
    {
    case deleteItem:
        editor->deleteSelection();
        break;
    case cutItem:
        editor->copySelection();
        editor->deleteSelection();
        break;
    case copyItem:
        editor->copySelection();
        break;
    case pasteItem:
        editor->paste();
        break;
    case selectAllItem:
        editor->selectAll();
        break;
    default:
        break;
    }
}

// ---- mouse

void RivetTextEditor::mouseDown(const MouseEvent& e)
{
    if (selectAllWhenFocused)
        return;
    if (e.mods.isPopupMenu())
    {
        const Point<int> at = Desktop::getMousePosition();
        makeContextMenu().showMenuAsync(PopupMenu::Options()
                                            .withTargetComponent(this)
                                            .withTargetScreenArea(Rectangle<int>(at.x, at.y, 1, 1))
                                            .withMaximumNumColumns(1)
                                            .withStandardItemHeight(22),
                                        ModalCallbackFunction::forComponent(&RivetTextEditor::menuItemChosen, this));
        return;
    }
    moveCaretTo(getCharIndexForPoint(e.getPosition()), e.mods.isShiftDown());
}

void RivetTextEditor::mouseDrag(const MouseEvent& e)
{
    if (selectAllWhenFocused || e.mods.isPopupMenu())
        return;
    moveCaretTo(getCharIndexForPoint(e.getPosition()), true);
}

void RivetTextEditor::mouseUp(const MouseEvent& e)
{
    if (selectAllWhenFocused || e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;
    caretIndex = clampIndex(getCharIndexForPoint(e.getPosition()));
    restartBlink();
    updateLayout();
    markDirty();
}

void RivetTextEditor::mouseDoubleClick(const MouseEvent& e)
{
    const int clicks = e.getNumberOfClicks();
    if (clicks >= 3)
    {
        selectAll();
        return;
    }
    if (clicks != 2)
        return;
    if (paragraph == nullptr || paragraph->paragraph == nullptr || text.isEmpty())
    {
        selectAll();
        return;
    }
    const int at = clampIndex(getCharIndexForPoint(e.getPosition()));
    const auto word = paragraph->paragraph->getWordBoundary(unsigned(at));
    setCaretPosition(int(word.end));
    moveCaretTo(int(word.start), true);
}

// ---- keys

namespace
{
/// Pro Tools sends Command-V to the plug-in after it pasted the clipboard's text itself: the text
/// then already ends with the clipboard's.
bool isPasteProToolsHasDone(const KeyPress& key, const String& text)
{
    if (!isShortcut(key, 'V', ModifierKeys::commandModifier) || !PluginHostType().isProTools())
        return false;
    const String clip = SystemClipboard::getTextFromClipboard();
    const int n = clip.length();
    return n <= text.length() && text.substring(text.length() - n) == clip;
}

/// The editor keeps no undo history: the undo and redo keys are taken and change nothing, rather
/// than typing their letter into the field.
bool isUndoOrRedo(const KeyPress& key)
{
    const int cmd = ModifierKeys::commandModifier;
    return isShortcut(key, 'Z', cmd) || isShortcut(key, 'Y', cmd)
           || isShortcut(key, 'Z', cmd | ModifierKeys::shiftModifier);
}
} // namespace

bool RivetTextEditor::keyPressed(const KeyPress& key)
{
    if (isPasteProToolsHasDone(key, text))
        return false;
    if (readOnly)
        return readOnlyKeyPressed(key);
    if (moveCaretToEndByKey(key) || moveCaretByKey(key) || clipboardKeyPressed(key) || deletionKeyPressed(key))
        return true;
    if (isShortcut(key, 'A', ModifierKeys::commandModifier))
    {
        selectAll();
        return true;
    }
    if (isUndoOrRedo(key))
        return true;
    if (const std::optional<bool> consumed = escapeOrReturnPressed(key))
        return *consumed;

    // Typed characters.
    const juce_wchar c = key.getTextCharacter();
    if (c >= 0x20)
    {
        insertTextAtCaret(String::charToString(c));
        return true;
    }
    return false;
}

bool RivetTextEditor::readOnlyKeyPressed(const KeyPress& key)
{
    // A read-only field copies and selects, nothing else.
    if (isShortcut(key, 'C', ModifierKeys::commandModifier))
    {
        copySelection();
        return true;
    }
    if (isShortcut(key, 'A', ModifierKeys::commandModifier))
    {
        selectAll();
        return true;
    }
    return false;
}

bool RivetTextEditor::moveCaretToEndByKey(const KeyPress& key)
{
    // Command (without Control and Alt) with an arrow: to the ends.
    const int flags = flagsOf(key);
    const int code = key.getKeyCode();
    const bool shift = (flags & ModifierKeys::shiftModifier) != 0;
    const bool command = (flags & ModifierKeys::commandModifier) != 0;
    if (!command || (flags & ModifierKeys::ctrlModifier) != 0 || (flags & ModifierKeys::altModifier) != 0)
        return false;
    if (code == KeyPress::upKey || code == KeyPress::leftKey)
    {
        moveCaretTo(0, shift);
        return true;
    }
    if (code == KeyPress::downKey || code == KeyPress::rightKey)
    {
        moveCaretTo(text.length(), shift);
        return true;
    }
    return false;
}

bool RivetTextEditor::moveCaretByKey(const KeyPress& key)
{
    const int flags = flagsOf(key);
    if (commandKeysHeld(flags) > 1)
        return false;
    const int target = caretTargetOf(key);
    if (target < 0)
        return false;
    moveCaretTo(target, (flags & ModifierKeys::shiftModifier) != 0);
    return true;
}

int RivetTextEditor::caretTargetOf(const KeyPress& key) const
{
    const int flags = flagsOf(key);
    const int code = key.getKeyCode();
    const bool shift = (flags & ModifierKeys::shiftModifier) != 0;
    const bool ctrl = (flags & ModifierKeys::ctrlModifier) != 0;
    const bool alt = (flags & ModifierKeys::altModifier) != 0;
    const bool none = !ctrl && !alt && (flags & ModifierKeys::commandModifier) == 0;
    const int length = text.length();
    const bool words = paragraph != nullptr && paragraph->paragraph != nullptr;
    if (code == KeyPress::homeKey)
        return 0;
    if (code == KeyPress::endKey)
        return length;
    if (code == KeyPress::leftKey)
    {
        if (!ctrl && !alt) // at 0 the caret stays: the key is used all the same, never passed on
            return shift || selection.isEmpty() ? std::max(0, caretIndex - 1) : selection.getStart();
        if (words && caretIndex > 0)
            return int(paragraph->paragraph->getWordBoundary(unsigned(caretIndex - 1)).start);
        return 0; // at the start there is no word before the caret
    }
    if (code == KeyPress::rightKey)
    {
        if (!ctrl && !alt)
            return shift || selection.isEmpty() ? caretIndex + 1 : selection.getEnd();
        if (words && caretIndex < length)
            return int(paragraph->paragraph->getWordBoundary(unsigned(caretIndex)).end);
        return length;
    }
    if (none && (code == KeyPress::upKey || code == KeyPress::pageUpKey))
        return 0;
    if (none && (code == KeyPress::downKey || code == KeyPress::pageDownKey))
        return length;
    return -1;
}

bool RivetTextEditor::clipboardKeyPressed(const KeyPress& key)
{
    const int cmd = ModifierKeys::commandModifier;
    if (isShortcut(key, 'C', cmd) || isKey(key, KeyPress::insertKey, ModifierKeys::ctrlModifier))
    {
        copySelection();
        return true;
    }
    if (isShortcut(key, 'X', cmd) || isKey(key, KeyPress::deleteKey, ModifierKeys::shiftModifier))
    {
        copySelection();
        deleteSelection();
        return true;
    }
    if (isShortcut(key, 'V', cmd) || isKey(key, KeyPress::insertKey, ModifierKeys::shiftModifier))
    {
        paste();
        return true;
    }
    return false;
}

bool RivetTextEditor::deletionKeyPressed(const KeyPress& key)
{
    if (commandKeysHeld(flagsOf(key)) > 1)
        return false;
    if (key.getKeyCode() == KeyPress::deleteKey)
    {
        deleteForward();
        return true;
    }
    if (key.getKeyCode() == KeyPress::backspaceKey)
    {
        deleteBackward();
        return true;
    }
    return false;
}

std::optional<bool> RivetTextEditor::escapeOrReturnPressed(const KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool isEscape = code == KeyPress::escapeKey;
    const int flags = flagsOf(key);
    const int modifiers = ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier
                          | ModifierKeys::commandModifier;
    const bool isReturn = code == KeyPress::returnKey && (flags & modifiers) == 0;
    if (!isEscape && !isReturn)
        return std::nullopt;
    if (isEscape)
        escapePressed.emit();
    else
        returnPressed.emit();
    updateCaret();
    markDirty();
    return escapeAndReturnConsumed;
}

// ---- focus and frames

void RivetTextEditor::focusGained(FocusChangeType)
{
    if (selectAllWhenFocused)
    {
        setCaretPosition(0);
        moveCaretTo(text.length(), true);
    }
    restartBlink();
    updateLayout();
    dirty.store(true);
}

void RivetTextEditor::focusLost(FocusChangeType)
{
    underlines.clear();
    setCaretPosition(0);
    updateLayout();
    dirty.store(true);
}

bool RivetTextEditor::animate(bool force)
{
    const bool wasDirty = dirty.exchange(false);
    if (wasDirty || force || hasKeyboardFocus(false))
    {
        updateCaret();
        markDirty();
        return true;
    }
    return false;
}

// ---- juce::TextInputTarget

int RivetTextEditor::getTotalNumChars() const { return text.length(); }

int RivetTextEditor::getCaretPosition() const { return caretIndex; }

bool RivetTextEditor::isTextInputActive() const { return !readOnly && isEnabled(); }

Range<int> RivetTextEditor::getHighlightedRegion() const { return selection; }

void RivetTextEditor::setHighlightedRegion(const Range<int>& range)
{
    setCaretPosition(range.getStart());
    moveCaretTo(range.getEnd(), true);
}

void RivetTextEditor::setTemporaryUnderlining(const Array<Range<int>>& ranges)
{
    underlines = ranges;
    updateCaret();
    markDirty();
}

String RivetTextEditor::getTextInRange(const Range<int>& range) const
{
    return text.substring(clampIndex(range.getStart()), clampIndex(range.getEnd()));
}

void RivetTextEditor::insertTextAtCaret(const String& inserted)
{
    const int start = clampIndex(selection.getStart()), end = std::max(start, clampIndex(selection.getEnd()));
    text = text.substring(0, start) + inserted + text.substring(end);
    anchorMode = 0;
    setCaretPosition(start + inserted.length());
    textChanged.emit();
    updateLayout();
    markDirty();
}

Rectangle<int> RivetTextEditor::getCaretRectangleForCharIndex(int) const
{
    return {int(std::lround(caretX() + textOffset.x)), int(std::lround(float(border) + textOffset.y)), 2,
            int(std::lround(float(getHeight() - 2 * border - 6)))};
}

int RivetTextEditor::getCharIndexForPoint(Point<int> point) const
{
    if (paragraph == nullptr || paragraph->paragraph == nullptr)
        return 0;
    return paragraph->paragraph
        ->getGlyphPositionAtCoordinate(float(point.x) - (textOffset.x + float(border)),
                                       float(point.y) - (textOffset.y + float(border)))
        .position;
}

RectangleList<int> RivetTextEditor::getTextBounds(Range<int> range) const
{
    RectangleList<int> result;
    SkRect box;
    if (firstBox(range.getStart(), range.getEnd(), box))
    {
        box.offset(textOffset.x, textOffset.y);
        const int l = int(std::lround(box.fLeft)), t = int(std::lround(box.fTop));
        const int r = int(std::lround(box.fRight)), b = int(std::lround(box.fBottom));
        result.add(Rectangle<int>::leftTopRightBottom(l, t, r, b));
    }
    return result;
}

} // namespace juce
