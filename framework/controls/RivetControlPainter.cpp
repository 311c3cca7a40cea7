/*
 * Draws one frame of a control from the latest published data and supplies the colour, text-run
 * and text-placement helpers that go with it. A frame takes the data once, draws the hover marks
 * outside any fade, then opens an optional alpha layer for the lock pattern, the background and
 * label drawings and paintContent. Animations advance only after the drawing, so they set up the
 * next frame. The drawings and the hover and lock paths are built on first need and kept in
 * members between frames; the drawings reload when their cached keys change.
 */
#include "framework/controls/RivetControlPainter.h"

#include "product/data/MeterElements.h"

#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/language/RivetLanguage.h"

#include <algorithm>
#include <cmath>

namespace juce
{

namespace
{
uint32_t channel8(float v)
{
    // Written as a negated comparison so that NaN gives 0 too, instead of reaching the integer
    // conversion.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return uint32_t(std::nearbyint(v * 255.0f));
}

// A row index of -1 means no partner. A control that is either half of a range pair gets neither
// the drawings nor the disabled fade from the base.
bool drawsOwnBackground(const RivetParameterDescription& d)
{
    return d.rangeUpperPartner == -1 && d.rangeLowerPartner == -1;
}
} // namespace

uint32_t parameterColourFor(const RivetParameterDescription& description, int theme)
{
    const float* rgb = theme == 1 ? description.darkColour : description.lightColour;
    return 0xFF000000u | (channel8(rgb[0]) << 16) | (channel8(rgb[1]) << 8) | channel8(rgb[2]);
}

SkRect RivetTextLine::inkBounds() const
{
    if (items.empty())
        return SkRect::MakeEmpty();
    // The union starts from the first item, because starting from an empty rectangle at 0,0 would
    // stretch the bounds to the origin.
    SkRect u = items.front().bounds;
    for (const auto& item : items)
    {
        const SkRect& b = item.bounds;
        u = SkRect::MakeLTRB(std::min(u.left(), b.left()), std::min(u.top(), b.top()), std::max(u.right(), b.right()),
                             std::max(u.bottom(), b.bottom()));
    }
    return u;
}

namespace
{
RivetControlPainter::Data initialData(float displayedValue)
{
    RivetControlPainter::Data d;
    d.displayedValue = displayedValue;
    return d;
}
} // namespace

// `description` is declared before `rowHold`, so row.get() runs before the move empties `row`;
// `rowHold` then keeps the row alive for the raw pointer. Reordering those members would leave
// `description` null.
RivetControlPainter::RivetControlPainter(unsigned int animationCount,
                                         std::shared_ptr<const RivetParameterDescription> row, float displayedValue)
    : PainterBase(animationCount),
      description(row.get()),
      data(initialData(displayedValue)),
      drawingDocument(RvDrawingJSON::getShared()),
      rowHold(std::move(row))
{
    animations.at(5).setDuration(500.0f);
    animations.at(1).enabled.store(false);
    animations.at(3).enabled.store(false);
    // Started once while starts are still suppressed: every slot sits at its end when first shown.
    for (auto& a : animations)
        a.start();
}

RivetControlPainter::~RivetControlPainter() = default;

void RivetControlPainter::paintContent(SkCanvas*, const Data&) {}

void RivetControlPainter::loadParameterDrawings(const Data& d)
{
    // Runs on every frame that draws its own background, so unchanged keys must return before any
    // document lookup.
    if (drawingsLoaded && d.language == cachedLanguage && d.theme == cachedTheme
        && d.hoverMarkersEnabled == cachedHoverMarkers)
        return;
    cachedLanguage = d.language;
    cachedTheme = d.theme;
    cachedHoverMarkers = d.hoverMarkersEnabled;
    drawingsLoaded = true;

    const std::string style = d.theme == 1 ? "dark" : "default";
    const std::string index = std::to_string(description->index);
    std::string tag = "en";
    if (d.language != 0)
    {
        // The merge has to come before document() is called, or the translated labels would be
        // absent from the copy read below. Language 0 uses "en" and needs no merge.
        drawingDocument->mergeTranslationsOnce();
        tag = RivetLanguage::toLanguageTag(d.language);
    }
    // The document is read as the copy it is at this moment; a merge publishes a new one.
    const RvDrawingJSON::Document document = drawingDocument->document();
    // A slider whose scale numbers have a fraction has them drawn with a decimal comma too.
    const nlohmann::json& withComma = rvLookup(*document, {"param-bgs-decimal-comma", index});
    backgroundShapes =
        RvDrawingData::readDrawingData(RivetLanguage::writesDecimalComma(d.language) && !withComma.is_null()
                                           ? withComma
                                           : rvLookup(*document, {"param-bgs", index}),
                                       style, {});
    labelShapes =
        RvDrawingData::readDrawingData(rvLanguageList(rvLookup(*document, {"param-labels", index}), tag), style, {});
}

void RivetControlPainter::paint(SkCanvas* canvas)
{
    const auto [current, status] = data.read();
    if (current == nullptr)
        return;
    const Data& d = *current;
    // The line alpha depends only on published data, so it is set once per publication; a fully
    // disabled control gets 0.75.
    if (status == TNWDataMover<Data>::kFresh && d.textData != nullptr)
        for (auto& line : d.textData->lines)
            line.alpha = 1.0f - 0.25f * d.disabledLevel;

    const uint32_t colour = parameterColourFor(*description, d.theme);

    if (d.hoverMarkersEnabled)
    {
        auto& hover = animations.at(5);
        const float target = d.hovered ? 1.0f : 0.0f;
        float level = target;
        // The coefficient is the share of the remaining distance that is kept: at 0.9, going from
        // 0 towards 1, the first step gives 0.1. A slot that is stopped or finished snaps to the
        // target.
        if (hover.running.load() && hover.progress.load() != 1.0f)
            level = target + hover.smoothingCoefficient.load() * (hoverLevel - target);
        hoverLevel = level;
        if (!hoverMarksBuilt)
        {
            const float x = description->focusFrameOrigin[0], y = description->focusFrameOrigin[1];
            const float r = x + description->focusFrameSize[0], b = y + description->focusFrameSize[1];
            hoverMarks[0].moveTo(x + 5, y).lineTo(x, y).lineTo(x, y + 6);
            hoverMarks[1].moveTo(x, b - 6).lineTo(x, b).lineTo(x + 5, b);
            hoverMarks[2].moveTo(r, b - 6).lineTo(r, b).lineTo(r - 5, b);
            hoverMarks[3].moveTo(r - 5, y).lineTo(r, y).lineTo(r, y + 6);
            hoverMarksBuilt = true;
        }
        // The marks reach at most 65 % opacity, 166 of 255.
        const auto alpha = U8CPU(std::lround(std::clamp(level * 0.65f, 0.0f, 1.0f) * 255.0f));
        if (alpha > 0)
        {
            SkPaint stroke;
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setStrokeWidth(1.0f);
            stroke.setAntiAlias(true);
            stroke.setColor((colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
            for (const auto& mark : hoverMarks)
                canvas->drawPath(mark, stroke);
        }
    }

    float f = 1.0f;
    auto& tapFlash = animations.at(6);
    // The square root makes the dip quick and the recovery slow: f falls to 0.5 at a quarter of
    // the progress and is back at 1 at the end.
    if (tapFlash.running.load())
        f = 1.0f - 0.5f * std::sin(float(M_PI) * std::sqrt(tapFlash.progress.load()));
    const bool ownBackground = drawsOwnBackground(*description);
    // Multiplies with the flash: fully disabled gives 0.4, and 0.2 at the bottom of a flash.
    if (ownBackground)
        f *= 1.0f - 0.6f * d.disabledLevel;
    // The layer below adds a second save only sometimes, so the end restores to this count instead
    // of popping a fixed number.
    const int saved = canvas->getSaveCount();
    canvas->save();
    // Full opacity skips the cost of an offscreen layer. For the solid edged button f is not
    // applied here at all.
    if (f != 1.0f && description->lookVariant != RivetLook::buttonSolidEdged)
        canvas->saveLayerAlpha(nullptr, U8CPU(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)));

    if (d.lockable && d.locked)
    {
        if (!lockPathBuilt)
            buildLockPath();
        const uint32_t hi = std::max({(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF});
        const uint32_t lo = std::min({(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF});
        // HSL lightness, halfway between the strongest and weakest channel: 255 and 200 give about
        // 0.89, which selects the white lines over the grey.
        const float lightness = float(hi + lo) / 2.0f / 255.0f;
        SkPaint stroke;
        stroke.setStyle(SkPaint::kStroke_Style);
        stroke.setStrokeWidth(1.0f);
        stroke.setColor(lightness >= 0.8f ? 0x73FFFFFFu : 0x73808080u);
        canvas->drawPath(lockPath, stroke);
    }

    if (ownBackground)
    {
        loadParameterDrawings(d);
        backgroundShapes.draw(canvas);
        labelShapes.draw(canvas);
    }

    paintContent(canvas, d);
    advanceAnimations();
    canvas->restoreToCount(saved);
}

void RivetControlPainter::buildLockPath()
{
    // Set before the early return below, so a control without a pattern keeps an empty path and is
    // not examined again each frame.
    lockPathBuilt = true;
    const RivetParameterDescription& d = *description;
    // A sketch gets the pattern only if its meter element is bound to this very parameter.
    if (d.controlType == RivetControlType::sketch)
    {
        const auto& element = meterElements().at(d.meterElementId);
        if (!element.boundParameter.isValid() || element.boundParameter.get() != d.index)
            return;
    }
    const float sw = d.useHatchBounds ? d.hatchBounds.getWidth() : d.bounds.getWidth();
    const float sh = d.useHatchBounds ? d.hatchBounds.getHeight() : d.bounds.getHeight();
    const auto& a = d.activeBounds;
    // The smaller margin on each axis, then the larger of the two, held within 3 to 6, is the band
    // width w. Side margins of 4 and 6 with a vertical margin of 2 give w = 4.
    const float mx = std::min(sw - (a.getX() + a.getWidth()), a.getX());
    const float my = std::min(sh - (a.getY() + a.getHeight()), a.getY());
    const float k = std::max(mx, my);
    const float w = std::max(k, 3.0f) >= 6.0f ? 6.0f : (k > 3.0f ? k : 3.0f);

    // Rounds to a whole number of gaps near 2.5 so the lines spread evenly: height 40 with w = 4
    // gives 13 gaps of about 2.46 and 12 lines. A count of 0 or less draws none and never divides.
    const long rows = std::lround((sh - 2 * w) / 2.5f);
    if (rows > 1)
        for (long i = 1; i < rows; ++i)
        {
            const float y = w + float(i) * (sh - 2 * w) / float(rows);
            lockPath.moveTo(0, y).lineTo(w, y);
            lockPath.moveTo(sw - w, y).lineTo(sw, y);
        }
    const long columns = std::lround((sw - 2 * w) / 2.5f);
    for (long i = 1; i < columns; ++i)
    {
        const float x = w + float(i) * (sw - 2 * w) / float(columns);
        lockPath.moveTo(x, 0).lineTo(x, w);
        lockPath.moveTo(x, sh - w).lineTo(x, sh);
    }
    // Nested right angles fill the four corner squares that the side lines leave free; w = 6 gives
    // them at 5.5 and 3, w = 3 only at 2.5.
    for (float e = w - 0.5f; e >= 2.0f; e -= 2.5f)
    {
        lockPath.moveTo(e, 0).lineTo(e, e).lineTo(0, e);
        lockPath.moveTo(sw - e, 0).lineTo(sw - e, e).lineTo(sw, e);
        lockPath.moveTo(e, sh).lineTo(e, sh - e).lineTo(0, sh - e);
        lockPath.moveTo(sw - e, sh).lineTo(sw - e, sh - e).lineTo(sw, sh - e);
    }
}

// Look values count only together with their control type, so both are tested. Dimming clears the
// alpha but keeps the colour channels.
uint32_t RivetControlPainter::valueTextColour(const RivetParameterDescription& d, int theme, bool modalDimmed)
{
    uint32_t colour = Colour::fromHSV(0.0f, 0.0f, 1.0f, 1.0f).getARGB();
    const int look = d.lookVariant;
    const bool accentNumber = d.controlType == RivetControlType::number
                              && (look == RivetLook::numberAccentText || look == RivetLook::numberLargeText
                                  || look == RivetLook::numberBarBelow);
    const bool accentSlider = d.controlType == RivetControlType::slider
                              && (look == RivetLook::sliderOutlined || look == RivetLook::sliderTextBeside);
    if (accentNumber || accentSlider)
        colour = parameterColourFor(d, theme);
    if (modalDimmed)
        colour &= 0x00FFFFFFu;
    return colour;
}

float RivetControlPainter::addTextItem(RivetTextLine& line, const std::string& utf8, const RivetTextStyle& style)
{
    line.items.emplace_back();
    RivetTextItem& item = line.items.back();
    makeShapedTextBlob(item, utf8, style, SkPoint::Make(line.advance, 0.0f));
    // Adds the width of the bounds, not their right edge: a run spanning 11 to 25 moves an advance
    // of 10 to 24.
    line.advance += item.bounds.right() - item.bounds.left();
    return line.advance;
}

// Scaling happens about the origin, so the ink's own offset is scaled before it is subtracted.
// Centring ink with left 2 and width 40 in a rect at x 10, width 100, at scale 1 gives x = 38 and
// ink from 40 to 80. Narrowing affects x only, so the height stays the same.
SkMatrix RivetControlPainter::placeTextLine(const RivetTextLine& line, const SkRect& rect, float s, float narrowing)
{
    const SkRect b = line.inkBounds();
    const float sx = s * narrowing;
    float x;
    if (line.alignment == 2)
        x = rect.x() + rect.width() - (b.left() + b.width()) * sx;
    else if (line.alignment == 1)
        x = rect.x() - b.left() * sx;
    else
        x = rect.x() + rect.width() / 2.0f - (b.left() + b.width() / 2.0f) * sx;
    const float y = rect.y() + rect.height() / 2.0f - (b.top() + (b.bottom() - b.top()) / 2.0f) * s;
    SkMatrix m = SkMatrix::Scale(sx, s);
    m.postTranslate(x, y);
    return m;
}

float RivetControlPainter::narrowingToFit(const RivetTextLine& line, float width)
{
    const float ink = line.inkBounds().width();
    // Text that already fits is never widened, and a zero, negative or NaN width leaves it
    // unchanged. The ink is measured before placeTextLine's scale, so `width` must be in those
    // units: ink 80 in 60 gives 0.75.
    if (!(ink > width) || !(width > 0.0f))
        return 1.0f;
    return width / ink;
}

} // namespace juce
