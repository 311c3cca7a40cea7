// SkImageInfo and SkSurface: raster surfaces over caller memory or memory of their own, and the
// surfaces of the GPU back end (which draw on the CPU too and hand their pixels to a GL texture).
//
// Pixel format: the renderer's 32-bit pixels are premultiplied B, G, R, A in memory (native 32-bit ARGB
// on a little-endian machine), so kBGRA_8888_SkColorType (= kN32_SkColorType) is the colour type on
// offer; kRGBA_8888_SkColorType requests are refused.
//
// Threads: one thread at a time per surface.
#pragma once

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkRefCnt.h"

#include <cstddef>
#include <memory>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the raster format is native-endian ARGB, which is B, G, R, A in memory only on little-endian machines");

enum SkColorType
{
    kUnknown_SkColorType,
    kRGBA_8888_SkColorType,
    kBGRA_8888_SkColorType,
    kN32_SkColorType = kBGRA_8888_SkColorType,
};

enum SkAlphaType
{
    kUnknown_SkAlphaType,
    kOpaque_SkAlphaType,
    kPremul_SkAlphaType,
    kUnpremul_SkAlphaType,
};

class SkColorSpace : public SkRefCnt
{};

struct SkImageInfo
{
    int fWidth = 0, fHeight = 0;
    SkColorType fColorType = kUnknown_SkColorType;
    SkAlphaType fAlphaType = kUnknown_SkAlphaType;

    static SkImageInfo Make(int width, int height, SkColorType ct, SkAlphaType at, sk_sp<SkColorSpace> = nullptr)
    {
        return {width, height, ct, at};
    }
    static SkImageInfo MakeN32Premul(int width, int height)
    {
        return Make(width, height, kN32_SkColorType, kPremul_SkAlphaType);
    }
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    SkColorType colorType() const { return fColorType; }
    SkAlphaType alphaType() const { return fAlphaType; }
    size_t minRowBytes() const { return size_t(fWidth > 0 ? fWidth : 0) * 4; }
};

/// Surface properties (pixel geometry of text); accepted and not used.
class SkSurfaceProps
{};

enum class SkFilterMode
{
    kNearest,
    kLinear
};

struct SkSamplingOptions
{
    SkFilterMode filter = SkFilterMode::kNearest;
    SkSamplingOptions() = default;
    explicit SkSamplingOptions(SkFilterMode f) : filter(f) {}
};

enum GrSurfaceOrigin
{
    kTopLeft_GrSurfaceOrigin,
    kBottomLeft_GrSurfaceOrigin,
};

enum class SkBudgeted : bool
{
    kNo = false,
    kYes = true
};

class GrRecordingContext;
class GrBackendTexture;

class SkSurface : public SkRefCnt
{
public:
    /// A surface drawing straight into `pixels` (premultiplied, top row first, rows `rowBytes` apart;
    /// bytes past 4 × width in a row are never written). Null for a width or height of 0 or less,
    /// rowBytes below 4 × width or not a multiple of 4, more than 2^31 − 1 bytes, null pixels, or a
    /// colour type other than kBGRA_8888_SkColorType. The canvas takes the memory's content as
    /// unknown until its first clear of the whole surface; from then on it takes itself to be the
    /// only writer (a later clear clears only where it drew): memory written from outside afterwards
    /// must be reached through pixels(), which makes the next clear a full one.
    static sk_sp<SkSurface> MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes,
                                             const SkSurfaceProps* props = nullptr);
    /// A surface over memory of its own, cleared to transparent; null as MakeRasterDirect refuses.
    static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info, const SkSurfaceProps* props = nullptr);
    /// A surface whose canvas flush (and the context's flush) uploads its pixels into the named GL
    /// texture (GL_BGRA). Null without a context or texture, or for a refused size or colour type.
    static sk_sp<SkSurface> MakeFromBackendTexture(GrRecordingContext* context, const GrBackendTexture& texture,
                                                   GrSurfaceOrigin origin, int sampleCount, SkColorType colorType,
                                                   sk_sp<SkColorSpace> colorSpace = nullptr,
                                                   const SkSurfaceProps* props = nullptr);
    /// A surface of the GPU back end without a texture of its own (drawn elsewhere with draw()); the
    /// sample count is accepted and has no effect. Null without a context or for a refused request.
    static sk_sp<SkSurface> MakeRenderTarget(GrRecordingContext* context, SkBudgeted budgeted, const SkImageInfo& info,
                                             int sampleCount = 0, GrSurfaceOrigin origin = kBottomLeft_GrSurfaceOrigin,
                                             const SkSurfaceProps* props = nullptr, bool shouldCreateWithMips = false);

    ~SkSurface() override;

    SkCanvas* getCanvas() { return canvas.get(); }
    int width() const { return info.width(); }
    int height() const { return info.height(); }
    const SkImageInfo& imageInfo() const { return info; }
    /// First byte of the top row and the distance between rows. Pixels may be written through it, so
    /// from then on the canvas takes any pixel to be drawn (its next clear clears them all).
    void* pixels() const
    {
        canvas->drawn.markAll();
        return pixelData;
    }
    size_t rowBytes() const { return stride; }

    /// Draws this surface's pixels onto `canvas` with its top-left at (x, y) in the canvas's
    /// coordinates, with the paint's alpha and blend mode (null: full strength, kSrcOver).
    void draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling = SkSamplingOptions(),
              const SkPaint* paint = nullptr);

    /// For a surface over a GL texture: uploads the pixels into it; otherwise nothing.
    void flushToTexture();

private:
    SkSurface(const SkImageInfo& info, void* pixels, size_t rowBytes, std::unique_ptr<uint8_t[]> owned,
              GrRecordingContext* context);
    static bool acceptable(const SkImageInfo& info, size_t rowBytes);

    SkImageInfo info;
    void* pixelData = nullptr;
    size_t stride = 0;
    std::unique_ptr<uint8_t[]> ownedPixels;
    void* cairoSurface = nullptr; // cairo_surface_t
    std::unique_ptr<SkCanvas> canvas;
    GrRecordingContext* recording = nullptr;
    unsigned int textureTarget = 0, textureName = 0;
    bool bottomLeft = false;
};
