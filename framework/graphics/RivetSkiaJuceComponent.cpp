#include "framework/graphics/RivetSkiaJuceComponent.h"

#include "framework/graphics/RivetSkiaComponent.h"

#include <cmath>

namespace juce
{

namespace
{
/// A raster surface over the pixels of an ARGB image: JUCE's ARGB is premultiplied B, G, R, A in
/// memory, the drawing layer's own raster format, so the canvas draws straight into the image.
sk_sp<SkSurface> surfaceOver(Image& image)
{
    const Image::BitmapData data(image, Image::BitmapData::readWrite);
    return SkSurface::MakeRasterDirect(
        SkImageInfo::Make(image.getWidth(), image.getHeight(), kBGRA_8888_SkColorType, kPremul_SkAlphaType), data.data,
        size_t(data.lineStride), nullptr);
}
} // namespace

void RivetSkiaJuceComponent::paint(Graphics& g)
{
    const auto scale = float(g.getInternalContext().getPhysicalPixelScaleFactor());
    const int w = getWidth(), h = getHeight();
    if (Point<int>(w, h) != imageSize || !image.isValid() || scale != imageScale)
    {
        imageSize = {w, h};
        if (w == 0 || h == 0)
        {
            imageScale = 1.0f;
            surface.reset();
            image = Image();
            return;
        }
        surface.reset();
        image = Image(Image::ARGB, int(std::ceil(float(w) * scale)), int(std::ceil(float(h) * scale)), false,
                      SoftwareImageType());
        imageScale = scale;
        surface = surfaceOver(image);
        if (surface == nullptr || surface->getCanvas() == nullptr)
            return;
        surface->getCanvas()->scale(scale, scale);
    }
    if (surface == nullptr || surface->getCanvas() == nullptr)
        return;

    SkCanvas* canvas = surface->getCanvas();
    const int saved = canvas->save();
    canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    paintSkia(canvas);
    image.getPixelData()->sendDataChangeMessage();
    {
        const Graphics::ScopedSaveState state(g);
        g.setImageResamplingQuality(Graphics::lowResamplingQuality);
        g.drawImage(image, Rectangle<float>(0, 0, float(image.getWidth()) / scale, float(image.getHeight()) / scale),
                    RectanglePlacement::stretchToFit);
    }
    canvas->restoreToCount(saved);
}

void RivetSkiaJuceComponent::paintSkia(SkCanvas*) {}

void RivetTempJuceSkiaComponent::mouseDown(const MouseEvent& e) { RivetComponentRules::forwardMouseDown(*this, e); }

void RivetTempJuceSkiaComponent::enablementChanged() { RivetComponentRules::followEnablement(*this, enablementSignal); }

void RivetTempJuceSkiaComponent::resetInteraction() {}
bool RivetTempJuceSkiaComponent::animate(bool) { return false; }

void paintSkiaIntoGraphics(Graphics& g, const std::function<void(SkCanvas*)>& draw, Rectangle<float> area)
{
    const auto scale = float(g.getInternalContext().getPhysicalPixelScaleFactor());
    if (area.getWidth() == 0 || area.getHeight() == 0)
        return;
    Image image(Image::ARGB, int(std::ceil(std::ceil(area.getWidth()) * scale)),
                int(std::ceil(std::ceil(area.getHeight()) * scale)), true, SoftwareImageType());
    {
        sk_sp<SkSurface> surface = surfaceOver(image);
        SkCanvas* canvas = surface != nullptr ? surface->getCanvas() : nullptr;
        if (canvas != nullptr)
            canvas->scale(scale, scale);
        draw(canvas); // an empty function throws std::bad_function_call
    }
    image.getPixelData()->sendDataChangeMessage();
    const Graphics::ScopedSaveState state(g);
    // JUCE draws an image at the opacity of the context's current colour: whatever the caller drew
    // last (a see-through outline) must not thin what was painted here.
    g.setOpacity(1.0f);
    g.setImageResamplingQuality(Graphics::lowResamplingQuality);
    g.drawImage(
        image,
        Rectangle<float>(area.getX(), area.getY(), float(image.getWidth()) / scale, float(image.getHeight()) / scale),
        RectanglePlacement::stretchToFit);
}

} // namespace juce
