// A raster surface over memory of the test's own, for probing what the drawing layer writes.
#pragma once

#include "platform/skia/core/SkiaCore.h"

#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/// A surface over memory of the test's own, rows `rowBytes` apart, padding pre-filled with 0xAB.
struct Raster
{
    Raster(int width, int height, size_t padding = 0)
        : w(width),
          h(height),
          rowBytes(size_t(width) * 4 + padding),
          memory(rowBytes * size_t(height), 0xAB)
    {
        for (int y = 0; y < h; ++y)
            std::fill_n(memory.begin() + long(size_t(y) * rowBytes), size_t(w) * 4, 0);
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                              memory.data(), rowBytes);
        canvas = surface != nullptr ? surface->getCanvas() : nullptr;
    }
    /// Premultiplied 0xAARRGGBB.
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = memory.data() + size_t(y) * rowBytes + size_t(x) * 4;
        return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
    }
    juce::Image image() const { return PictureCompare::imageFromBGRA(memory.data(), w, h, rowBytes); }

    int w, h;
    size_t rowBytes;
    std::vector<uint8_t> memory;
    sk_sp<SkSurface> surface;
    SkCanvas* canvas = nullptr;
};
