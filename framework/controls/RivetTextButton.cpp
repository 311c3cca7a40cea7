/*
 * Runs a button that steps through one or more states, paints it with Skia, and lays out a row of
 * two such buttons. Clicks and keys end in setState(), which publishes the state's content through
 * an atomic shared pointer and writes the flags and levels into the painter's data. The painter
 * reads both afresh for each frame, drawing the background first and the content over it. Two
 * animation slots are shared by the button and its painter: slot 0 is the press pulse, slot 1 the
 * flash. animate() has to be called regularly, since it turns `dirty` and running animations into
 * a repaint request and computes the flash level.
 */
#include "framework/controls/RivetTextButton.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetShapeUnion.h"
#include "framework/graphics/RivetTextItem.h"

#include <algorithm>
#include <cmath>

namespace juce
{

// Each subpath is gathered in its own SkPath and appended to the result when the next one starts;
// the last one is appended by the flush() after the loop.
SkPath toSkPath(const Path& path)
{
    SkPath result;
    SkPath sub;
    bool open = false;
    auto flush = [&] {
        // False at the first move, when nothing has been gathered yet, so no empty subpath is
        // appended.
        if (open)
            result.addPath(sub, SkPath::kAppend_AddPathMode);
        sub = SkPath();
        open = false;
    };
    // JUCE's iterator walks the path's stream element by element (move, line, quad, cubic, close).
    for (Path::Iterator it(path); it.next();)
    {
        switch (it.elementType)
        {
        case Path::Iterator::startNewSubPath:
            flush();
            sub.moveTo(it.x1, it.y1);
            open = true;
            break;
        case Path::Iterator::lineTo:
            sub.lineTo(it.x1, it.y1);
            break;
        case Path::Iterator::quadraticTo:
            sub.quadTo(it.x1, it.y1, it.x2, it.y2);
            break;
        case Path::Iterator::cubicTo:
            sub.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
            break;
        case Path::Iterator::closePath:
            sub.close();
            break;
        }
    }
    flush();
    return result;
}

namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Comes from a local LookAndFeel_V4, so the tick does not follow the look and feel set on the
// button. The height passed here has no effect on the drawn size, because paintBackground()
// stretches the shape to its target box.
Path v4Tick()
{
    LookAndFeel_V4 v4;
    return v4.getTickShape(0.75f);
}

// m = 0 gives `from` and m = 1 gives `to`.
uint32_t interpolate(uint32_t from, uint32_t to, float m)
{
    return Colour(from).interpolatedWith(Colour(to), m).getARGB();
}
uint32_t overlay(uint32_t under, uint32_t over) { return Colour(under).overlaidWith(Colour(over)).getARGB(); }
} // namespace

// ---- painter

RivetTextButton::Painter::Painter(RivetSkiaComponent::Scaffold* s) : PainterBase(2), scaffold(s), tick(v4Tick())
{
    animations[0].setDuration(125.0f);
    animations[1].setDuration(500.0f);
    // The flash may be asked for before the first editor frame (a task button that needs attention at
    // once); the pulse may not, so a press pulse at construction time is never seen.
    animations[1].suppressNextStart.store(false);
}

// advanceAnimations() comes last, after the frame has taken its progress and smoothing values from
// the slots.
void RivetTextButton::Painter::paint(SkCanvas* canvas)
{
    const Data& d = *data.read().first;
    const float w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());

    const auto& pulse = animations[0];
    const bool pulsing = pulse.running.load();
    const float p0 = pulse.progress.load();
    // Goes from 0 to 1 and back to 0, rising faster than it falls: the inner sine reaches 0.5 at
    // p0 = 1/3, where the outer one peaks, and the remaining two thirds bring it back.
    const float bump = pulsing ? std::sin(kPi * std::sin(kPi * 0.5f * p0)) : 0.0f;

    const float target = d.on ? 1.0f : 0.0f;
    // While the pulse runs, the on/off level closes in on its target frame by frame: with a
    // coefficient of 0.8, a level of 0 heading for 1 becomes 0.2, then 0.36. Without a pulse it
    // snaps to the target, so setState() without animation changes the colours at once.
    const float v = pulsing && p0 < 1.0f ? target + pulse.smoothingCoefficient.load() * (smoothedOn - target) : target;
    smoothedOn = v;
    const float m = std::clamp(v, 0.0f, 1.0f);

    uint32_t fill = interpolate(scaffold->findColour(0), scaffold->findColour(2), m);
    uint32_t outline = interpolate(scaffold->findColour(1), scaffold->findColour(3), m);
    // Hover and focus tint whatever colour the state blend gave. With the constructor's defaults,
    // a transparent fill becomes 0x1A000000.
    if (d.hover || scaffold->focusState == 1)
    {
        fill = overlay(fill, scaffold->findColour(4));
        outline = overlay(outline, scaffold->findColour(5));
    }
    paintBackground(canvas, d, w, h, fill, outline);

    // The local shared_ptr keeps the content alive while it is drawn, even if setState() publishes
    // another meanwhile. It is null until the current state has data, and then only the background
    // appears.
    if (const std::shared_ptr<const ButtonData> c = std::atomic_load(&content))
        paintContent(canvas, d, *c, w, h, bump);

    advanceAnimations();
}

// Style 0 is a disc, 1 a rounded box, 2 a check box and 3 a plain rectangle; other values draw
// nothing. The check box ignores `fill` and `outline` and looks up text editor and toggle button
// colours instead.
void RivetTextButton::Painter::paintBackground(SkCanvas* canvas, const Data& d, float w, float h, uint32_t fill,
                                               uint32_t outline)
{
    SkPaint fillPaint;
    fillPaint.setAntiAlias(true);
    fillPaint.setColor(fill);
    SkPaint stroke;
    stroke.setAntiAlias(true);
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(1.0f);
    stroke.setColor(outline);

    switch (d.style)
    {
    case 0:
    {
        // The radius comes from the width alone, so the disc fits square bounds.
        canvas->drawCircle(w / 2, h / 2, w / 2, fillPaint);
        if (d.outlined)
        {
            const float rw = std::max(w - 0.5f, 0.0f) / 2, rh = std::max(h - 0.5f, 0.0f) / 2;
            canvas->drawCircle(rw + 0.25f, rh + 0.25f, rw, stroke);
        }
        break;
    }
    case 1:
    {
        const SkRect box = SkRect::MakeWH(w, h);
        canvas->drawRRect(SkRRect::MakeRectXY(box, 2, 2), fillPaint);
        // The inset is half the stroke width, which keeps the whole line inside the bounds.
        if (d.outlined)
            canvas->drawRRect(SkRRect::MakeRectXY(box.makeInset(0.5f, 0.5f), 2, 2), stroke);
        break;
    }
    case 2:
    {
        // The box side follows the height up to h = 20 and then stays at 16.5; at h = 16 it is 12
        // * 1.1 = 13.2.
        const float s = std::min(15.0f, 0.75f * h) * 1.1f;
        const float y0 = (h - s) / 2;
        const float x0 = d.checkAtRight ? w - 0.5f - s : 0.5f;
        if (d.outlined)
        {
            const bool focused = scaffold->focusState == 1;
            stroke.setColor(
                scaffold->findColour(focused ? TextEditor::focusedOutlineColourId : TextEditor::outlineColourId));
            stroke.setStrokeWidth(focused ? 2.0f : 1.0f);
            canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeLTRB(x0, y0, x0 + s, y0 + s), 2, 2), stroke);
        }
        if (d.on)
        {
            // Works on a copy because the transform changes the path, and `tick` must keep its
            // shape for later frames. A side of 16.5 leaves the tick 8.5 by 6.5; the max() calls
            // stop small boxes from giving a negative size.
            Path t = tick;
            t.applyTransform(t.getTransformToScaleToFit(
                Rectangle<float>(x0 + 4.0f, y0 + 5, std::max(s - 8, 0.0f), std::max(s - 10, 0.0f)), false));
            SkPaint tickPaint;
            tickPaint.setAntiAlias(true);
            tickPaint.setColor(scaffold->findColour(ToggleButton::tickColourId));
            canvas->drawPath(toSkPath(t), tickPaint);
        }
        break;
    }
    case 3:
        canvas->drawRect(SkRect::MakeWH(w, h), fillPaint);
        break;
    default:
        break;
    }
}

void RivetTextButton::Painter::paintContent(SkCanvas* canvas, const Data& d, const ButtonData& c, float w, float h,
                                            float bump)
{
    const int saved = canvas->getSaveCount();
    // Fades the content only, not the background. Drawing it through one layer fades it as a
    // whole, so overlapping parts do not show through each other. A state value of 0.5 at the
    // flash's lowest level of 0.35 gives 0.175, an alpha of 45.
    const float a = d.stateValue * d.flashLevel;
    if (a != 1.0f || d.shadow)
    {
        SkPaint layer;
        if (d.shadow)
        {
            const float sigma = SkBlurMask::ConvertRadiusToSigma(1.0f);
            // With no offset the shadow spreads evenly around the content.
            layer.setImageFilter(SkImageFilters::DropShadow(0, 0, sigma, sigma, 0x2B000000u, nullptr));
        }
        if (a != 1.0f)
            layer.setAlpha(U8CPU(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)));
        canvas->saveLayer(nullptr, &layer);
    }
    canvas->translate(d.contentOffset[0], d.contentOffset[1]);
    const float g = 1.0f + bump * d.pulseAmount;

    // Only one kind of content is drawn: a text line wins over shapes, and shapes over a
    // paragraph.
    if (c.textLine != nullptr)
        drawTextLine(canvas, *c.textLine, 0, 0, w, h, g);
    else if (c.shapes != nullptr)
    {
        const Rectangle<float> u = shapeListUnion(*c.shapes, EmptyShapeBox::skip);
        SkMatrix m = SkMatrix::Scale(g, g);
        // Centres the list at its scaled size: with w = 40, a union 20 wide and g = 1.1, it starts
        // at 20 - 11 = 9 and ends at 31. Only the union's size is used, so this holds for shapes
        // whose union starts at the origin.
        m.postTranslate(w / 2 - g * u.getWidth() / 2, h / 2 - g * u.getHeight() / 2);
        canvas->concat(m);
        c.shapes->draw(canvas);
    }
    else if (c.paragraph != nullptr)
    {
        if (g != 1.0f)
        {
            // Scales about the centre of the button, so the pulse does not shift the paragraph.
            canvas->translate(w / 2, h / 2);
            canvas->scale(g, g);
            canvas->translate(-w / 2, -h / 2);
        }
        c.paragraph->paintAligned(canvas, 1, 1, SkRect::MakeWH(w, h));
    }
    canvas->restoreToCount(saved);
}

// ---- button

RivetTextButton::RivetTextButton(unsigned int buttonId, unsigned int count)
    : id(buttonId),
      stateCount(std::max(count, 1u)),
      painter(std::make_shared<Painter>(scaffold.get())),
      states(stateCount),
      stateValues(stateCount, 1.0f)
{
    // Colours 0 and 1 are fill and outline when off, 2 and 3 the same when on, 4 and 5 the hover
    // and focus tints. setState() cannot take a single-state button past index 0, so its "on"
    // colours stay transparent.
    const bool multi = stateCount >= 2;
    const uint32_t defaults[6] = {0, 0, multi ? 0x66000000u : 0u, multi ? 0x40000000u : 0u, 0x1A000000u, 0};
    for (int i = 0; i < 6; ++i)
        scaffold->setColour(i, defaults[i]);
    setMouseClickGrabsKeyboardFocus(false);
    setPainter(painter);
    {
        auto d = painter->data.write();
        d->stateValue = stateValues[0];
        d->flashLevel = 1.0f;
    }
    painter->animations[1].finished.connect(&RivetTextButton::emitFlashFinished, this);
}

RivetTextButton::~RivetTextButton() = default;

// Ignores an index out of range. The pulse starts before the check for an unchanged index, so
// pressing a button that does not cycle still gives feedback. No signal is emitted here;
// plainClick() does that.
void RivetTextButton::setState(unsigned int index, bool animate)
{
    if (index >= stateCount)
        return;
    if (animate)
        painter->animations[0].start();
    if (index == currentState)
        return;
    currentState = index;
    std::atomic_store(&painter->content, states[index]);
    {
        auto d = painter->data.write();
        d->on = index != 0;
        d->stateValue = stateValues[index];
    }
    applyClickInterception();
}

// All states share one content object. The storeStateData() call then hands it to the painter,
// starts the pulse at most once and marks the button dirty.
void RivetTextButton::setAllStatesData(const std::string& text, const RivetTextStyle& style, bool animate)
{
    auto content = std::make_shared<ButtonData>();
    content->textLine = makeButtonTextLine(text, style);
    std::fill(states.begin(), states.end(), content);
    storeStateData(currentState, content, animate);
}

void RivetTextButton::setStateData(unsigned int index, const std::string& text, const RivetTextStyle& style,
                                   bool animate)
{
    if (index >= states.size())
        return;
    auto content = std::make_shared<ButtonData>();
    content->textLine = makeButtonTextLine(text, style);
    storeStateData(index, content, animate);
}

// Content for a state that is not current is only kept, and setState() publishes it later. The
// pulse starts in either case if `animate` is set.
void RivetTextButton::storeStateData(unsigned int index, std::shared_ptr<const ButtonData> content, bool animate)
{
    if (index >= states.size())
        return;
    states[index] = content;
    if (index == currentState)
        std::atomic_store(&painter->content, std::move(content));
    if (animate)
        painter->animations[0].start();
    dirty = true;
}

// The state added is index 0, at most once. Interception is updated at once because the button may
// already be in that state.
void RivetTextButton::addUnclickableState()
{
    if (std::find(unclickableStates.begin(), unclickableStates.end(), 0) == unclickableStates.end())
        unclickableStates.push_back(0);
    applyClickInterception();
}

// Has to run after every change of `currentState` or of the list. In a listed state, clicks pass
// through the button and its children to whatever lies behind.
void RivetTextButton::applyClickInterception()
{
    const bool listed =
        std::find(unclickableStates.begin(), unclickableStates.end(), int32_t(currentState)) != unclickableStates.end();
    setInterceptsMouseClicks(!listed, !listed);
    dirty = true;
}

void RivetTextButton::flash() { painter->animations[1].start(); }

std::unique_ptr<RivetTextLine> RivetTextButton::makeButtonTextLine(const std::string& text, const RivetTextStyle& style)
{
    auto line = std::make_unique<RivetTextLine>();
    line->alignment = 0;
    RivetControlPainter::addTextItem(*line, text, style);
    // Set last, once the line holds its text.
    line->ready.store(true);
    return line;
}

void RivetTextButton::mouseEnter(const MouseEvent&)
{
    painter->data.write()->hover = true;
    if (handCursor)
        setMouseCursor(MouseCursor::PointingHandCursor);
    hovering = true;
    if (tooltipsEnabled && !tooltipShown)
        showTooltip();
    dirty = true;
}

void RivetTextButton::mouseExit(const MouseEvent&) { resetInteraction(); }

void RivetTextButton::resetInteraction()
{
    hideTooltip();
    hovering = false;
    painter->data.write()->hover = false;
    setMouseCursor(MouseCursor());
    dirty = true;
}

void RivetTextButton::mouseDown(const MouseEvent& e)
{
    // A press on a button never leaves the keyboard focus on a control the user did not mean: it goes
    // back to the editor, unless the button itself is meant to take it.
    if (!(getWantsKeyboardFocus() && isEnabled()))
    {
        if (auto* editor = findParentComponentOfClass<AudioProcessorEditor>())
        {
            if (editor->getWantsKeyboardFocus() && editor->isEnabled())
                editor->grabKeyboardFocus();
            else
                Component::unfocusAllComponents();
        }
    }

    // The painter's own `hover` flag is left alone, so the tint stays through the press until
    // resetInteraction() clears it.
    hovering = false;
    hideTooltip();

    if (e.mods.isPopupMenu())
    {
        RivetComponentRules::forwardMouseDown(*this, e);
        return;
    }

    // The modifiers must match exactly: Command with Shift counts as a plain click. Command and
    // Alt clicks emit their signals without changing the state or starting the pulse.
    const int flags = modifierFlagsWithoutButtons(e.mods);
    if (flags == ModifierKeys::commandModifier)
        commandClicked.emit(id);
    else if (flags == ModifierKeys::altModifier)
        altClicked.emit(id);
    else
        plainClick();
}

// Shared by the mouse and the Return key. The state changes before the signal, so listeners
// receive the new index; with three states, a click in state 2 wraps to (2 + 1) % 3 = 0.
void RivetTextButton::plainClick()
{
    const unsigned int next = cycleOnClick ? (currentState + 1) % stateCount : currentState;
    setState(next, true);
    clicked.emit(currentState, id);
}

// Return needs an enabled button, while the focus keys work on a disabled one too. Tab moves on,
// and exactly Shift-Tab or a backtick moves back; other keys are left unhandled.
bool RivetTextButton::keyPressed(const KeyPress& key)
{
    if (isEnabled() && key.getKeyCode() == KeyPress::returnKey)
    {
        plainClick();
        return true;
    }
    if (key.getKeyCode() == KeyPress::tabKey)
    {
        moveKeyboardFocusToSibling(modifierFlagsWithoutButtons(key.getModifiers()) != ModifierKeys::shiftModifier);
        return true;
    }
    if (key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling(false);
        return true;
    }
    return false;
}

void RivetTextButton::focusGained(FocusChangeType) { dirty = true; }
void RivetTextButton::focusLost(FocusChangeType) { dirty = true; }

void RivetTextButton::resized()
{
    const float area = float(getWidth()) * float(getHeight());
    // Makes large buttons grow by a smaller share: 100 by 25 gives 5 / 50 = 0.1, so the content
    // peaks at 1.1 times its size. An empty button gets 0 rather than a division by zero.
    painter->data.write()->pulseAmount = area > 0.0f ? 5.0f / std::sqrt(area) : 0.0f;
}

// Returns whether a repaint is needed. `dirty` is used up by the call, while a running animation
// keeps asking for frames by itself.
bool RivetTextButton::animate(bool force)
{
    bool result = dirty || force || painter->animations[0].running.load() || painter->animations[1].running.load();
    dirty = false;
    const auto& flashSlot = painter->animations[1];
    if (flashSlot.running.load())
    {
        const float p = flashSlot.progress.load();
        const float angle = p == 1.0f ? kPi : p * kPi;
        const float c = std::cos(angle);
        // A single dip: 1 at p = 0, 0.35 at p = 0.5 and 1 again at p = 1, so the content never
        // vanishes completely.
        painter->data.write()->flashLevel = c * c * 0.65f + 0.35f;
        result = true;
    }
    painter->finishAnimationFrame();
    if (result)
        scaffold->dirty.store(true);
    return result;
}

void RivetTextButton::emitFlashFinished() { flashFinished.emit(id); }

// ---- row

RivetTextButtonRow::RivetTextButtonRow()
{
    for (int i = 0; i < 2; ++i)
    {
        auto b = std::make_shared<RivetTextButton>(unsigned(i), 2u);
        b->setVisible(true);
        addChild(b);
        b->setBounds(i * (buttonWidth + spacing), margin, buttonWidth, buttonHeight);
        buttons.push_back(std::move(b));
    }
    setSize(spacing + 2 * buttonWidth, 2 * margin + buttonHeight);
    // The row takes no clicks itself, so those in the gaps and margins pass through, while its
    // buttons still receive theirs.
    setInterceptsMouseClicks(false, true);
}

// `width` is for each button, not the row, and is raised to buttonWidth if smaller. Right to left
// mirrors only the positions: of two buttons, button 0 takes slot 1, and the ids and the order in
// `buttons` stay the same.
void RivetTextButtonRow::layOutButtons(int width, bool rightToLeft)
{
    const int w = std::max(width, buttonWidth);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const int slot = rightToLeft ? int(buttons.size() - 1 - i) : int(i);
        buttons[i]->setBounds(slot * (w + spacing), margin, w, buttonHeight);
    }
    // There is one gap fewer than there are buttons; the max() keeps an empty row from getting a
    // negative width.
    setSize(int(buttons.size()) * w + std::max(int(buttons.size()) - 1, 0) * spacing, 2 * margin + buttonHeight);
}

} // namespace juce
