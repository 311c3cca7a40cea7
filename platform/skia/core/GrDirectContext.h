// The GPU back end's context and texture descriptions. The drawing layer draws on the CPU; its "GPU"
// surfaces (SkSurface::MakeFromBackendTexture, SkSurface::MakeRenderTarget) are raster surfaces that
// hand their pixels to GL textures when flushed, so code written for the GPU branch runs unchanged.
//
// Threads: a context belongs to the thread whose GL context was current when it was made.
#pragma once

#include "platform/skia/core/SkRefCnt.h"
#include "platform/skia/core/SkSurface.h"

#include <cstddef>
#include <vector>

enum class GrMipmapped : bool
{
    kNo = false,
    kYes = true
};

/// A GL texture: target (GL_TEXTURE_2D), name and sized internal format (GL_RGBA8).
struct GrGLTextureInfo
{
    unsigned int fTarget = 0;
    unsigned int fID = 0;
    unsigned int fFormat = 0;
};

/// Names an existing GL texture; it does not own it.
class GrBackendTexture
{
public:
    GrBackendTexture() = default;
    GrBackendTexture(int width, int height, GrMipmapped mipmapped, const GrGLTextureInfo& info)
        : w(width),
          h(height),
          mips(mipmapped),
          gl(info),
          valid(true)
    {
    }
    bool isValid() const { return valid; }
    int width() const { return w; }
    int height() const { return h; }
    bool hasMipmaps() const { return mips == GrMipmapped::kYes; }
    bool getGLTextureInfo(GrGLTextureInfo* out) const
    {
        if (valid && out != nullptr)
            *out = gl;
        return valid;
    }

private:
    int w = 0, h = 0;
    GrMipmapped mips = GrMipmapped::kNo;
    GrGLTextureInfo gl;
    bool valid = false;
};

class GrGLInterface : public SkRefCnt
{};

class GrRecordingContext : public SkRefCnt
{};

class GrDirectContext final : public GrRecordingContext
{
public:
    /// A context when a GL context (GLX or EGL) is current on the calling thread, else null.
    static sk_sp<GrDirectContext> MakeGL(sk_sp<const GrGLInterface> = nullptr);
    ~GrDirectContext() override;

    void setResourceCacheLimit(size_t bytes) { cacheLimit = bytes; }
    size_t getResourceCacheLimit() const { return cacheLimit; }
    /// Forget assumptions about GL state; the CPU-drawn back end keeps none.
    void resetContext(uint32_t = ~0u) {}
    /// Uploads every live texture-backed surface made with this context.
    void flush();
    void flushAndSubmit(bool = false) { flush(); }
    void submit(bool = false) {}

private:
    friend class SkSurface;
    GrDirectContext() = default;
    void add(SkSurface* s) { surfaces.push_back(s); }
    void remove(SkSurface* s);

    std::vector<SkSurface*> surfaces;
    size_t cacheLimit = 256u << 20;
};
