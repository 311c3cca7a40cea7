/*
 * Runs a control that steps a parameter through numbered choices or offers them in a popup menu.
 * Presses, arrow zones and keys end in stepUp, stepDown or showChoiceMenu, and value changes come
 * back through valueChanged, which refreshes the tooltip and an open menu. Pointer and keyboard
 * gestures are counted separately: a press or key that steps opens one, and the matching release
 * closes it. The nested painter draws arrows, box and label from the displayed value, and learns
 * of hover and presses through an atomic arrow number and shared animation slots. Menus are
 * asynchronous, so openMenuCount tracks them until choiceMenuFinished has run for each.
 */
#include "framework/controls/RivetIndexedControl.h"

#include "platform/skia/core/SkEffects.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetArgb.h"
#include "framework/controls/RivetControlKind.h"
#include "framework/controls/RivetShapeUnion.h"
#include "framework/graphics/RivetDrawableCustomComponent.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetParameterText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace juce
{

namespace
{
// Slot numbers join the two halves of the control: the input methods start these animations and
// the painter reads their progress.
constexpr int pressPulseSlot = 2;
constexpr int arrowHoverSlot = 4;
// A hold longer than this gets a second pulse on release; after a shorter one the pulse of the
// press stands alone.
constexpr int64_t pulseAfterMs = 250;
// Measured from the mouse press, not from the moment the menu appeared.
constexpr int64_t dismissResetWindowMs = 499;

/// The link groups of a description: any of the three click-link groups set.
bool hasLinkGroup(const RivetParameterDescription& d)
{
    return d.clickLinkGroup != 0 || d.clickLinkShiftGroup != 0 || d.clickLinkCommandGroup != 0;
}
} // namespace

// ---- the drawn label

void findChoiceLabelDrawing(RvDrawingShapeList& out, RvDrawingJSON& drawing, int parameterIndex, int choice,
                            int language, int theme)
{
    const std::string tag = RivetLanguage::toLanguageTag(language);
    // Translations must be merged before document() is called, so that the lookup below sees them.
    if (language != 0)
        drawing.mergeTranslationsOnce();
    const std::string style = theme == 1 ? "dark" : "default";
    const RvDrawingJSON::Document document = drawing.document();
    const std::string index = std::to_string(parameterIndex);
    const std::string choiceKey = std::to_string(choice);
    // The path uses decimal text keys: choice 3 of parameter 12 is looked up under "12", then "3".
    const nlohmann::json& entry = rvLookup(*document, {"param-string-translations", index, choiceKey});
    // The list is replaced as a whole. Callers take an empty one to mean that the choice has no
    // drawing and fall back to text.
    out = RvDrawingData::readDrawingData(rvLanguageList(entry, tag), style, {});
}

// ---- painter

RivetIndexedControl::ControlPainter::ControlPainter(std::shared_ptr<const RivetParameterDescription> row,
                                                    float displayed, Rectangle<float> box, int index)
    : RivetControl::Painter(7, std::move(row), displayed),
      valueBox(box),
      parameterIndex(index)
{
}

RivetIndexedControl::ControlPainter::~ControlPainter() = default;

// Works out the choice and two levels, pulse and on, then hands them to the drawing methods. The
// label comes last so that it lies over the box fill.
void RivetIndexedControl::ControlPainter::paintContent(SkCanvas* canvas, const Data& data)
{
    const float v = data.displayedValue;
    // The cast on the next line truncates, so a 2.9999 left by the conversion would show choice 2
    // unless it is snapped first.
    const float plain = snapToDisplayPrecision(parameterIndex, plainFromNormalised(parameterIndex, v));
    const int choice = int(plain);
    const uint32_t rgb = parameterColourFor(*description, data.theme);

    // The exchange clears the flag before the lookup, so a change that arrives meanwhile sets it
    // again and is picked up by the next paint. The flag is the sole trigger here: a new language
    // or theme reaches the label only once it is set.
    if (valueChanged.exchange(false))
        findChoiceLabelDrawing(choiceLabel, *drawingDocument, parameterIndex, choice, data.language, data.theme);

    if (RivetControlType::hasStepArrows(description->controlType))
        paintArrows(canvas, rgb);

    // These are the resting values: no growth, and a fade that has already finished.
    float pulse = 0.0f, d = 1.0f;
    auto& press = animations.at(pressPulseSlot);
    if (press.running.load())
    {
        const float p = press.progress.load();
        // Half a sine wave: 0 at the start, 1 at half progress and back to 0 at the end, so the
        // box swells and returns without a jump.
        pulse = std::sin(MathConstants<float>::pi * p);
        d = p;
    }
    float on;
    // A momentary control fades along a square root, fast at first when filling: at progress 0.25
    // a press is already at 0.5, while a release has only come down to about 0.87. Other controls
    // switch at once.
    if (description->momentary == 1)
        on = choice != 0 ? std::sqrt(d) : std::sqrt(1.0f - d);
    else
        on = choice != 0 ? 1.0f : 0.0f;

    // The standard look fills a momentary button's body while it is held, not as it springs back.
    const bool released = description->lookVariant == RivetLook::standard && description->momentary == 1 && choice == 0;
    paintBox(canvas, rgb, pulse, released ? 0.0f : on);
    paintLabel(canvas, data, rgb, choice, pulse);
}

void RivetIndexedControl::ControlPainter::paintArrows(SkCanvas* canvas, uint32_t rgb)
{
    const RivetTextStyle style = makeFont(3, rgb, 1, 0xFF111111u, 0, 18.0f);
    // The outlines are cached untransformed; position and hover scale are applied to copies
    // further down.
    if (!arrowGlyphsBuilt)
    {
        // The two arrow glyphs of the symbol font as outlines, built once: the size never changes.
        const SkUnichar glyphs[2] = {0xE80C, 0xE80D};
        for (int k = 0; k < 2; ++k)
            style.font.getPath(style.font.unicharToGlyph(glyphs[k]), &arrowGlyphs[k]);
        arrowGlyphsBuilt = true;
    }
    const float X = valueBox.getX(), Y = valueBox.getY(), W = valueBox.getWidth(), H = valueBox.getHeight();
    // Arrows outside the box stand far enough from it that, grown by half under the pointer, they
    // keep clear of the focus ring around the box.
    const bool inside = description->controlType == RivetControlType::slowArrowStepper;
    // Just the centres of these strips matter, since the glyphs are centred on them. For a box at
    // x 40 and 60 wide, outside arrows centre on 31 and 109, inside ones on 46 and 94.
    const SkRect rects[2] = {
        inside ? SkRect::MakeLTRB(X + 4, Y, X + 8, Y + H) : SkRect::MakeLTRB(X - 11, Y, X - 7, Y + H),
        inside ? SkRect::MakeLTRB(X + W - 8, Y, X + W - 4, Y + H) : SkRect::MakeLTRB(X + W + 7, Y, X + W + 11, Y + H)};

    auto& hoverSlot = animations.at(arrowHoverSlot);
    const int32_t hovered = hoveredArrow.load();
    // Arrow 1 is the left one and 2 the right one; 0 stands for no arrow, which is why the glyph
    // and strip arrays are read at k - 1.
    for (uint8_t k = 1; k <= 2; ++k)
    {
        const float target = hovered == k ? 1.0f : 0.0f;
        float h = arrowHover[k];
        // While the animation runs, the level closes part of its distance to the target on each
        // paint. With a coefficient of 0.8 it goes from 0 to 0.2, then 0.36. Once the animation
        // has ended it jumps to the target, so no remainder is left.
        if (hoverSlot.running.load() && hoverSlot.progress.load() != 1.0f)
            h = target + hoverSlot.smoothingCoefficient.load() * (h - target);
        else
            h = target;
        arrowHover[k] = h;

        // A copy, because transform() changes the path in place and the cached outline has to stay
        // as built.
        SkPath glyph = arrowGlyphs[k - 1];
        const SkRect g = glyph.getBounds();
        const SkRect& r = rects[k - 1];
        SkMatrix m = SkMatrix::Translate(r.centerX() - g.centerX(), r.centerY() - g.centerY());
        SkMatrix scale;
        const float s = 1.0f + 0.5f * h;
        scale.setScale(s, s, r.centerX(), r.centerY());
        // The scale is applied after the move and about the strip's centre, so the arrow grows on
        // the spot, up to 1.5 times its size.
        m.postConcat(scale);
        glyph.transform(m);
        SkPaint paint;
        paint.setAntiAlias(true);
        // At rest at least 3:1 against the panel in both themes (a quarter of the colour was 1.5:1);
        // the pointer over an arrow grows it and makes it whole.
        paint.setColor(argbWithAlphaf(rgb, 0.8f + 0.2f * h));
        canvas->drawPath(glyph, paint);
    }
}

void RivetIndexedControl::ControlPainter::paintBox(SkCanvas* canvas, uint32_t rgb, float pulse, float on) const
{
    const float r = description->cornerRadius;
    // The pulse pushes each side out by up to 3 pixels while the centre stays put: at pulse 0.5 a
    // 60 by 20 box is drawn 63 by 23, moved 1.5 left and up. The corner radius does not grow with
    // it.
    const SkRRect box =
        SkRRect::MakeRectXY(SkRect::MakeXYWH(valueBox.getX() - 3.0f * pulse, valueBox.getY() - 3.0f * pulse,
                                             std::max(valueBox.getWidth() + 6.0f * pulse, 0.0f),
                                             std::max(valueBox.getHeight() + 6.0f * pulse, 0.0f)),
                            r, r);
    auto fill = [&](uint32_t colour) {
        SkPaint p;
        p.setAntiAlias(true);
        p.setColor(colour);
        canvas->drawRRect(box, p);
    };
    auto stroke = [&](uint32_t colour) {
        SkPaint p;
        p.setAntiAlias(true);
        p.setStroke(true);
        p.setStrokeWidth(1.0f);
        p.setColor(colour);
        canvas->drawRRect(box, p);
    };
    const bool momentary = description->momentary == 1;
    const bool button = description->controlType == RivetControlType::button;
    // Two values are required because the body can show just on and off; a stepper with more
    // choices is left unfilled in the standard look.
    const bool twoState =
        (button || description->controlType == RivetControlType::pressStepper) && description->valueCount == 2.0f;
    switch (description->lookVariant)
    {
    case RivetLook::standard:
        // A two-state button or stepping control shows its state by its body, which fills while it
        // is on (a momentary one while it is pressed): its label may then be its name.
        if (twoState && on != 0.0f)
            fill(argbWithAlphaf(rgb, on));
        break;
    // A momentary control keeps a half-strength outline and fills to at most 30 percent. A button
    // has either a fill or, when fully off, a faint outline. Any other kind gets the outline
    // alone, whatever its state.
    case RivetLook::buttonOutlined:
        if (momentary)
        {
            stroke(argbWithAlpha(rgb, 0x80));
            fill(argbWithAlphaf(rgb, 0.3f * on));
        }
        else if (button)
        {
            fill(argbWithAlphaf(rgb, on));
            if (on == 0.0f)
                stroke(argbWithAlpha(rgb, 0x26));
        }
        else
            stroke(argbWithAlpha(rgb, 0x80));
        break;
    case RivetLook::buttonFilled:
        if (button)
        {
            // The outline fades out as the body fills in: at on = 0.5 it is down to a quarter
            // strength, and when fully on it is gone.
            stroke(argbWithAlphaf(rgb, (1.0f - on) * 0.5f));
            fill(argbWithAlphaf(rgb, on));
            // Two passes of the same translucent colour compound: at on = 0.5 the body covers
            // 0.75. At 0 and 1 the second pass changes nothing inside the box.
            fill(argbWithAlphaf(rgb, on));
        }
        else
            fill(argbWithAlpha(rgb, 0xFF));
        break;
    case RivetLook::buttonSolidEdged:
    {
        // The body is solid in both states, so this look does not show the state; the soft dark
        // edge goes over the fill to set it off.
        fill(argbWithAlpha(rgb, 0xFF));
        SkPaint p;
        p.setAntiAlias(true);
        p.setStroke(true);
        p.setStrokeWidth(1.0f);
        p.setColor(0x2B000000u);
        p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(0.5f)));
        canvas->drawRRect(box, p);
        break;
    }
    case RivetLook::buttonFilledWhileOn:
        // When off, nothing is drawn for the box, and the label stands alone.
        if (button && on != 0.0f)
            fill(argbWithAlphaf(rgb, on));
        break;
    case RivetLook::buttonDarkenedWhileOn:
        if (button)
        {
            uint32_t c = rgb;
            if (on != 0.0f)
            {
                // Each channel is scaled by itself so that no bits spill into its neighbour: 200
                // becomes 142. Any level above 0 darkens fully, so there is no fade here.
                const auto channel = [&](int shift) { return uint32_t(float((rgb >> shift) & 0xFF) * 0.71428573f); };
                c = (channel(16) << 16) | (channel(8) << 8) | channel(0);
            }
            fill(argbWithAlpha(c, 0xFF));
        }
        break;
    case RivetLook::buttonMomentaryFaint:
        if (momentary)
        {
            // Same scheme as the momentary case of the outlined look, with the outline at about a
            // quarter strength instead of half.
            stroke(argbWithAlpha(rgb, 0x40));
            fill(argbWithAlphaf(rgb, 0.3f * on));
        }
        break;
    default:
        break;
    }
}

void RivetIndexedControl::ControlPainter::paintLabel(SkCanvas* canvas, const Data& data, uint32_t rgb, int choice,
                                                     float pulse)
{
    const float X = valueBox.getX(), Y = valueBox.getY(), W = valueBox.getWidth(), H = valueBox.getHeight();
    if (choiceLabel.shapes.empty())
    {
        // The text of the choice; a host value outside the choices shows the nearest one's label.
        const char* label = valueLabel(*description, float(choice));
        // Without a drawing or a text for the value, the box stays blank.
        if (label == nullptr)
            return;
        RivetParagraph paragraph;
        paragraph.reset(true);
        paragraph.addText(label, makeFont(0, argbWithAlpha(rgb, 0xFF), 1, 0xFF111111u, 0, 14.0f));
        paragraph.layout(W);
        paragraph.paintAligned(canvas, 1, 1, SkRect::MakeLTRB(X, Y, X + W, Y + H));
        return;
    }
    const Rectangle<float> u = shapeListUnion(choiceLabel, EmptyShapeBox::usePathBounds);
    const float s = 1.0f + 0.15f * pulse;
    // Centres the drawing and scales it about the centre of the box. With the box at x 10, 60
    // wide, and a drawing 20 wide, the offset is 30 at rest; at full pulse s is 1.15 and the
    // offset 1.15 * 30 - 0.15 * 40 = 28.5, which keeps the middle at 40. The union gives just the
    // size, so shapes are placed as if they started at their own origin.
    const SkMatrix m = SkMatrix::MakeAll(s, 0, s * (X + (W - u.getWidth()) / 2) + (1 - s) * (X + W / 2), 0, s,
                                         s * (Y + (H - u.getHeight()) / 2) + (1 - s) * (Y + H / 2), 0, 0, 1);
    const int saved = canvas->getSaveCount();
    canvas->save();
    canvas->concat(m);
    // A fully disabled control keeps its label at 75 percent.
    choiceLabel.alpha = 1.0f - 0.25f * data.disabledLevel;
    choiceLabel.draw(canvas);
    canvas->restoreToCount(saved);
}

// ---- control

RivetControl::Options RivetIndexedControl::optionsFor(const RivetParameterDescription& d)
{
    Options o;
    // handleKey gives Return its own meaning for these two kinds.
    o.entryKind = d.momentary == 1 ? 0 : 2;
    o.wrapAround = true;
    // The gesture is opened by stepFromPress, once it is known that the press steps; a press that
    // opens the menu needs none.
    o.gestureOnPress = false;
    o.invertWheel = true;
    o.ignoreKeyRepeat = true;
    setTapOptions(o, d);
    return o;
}

RivetIndexedControl::RivetIndexedControl(::RivetAudioParameter* p, unsigned int index)
    : RivetIndexedControl(p, index, tableRow(index))
{
}

RivetIndexedControl::RivetIndexedControl(::RivetAudioParameter* p, unsigned int index, RivetParameterDescription record)
    : RivetIndexedControl(p, index, givenRow(index, std::move(record)))
{
}

// Both public constructors end here with a row already made. It is passed to the base without a
// move because valueBox, the body and the painter still read it afterwards.
RivetIndexedControl::RivetIndexedControl(::RivetAudioParameter* p, unsigned int index,
                                         std::shared_ptr<const RivetParameterDescription> row)
    : RivetControl(p, index, optionsFor(*row), row, KindPainter{}),
      valueBox(row->activeBounds)
{
    const int x = int(valueBox.getX()), y = int(valueBox.getY());
    const int w = int(valueBox.getWidth()), h = int(valueBox.getHeight());
    // The anchor is the value box with 6 pixels added above and below, and stays invisible;
    // showChoiceMenu uses it as the target area, which keeps the menu off the box. A box at y 30,
    // 20 high, gives an anchor from 24 to 56.
    menuAnchor.setBounds(x, y - 6, std::max(w, 0), std::max(h + 12, 0));
    addChildComponent(menuAnchor);

    // The arrows act on the row of the value box only: the label under it, or the ground above it,
    // steps nothing.
    const float e = description.controlType == RivetControlType::slowArrowStepper ? 22.0f : 12.0f;
    const float y0 = valueBox.getY(), rowHeight = valueBox.getHeight();
    // The zones reach from the control's outer edge to e pixels inside the box. With the box at x
    // 20, 60 wide, and e = 12, the left zone covers 0 to 32 and the right one 68 to 100, leaving
    // 32 to 68 for the menu.
    leftArrowZone = {0.0f, y0, valueBox.getX() + e, rowHeight};
    rightArrowZone = {valueBox.getX() + valueBox.getWidth() - e, y0, valueBox.getX() + e, rowHeight};

    controlPainter = std::make_shared<ControlPainter>(descriptionRow, displayedValue.load(), valueBox, int(index));
    finishConstruction(controlPainter);

    // A button whose body is its box (look 4 fills it while on, look 5 is the power button) is ringed
    // all round; a box that nearly fills a low control gets the bracket open to the left. A ring in a
    // strip of neighbours with names beside them, or between arrows, keeps close to its box (a pixel
    // out, a pixel wide): it crosses no name, nor an arrow even as the pointer grows it.
    RivetFocusRing::Data& ring = *focusRingData;
    // Low means that less than 10 pixels of height are left beside the box: a control 28 high with
    // a box of 20 counts, one of 30 does not.
    const bool lowControl = description.bounds.getHeight() - valueBox.getHeight() < 10.0f;
    const bool arrows = RivetControlType::hasStepArrows(description.controlType);
    // Tested before the low case, so these two looks keep the closed ring even in a low control.
    if (description.lookVariant == RivetLook::buttonFilledWhileOn || description.lookVariant == RivetLook::powerButton)
        ring.shape = 0;
    else if (lowControl)
        ring.shape = 2;
    if (lowControl || arrows)
    {
        ring.margin = 1.0f;
        ring.strokeWidth = arrows ? 1.0f : 1.5f;
    }
    placeFocusRing(ring, valueBox, description.cornerRadius);
    setFocusRingColour(painter->data.staging.theme);
    ring.visible = true;

    painter->animations.at(0).setDuration(250.0f);
    painter->animations.at(pressPulseSlot).setDuration(125.0f);
    painter->animations.at(arrowHoverSlot).setDuration(250.0f);
    finishKindConstruction(*this);
}

RivetIndexedControl::~RivetIndexedControl()
{
    controlPainter.reset();
    // The anchor is a member rather than an owned child, so it is taken out of the child list
    // before it is destroyed.
    removeChildComponent(&menuAnchor);
}

void RivetIndexedControl::stepFromPress(bool up, ModifierKeys modifiers)
{
    // Opened before the step so that the value change falls inside the gesture; mouseUp closes it.
    parameter->beginChangeGestureFrom(gestureFromPointer);
    if (up)
        stepUp(modifiers);
    else
        stepDown(modifiers);
}

void RivetIndexedControl::setHoveredArrow(int32_t arrow)
{
    // The exchange returns the previous arrow, so repeated moves over the same one do not restart
    // the animation.
    if (controlPainter->hoveredArrow.exchange(arrow) != arrow)
        startAnimation(arrowHoverSlot);
}

void RivetIndexedControl::mouseDown(const MouseEvent& e)
{
    // The modifier click is tried only if the click gesture did not take the press. Once either
    // has, nothing steps below.
    const bool consumed = pointer.handleClickGesture(e) || pointer.handleModifierClick(e.mods);
    if (!consumed)
    {
        // Mouse button flags are removed so that stepping sees the keyboard modifiers alone.
        const ModifierKeys m(modifierFlagsWithoutButtons(e.mods));
        const Point<float> pos = e.position;
        const int kind = description.controlType;
        // Stays true for kinds that neither step on press nor have arrows, and for a non-standard
        // press stepper hit outside its box; those go by the half of the box that was pressed.
        bool byHalf = true;
        if (kind == RivetControlType::pressStepper)
        {
            if (description.lookVariant == RivetLook::standard)
            {
                stepFromPress(true, m);
                byHalf = false;
            }
            else
            {
                Path box;
                box.addRoundedRectangle(valueBox, description.cornerRadius);
                // Tested against the rounded shape, so a press in a cut-off corner does not count
                // as being on the box.
                if (box.contains(e.getPosition().toFloat(), 1.0f))
                {
                    stepFromPress(true, m);
                    byHalf = false;
                }
            }
        }
        else if (RivetControlType::hasStepArrows(kind))
        {
            byHalf = false;
            // The right zone comes first, as in mouseMove, so where a narrow box makes the zones
            // overlap the highlighted arrow is the one that acts.
            if (rightArrowZone.contains(pos))
                stepFromPress(true, m);
            else if (leftArrowZone.contains(pos))
                stepFromPress(false, m);
            else if (pos.y >= valueBox.getY() && pos.y < valueBox.getBottom())
            {
                // The pointer is between the arrows, so neither may stay highlighted while the
                // menu is up.
                setHoveredArrow(0);
                showChoiceMenu();
            }
        }
        // The middle is cut to a whole pixel: for a box at x 10, 45 wide, it is 32, so a press at
        // 32 steps down and one at 33 steps up.
        if (byHalf)
            stepFromPress(float(e.getPosition().x) > float(int(valueBox.getX() + valueBox.getWidth() * 0.5f)), m);
    }

    // Shift or Command on a linked control also reaches the editor, which copies the value along the link.
    const ModifierKeys current = ModifierKeys::currentModifiers;
    // Runs even when the press was consumed above. Momentary controls are left out, and the event
    // is converted to the parent's coordinates.
    if ((current.isShiftDown() || current.isCommandDown()) && hasLinkGroup(description) && description.momentary != 1)
        if (auto* parent = getParentComponent())
            parent->mouseDown(e.getEventRelativeTo(parent));
}

void RivetIndexedControl::mouseUp(const MouseEvent& e)
{
    // A release without a press held by the pointer handler has nothing to finish.
    if (!pointer.mouseIsDown)
        return;
    // A momentary control springs back to its default on release; holding Shift at that moment
    // leaves the value where it is.
    if (description.momentary == 1 && !e.mods.isShiftDown())
    {
        if (e.eventTime.toMilliseconds() - pointer.mouseDownTime > pulseAfterMs)
            startAnimation(pressPulseSlot);
        // Comes before the gesture ends, so the press and the spring back belong to one gesture.
        setParameterFromPlainValue(false, description.defaultValue);
    }
    // The count is checked because a consumed press, or one that opened the menu, started no
    // pointer gesture here.
    if (parameter->gestureCount(gestureFromPointer) > 0)
        parameter->endChangeGestureFrom(gestureFromPointer);
    RivetControl::mouseUp(e);
}

bool RivetIndexedControl::handleKey(const HeldKey& key)
{
    // Return is left to the base class while typed text is pending, so it can still finish an
    // entry.
    if (key.key.getKeyCode() != KeyPress::returnKey || keys.getTypedText().isNotEmpty()
        || (options.entryKind != 0 && options.entryKind != 2))
        return RivetControl::handleKey(key);
    keyDownTime = key.pressTime;
    const int kind = description.controlType;
    // With two values and no arrows a menu would offer nothing more than a switch, so Return steps
    // directly; wrapAround brings the second value back to the first. The gesture opened here is
    // closed by keyUp.
    if (!RivetControlType::hasStepArrows(kind) && description.valueCount == 2.0f)
    {
        parameter->beginChangeGestureFrom(gestureFromKeys);
        stepUp(ModifierKeys());
    }
    else if (openMenuCount <= 0)
        showChoiceMenu();
    return true;
}

void RivetIndexedControl::keyDown(const HeldKey& key)
{
    // A held key sends repeats, but keyUp closes a single gesture, so just the first event opens
    // one.
    if (!key.isRepeat)
    {
        parameter->beginChangeGestureFrom(gestureFromKeys);
        keyDownTime = key.pressTime;
    }
    const int code = key.key.getKeyCode();
    // Up and Left go to lower choices, matching the menu, where they stand higher in the list. Any
    // other key that arrives here steps up.
    if (code == KeyPress::upKey || code == KeyPress::leftKey)
        stepDown(key.key.getModifiers());
    else
        stepUp(key.key.getModifiers());
}

bool RivetIndexedControl::keyUp(const HeldKey& key)
{
    if (parameter->gestureCount(gestureFromKeys) > 0)
    {
        // Same rule as in mouseUp: back to the default before the gesture closes, unless Shift is
        // held.
        if (description.momentary == 1 && !key.key.getModifiers().isShiftDown())
            setParameterFromPlainValue(false, description.defaultValue);
        parameter->endChangeGestureFrom(gestureFromKeys);
        if (key.eventTime - key.pressTime > pulseAfterMs)
            startAnimation(pressPulseSlot);
        return true;
    }
    // No key gesture is open, yet the arrow keys are still reported as handled; other keys are
    // passed over.
    const int code = key.key.getKeyCode();
    return code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey
           || code == KeyPress::rightKey;
}

void RivetIndexedControl::stepUp(ModifierKeys modifiers)
{
    RivetControl::stepUp(modifiers);
    // The pulse confirms the key or press itself, so it starts without a check that the value
    // moved.
    startAnimation(pressPulseSlot);
}

void RivetIndexedControl::stepDown(ModifierKeys modifiers)
{
    RivetControl::stepDown(modifiers);
    startAnimation(pressPulseSlot);
}

void RivetIndexedControl::mouseMove(const MouseEvent& e)
{
    const Point<float> pos = e.position;
    if (RivetControlType::hasStepArrows(description.controlType))
        setHoveredArrow(rightArrowZone.contains(pos) ? 2 : (leftArrowZone.contains(pos) ? 1 : 0));
    const bool over = valueBox.contains(pos);
    // The tooltip depends on whether the pointer is over the box, so it is rebuilt on crossing the
    // edge and not on each move.
    if (over != pointerOverValueBox)
    {
        pointerOverValueBox = over;
        updateChoiceTooltip(currentPlainValue());
    }
    RivetControl::mouseMove(e);
}

void RivetIndexedControl::mouseExit(const MouseEvent& e)
{
    if (pointerOverValueBox)
    {
        // Cleared before the update, which reads it to go back from the choice's tip to the
        // control's name.
        pointerOverValueBox = false;
        updateChoiceTooltip(currentPlainValue());
    }
    setHoveredArrow(0);
    RivetControl::mouseExit(e);
}

void RivetIndexedControl::updateChoiceTooltip(float v)
{
    const auto& tips = description.valueTooltips;
    // Without tips per value the tooltip is left as it was set elsewhere.
    if (tips.empty())
        return;
    const float n = float(tips.size());
    String text;
    // The range is checked before the cast to an index, which drops fractions: 1.6 reads tip 1. A
    // value out of range or a null tip falls back to the name.
    if (pointerOverValueBox && v >= 0.0f && v < n && tips[size_t(v)] != nullptr)
        text = String::fromUTF8(tips[size_t(v)]);
    else
        text = String::fromUTF8(description.name != nullptr ? description.name : "");
    if (text != tooltipText)
        setTooltipText(text);
}

void RivetIndexedControl::valueChanged()
{
    updateChoiceTooltip(currentPlainValue());
    // An open menu holds a fixed list, so it is replaced by a new one to move the tick. The count
    // stands above 1 until the old menu has reported back.
    if (openMenuCount > 0)
        showChoiceMenu();
}

PopupMenu RivetIndexedControl::buildChoiceMenu()
{
    const int c = int(currentPlainValue());
    const int language = painter->data.staging.language;
    const int theme = painter->data.staging.theme;
    const uint32_t textColour = scaffold->findColour(0x3000005);
    PopupMenu menu;
    // The upper bound is inclusive: a maxValue of 3 gives four entries, 0 to 3.
    for (int i = 0; float(i) <= description.maxValue; ++i)
    {
        // Excluded choices are left out of the menu altogether, while those that isValueAllowed
        // refuses are listed but disabled.
        if (parameter->hasExcludedIntegers && size_t(i) < parameter->excludedIntegers.size()
            && parameter->excludedIntegers[size_t(i)])
            continue;
        const bool enabled = parameter->isValueAllowed(float(i));
        const bool ticked = i == c;
        RvDrawingShapeList shapes;
        findChoiceLabelDrawing(shapes, *drawingDocument, int(parameterIndex), i, language, theme);
        if (!shapes.shapes.empty() && description.popupShowsLabelShapes)
        {
            for (auto& shape : shapes.shapes)
            {
                // A fill colour of 0 means no fill and must stay so; painting it would turn
                // outlines into solid shapes.
                if (shape.fillColour != 0)
                    shape.fillColour = textColour;
                if (shape.stroke.isValid())
                {
                    // The stroke is copied out, recoloured and assigned back as a whole.
                    auto stroke = shape.stroke.get();
                    stroke.colour = textColour;
                    shape.stroke = stroke;
                }
            }
            PopupMenu::Item item;
            // IDs start at 1 because JUCE reports 0 for a dismissed menu: choice 3 has ID 4, and
            // choiceMenuFinished subtracts the 1 again.
            item.itemID = i + 1;
            item.isEnabled = enabled;
            item.isTicked = ticked;
            // The item's pointer is reference counted and takes ownership of the new component.
            item.customComponent = new RivetDrawableCustomComponent(item, shapes, shapes);
            menu.addItem(item);
        }
        else
        {
            const auto text = RivetParameterText::valueToText(int(parameterIndex), false, language, false, float(i));
            menu.addItem(i + 1, RivetInterfaceText::translated(text.text, language), enabled, ticked);
        }
    }
    return menu;
}

void RivetIndexedControl::showChoiceMenu()
{
    // Built first, while the current value and theme are at hand; the menu already on screen is
    // dismissed further down.
    PopupMenu menu = buildChoiceMenu();
    const int c = int(currentPlainValue());
    const Rectangle<int> area = menuAnchor.localAreaToGlobal(menuAnchor.getLocalBounds());
    PopupMenu::dismissAllActiveMenus();
    popupOpen = true;
    popupShown.emit(true);
    lastMenuOptions = PopupMenu::Options()
                          .withTargetComponent(this)
                          .withTargetScreenArea(area)
                          .withItemThatMustBeVisible(0)
                          .withMinimumWidth(int(valueBox.getWidth()))
                          .withMaximumNumColumns(1)
                          .withStandardItemHeight(22)
                          .withInitiallySelectedItem(c + 1)
                          // Above the box when there is room: below it lie its own label and the
                          // labels of the next row.
                          .withPreferredPopupDirection(PopupMenu::Options::PopupDirection::upwards);
    // forComponent watches the control, so the callback receives null if the control is deleted
    // while the menu is open.
    menu.showMenuAsync(lastMenuOptions,
                       ModalCallbackFunction::forComponent(&RivetIndexedControl::choiceMenuFinished, this));
    // A count rather than a flag, because a dismissed menu's callback can arrive after its
    // replacement is shown.
    openMenuCount += 1;
    repaintRequested.store(true);
}

void RivetIndexedControl::choiceMenuFinished(int result, RivetIndexedControl* control)
{
    if (control == nullptr)
        return;
    ::RivetAudioParameter& p = *control->parameter;
    // A picked entry gets a gesture of its own, as the press that opened the menu left none open.
    // Result 4 sets choice 3.
    if (result > 0)
    {
        p.beginChangeGestureFrom(gestureFromPointer);
        control->setParameterFromPlainValue(false, float(result - 1));
        p.endChangeGestureFrom(gestureFromPointer);
    }
    else if (result == 0)
    {
        // A click that dismisses the menu right after the click that opened it resets the parameter.
        if (control->keyboardFocusMode.load() == 0
            && RivetControlClock::wallMilliseconds() - control->pointer.mouseDownTime <= dismissResetWindowMs)
            control->pointer.resetToDefault(true);
    }
    if (control->openMenuCount > 0)
        control->openMenuCount -= 1;
    // With a replacement menu open the first callback lowers the count from 2 to 1, so popupOpen
    // stays true; listeners hear of the closing after the last one.
    if (control->openMenuCount <= 0)
    {
        control->popupOpen = false;
        control->popupShown.emit(false);
    }
    control->repaintRequested.store(true);
}

} // namespace juce
