/*
 * Keeps an element's picture in cached layers and rebuilds the ones that changed. addLayer
 * installs a draw function and marks its layer hard-dirty; draw then makes a missing surface,
 * clears it, runs the function and resets the state, and a second pass composites the surfaces
 * onto the target. Surfaces stay until invalidateLayers drops them, so a new size or matrix
 * reaches a layer only after that call. Many virtual operations are neutral defaults, while the
 * default mouse handling turns a press and its release into a pair of parameter changes. The free
 * functions at the end place text, blend colours through HSL and merge changed areas.
 */
#include "framework/sketch/TNWSketch.h"

#include "framework/controls/RivetSketchControl.h"
#include "framework/graphics/RivetFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace juce
{

namespace
{
constexpr int32_t resetMetersParameter = 21;
constexpr U8CPU dimmedAlpha = 102; // 40 % of 255

// Shared edges count as inside: the column spans x 395 to 457, so an element from x 400 with width
// 57 still belongs to it.
bool liesInMeterColumn(const Rectangle<float>& r)
{
    const Rectangle<float> column = TNWSketch::sidebarBounds();
    return r.getX() >= column.getX() && column.getRight() >= r.getRight() && r.getY() >= column.getY()
           && column.getBottom() >= r.getBottom();
}
} // namespace

// ---- layers

TNWSketch::SkiaDrawLayer::SkiaDrawLayer()
{
    // Both hooks read the layer's fields when they run, so a later change of paint, sampling or
    // surface takes effect without replacing them.
    composite = [this](SkCanvas* canvas, CanvasDrawFunction& fn) { fn(canvas, usePaint ? &paint : nullptr, sampling); };
    drawSurface = [this](SkCanvas* canvas, SkPaint* p, SkSamplingOptions s) {
        if (surface == nullptr)
            return;
        // The surface already holds pixels drawn under the target's matrix. Without the reset that
        // matrix would be applied a second time.
        canvas->save();
        canvas->resetMatrix();
        surface->draw(canvas, 0.0f, 0.0f, s, p);
        canvas->restore();
    };
}

void TNWSketch::SkiaDrawLayer::ensureSurface(SkCanvas* target)
{
    if (surface != nullptr || target == nullptr)
        return;
    const SkISize size = target->getBaseLayerSize();
    // Kind 2 takes the raster path even when the target is a GPU canvas.
    if (surfaceKind != 2 && target->recordingContext() != nullptr)
    {
        const SkImageInfo info =
            SkImageInfo::Make(size.width(), size.height(), kBGRA_8888_SkColorType, kPremul_SkAlphaType);
        surface = SkSurface::MakeRenderTarget(target->recordingContext(), SkBudgeted::kNo, info, 4,
                                              kBottomLeft_GrSurfaceOrigin, nullptr, false);
        if (surface == nullptr)
            surface = SkSurface::MakeRenderTarget(target->recordingContext(), SkBudgeted::kNo, info, 0,
                                                  kBottomLeft_GrSurfaceOrigin, nullptr, false);
    }
    else
    {
        // The drawing layer's raster byte order (the one the texture upload passes to GL).
        const SkImageInfo info =
            SkImageInfo::Make(size.width(), size.height(), kBGRA_8888_SkColorType, kPremul_SkAlphaType);
        // Negative sizes become 0 before the cast, which would otherwise turn them into huge
        // counts. A 100 x 50 target needs 20000 bytes.
        const size_t bytes = size_t(std::max(size.width(), 0)) * size_t(std::max(size.height(), 0)) * 4;
        if (bytes == 0)
            return; // nothing to draw into: the layer draws with no canvas and tries again next time
        // The size is passed on as a 32-bit unsigned; a larger one would wrap to a buffer smaller
        // than the surface's rows.
        if (bytes > 0xFFFFFFFFu)
            throw std::bad_alloc();
        pixels.allocateArray(unsigned(bytes)); // std::bad_alloc when the memory is not there
        // The surface draws straight into this memory without owning it, so the array must stay in
        // place as long as the surface is used.
        surface = SkSurface::MakeRasterDirect(info, pixels.data(), size_t(size.width()) * 4, nullptr);
    }
    if (surface != nullptr && surface->getCanvas() != nullptr)
    {
        // With the target's matrix, draw functions work in the same coordinates as on the target
        // itself.
        surface->getCanvas()->setMatrix(target->getLocalToDevice().asM33());
        // Source mode replaces the pixels; blending a transparent colour over them would change
        // nothing.
        surface->getCanvas()->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    }
}

// ---- element

TNWSketch::TNWSketch(int32_t elementId, Flags flags)
    : id(elementId),
      clickResetsMeters(flags.clickResetsMeters),
      hardDirtyOnly(flags.hardDirtyOnly),
      info(&meterElements().at(elementId)),
      inMeterColumn(liesInMeterColumn(info->bounds))
{
}

TNWSketch::~TNWSketch() = default;

void TNWSketch::animate(float) {}

float TNWSketch::secondsUntilChange() const { return std::numeric_limits<float>::infinity(); }

Rectangle<float> TNWSketch::changedArea() const
{
    return {0.0f, 0.0f, info->bounds.getWidth(), info->bounds.getHeight()};
}

// Layer states stay as they are. A clean layer therefore has no surface afterwards, and draw
// leaves it out until it is marked dirty or redrawAll is set.
void TNWSketch::invalidateLayers()
{
    if (backing != nullptr)
    {
        backing->surface.reset();
        if (backing->texture != nullptr)
            backing->texture->release();
        backing->texture.reset();
        if (backing->gpu)
            backing->context.reset();
        else
            backing->pixels = TNWArray<char>();
    }
    for (auto& layer : layers)
        layer.surface.reset();
}

SketchFocusRing TNWSketch::getFocusRing() { return {}; }

bool TNWSketch::handleMouse(SketchMouseEventType type, const MouseEvent& event,
                            std::vector<SketchParameterChange>& changes)
{
    if (!clickResetsMeters)
        return false;
    if (type == sketchMouseDown)
    {
        const ModifierKeys m = event.mods;
        // Any of the excluded modifiers turns the press back into a reset, such as a right click
        // with Shift held.
        if ((m.isCtrlDown() || m.isRightButtonDown()) && !m.isShiftDown() && !m.isAltDown() && !m.isCommandDown())
            return false; // the editor's context menu
        changes.push_back({resetMetersParameter, 1.0f, 0, false});
        pressed = true;
        return true;
    }
    // Leaving the element counts as a release. The pressed flag limits this to one zero per press:
    // down, exit, up sends 1, then 0, then nothing.
    if ((type == sketchMouseExit || type == sketchMouseUp) && pressed)
    {
        changes.push_back({resetMetersParameter, 0.0f, 0, false});
        pressed = false;
        return true;
    }
    return false;
}

void TNWSketch::handleKey(const RivetKeyHandler::HeldKey&, std::vector<int32_t>&) {}

TNWSketch::ParameterBinding TNWSketch::parameterBinding()
{
    // Index 0 also stands for "no parameter", so it means something only when the valid flag is
    // set.
    return {info->focusParameter.isValid() ? info->focusParameter.get() : 0, info->focusParameter.isValid()};
}

bool TNWSketch::keyPressedFromControl(const KeyPress&, Component*) { return false; }

bool TNWSketch::keyStateChangedFromControl(bool, Component*) { return false; }

TNWChecked<MouseCursor> TNWSketch::getMouseCursor() { return {}; }

void TNWSketch::draw(SkCanvas* canvas, bool force)
{
    // In a hard-dirty-only element a soft-dirty layer keeps state 1 and waits until a forced draw
    // or a hard mark.
    auto isDirty = [&](const SkiaDrawLayer& l) { return !force && hardDirtyOnly ? l.state == 2 : l.state != 0; };
    auto meterHidden = [&](const SkiaDrawLayer& l) { return !metering && l.meterLayer; };

    for (auto& layer : layers)
    {
        // A layer without a draw function is never redrawn (its state stays): calling the empty
        // function would throw on the render thread.
        if (!layer.draw)
            continue;
        // redrawAll also redraws meter layers while metering is off, although the second pass
        // leaves them out. Without it they stay dirty and are drawn once metering returns. This
        // method does not clear redrawAll.
        if (!(redrawAll || (isDirty(layer) && !meterHidden(layer))))
            continue;
        SkCanvas* layerCanvas = nullptr;
        if (canvas != nullptr)
        {
            layer.ensureSurface(canvas);
            if (layer.surface != nullptr)
                layerCanvas = layer.surface->getCanvas();
            if (layerCanvas != nullptr)
                layerCanvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        }
        // The function must accept a null canvas, which it gets when the target is null or no
        // surface could be made.
        layer.draw(layerCanvas);
        // Cleared only after the call: a draw function that throws leaves its layer dirty, and a
        // state it sets on its own layer is overwritten.
        layer.state = 0;
    }

    if (canvas == nullptr)
        return;
    const int saved = canvas->getSaveCount();
    if (dimmed)
    {
        // The layers are dimmed as one group; fading each alone would let lower layers show
        // through upper ones. This adds two entries to the save stack, hence the return to the
        // remembered count below.
        canvas->save();
        canvas->saveLayerAlpha(nullptr, dimmedAlpha);
    }
    for (auto& layer : layers)
    {
        if (layer.surface == nullptr || layer.surface->getCanvas() == nullptr || meterHidden(layer) || layer.hidden)
            continue;
        layer.composite(canvas, layer.drawSurface);
    }
    if (dimmed)
        canvas->restoreToCount(saved);
}

void TNWSketch::reset() {}

void TNWSketch::visibilityChanged() {}

void TNWSketch::themeChanged() {}

void TNWSketch::setVariant(int32_t value) { variant = value; }

void TNWSketch::meteringChanged() {}

void TNWSketch::setHighlighted(bool value)
{
    if (value == highlighted)
        return;
    highlighted = value;
    const bool nowDimmed = value || disabledByParameter;
    // A highlight dims the element just as a disabling parameter does. When the element is already
    // disabled, highlighting it changes no pixel and asks for no restyle.
    if (nowDimmed != dimmed)
    {
        dimmed = nowDimmed;
        restyled = true;
    }
}

bool TNWSketch::hitTest(float x, float y)
{
    const float w = info->bounds.getWidth(), h = info->bounds.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return false;
    return x >= 0.0f && x <= w && y >= 0.0f && y <= h;
}

void TNWSketch::collectControls(const std::vector<std::shared_ptr<Component>>& components)
{
    const auto& wanted = info->controlParameters;
    for (const auto& component : components)
    {
        auto control = std::dynamic_pointer_cast<RivetSketchControl>(component);
        // Components of other types give a null cast and are passed over. Matches are appended
        // without a duplicate check, so a second call with the same list stores them twice.
        if (control != nullptr
            && std::find(wanted.begin(), wanted.end(), int32_t(control->parameterIndex)) != wanted.end())
            controls.push_back(std::move(control));
    }
}

void TNWSketch::setLayersHidden(bool value)
{
    for (auto& layer : layers)
        layer.hidden = value;
    // Hiding alters the composite without making a layer dirty, so the whole element is flagged
    // instead.
    redrawAll = true;
}

void TNWSketch::addLayer(unsigned int index, std::function<void(SkCanvas*)> function)
{
    // Skipped indices become layers without a draw function, which draw passes over: index 2 on an
    // empty stack creates 0 and 1 that way.
    while (layers.size() < size_t(index) + 1)
        layers.emplace_back();
    SkiaDrawLayer& layer = layers[index];
    // Hard-dirty, so that the first draw happens even in an element that ignores soft marks.
    layer.state = 2;
    layer.meterLayer = info->hideWhenMeteringOff;
    layer.draw = std::move(function);
}

// ---- drawing helpers

SkRect drawTextInBox(SkCanvas* canvas, const std::string& text, SkColor colour, int alignment, SkRect box, float size)
{
    const RivetTextStyle style = makeFont(4, colour, 0, 0, 0, size);
    const SkFont& font = style.font;
    const float width = font.measureText(text.data(), text.size(), SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    font.getMetrics(&metrics);
    const float cap = metrics.fCapHeight;
    float x;
    if (alignment == 0)
        x = box.fLeft;
    else if (alignment == 2)
        x = box.fRight - width;
    else
        x = box.fLeft + (box.width() - width) / 2;
    // y grows downwards. With box top 10, height 20 and cap height 8 the baseline is 24, and
    // capitals fill 16 to 24 around the middle at 20.
    const float baseline = box.fTop + box.height() / 2 + cap / 2;
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    // A null canvas still yields the measured bounds, so the function can serve for measuring
    // alone.
    if (canvas != nullptr)
        canvas->drawSimpleText(text.data(), text.size(), SkTextEncoding::kUTF8, x, baseline, font, paint);
    return SkRect::MakeLTRB(0.0f, -cap, width, 0.0f);
}

namespace
{
struct Hsl
{
    float h, s, l;
};

Hsl toHsl(const SkColor4f& c)
{
    const float mx = std::max({c.fR, c.fG, c.fB}), mn = std::min({c.fR, c.fG, c.fB});
    const float l = (mx + mn) / 2;
    const float chroma = mx - mn;
    // Greys leave here, black and white included, since both the sector and the saturation formula
    // would divide by zero for them.
    if (chroma == 0.0f)
        return {0.0f, 0.0f, l};
    float sector;
    if (mx == c.fR)
        sector = std::fmod((c.fG - c.fB) / chroma, 6.0f);
    else if (mx == c.fG)
        sector = (c.fB - c.fR) / chroma + 2.0f;
    else
        sector = (c.fR - c.fG) / chroma + 4.0f;
    float h = 60.0f * sector;
    // A red with more blue than green has a negative sector: (1, 0, 0.5) gives -0.5, so -30
    // degrees, which becomes 330.
    if (h < 0.0f)
        h += 360.0f;
    return {h, chroma / (1.0f - std::abs(2.0f * l - 1.0f)), l};
}

SkColor4f fromHsl(Hsl x, float alpha)
{
    const float h = x.h, s = x.s, l = x.l;
    const float c = (1.0f - std::abs(2.0f * l - 1.0f)) * s;
    const float xx = c * (1.0f - std::abs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
    const float m = l - c / 2;
    float r = 0, g = 0, bl = 0;
    // The hue must lie in 0 to below 360; outside it no branch applies and the result is a grey.
    // Hue 330, saturation 1 and lightness 0.5 give c = 1, xx = 0.5, m = 0, hence (1, 0, 0.5).
    if (h >= 0.0f && h < 60.0f)
        r = c, g = xx;
    else if (h >= 60.0f && h < 120.0f)
        r = xx, g = c;
    else if (h >= 120.0f && h < 180.0f)
        g = c, bl = xx;
    else if (h >= 180.0f && h < 240.0f)
        g = xx, bl = c;
    else if (h >= 240.0f && h < 300.0f)
        r = xx, bl = c;
    else if (h >= 300.0f && h < 360.0f)
        r = c, bl = xx;
    return {r + m, g + m, bl + m, alpha};
}
} // namespace

SkColor4f interpolateColourHsl(SkColor4f a, SkColor4f b, float t)
{
    Hsl x = toHsl(a), y = toHsl(b);
    // A grey's hue of 0 would otherwise pull the blend through reds on its way to the other
    // colour.
    if (x.s == 0.0f)
        x.h = y.h;
    if (y.s == 0.0f)
        y.h = x.h;
    float h;
    // Hues 350 and 20 lie 330 apart, so 20 is lifted to 380; halfway is 365, which wraps to 5.
    // This needs t within 0 to 1.
    if (std::abs(x.h - y.h) > 180.0f)
    {
        if (x.h < y.h)
            x.h += 360.0f;
        else
            y.h += 360.0f;
        h = std::fmod(x.h + t * (y.h - x.h), 360.0f);
    }
    else
        h = x.h + t * (y.h - x.h);
    const float s = x.s + t * (y.s - x.s);
    const float l = x.l + t * (y.l - x.l);
    const float alpha = a.fA + t * (b.fA - a.fA);

    return fromHsl({h, s, l}, alpha);
}

SkColor4f colourWithHslLightness(SkColor4f colour, float lightness)
{
    Hsl x = toHsl(colour);
    // Chroma follows the new lightness, so 0 gives black and 1 gives white whatever the hue.
    x.l = lightness;
    return fromHsl(x, colour.fA);
}

int32_t intPow(int32_t base, unsigned int exponent)
{
    // Unsigned arithmetic: the wrap-around of a 32-bit overflow without undefined behaviour.
    if (exponent == 0)
        return 1;
    if (exponent == 1)
        return base;
    // Squaring halves the exponent at each level. For 3^5, half is 3^2 = 9, the square 81, and the
    // odd exponent adds a last factor: 243.
    const uint32_t half = uint32_t(intPow(base, exponent / 2));
    uint32_t result = half * half;
    if (exponent % 2 != 0)
        result *= uint32_t(base);
    return int32_t(result);
}

Rectangle<float> changedBetween(SkRect drawn, SkRect previous, float margin)
{
    drawn.join(previous);
    // Tested before the margin is added: growing two empty bounds by 2 would report a 4 x 4 area
    // where nothing was drawn.
    if (drawn.isEmpty())
        return {};
    drawn.outset(margin, margin);
    return Rectangle<float>::leftTopRightBottom(drawn.left(), drawn.top(), drawn.right(), drawn.bottom());
}

} // namespace juce
