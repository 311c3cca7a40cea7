/*
 * Lays out and draws the parts of a dialog: a stacked form, labelled fields and a clickable link.
 * The form keeps the elements it is given, adds them as children, stacks them by transforms when
 * resized and hands the same list to a traverser for Tab. Fields and links leave drawing to
 * painters, which shape text first and then place it by its measured bounds. A field's label size
 * is settled once at construction, whereas a link's text can change later and is reshaped at the
 * next paint after its flag is set.
 */
#include "framework/controls/RivetGenericForm.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkPaint.h"

#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetTextItem.h"

#include <algorithm>

namespace juce
{

// Places the text by its measured bounds, not its origin, so b.fLeft and b.fTop are subtracted.
// For a box from 0 to 100 and bounds starting at 2 with width 40, centring gives x = 30 - 2 = 28,
// and the text covers 30 to 70.
SkPoint drawAlignedText(SkCanvas* canvas, const std::string& text, const RivetTextStyle& style, int verticalMode,
                        SkPoint lt, SkPoint rb)
{
    RivetTextItem item;
    makeShapedTextBlob(item, text, style, SkPoint::Make(0, 0));
    const SkRect& b = item.bounds;
    const float width = rb.fX - lt.fX, height = rb.fY - lt.fY;
    float x;
    if (style.alignment == 1)
        x = lt.fX + (width - b.width()) / 2 - b.fLeft;
    else if (style.alignment == 2)
        x = rb.fX - b.fRight;
    else
        x = lt.fX - b.fLeft;
    const float y = verticalMode == 2 ? rb.fY - b.fBottom : lt.fY + (height - b.height()) / 2 - b.fTop;
    const SkPoint offset = SkPoint::Make(x, y);
    drawTextBlob(item, canvas, offset, SkRect::MakeEmpty());
    return offset;
}

// ---- form

RivetGenericForm::GenericFormFocusTraverser::GenericFormFocusTraverser(std::vector<std::shared_ptr<Component>> e)
    : elements(std::move(e))
{
}

Component* RivetGenericForm::GenericFormFocusTraverser::getDefaultComponent(Component*) { return nullptr; }

Component* RivetGenericForm::GenericFormFocusTraverser::getNextComponent(Component* current)
{
    return step(current, true);
}

Component* RivetGenericForm::GenericFormFocusTraverser::getPreviousComponent(Component* current)
{
    return step(current, false);
}

// Finds `current` by identity, then walks the list in a circle. If it is not in the list, the
// search starts at the first element going forward and at the last going backward.
Component* RivetGenericForm::GenericFormFocusTraverser::step(Component* current, bool forward) const
{
    const int n = int(elements.size());
    if (n == 0)
        return nullptr;
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (elements[size_t(i)].get() == current)
            at = i;
    int candidate;
    if (forward)
        candidate = at < 0 || at == n - 1 ? 0 : at + 1;
    else
        candidate = at <= 0 ? n - 1 : at - 1;
    // One pass at most: a form whose elements all refuse the focus has nothing to move to.
    for (int tried = 0; tried < n; ++tried)
    {
        Component* c = elements[size_t(candidate)].get();
        if (c != nullptr && c->getWantsKeyboardFocus() && c->isEnabled())
            return c;
        // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: with n =
        // 4, index 0 steps back to 3.
        candidate = forward ? (candidate + 1) % n : (candidate + n - 1) % n;
    }
    return nullptr;
}

// The form itself lets clicks through to whatever lies behind it; its children still receive
// theirs.
RivetGenericForm::RivetGenericForm() { setInterceptsMouseClicks(false, true); }

RivetGenericForm::~RivetGenericForm() = default;

void RivetGenericForm::setElements(std::vector<std::shared_ptr<Component>> given)
{
    // Runs from the last child down, because removing one shifts the indices after it.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
        removeChildComponent(i);
    children.clear();
    elements = std::move(given);
    for (const auto& element : elements)
    {
        // A null entry stays in `elements` but gets no child; step() passes over it too.
        if (element == nullptr)
            continue;
        if (auto rivet = std::dynamic_pointer_cast<RivetComponent>(element))
            children.push_back(rivet);
        addAndMakeVisible(*element);
    }
    markAllDirty();
}

std::unique_ptr<ComponentTraverser> RivetGenericForm::createKeyboardFocusTraverser()
{
    // The traverser gets its own copy of the list, which keeps the elements alive and does not
    // follow a later setElements().
    return std::make_unique<GenericFormFocusTraverser>(elements);
}

bool RivetGenericForm::isFloating(const Component& c)
{
    return bool(c.getProperties().getWithDefault("floating", false));
}

// Two passes, since the vertical offset depends on the total height. In a 300 x 200 form, children
// 200 x 20 and 100 x 30, both at (0, 10), give widest 200 and y = 70. The offsets are 50 across
// and int(130 * 0.38196602) = 49 down, so the second child appears at x = 50 + 50 = 100 and y = 10
// + 30 + 49 = 89.
void RivetGenericForm::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    // Children keep the bounds their owners gave them: x and y act as their own offsets, y as the gap
    // above them. The layout moves them with transforms only.
    const int count = getNumChildComponents();
    int widest = 0;
    for (int i = 0; i < count; ++i)
        if (const Component* c = getChildComponent(i); !isFloating(*c))
            widest = std::max(widest, c->getX() + c->getWidth());

    std::vector<AffineTransform> stacked;
    stacked.reserve(size_t(count));
    int y = 0;
    for (int i = 0; i < count; ++i)
    {
        const Component* c = getChildComponent(i);
        stacked.push_back(
            AffineTransform::translation(float(int(float(widest - c->getX() - c->getWidth()) * 0.5f)), float(y)));
        // A floating child is moved to the stack's current height as well, but adds nothing to it,
        // so the next child is placed as if it were absent.
        if (!isFloating(*c))
            y += c->getY() + c->getHeight();
    }
    const int vertical = goldenPlacement ? int(double(H - y) * 0.38196602) : 0;
    const int horizontal = int(float(W - widest) * 0.5f);
    for (int i = 0; i < count; ++i)
        getChildComponent(i)->setTransform(stacked[size_t(i)].translated(float(horizontal), float(vertical)));
}

// ---- labelled fields

namespace
{
/// The size, from 14 px down in half pixels to the least size, at which `label` fits `width`.
float labelSizeToFit(const std::string& label, float width)
{
    const float least = RivetLabelledFieldPainter::leastTextSize();
    float size = 14.0f;
    // The lower limit itself is returned without being measured: with a least size of 10, sizes 14
    // down to 10.5 are tried, then 10 is taken even if the label is still too wide.
    for (; size - 0.5f >= least; size -= 0.5f)
    {
        RivetTextItem item;
        makeShapedTextBlob(item, label, makeFont(0, 0xFFFFFFFFu, 0, 0xFF111111u, 0, size), SkPoint::Make(0, 0));
        if (item.bounds.width() <= width)
            break;
    }
    return size;
}

RivetTextStyle optionalTagStyle(int alignment)
{
    return makeFont(1, 0x88FFFFFFu, alignment, 0xFF111111u, 0, RivetLabelledFieldPainter::leastTextSize());
}

/// The room the label leaves for the "Optional" tag beside it: the tag and a gap of 4.
float roomForTag(const std::string& tag)
{
    RivetTextItem item;
    makeShapedTextBlob(item, tag, optionalTagStyle(0), SkPoint::Make(0, 0));
    return item.bounds.width() + 4.0f;
}
} // namespace

float RivetLabelledFieldPainter::leastTextSize()
{
    // Depends on the interface language at the time of the call.
    return std::max(10.0f, readableTextSize(RivetInterfaceText::language()));
}

// Members are initialised in the order the class declares them, and labelSize reads label,
// optional, labelBounds and optionalTag, so it must stay declared after all four. A tag 40 wide
// leaves the label 96 - 44 = 52. Read right to left, the box starts at 296 - 96 = 200.
RivetLabelledFieldPainter::RivetLabelledFieldPainter(RivetSkiaComponent::Scaffold* s, std::string text, bool opt)
    : scaffold(s),
      label(std::move(text)),
      optional(opt),
      labelBounds(RivetInterfaceText::rightToLeft() ? labelledFieldWidth - 96 : 0, 4, 96, 26),
      optionalTag(RivetInterfaceText::tr("Optional").toStdString()),
      rightToLeft(RivetInterfaceText::rightToLeft()),
      labelSize(labelSizeToFit(label, float(labelBounds.getWidth()) - (optional ? roomForTag(optionalTag) : 0.0f)))
{
}

void RivetLabelledFieldPainter::paint(SkCanvas* canvas)
{
    // The label starts where its language reads from (the right in Arabic, beside the field), the
    // tag stands at the other end.
    const SkPoint lt = SkPoint::Make(float(labelBounds.getX()), float(labelBounds.getY()));
    const SkPoint rb = SkPoint::Make(float(labelBounds.getRight()), float(labelBounds.getBottom()));
    if (optional)
        drawAlignedText(canvas, optionalTag, optionalTagStyle(rightToLeft ? 0 : 2), 1, lt, rb);
    drawAlignedText(canvas, label, makeFont(0, 0xFFFFFFFFu, rightToLeft ? 2 : 0, 0xFF111111u, 0, labelSize), 1, lt, rb);
}

// The base is built first, so `editor` can share the text editor it has just stored in
// `component`.
RivetTextEditorWithLabel::RivetTextEditorWithLabel(const std::string& label, bool optional)
    : RivetComponentWithLabel<RivetTextEditor>(std::make_shared<RivetTextEditor>(), label, optional),
      editor(component)
{
    editor->textStyle = makeFont(0, 0xFFFFFFFFu, 0, 0xFF111111u, 0, 18.0f);
}

// Gives up this second reference first; the base then releases `component`.
RivetTextEditorWithLabel::~RivetTextEditorWithLabel() { editor.reset(); }

// ---- link

std::function<void(const URL&)> RivetClickableLink::launcher = [](const URL& url) { url.launchInDefaultBrowser(); };

RivetClickableLink::Painter::Painter(RivetSkiaComponent::Scaffold* s)
    : scaffold(s),
      linkText(std::make_shared<const std::string>())
{
}

void RivetClickableLink::Painter::paint(SkCanvas* canvas)
{
    // The flag is cleared before the text is loaded. A setLink() arriving in between sets it again
    // and the next paint reshapes; in the opposite order that change could be lost.
    if (textChangedFlag.exchange(false))
    {
        const std::shared_ptr<const std::string> text = std::atomic_load(&linkText);
        makeShapedTextBlob(shapedText, text != nullptr ? *text : std::string(),
                           makeFont(2, 0xFFFFFFFFu, 1, 0xFF111111u, 0, 20.0f), SkPoint::Make(0, 0));
    }
    const float w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());
    const SkRect& b = shapedText.bounds;
    const int alignment = shapedText.style.alignment;
    // Undoes the bounds' own left offset, as drawAlignedText does: with w = 200, a left of 1 and a
    // width of 80, x is 59 and the text covers 60 to 140.
    const float x = alignment == 0 ? -b.fLeft : alignment == 2 ? w - b.fRight : w / 2 - b.fLeft - b.width() / 2;
    // Sits 2 above the exact centre; the underline is drawn 3 below the text's bounds.
    const float y = h / 2 - b.fTop - b.height() / 2 - 2;

    SkPaint line;
    line.setAntiAlias(true);
    line.setStyle(SkPaint::kStroke_Style);
    line.setStrokeWidth(2);
    line.setColor(0x55FFFFFFu);
    canvas->drawLine(x + b.fLeft, y + b.fBottom + 3, x + b.fRight, y + b.fBottom + 3, line);
    drawTextBlob(shapedText, canvas, SkPoint::Make(x, y), SkRect::MakeEmpty());
}

RivetClickableLink::RivetClickableLink() : painter(std::make_shared<Painter>(scaffold.get())) { setPainter(painter); }

RivetClickableLink::~RivetClickableLink() = default;

void RivetClickableLink::setLink(const std::string& text, const std::string& address)
{
    url = URL(String::fromUTF8(address.c_str()));
    // The text must be stored before the flag is raised: a painter that sees the flag then finds
    // the new text. The painter may still hold the old string, which its shared pointer keeps
    // alive.
    std::atomic_store(&painter->linkText, std::make_shared<const std::string>(text));
    painter->textChangedFlag.store(true);
    scaffold->dirty.store(true);
}

void RivetClickableLink::mouseMove(const MouseEvent&) { setMouseCursor(MouseCursor::PointingHandCursor); }

void RivetClickableLink::mouseDown(const MouseEvent&)
{
    // Calling an empty std::function would throw, so a cleared launcher makes the click do
    // nothing.
    if (!url.isEmpty() && launcher)
        launcher(url);
}

} // namespace juce
