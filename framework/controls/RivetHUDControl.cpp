/*
 * Turns parameter values into button states and clicks back into parameter values for a row of
 * buttons laid out from a definition. A normalised value enters through parameterChanged, becomes
 * a plain value and picks a state; a click runs the other way and leaves through valueRequested,
 * so the parameter itself is not written here. The vectors items, buttons and rememberedValues run
 * in parallel, and a button's id is its index in them. State drawings come from loadLabels, not
 * from the constructor. The painter adds just the faint background behind the buttons.
 */
#include "framework/controls/RivetHUDControl.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkPaint.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/language/RivetLanguage.h"

#include <cstring>

namespace juce
{

namespace
{
/// Latin-1 table text as a JUCE string.
String latin1(const char* text)
{
    String s;
    // The cast through unsigned char stops bytes above 0x7F from turning negative: 0xE9 becomes
    // U+00E9. A null pointer gives an empty string.
    for (; text != nullptr && *text != 0; ++text)
        s += juce_wchar(static_cast<unsigned char>(*text));
    return s;
}
} // namespace

void RivetHUDControl::Painter::paint(SkCanvas* canvas)
{
    const float w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());
    const SkRRect box = SkRRect::MakeRectXY(SkRect::MakeWH(w, h), 2, 2);
    canvas->save();
    // The clip rounds the corners of the plain rectangle drawn below and cuts off the outer half
    // of the blurred edge, so the edge reads as an inner shadow.
    canvas->clipRRect(box, SkClipOp::kIntersect, true);
    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(0x0D000000u);
    canvas->drawRect(SkRect::MakeWH(w, h), fill);
    SkPaint edge;
    edge.setAntiAlias(true);
    edge.setStyle(SkPaint::kStroke_Style);
    edge.setStrokeWidth(1.0f);
    edge.setColor(0x2B000000u);
    edge.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(1.0f)));
    canvas->drawRRect(box, edge);
    canvas->restore();
}

// Members initialise in declaration order, so items is already filled when its size sets the
// length of rememberedValues.
RivetHUDControl::RivetHUDControl(const Definition& definition)
    : bounds(definition.bounds),
      items(definition.buttons),
      rememberedValues(items.size(), 0.0f),
      drawingDocument(RvDrawingJSON::getShared())
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const HUDItem& item = items[i];
        auto button = std::make_unique<RivetTextButton>(unsigned(i), unsigned(item.valueTexts.size()));
        button->cycleOnClick = true;
        button->dirty = true;
        {
            auto d = button->painter->data.write();
            d->style = 1;
            d->shadow = true;
        }
        // An on state shows no fill of its own: the drawing says which state it is.
        button->scaffold->setColour(2, 0x00000000u);
        button->scaffold->setColour(3, 0x00000000u);
        // Items and row share one coordinate space, and children need positions relative to the
        // row: an item at x 130 in a row at x 100 lands at 30. The casts drop fractions.
        button->setBounds(int(item.bounds.getX() - bounds.getX()), int(item.bounds.getY() - bounds.getY()),
                          int(item.bounds.getWidth()), int(item.bounds.getHeight()));
        addAndMakeVisible(*button);
        // Until a value arrives a toggle remembers the value of state 0, which buttonClicked takes
        // to mean that there is nothing to restore.
        if (item.onOffStates && !item.valueTexts.empty())
            rememberedValues[i] = item.valueTexts[0].value;
        buttons.push_back(std::move(button));
    }
    for (auto& button : buttons)
        button->clicked.connect(&RivetHUDControl::buttonClicked, this);
    painter = std::make_shared<Painter>(scaffold.get());
    setPainter(painter);
}

RivetHUDControl::~RivetHUDControl() = default;

void RivetHUDControl::loadLabels(unsigned int language)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        for (size_t j = 0; j < items[i].valueTexts.size(); ++j)
        {
            // The merge has to come before document() is read, or the lookup would miss the
            // translated entries. Language 0 needs no merge.
            if (language != 0)
                drawingDocument->mergeTranslationsOnce();
            const std::string tag = RivetLanguage::toLanguageTag(int(language));
            const RvDrawingJSON::Document document = drawingDocument->document();
            const std::string item = std::to_string(i), state = std::to_string(j);
            auto content = std::make_shared<RivetTextButton::ButtonData>();
            content->shapes = std::make_unique<RvDrawingShapeList>(RvDrawingData::readDrawingData(
                rvLanguageList(rvLookup(*document, {"hud-controls", item, state}), tag), "default", {}));
            if (j < buttons[i]->states.size())
                buttons[i]->storeStateData(unsigned(j), std::move(content), false);
        }
    }
}

void RivetHUDControl::parameterChanged(unsigned int t, float x)
{
    size_t i = 0;
    while (i < items.size() && items[i].parameterIndex != int32_t(t))
        ++i;
    if (i == items.size())
        return;
    const HUDItem& item = items[i];
    // Snapping to the step grid is what lets the exact float comparison with the value of state 1
    // succeed.
    const float p = snapToStepGrid(int(t), granularityPrecision, plainFromNormalised(int(t), x));
    unsigned int s;
    if (item.onOffStates)
    {
        // State 1 needs an exact match; any other value shows state 0 and is remembered. With
        // state values 100 and 0, a change to 40 shows state 0 and stores 40, and a later click
        // back to state 0 asks for 40 rather than 100.
        if (item.valueTexts.size() > 1 && p == item.valueTexts[1].value)
            s = 1;
        else
        {
            s = 0;
            rememberedValues[i] = p;
        }
    }
    else
        s = p > 0.0f ? unsigned(p) : 0u;
    buttons[i]->setState(s, false);
    updateButtonTooltip(s, unsigned(i));
}

void RivetHUDControl::buttonClicked(unsigned int s, unsigned int id)
{
    size_t i = 0;
    while (i < buttons.size() && buttons[i]->id != id)
        ++i;
    // The state is checked against the value texts because it indexes them below.
    if (i == buttons.size() || s >= items[i].valueTexts.size())
        return;
    const HUDItem& item = items[i];
    float v = item.valueTexts[s].value;
    if (item.onOffStates && item.valueTexts.size() > 1 && v != item.valueTexts[1].value
        && rememberedValues[i] != item.valueTexts[0].value)
        v = rememberedValues[i]; // switching back on restores the level it had before
    const int index = item.parameterIndex;
    const float n = isParameterIndex(index) ? normalisedFromPlain(index, v) : 0.0f;
    updateButtonTooltip(s, unsigned(i));
    valueRequested.emit(unsigned(index), n);
}

void RivetHUDControl::updateButtonTooltip(unsigned int s, unsigned int i)
{
    if (i >= items.size())
        return;
    const HUDItem& item = items[i];
    const String name = latin1(parameterDescriptions().at(size_t(item.parameterIndex)).name);
    const String label = s < item.valueTexts.size() ? latin1(item.valueTexts[s].text) : String();
    const String text = label.isEmpty() ? name : name + String(CharPointer_UTF8(" \xe2\x80\x94 ")) + label;
    if (text != buttons[i]->tooltipText)
        buttons[i]->setTooltipText(text);
}

bool RivetHUDControl::animate(bool force)
{
    for (auto& button : buttons)
        button->animate(force);
    return false;
}

} // namespace juce
