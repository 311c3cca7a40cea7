/*
 * Builds and runs the preset list: foldable sections of rows, with reordering by drag outside the
 * factory section. A row sends its mouse events with the preset's uuid to its header, which
 * recalls the preset, asks for a menu or moves the preset through the controller. For layout the
 * list measures the rows, sizes the headers from them and then itself, and each resized stacks the
 * children. The shared controller holds the open state and the current and default preset, and its
 * signals carry changes back to the rows and headers.
 */
#include "framework/editor/presets/RivetPresetList.h"

#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"

#include "framework/editor/presets/RivetPresetFailure.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetSymbolGlyph.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace juce;

namespace
{
// Replaces the alpha the colour had; `alpha` runs from 0 to 255, so 0x40 is about a quarter
// opaque.
constexpr uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

/// Each of red, green and blue times `factor`, truncated; alpha 0xff.
uint32_t darkened(uint32_t colour, double factor)
{
    // Handles the 8 bits at `shift` and puts the result back in the same place: 0xFF times
    // 0.8333333 is 212.49, kept as 212. A factor from 0 to 1 keeps each channel inside its byte,
    // so none spills into its neighbour.
    auto channel = [&](int shift) { return uint32_t(double((colour >> shift) & 0xFF) * factor) << shift; };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

TNWChecked<unsigned> currentIndexOf(const RivetPresetController& controller)
{
    // Stays empty unless hasCurrentPreset is set, so an index without a current preset is not
    // passed on.
    TNWChecked<unsigned> current;
    if (controller.hasCurrentPreset)
        current = controller.currentPresetIndex;
    return current;
}
} // namespace

juce::String shownPresetName(const RivetPresetRecord& record)
{
    // The factory's "Default" is the one name translated here; a user's preset called "Default"
    // keeps its own text.
    if (record.sourceKind == presetSourceFactory && record.name == "Default")
        return RivetInterfaceText::tr(record.name);
    return record.name;
}

juce::String shownPresetName(const juce::String& name, const std::vector<RivetPresetRecord>& presets)
{
    // A preset from outside the factory set wins over a factory one of the same name: with both
    // kinds of "Default" in the list, the name stays untranslated.
    for (const RivetPresetRecord& r : presets)
        if (r.name == name && r.sourceKind != presetSourceFactory)
            return name;
    // Only factory presets can still match here, and the record overload decides whether to
    // translate. A name found nowhere comes back unchanged.
    for (const RivetPresetRecord& r : presets)
        if (r.name == name)
            return shownPresetName(r);
    return name;
}

// ---- row

RivetPresetElement::Painter::Painter(RivetSkiaComponent::Scaffold* s, int own)
    : scaffold(s),
      ownIndex(own),
      rightToLeft(RivetInterfaceText::rightToLeft())
{
}

void RivetPresetElement::Painter::paint(SkCanvas* canvas)
{
    const float w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());
    // Read right to left the row is mirrored: the selection's edge and the default's star at the
    // right (clear of the scroll bar), the text ending beside the star, as far from the left edge as
    // it otherwise ends from the right.
    const float scrollBar =
        scaffold->lookAndFeel != nullptr ? float(scaffold->lookAndFeel->getDefaultScrollbarWidth()) : 8.0f;
    // At width 300 with a scroll bar of 8, left to right puts the star at 4 to 28 and the text at
    // 28 to 292. Right to left the star takes 264 to 288 and the text 8 to 264, which is why
    // layoutForWidth subtracts the bar twice in that case.
    const float end = w - scrollBar;
    // ownIndex counts through the whole preset list, not within the section, so it can be compared
    // directly with the controller's indices held in the two atomics.
    if (ownIndex == currentIndex.load())
    {
        const uint32_t selection = scaffold->findColour(0x3000007);
        SkPaint fill;
        fill.setColor(selection);
        canvas->drawRect(SkRect::MakeWH(w, h), fill);
        fill.setColor(darkened(selection, 0.8333333));
        canvas->drawRect(rightToLeft ? SkRect::MakeLTRB(w - 4, 0, w, h) : SkRect::MakeWH(4, h), fill);
    }
    if (ownIndex == defaultIndex.load())
        drawGlyphInBox(canvas, "\xEE\xA4\x87", scaffold->findColour(0x3000005),
                       SkPoint::Make(rightToLeft ? end - 28 : 4, 0), SkPoint::Make(rightToLeft ? end - 4 : 28, 20),
                       18.0f); // U+E907
    // Keeps its own reference while drawing, so layoutForWidth may swap in a new paragraph
    // meanwhile. Before the first layout there is no text, and just the background and the star
    // are drawn.
    const std::shared_ptr<RivetParagraph> paragraph = std::atomic_load(&text);
    if (paragraph != nullptr && paragraph->layoutWidth.isValid() && paragraph->height().isValid())
        paragraph->paintAligned(canvas, 0, 0,
                                SkRect::MakeXYWH(rightToLeft ? scrollBar : 28, 1.25f, paragraph->layoutWidth.get(),
                                                 paragraph->height().get()));
}

RivetPresetElement::RivetPresetElement(std::shared_ptr<RivetPresetController> c, const RivetPresetRecord& r, unsigned i)
    : controller(std::move(c)),
      record(r),
      index(i),
      painter(std::make_shared<Painter>(scaffold.get(), int(i)))
{
    setPainter(painter);
    setWantsKeyboardFocus(true);
}

// The painter keeps a plain pointer to the scaffold, so it is detached before the element goes
// away.
RivetPresetElement::~RivetPresetElement() { setPainter(nullptr); }

// Sizes the row for `width` and returns its height, the text height plus 3. Text is laid out only
// when the width differs from the cached one.
int RivetPresetElement::layoutForWidth(int width)
{
    // A hit means the row still has the size the cache was made for, because a size change empties
    // the cache in resized. Width 0 matches the emptied cache as well and gives a height of 3
    // without a layout.
    if (width == cachedWidth)
    {
        setBounds(getX(), getY(), width, cachedTextHeight + 3);
        return cachedTextHeight + 3;
    }
    const uint32_t c = scaffold->findColour(0x3000005);
    auto paragraph = std::make_shared<RivetParagraph>();
    paragraph->reset(false);
    paragraph->addText(shownPresetName(record).toStdString(), makeFont(0, c, 0, 0, 0, 14.0f));
    if (record.note.isNotEmpty())
    {
        paragraph->addText("\xE2\x80\x89\xE2\x80\x93\xE2\x80\x89", makeFont(1, withAlpha(c, 0x40), 0, 0, 0, 14.0f));
        // Fainter than the name, yet at least 4.5:1 on the list and on the highlighted row, in both themes.
        paragraph->addText(record.note.toStdString(), makeFont(1, withAlpha(c, 0xA6), 0, 0, 0, 14.0f));
    }
    // Without a look and feel the bar counts as 8 pixels, the same fallback as in paint; if the
    // two differed, the text would no longer fit the column paint gives it.
    const int scrollBarWidth = scaffold->lookAndFeel != nullptr ? scaffold->lookAndFeel->getDefaultScrollbarWidth() : 8;
    // Read right to left the text keeps the scroll bar's width from the left edge too.
    paragraph->layout(float(width - scrollBarWidth * (painter->rightToLeft ? 2 : 1) - 28));
    const TNWChecked<float> height = paragraph->height();
    // A paragraph without a valid height counts as 0, which leaves a row 3 pixels high.
    const int textHeight = height.isValid() ? int(height.get()) : 0;
    const int rowHeight = textHeight + 3;
    // Sized first: a size change drops the cache through resized, and the layout just made is for
    // this size, so it is kept (otherwise every first layout would be thrown away at once).
    setBounds(getX(), getY(), width, rowHeight);
    cachedWidth = width;
    cachedTextHeight = textHeight;
    // Published in one step once the layout is complete; paint fetches it with the matching
    // atomic_load, so it cannot see a half-built paragraph.
    std::atomic_store(&painter->text, std::move(paragraph));
    return rowHeight;
}

// Connected to presetRecalled: every row gets the same index, and paint picks out the one row that
// equals it.
void RivetPresetElement::setCurrentPresetIndex(unsigned i) { painter->currentIndex.exchange(int(i)); }

void RivetPresetElement::updateDefaultPresetIndex()
{
    painter->defaultIndex.exchange(int(controller->defaultPresetIndex));
}

// Press and drag are both sent with false and just the release with true. The uuid is sent rather
// than the index, because the controller's list may have changed since the row was built.
void RivetPresetElement::mouseDown(const MouseEvent& e) { presetMouseEvent.emit(record.uuid.toStdString(), e, false); }

void RivetPresetElement::mouseDrag(const MouseEvent& e) { presetMouseEvent.emit(record.uuid.toStdString(), e, false); }

void RivetPresetElement::mouseUp(const MouseEvent& e) { presetMouseEvent.emit(record.uuid.toStdString(), e, true); }

// Left unhandled so that JUCE offers the key to the parent: from the row to the header, which
// declines too, and on to the list, which steps through the presets.
bool RivetPresetElement::keyPressed(const KeyPress&) { return false; }

void RivetPresetElement::resized()
{
    cachedWidth = 0;
    cachedTextHeight = 0;
}

// ---- drop overlay

RivetHeaderElement::DraggableElement::Painter::Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

// Draws in the overlay's own coordinates; handlePresetMouse converts the row positions before it
// sets indicatorY.
void RivetHeaderElement::DraggableElement::Painter::paint(SkCanvas* canvas)
{
    if (!indicatorVisible)
        return;
    SkPaint line;
    line.setAntiAlias(true);
    line.setStyle(SkPaint::kStroke_Style);
    line.setStrokeWidth(3);
    line.setColor(scaffold->findColour(0x3000001));
    canvas->drawLine(0, float(indicatorY), float(scaffold->bounds.getWidth()), float(indicatorY), line);
}

RivetHeaderElement::DraggableElement::DraggableElement(std::vector<std::shared_ptr<RivetPresetElement>> r)
    : rows(std::move(r)),
      painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
    // While a drag is on, the overlay covers the rows, so it must let the mouse through to them.
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    Component::setVisible(false);
}

RivetHeaderElement::DraggableElement::~DraggableElement() { setPainter(nullptr); }

// `i` counts within the section. With fewer than two rows there is nothing to reorder; then, or
// with an index past the rows, `dragging` stays false and handlePresetMouse does not ask for a
// drop target.
void RivetHeaderElement::DraggableElement::startDrag(unsigned i)
{
    if (rows.size() < 2 || i >= rows.size())
        return;
    draggedIndex = i;
    dragging = true;
    setVisible(true);
}

// Also runs after a plain click, where it just repeats the resting state. It clears draggedIndex
// and dragOffset, so dropTarget has to be asked before it.
void RivetHeaderElement::DraggableElement::endDrag()
{
    setVisible(false);
    dragging = false;
    draggedIndex = 0;
    dragOffset = {};
    painter->indicatorVisible = false;
}

// ---- header

RivetHeaderElement::Painter::Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

// Scales each channel towards black, or under theme 1 its distance from 255, which moves it
// towards white. With k = 0.8 a channel of 200 becomes 160, or 211 under theme 1 (255 - 0.8 * 55).
// Alpha is kept.
uint32_t RivetHeaderElement::Painter::adjusted(uint32_t colour, float k, int theme)
{
    auto channel = [&](int shift) {
        const float v = float((colour >> shift) & 0xFF);
        const float r = theme == 1 ? 255.0f - k * (255.0f - v) : k * v;
        return uint32_t(int(r)) << shift;
    };
    return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

void RivetHeaderElement::Painter::paint(SkCanvas* canvas)
{
    const float w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());
    const int theme = scaffold->lookAndFeel != nullptr ? scaffold->lookAndFeel->theme.load() : 0;
    const uint32_t b = scaffold->findColour(0x3000008);

    const SkPoint ends[2] = {SkPoint::Make(0, 0), SkPoint::Make(0, 20)};
    // The smaller the factor, the further the shade lies from the base colour: the strip gains
    // contrast from top to bottom, and the lines below, at 1 / 1.25, stand out most.
    const SkColor colours[2] = {adjusted(b, 1.0f / 1.1f, theme), adjusted(b, 1.0f / 1.15f, theme)};
    SkPaint strip;
    strip.setShader(SkGradientShader::MakeLinear(ends, colours, nullptr, 2, SkTileMode::kClamp));
    canvas->drawRect(SkRect::MakeWH(w, 20), strip);

    SkPaint line;
    line.setColor(adjusted(b, 1.0f / 1.25f, theme));
    // A closed header is 21 high, so this line lies directly under the 20 pixel strip. In an open
    // one it closes off the rows.
    if (!isLastSection)
        canvas->drawRect(SkRect::MakeLTRB(0, h - 1, w, h), line);
    if (open)
        canvas->drawRect(SkRect::MakeLTRB(0, 20, w, 21), line);

    // Read right to left the header is mirrored: its triangle at the right, clear of the scroll bar,
    // and the title ending beside it.
    const float scrollBar =
        scaffold->lookAndFeel != nullptr ? float(scaffold->lookAndFeel->getDefaultScrollbarWidth()) : 8.0f;
    // The max calls keep the box at least one pixel wide in a very narrow list: at width 10 with a
    // bar of 8, the left-to-right box is 20 to 21 instead of 20 to 2.
    const SkRect box = title.style.alignment == 2
                           ? SkRect::MakeLTRB(scrollBar, 0, std::max(w - scrollBar - 20, scrollBar + 1), 20)
                           : SkRect::MakeLTRB(20, 0, std::max(w - scrollBar, 21.0f), 20);
    if (title.blob != nullptr)
        drawTextBlob(title, canvas, SkPoint::Make(0, 0), box);
}

RivetHeaderElement::RivetHeaderElement(std::shared_ptr<RivetPresetController> c, unsigned section)
    : controller(std::move(c)),
      sectionIndex(section),
      painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
}

RivetHeaderElement::~RivetHeaderElement() { setPainter(nullptr); }

bool RivetHeaderElement::sectionIsOpen() const
{
    // A header whose section the controller no longer has counts as closed.
    return sectionIndex < controller->sections.size() && controller->sections[sectionIndex].expanded;
}

// Shows a state decided elsewhere and leaves the controller's flag alone. The height set here uses
// the rows' present sizes; layoutChanged then lets the list measure them again and set the final
// height.
void RivetHeaderElement::showOpen(bool open)
{
    for (const auto& row : rows)
        row->setVisible(open);
    const int height = open && !rows.empty() ? rows.back()->getBottom() : 20;
    setBounds(getX(), getY(), getWidth(), height);
    arrow.setState(open ? 1 : 0, false);
    painter->open = open;
    scaffold->dirty.store(true);
    layoutChanged.emit();
}

void RivetHeaderElement::toggleOpen()
{
    bool open = false;
    // The flag must be flipped before showOpen emits layoutChanged, because headerHeightForWidth
    // reads it from the controller; in the other order the list would be laid out for the old
    // state.
    if (sectionIndex < controller->sections.size())
    {
        auto& section = controller->sections[sectionIndex];
        section.expanded = !section.expanded;
        open = section.expanded;
    }
    showOpen(open);
}

void RivetHeaderElement::applySectionOpen(unsigned section)
{
    // The signal reaches every header, so each one picks out its own section.
    if (section == sectionIndex)
        showOpen(sectionIsOpen());
}

void RivetHeaderElement::mouseDown(const MouseEvent&)
{
    toggleOpen();
    scaffold->dirty.store(true);
}

bool RivetHeaderElement::keyPressed(const KeyPress&) { return false; }

void RivetHeaderElement::resized()
{
    // The mirrored triangle hangs from the right edge and has to follow the width. Left to right
    // it stays at 0, 0, where the list put it.
    if (RivetInterfaceText::rightToLeft())
    {
        const int scrollBar = getLookAndFeel().getDefaultScrollbarWidth();
        arrow.setBounds(std::max(getWidth() - scrollBar - 20, 0), 0, 20, 20);
    }
    // Rows start below the 20 pixel strip and its 1 pixel line. Hidden rows are stacked too, so
    // showOpen can take the last row's bottom as the open height.
    int y = 21;
    for (const auto& row : rows)
    {
        row->setBounds(0, y, row->getWidth(), row->getHeight());
        y = row->getBottom();
    }
    // The list makes the overlay after the rows, hence the null check. Starting at 20, it has a
    // row at y = 21 at 1 in its own coordinates.
    if (overlay != nullptr)
        overlay->setBounds(0, 20, getWidth(), std::max(getHeight() - 20, 0));
}

bool RivetHeaderElement::animate(bool force)
{
    bool running = false;
    // Each child's animate stands to the left of `||` so that it runs even after an earlier child
    // reported motion; swapped, the first moving child would hold up the rest.
    if (juce::RivetComponentRules::onVisibleWindow(*this) || force) // no window-system round trip
        for (const auto& child : children)
            running = child->animate(false) || running;
    // The arrow is animated even when the children are skipped, and the result tells whether
    // anything still moves.
    return arrow.animate(force) || running;
}

// Returns the gap the dragged row would drop into, from 0 (above the first row) to the row count
// (below the last), or nothing when the drop would change nothing or lies too low.
TNWChecked<unsigned> RivetHeaderElement::dropTarget() const
{
    TNWChecked<unsigned> none;
    const auto& r = overlay->rows;
    const unsigned d = overlay->draggedIndex;
    const int dy = overlay->dragOffset.y;
    if (d >= r.size())
        return none;
    const int top = r[d]->getY() + dy;
    unsigned i = 0;
    // Stops at the first row whose middle is level with or below the dragged row's top edge. With
    // the top below the last row's middle there is no such row, and so no target.
    while (i < r.size() && !(top <= r[i]->getY() + r[i]->getHeight() / 2))
        ++i;
    if (i == r.size())
        return none;
    // With 20 pixel rows at 21, 41 and 61, row 0 dragged down by 25 has its top at 46; row 1, with
    // its middle at 51, is found and the gap is 2. Row 2 dragged up by 25 has its top at 36 and
    // gets gap 1.
    const unsigned t = dy >= 0 ? i + 1 : i;
    // Gaps d and d + 1 border the dragged row itself, so dropping there would leave the order as
    // it is.
    if (t < d || t > d + 1)
        return t;
    return none;
}

// Handles a row's press, drag and release. Exceptions from the controller, such as a failed file
// write, end here as a message instead of passing through JUCE's mouse handling.
void RivetHeaderElement::handlePresetMouse(std::string key, const MouseEvent& event, bool isMouseUp)
{
    try
    {
        if (!isMouseUp)
        {
            // A menu press neither recalls the preset nor starts a drag.
            if (event.mods.isRightButtonDown() || event.mods.isCtrlDown())
            {
                menuRequested.emit(key);
                return;
            }
            // A row whose preset left the controller's list (a reload before the rebuild) does nothing.
            const TNWChecked<unsigned> found = controller->findPresetByKey(juce::String(key));
            if (!found.isValid())
                return;
            // Runs for the press and for each drag event, in the factory section too; just the
            // reordering below is limited to the other sections.
            controller->recallPresetByKey(key);
            if (isFactorySection || !event.mouseWasDraggedSinceMouseDown())
                return;
            // Turns the index in the whole list into one within the section. An index before the
            // section wraps round to a huge unsigned number, which startDrag refuses.
            if (!overlay->dragging)
                overlay->startDrag(found.get() - unsigned(firstPresetIndex));
            overlay->dragOffset = {0, int(std::nearbyint(event.position.y - event.mouseDownPosition.y))};
            const TNWChecked<unsigned> t = overlay->dragging ? dropTarget() : TNWChecked<unsigned>();
            if (t.isValid())
            {
                const unsigned target = t.get();
                // The line goes to the top edge of the row after the gap, or to the overlay's
                // bottom for the gap below the last row.
                overlay->painter->indicatorY = target < overlay->rows.size()
                                                   ? overlay->rows[target]->getY() - overlay->getY()
                                                   : overlay->getHeight();
                overlay->painter->indicatorVisible = true;
            }
            else
                overlay->painter->indicatorVisible = false;
            overlay->scaffold->dirty.store(true);
            return;
        }

        TNWChecked<unsigned> t;
        // Both the dragged index and the target are taken before endDrag resets the fields they
        // come from.
        unsigned dragged = overlay->draggedIndex;
        if (!isFactorySection && overlay->dragging)
            t = dropTarget();
        overlay->endDrag();
        if (t.isValid())
        {
            // The gap was counted with the dragged row still in place, so a move downwards lands
            // one lower: row 0 dropped in gap 2 ends at position 1 of the section.
            const unsigned target = t.get();
            // movePreset reloads: this list is replaced later, so nothing of it is touched after the call.
            controller->movePreset(unsigned(firstPresetIndex) + dragged, int(target > dragged ? target - 1 : target));
        }
    }
    catch (const std::exception& e)
    {
        // Ends the drag here too, so that a failure leaves no indicator behind.
        overlay->endDrag();
        RivetPresetFailure::show(e.what());
    }
}

// ---- list

RivetPresetComponent::RivetPresetComponent(std::shared_ptr<RivetPresetController> c) : controller(std::move(c))
{
    controller->presetRecalled.connect(&RivetPresetComponent::layoutRowsAndRepaint, this);

    const std::vector<RivetPresetSection> sections = controller->sections;
    for (unsigned k = 0; k < sections.size(); ++k)
    {
        const RivetPresetSection& section = sections[k];
        auto header = std::make_shared<RivetHeaderElement>(controller, k);
        header->isFactorySection = section.sourceKind == 0;
        header->firstPresetIndex = section.firstPreset;

        for (int p = section.firstPreset; p < section.firstPreset + section.presetCount; ++p)
        {
            // A section that claims more presets than the controller holds gets rows just for
            // those that exist.
            if (p < 0 || size_t(p) >= controller->presets.size())
                break;
            // The position in the whole preset list: the second row of a section that starts at 3
            // gets 4.
            const unsigned index = unsigned(header->firstPresetIndex) + unsigned(header->rows.size());
            auto row = std::make_shared<RivetPresetElement>(controller, controller->presets[size_t(p)], index);
            controller->presetRecalled.connect(&RivetPresetElement::setCurrentPresetIndex, row.get());
            controller->presetsChanged.connect(&RivetPresetElement::updateDefaultPresetIndex, row.get());
            // The signals report later changes only, so a new row is given the present default and
            // current index directly.
            row->painter->defaultIndex.exchange(int(controller->defaultPresetIndex));
            row->painter->currentIndex.exchange(int(currentIndexOf(*controller).get()));
            header->rows.push_back(row);
            row->presetMouseEvent.connect(&RivetHeaderElement::handlePresetMouse, header.get());
            header->addChild(row);
            row->setVisible(true);
        }

        // Made after the loop because the overlay copies the finished row list. The factory
        // section gets one as well, since handlePresetMouse calls endDrag on it at each release.
        header->overlay = std::make_unique<RivetHeaderElement::DraggableElement>(header->rows);

        const uint32_t textColour = header->scaffold->findColour(0x3000005);
        // The product's own section names read in the interface language (a user's own stay as they are).
        makeShapedTextBlob(header->painter->title, RivetInterfaceText::tr(section.name).toStdString(),
                           makeFont(0, textColour, RivetInterfaceText::rightToLeft() ? 2 : 0, 0, 0, 14.0f),
                           SkPoint::Make(0, 0));

        RivetTextButton& arrow = header->arrow;
        const RivetTextStyle glyphStyle = makeFont(3, textColour, 1, 0, 0, 13.0f);
        // Closed, the triangle points where the section's text reads from.
        arrow.setStateData(0, RivetInterfaceText::rightToLeft() ? "\xEE\xA0\x8C" : "\xEE\x84\x94", glyphStyle,
                           false);                                // U+E80C, U+E114 closed
        arrow.setStateData(1, "\xEE\x84\x93", glyphStyle, false); // U+E113 open
        arrow.setWantsKeyboardFocus(false);
        // The arrow's state is set by showOpen from the section's flag, so a click is not meant to
        // advance it as well.
        arrow.cycleOnClick = false;
        arrow.setBounds(0, 0, 20, 20);
        arrow.scaffold->setColour(2, 0);
        arrow.scaffold->setColour(4, 0);
        arrow.clicked.connect(&RivetHeaderElement::toggleOpen, header.get());
        header->addAndMakeVisible(arrow);

        // Sets the first state once the rows and the arrow's glyphs are there. layoutChanged is
        // connected further down, so this does not yet lay out the whole list.
        header->applySectionOpen(k);
        controller->sectionExpanded.connect(&RivetHeaderElement::applySectionOpen, header.get());
        header->painter->isLastSection = k + 1 == controller->sections.size();
        // addChildComponent leaves the overlay hidden until startDrag shows it. Factory rows
        // cannot be dragged, so their overlay is not attached.
        if (!header->isFactorySection)
            header->addChildComponent(*header->overlay);
        header->setInterceptsMouseClicks(true, true);
        header->setWantsKeyboardFocus(true);

        headers.push_back(header);
        addChild(header);
        header->setVisible(true);
        header->layoutChanged.connect(&RivetPresetComponent::layoutRows, this);
    }
}

RivetPresetComponent::~RivetPresetComponent() = default;

// Lays out the rows of an open section and adds up their heights. Two rows of 20 give 62: the
// strip and its line take 21, the rows 40, and the last pixel is left for the line at the bottom.
// Closed, a header is 21 high and its rows are not measured.
int RivetPresetComponent::headerHeightForWidth(RivetHeaderElement& header, int width)
{
    const auto& sections = header.controller->sections;
    if (header.sectionIndex >= sections.size() || !sections[header.sectionIndex].expanded)
        return 21;
    int h = 20;
    for (const auto& row : header.rows)
        h += row->layoutForWidth(width);
    return h + 2;
}

// Works from the inside out: rows are measured before their header is sized, and headers before
// the list, because each resized stacks its children by the heights they have at that moment.
void RivetPresetComponent::layoutRows()
{
    const int width = getWidth();
    int total = 0;
    for (const auto& header : headers)
    {
        const int h = headerHeightForWidth(*header, width);
        header->setBounds(header->getX(), header->getY(), width, h);
        total += h;
    }
    setBounds(getX(), getY(), width, total);
}

void RivetPresetComponent::layoutRowsAndRepaint()
{
    layoutRows();
    markAllDirty();
}

void RivetPresetComponent::resized()
{
    int y = 0;
    for (const auto& header : headers)
    {
        header->setBounds(0, y, header->getWidth(), header->getHeight());
        y = header->getBottom();
    }
}

// Steps through the whole preset list across section borders, closed sections included. At either
// end, or without a current preset, it returns false and the key stays unhandled; there is no
// wrap-around.
bool RivetPresetComponent::keyPressed(const KeyPress& key)
{
    const int code = key.getKeyCode();
    const TNWChecked<unsigned> current = currentIndexOf(*controller);
    if (code == KeyPress::downKey || code == KeyPress::rightKey)
    {
        if (current.isValid() && current.get() + 1 < controller->presets.size())
            return controller->recallPreset(current.get() + 1, 1, true);
        return false;
    }
    if (code == KeyPress::upKey || code == KeyPress::leftKey)
    {
        if (current.isValid() && current.get() > 0)
            return controller->recallPreset(current.get() - 1, 1, true);
        return false;
    }
    return false;
}
