// Pictures of several widget painters on one sheet: each painter draws at its cell's top-left on a
// raster of the sheet's logical size at a device scale, over an opaque background.
#pragma once

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkSurface.h"

#include "framework/graphics/RivetSkiaComponent.h"

#include "tests/support/PictureCompare.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace WidgetSheet
{

struct Cell
{
    juce::RivetSkiaComponent::PainterBase* painter;
    juce::Point<int> topLeft;
};

inline juce::Image render(int width, int height, float scale, uint32_t background, const std::vector<Cell>& cells)
{
    const int w = int(std::ceil(float(width) * scale)), h = int(std::ceil(float(height) * scale));
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0);
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4);
    SkCanvas* canvas = surface->getCanvas();
    canvas->clear(background);
    for (const Cell& cell : cells)
    {
        canvas->save();
        canvas->scale(scale, scale);
        canvas->translate(float(cell.topLeft.x), float(cell.topLeft.y));
        cell.painter->paint(canvas);
        canvas->restore();
    }
    canvas->flush();
    return PictureCompare::imageFromBGRA(pixels.data(), w, h, size_t(w) * 4);
}

} // namespace WidgetSheet
