/*
 * Draws with cairo into a pixel buffer in main memory, which is either the caller's or owned by
 * the surface. A surface made for a GL texture is also listed in its context, and flushing the
 * context uploads each listed buffer with the GL calls of flushToTexture, so the GL context must
 * be current then. The list holds plain pointers: a surface keeps a reference to its context and
 * takes itself off the list when destroyed.
 */
#include "platform/skia/core/SkSurface.h"

#include "platform/skia/core/GrDirectContext.h"

#include <cairo.h>
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

// The makers call this before allocating or wrapping pixels, so later size arithmetic and the
// casts to int cannot overflow. The height is checked first because the byte count uses height -
// 1. A 100 by 10 image with 512-byte rows needs 512 * 9 + 400 = 5008 bytes.
bool SkSurface::acceptable(const SkImageInfo& info, size_t rowBytes)
{
    if (info.width() <= 0 || info.height() <= 0 || info.colorType() != kBGRA_8888_SkColorType)
        return false;
    if (rowBytes < info.minRowBytes() || rowBytes % 4 != 0 || rowBytes > size_t(INT_MAX))
        return false;
    // The last row needs only its pixels, not the padding after them.
    const unsigned long long bytes =
        (unsigned long long)(rowBytes) * (unsigned long long)(info.height() - 1) + info.minRowBytes();
    return bytes <= (unsigned long long)(INT_MAX);
}

// `owned` is null when the pixels belong to the caller, who must then keep them alive as long as
// the surface, since cairo draws straight into them.
SkSurface::SkSurface(const SkImageInfo& i, void* pixels, size_t rowBytes, std::unique_ptr<uint8_t[]> owned,
                     GrRecordingContext* context)
    : info(i),
      pixelData(pixels),
      stride(rowBytes),
      ownedPixels(std::move(owned)),
      recording(context)
{
    // On failure cairo returns a surface in an error state, not null, so a caller has to ask for
    // its status.
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                             info.width(), info.height(), int(rowBytes));
    cairoSurface = s;
    canvas.reset(new SkCanvas(this, s, info.width(), info.height()));
    if (recording != nullptr)
    {
        // Keeps the context alive until the destructor has taken this surface off its list.
        recording->ref();
        canvas->context = recording;
    }
}

SkSurface::~SkSurface()
{
    // The canvas goes first because it draws on the cairo surface. `ownedPixels` is a member and
    // is freed only after this body, when the cairo surface has been released.
    canvas.reset();
    cairo_surface_destroy(static_cast<cairo_surface_t*>(cairoSurface));
    if (recording != nullptr)
    {
        // Only surfaces with a texture were added to the list. This must precede unref, which may
        // delete the context.
        if (textureName != 0)
            static_cast<GrDirectContext*>(recording)->remove(this);
        recording->unref();
    }
}

sk_sp<SkSurface> SkSurface::MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes,
                                             const SkSurfaceProps*)
{
    if (pixels == nullptr || !acceptable(info, rowBytes))
        return nullptr;
    // Not marked as cleared, unlike the surfaces with their own buffer, because the caller's
    // pixels may already hold an image.
    sk_sp<SkSurface> s(new SkSurface(info, pixels, rowBytes, nullptr, nullptr));
    if (cairo_surface_status(static_cast<cairo_surface_t*>(s->cairoSurface)) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return s;
}

namespace
{
std::unique_ptr<uint8_t[]> clearedPixels(const SkImageInfo& info)
{
    // Cannot overflow for an info that passed `acceptable`. All zero bytes mean transparent in
    // premultiplied colour.
    const size_t bytes = info.minRowBytes() * size_t(info.height());
    std::unique_ptr<uint8_t[]> p(new uint8_t[bytes]);
    std::memset(p.get(), 0, bytes);
    return p;
}
} // namespace

sk_sp<SkSurface> SkSurface::MakeRaster(const SkImageInfo& info, const SkSurfaceProps*)
{
    if (!acceptable(info, info.minRowBytes()))
        return nullptr;
    auto owned = clearedPixels(info);
    // Taken before `owned` is moved from, which leaves it null.
    void* p = owned.get();
    sk_sp<SkSurface> s(new SkSurface(info, p, info.minRowBytes(), std::move(owned), nullptr));
    s->canvas->drawn.markCleared();
    return s;
}

// The surface starts transparent and does not read what the texture holds; a flush then overwrites
// the texture over the surface's full size. `context` must really be a GrDirectContext, as the
// cast below relies on it.
sk_sp<SkSurface> SkSurface::MakeFromBackendTexture(GrRecordingContext* context, const GrBackendTexture& texture,
                                                   GrSurfaceOrigin origin, int, SkColorType colorType,
                                                   sk_sp<SkColorSpace>, const SkSurfaceProps*)
{
    GrGLTextureInfo gl;
    if (context == nullptr || !texture.getGLTextureInfo(&gl) || gl.fID == 0)
        return nullptr;
    const SkImageInfo info = SkImageInfo::Make(texture.width(), texture.height(), colorType, kPremul_SkAlphaType);
    if (!acceptable(info, info.minRowBytes()))
        return nullptr;
    auto owned = clearedPixels(info);
    void* p = owned.get();
    sk_sp<SkSurface> s(new SkSurface(info, p, info.minRowBytes(), std::move(owned), context));
    s->textureTarget = gl.fTarget != 0 ? gl.fTarget : GL_TEXTURE_2D;
    s->textureName = gl.fID;
    s->bottomLeft = origin == kBottomLeft_GrSurfaceOrigin;
    s->canvas->drawn.markCleared();
    static_cast<GrDirectContext*>(context)->add(s.get());
    return s;
}

// An offscreen surface with no texture. It is not added to the context's list, so a flush passes
// it by.
sk_sp<SkSurface> SkSurface::MakeRenderTarget(GrRecordingContext* context, SkBudgeted, const SkImageInfo& info, int,
                                             GrSurfaceOrigin, const SkSurfaceProps*, bool)
{
    if (context == nullptr || !acceptable(info, info.minRowBytes()))
        return nullptr;
    auto owned = clearedPixels(info);
    void* p = owned.get();
    sk_sp<SkSurface> s(new SkSurface(info, p, info.minRowBytes(), std::move(owned), context));
    s->canvas->drawn.markCleared();
    return s;
}

void SkSurface::draw(SkCanvas* target, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint)
{
    // A surface is not drawn onto its own canvas, where source and destination would be the same
    // pixels.
    if (target == nullptr || target == canvas.get() || !target->applyMatrix())
        return;
    cairo_surface_t* src = static_cast<cairo_surface_t*>(cairoSurface);
    cairo_surface_flush(src);
    cairo_t* c = static_cast<cairo_t*>(target->cr);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    cairo_save(c);
    cairo_set_source_surface(c, src, x, y);
    cairo_pattern_set_filter(cairo_get_source(c),
                             sampling.filter == SkFilterMode::kLinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_new_path(c);
    // The clip confines the drawing to the image's rectangle. Without it, the source and clear
    // operators would also wipe the rest of the target's clip area.
    cairo_rectangle(c, x, y, info.width(), info.height());
    cairo_clip(c);
    const SkBlendMode mode = paint != nullptr ? paint->getBlendMode() : SkBlendMode::kSrcOver;
    // Any other blend mode is drawn as source-over. Of the paint, only the blend mode and alpha
    // are used.
    cairo_set_operator(c, mode == SkBlendMode::kSrc     ? CAIRO_OPERATOR_SOURCE
                          : mode == SkBlendMode::kClear ? CAIRO_OPERATOR_CLEAR
                                                        : CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(c, paint != nullptr ? paint->getAlphaf() : 1.0);
    target->markClip(); // the image's rectangle within the clip
    cairo_restore(c);
}

void SkSurface::flushToTexture()
{
    if (textureName == 0)
        return;
    cairo_surface_flush(static_cast<cairo_surface_t*>(cairoSurface));
    // Only 2D textures are named here; the binding query matches GL_TEXTURE_2D.
    GLint previous = 0;
    // The texture binding and unpack settings are shared with other GL code, so they are saved
    // here and put back at the end.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLint unpackAlignment = 4, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    // Rows are multiples of 4 bytes, and a row length of 0 means rows as long as the image is
    // wide. That fits because texture surfaces are made without row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(textureTarget, textureName);
    const auto* rows = static_cast<const uint8_t*>(pixelData);
    // The buffer's first row is the top one. For a bottom-left texture of height 3, buffer rows 0,
    // 1 and 2 go to texture rows 2, 1 and 0, one upload each.
    if (!bottomLeft)
        glTexSubImage2D(textureTarget, 0, 0, 0, info.width(), info.height(), GL_BGRA, GL_UNSIGNED_BYTE, rows);
    else
        // A bottom-left texture stores the bottom row first.
        for (int r = 0; r < info.height(); ++r)
            glTexSubImage2D(textureTarget, 0, 0, info.height() - 1 - r, info.width(), 1, GL_BGRA, GL_UNSIGNED_BYTE,
                            rows + size_t(r) * stride);
    glBindTexture(textureTarget, GLuint(previous));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
}

// ---- GrDirectContext

sk_sp<GrDirectContext> GrDirectContext::MakeGL(sk_sp<const GrGLInterface>)
{
    // Either window-system interface may be the one in use; look both up in the running process
    // so that a program without EGL (or without GLX) needs neither library.
    using GetCurrent = void* (*)();
    // Looked up once per process; the result is null when the library is not loaded. The calls
    // below ask about the calling thread, so a GL context must be current on it.
    static const GetCurrent glx = reinterpret_cast<GetCurrent>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    static const GetCurrent egl = reinterpret_cast<GetCurrent>(dlsym(RTLD_DEFAULT, "eglGetCurrentContext"));
    const bool current = (glx != nullptr && glx() != nullptr) || (egl != nullptr && egl() != nullptr);
    if (!current)
        return nullptr;
    return sk_sp<GrDirectContext>(new GrDirectContext());
}

GrDirectContext::~GrDirectContext() = default;

void GrDirectContext::flush()
{
    for (SkSurface* s : surfaces)
        s->flushToTexture();
}

// Does nothing when the surface is not in the list; the order of the others is kept.
void GrDirectContext::remove(SkSurface* s)
{
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), s), surfaces.end());
}
