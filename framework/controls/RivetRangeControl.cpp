/*
 * Joins two sliders into one range widget. The constructors build both sliders, then construct()
 * wires up their signals, the listeners and the painter. After that a moved box only sets a dirty
 * flag; the next animate() lets both sliders advance first, reads their box centres, fills the
 * painter's staging block and the focus ring, publishes the block and marks the scaffold dirty.
 * Presses on the widget itself reach both sliders as mouse listeners and arrow keys are handed to
 * both, so the two ends move together.
 */
#include "framework/controls/RivetRangeControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
// Null for a missing, unfocusable or disabled slider, so the traverser then offers no component at
// all instead of falling back to the other slider.
Component* ifFocusable(RivetSlider* slider)
{
    return slider != nullptr && slider->getWantsKeyboardFocus() && slider->isEnabled() ? slider : nullptr;
}
} // namespace

// ---- traverser

Component* RivetRangeControl::RivetKeyboardFocusTraverser::getDefaultComponent(Component*)
{
    return ifFocusable(lowSlider);
}

Component* RivetRangeControl::RivetKeyboardFocusTraverser::getNextComponent(Component*)
{
    // The current component can be ignored: createKeyboardFocusTraverser hands this traverser out
    // only while the range control itself holds the focus, so forwards is the high slider and
    // backwards the low one.
    return ifFocusable(highSlider);
}

Component* RivetRangeControl::RivetKeyboardFocusTraverser::getPreviousComponent(Component*)
{
    return ifFocusable(lowSlider);
}

// ---- painter

RivetRangeControl::Painter::Painter(RivetSkiaComponent::Scaffold* owner, std::shared_ptr<RivetControl::Painter> low)
    : PainterBase(0),
      scaffold(owner),
      lowPainter(std::move(low)),
      data(Data())
{
}

void RivetRangeControl::Painter::paint(SkCanvas* canvas)
{
    const auto [current, status] = data.read();
    if (current == nullptr)
        return;
    const Data& d = *current;

    RivetControl::Painter::Data drawingKey;
    drawingKey.language = d.language;
    drawingKey.theme = d.theme;
    // The slider's own hover-marker setting: the same key as its own paint, so nothing is reloaded twice.
    drawingKey.hoverMarkersEnabled = lowPainter->cachedHoverMarkers;
    // The low slider's drawings are loaded and drawn here first, so the band and its lines lie on
    // top of the track and labels.
    lowPainter->loadParameterDrawings(drawingKey);
    lowPainter->backgroundShapes.draw(canvas);
    lowPainter->labelShapes.draw(canvas);

    const Colour colour(d.colour);
    const SkRect band = SkRect::MakeLTRB(d.band[0], d.band[1], d.band[2], d.band[3]);
    SkPaint fill;
    fill.setAntiAlias(false);
    // Half-opaque white over the colour brings it about half way to white; the alpha is then
    // replaced by 0x40, a quarter. Opaque pure red becomes roughly 0x40FF8080.
    fill.setColor(colour.overlaidWith(Colours::white.withAlpha(uint8_t(0x80))).withAlpha(uint8_t(0x40)).getARGB());
    canvas->drawRect(band, fill);

    SkPaint edges;
    edges.setAntiAlias(false);
    edges.setStroke(true);
    // Width 0 is a Skia hairline: one device pixel at any canvas scale.
    edges.setStrokeWidth(0.0f);
    edges.setColor(colour.overlaidWith(Colours::white.withAlpha(uint8_t(0x40))).withAlpha(uint8_t(0x59)).getARGB());
    SkPath edgePath;
    edgePath.moveTo(band.fLeft, band.fTop);
    edgePath.lineTo(band.fRight, band.fTop);
    edgePath.moveTo(band.fLeft, band.fBottom);
    edgePath.lineTo(band.fRight, band.fBottom);
    canvas->drawPath(edgePath, edges);

    SkPaint connectors;
    connectors.setAntiAlias(false);
    connectors.setStroke(true);
    connectors.setStrokeWidth(2.0f);
    connectors.setColor(colour.overlaidWith(Colour(0xFF808080u).withAlpha(uint8_t(0x59))).getARGB());
    SkPath lines;
    // The low line starts at the band's bottom and the high line at its top, each half a pixel
    // further out, so each crosses the whole band on its way to its box.
    lines.moveTo(band.fLeft, band.fBottom + 0.5f);
    lines.lineTo(d.lowBoxCentre[0], d.lowBoxCentre[1]);
    lines.moveTo(band.fRight, band.fTop - 0.5f);
    lines.lineTo(d.highBoxCentre[0], d.highBoxCentre[1]);
    canvas->drawPath(lines, connectors);
}

// ---- control

RivetRangeControl::RivetRangeControl(::RivetAudioParameter* lowParameter, unsigned int lowIndex,
                                     ::RivetAudioParameter* highParameter, unsigned int highIndex)
    : RivetFocusRing(int32_t(lowIndex))
{
    // Both lookups come before either slider is built, so a bad index throws with nothing half
    // made. A negative handle size is raised to 0 before the cast, which would otherwise wrap to a
    // huge width.
    const auto& low = parameterDescriptions().at(lowIndex);
    const auto& high = parameterDescriptions().at(highIndex);
    lowSlider = std::make_shared<RivetSlider>(lowParameter, lowIndex, 1, unsigned(std::max(low.handleSize, 0)));
    highSlider = std::make_shared<RivetSlider>(highParameter, highIndex, 2, unsigned(std::max(high.handleSize, 0)));
    construct();
}

RivetRangeControl::RivetRangeControl(::RivetAudioParameter* lowParameter, unsigned int lowIndex,
                                     RivetParameterDescription lowRecord, ::RivetAudioParameter* highParameter,
                                     unsigned int highIndex, RivetParameterDescription highRecord)
    : RivetFocusRing(int32_t(lowIndex))
{
    // Called only for the range check; the results are not needed because the records are given.
    parameterDescriptions().at(lowIndex);
    parameterDescriptions().at(highIndex);
    // The widths must be read before the records are moved into the sliders below.
    const unsigned lowWidth = unsigned(std::max(lowRecord.handleSize, 0));
    const unsigned highWidth = unsigned(std::max(highRecord.handleSize, 0));
    lowSlider = std::make_shared<RivetSlider>(lowParameter, lowIndex, 1, lowWidth, std::move(lowRecord));
    highSlider = std::make_shared<RivetSlider>(highParameter, highIndex, 2, highWidth, std::move(highRecord));
    construct();
}

void RivetRangeControl::construct()
{
    addKeyListener(this);
    ignoreKeyRepeat = lowSlider->options.ignoreKeyRepeat;
    focusRingData->margin = 2.5f;
    addAndMakeVisible(*lowSlider);
    addAndMakeVisible(*highSlider);
    // Box movement arrives through these signals, so the band follows a slider without polling its
    // position.
    lowSlider->boxMoved.connect(&RivetRangeControl::markDirty, this);
    highSlider->boxMoved.connect(&RivetRangeControl::markDirty, this);
    lowSlider->enablementSignal.connect(&RivetRangeControl::updateClickInterception, this);
    highSlider->enablementSignal.connect(&RivetRangeControl::updateClickInterception, this);
    updateClickInterception();
    // Each slider's hitTest leaves the gap around the split line free, and a press there lands on
    // this component. As listeners both sliders receive it with a foreign originalComponent, so
    // neither jumps to the pointer, and a drag shifts both values from where they stand.
    addMouseListener(lowSlider.get(), false);
    addMouseListener(highSlider.get(), false);
    setWantsKeyboardFocus(true);
    // Needs the sliders to exist, since it shares the low slider's painter. The first publish
    // comes before setPainter so that the render thread has a block to read from the start.
    painter = std::make_shared<Painter>(scaffold.get(), lowSlider->painter);
    painter->data.publish();
    setPainter(painter);
    animate(true);
}

RivetRangeControl::~RivetRangeControl()
{
    // The listener lists hold plain pointers, so the sliders are taken off them before the shared
    // pointers let go.
    removeKeyListener(this);
    removeMouseListener(lowSlider.get());
    removeMouseListener(highSlider.get());
    removeChildComponent(highSlider.get());
    removeChildComponent(lowSlider.get());
}

void RivetRangeControl::updateClickInterception()
{
    auto enabledChain = [](const Component* c) {
        for (; c != nullptr; c = c->getParentComponent())
            if (!c->isEnabled())
                return false;
        return true;
    };
    const bool take = enabledChain(lowSlider.get()) && enabledChain(highSlider.get());
    // The second flag covers the child sliders too: with one end disabled, neither end takes
    // clicks.
    setInterceptsMouseClicks(take, take);
}

float RivetRangeControl::splitLine() const
{
    // The middle of the low slider's active area: y 30 and height 20 give 40.
    const Rectangle<float>& area = lowSlider->layout.area;
    return area.getY() + area.getHeight() / 2;
}

void RivetRangeControl::resized()
{
    const int w = getWidth(), h = getHeight();
    const float s = splitLine();
    // The split is cut to whole pixels for both: height 81 with a split at 40.5 gives the low
    // slider 0 to 40 and the high one 40 rows from y 40. The clamp keeps a component shorter than
    // the split from producing a negative height.
    lowSlider->setBounds(0, 0, w, std::max(0, int(s)));
    highSlider->setBounds(0, int(s), w, std::max(0, int(float(h) - s)));
}

void RivetRangeControl::passFocusToEditor()
{
    if (auto* editor = findParentComponentOfClass<AudioProcessorEditor>())
    {
        if (editor->getWantsKeyboardFocus() && editor->isEnabled())
        {
            editor->grabKeyboardFocus();
            return;
        }
    }
    if (auto* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

bool RivetRangeControl::handleKey(const HeldKey& key)
{
    const int code = key.key.getKeyCode();
    if (code == KeyPress::escapeKey)
    {
        passFocusToEditor();
        return true;
    }
    if (code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey || code == KeyPress::rightKey)
    {
        // The qualified call runs the base handler directly and bypasses RivetSlider::keyDown,
        // which reveals a named box for a slider that has the focus itself.
        lowSlider->RivetControl::keyDown(key);
        highSlider->RivetControl::keyDown(key);
        return true;
    }
    if (code == KeyPress::tabKey)
    {
        // Held mouse buttons are masked out. Only Shift alone goes backwards; Ctrl+Shift+Tab still
        // goes forwards.
        const int m = key.key.getModifiers().getRawFlags() & ~ModifierKeys::allMouseButtonModifiers;
        moveKeyboardFocusToSibling(m != ModifierKeys::shiftModifier);
        return true;
    }
    if (key.key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling(false);
        return true;
    }
    return false;
}

bool RivetRangeControl::keyUp(const HeldKey& key)
{
    // Both calls are made before the results are combined; a short-circuit would leave the key
    // held in the high slider.
    const bool low = lowSlider->RivetControl::keyUp(key);
    const bool high = highSlider->RivetControl::keyUp(key);
    return low || high;
}

bool RivetRangeControl::isKeyTarget(Component* component)
{
    return component != nullptr && static_cast<RivetKeyHandler*>(this) == dynamic_cast<RivetKeyHandler*>(component);
}

void RivetRangeControl::mouseDown(const MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown(e.getEventRelativeTo(parent));
        return;
    }
    if (!pressed.exchange(true))
        dirty.store(true);
}

void RivetRangeControl::mouseUp(const MouseEvent&)
{
    // A popup press never set the flag, so its release changes nothing here.
    if (pressed.exchange(false))
        dirty.store(true);
}

std::unique_ptr<ComponentTraverser> RivetRangeControl::createKeyboardFocusTraverser()
{
    // While one of the sliders has the focus this test is false, and the surrounding parent's tab
    // order applies.
    if (hasKeyboardFocus(false))
        return std::make_unique<RivetKeyboardFocusTraverser>(lowSlider.get(), highSlider.get());
    if (auto* parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();
    return Component::createKeyboardFocusTraverser();
}

void RivetRangeControl::focusGained(FocusChangeType cause)
{
    // Focus given by a programmatic grab goes on to the editor; focus gained by Tab or click
    // stays.
    if (cause == focusChangedDirectly)
        passFocusToEditor();
}

void RivetRangeControl::focusLost(FocusChangeType)
{
    // The key-up events go elsewhere once the focus has moved, so held keys are released here.
    releaseHeldKeys();
    dirty.store(true);
}

bool RivetRangeControl::animate(bool force)
{
    // Cleared before the sliders animate: a boxMoved signal raised during this call sets it again
    // and is kept for the next one.
    const bool wasDirty = dirty.exchange(false);
    const bool focused = hasKeyboardFocus(false);
    const bool lowChanged = lowSlider->animate(force || focused);
    const bool highChanged = highSlider->animate(force || focused);
    const bool changed = force || focused || lowChanged || highChanged || wasDirty;

    auto applyOpacity = [this] {
        const float f = lowSlider->painter->data.staging.disabledLevel;
        // A disabled level of 0 gives 255, and 1 gives 0.4 * 255 = 102. Comparing whole bytes
        // avoids calling setAlpha again for a difference the component cannot store.
        const int byte = std::clamp(int(std::lround((1.0f - 0.6f * f) * 255.0f)), 0, 255);
        if (byte != int(std::lround(getAlpha() * 255.0f)))
            setAlpha(float(byte) / 255.0f);
    };
    if (!changed)
    {
        applyOpacity();
        return false;
    }

    const Point<float> low = lowSlider->boxCentreInParent();
    const Point<float> high = highSlider->boxCentreInParent();
    const float b = lowSlider->layout.labelGap;
    // The band is centred on the split line: split 40 and gap 11 give 34.5 to 45.5.
    const float top = splitLine() - b / 2;
    auto& staging = painter->data.staging;
    staging.lowBoxCentre[0] = low.x;
    staging.lowBoxCentre[1] = low.y;
    staging.highBoxCentre[0] = high.x;
    staging.highBoxCentre[1] = high.y;
    staging.band[0] = low.x;
    staging.band[1] = top;
    staging.band[2] = high.x;
    staging.band[3] = top + b;
    const auto& lowStaging = lowSlider->painter->data.staging;
    staging.colour = parameterColourFor(lowSlider->description, lowStaging.theme);
    staging.language = lowStaging.language;
    staging.theme = lowStaging.theme;

    RivetFocusRing::Data& ring = *focusRingData;
    // When the boxes meet or cross there is no width to surround, so the ring is hidden.
    if (high.x - low.x > 0.0f)
    {
        ring.visible = true;
        ring.x = low.x;
        ring.y = ring.shape == 1 || ring.shape == 3 ? top - 1.0f : top;
        ring.width = high.x - low.x;
        ring.height = b;
        ring.cornerRadius = 0.0f;
        ring.setColour(staging.colour);
    }
    else
        ring.visible = false;
    painter->data.publish();

    applyOpacity();
    // Set after publish(), so that a redraw it triggers finds the new block.
    scaffold->dirty.store(true);
    return true;
}

} // namespace juce
