// The GL layer on an EGL context: target positions, flipped framebuffer textures, release at the
// outermost pop, render target release and attach, binding restoration, the uniform cache, and the
// GPU-backed surfaces of the drawing layer.
#include "platform/skia/core/SkiaCore.h"

#include "framework/graphics/RivetGPU.h"

#include "tests/support/EGLTestContext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <vector>

using namespace juce;
using namespace juce::gl;

namespace
{
// Size of every context made below. Each pixel a test reads has to lie inside it: the largest
// layer, 40 x 40 at (100, 50), ends at (140, 90).
constexpr int W = 200, H = 120;

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper, and the test would go on without a context.
#define REQUIRE_GL(gl) \
    if (!(gl).valid()) \
    GTEST_SKIP() << "no OpenGL context: " << (gl).why()

/// Premultiplied BGRA bytes of one colour, w x h.
std::vector<uint8_t> solid(int w, int h, uint32_t argb)
{
    // Widened before multiplying, so the product is computed in size_t rather than int.
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < p.size(); i += 4)
    {
        // Lowest byte first gives B, G, R, A: 0xFFFF0000 is stored as 00 00 FF FF, opaque red.
        // Nothing is multiplied here, so a translucent colour must be passed already
        // premultiplied.
        p[i] = uint8_t(argb);
        p[i + 1] = uint8_t(argb >> 8);
        p[i + 2] = uint8_t(argb >> 16);
        p[i + 3] = uint8_t(argb >> 24);
    }
    return p;
}

// Points the target at the context's own framebuffer without setting ownsFramebuffer, since the
// context, not the target, is responsible for deleting it.
void describeScreen(RivetRenderTarget& t, const EGLTestContext& gl)
{
    t.framebuffer = gl.framebuffer();
    t.width = float(gl.width());
    t.height = float(gl.height());
}

// Clears whatever framebuffer is bound, so it is called after the screen has been pushed. Opaque
// black makes a pixel nothing was drawn on read 0xFF000000. The source factor is GL_ONE because
// colours already carry their alpha; GL_SRC_ALPHA would apply it twice.
void startFrame()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Makes a target that owns its framebuffer. The framebuffer name and the size are set before
// attach(), which leaves no texture on framebuffer 0. The caller either hands the layer to a
// renderer's track() or calls release() on it, while the context is still current.
std::shared_ptr<RivetRenderTarget> makeLayer(float x, float y, int w, int h)
{
    auto layer = std::make_shared<RivetRenderTarget>();
    glGenFramebuffers(1, &layer->framebuffer);
    layer->ownsFramebuffer = true;
    layer->position = {x, y};
    layer->width = float(w);
    layer->height = float(h);
    layer->attach();
    return layer;
}
} // namespace

TEST(GLQuad, TextureInALayerLandsRelativeToTheLayer)
{
    // Declared first so that it is destroyed last: the objects below hold GL names that mean
    // something only while this context exists.
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    RivetRenderTarget screen;
    describeScreen(screen, gl);
    auto layer = makeLayer(100, 50, 40, 40);
    auto tex = std::make_shared<RivetTexture>(4, 4);
    // The position is in screen coordinates, not the layer's. Drawn into the layer at (100, 50) it
    // lands at (10, 10), and drawing the layer then brings it back to (110, 60). Without the
    // subtraction, x = 110 would miss the 40 wide layer altogether.
    tex->upload(solid(4, 4, 0xFFFF0000).data(), 110, 60);
    renderer.track(layer);
    renderer.track(tex);

    renderer.pushRenderTarget(&screen);
    startFrame();
    renderer.pushRenderTarget(layer.get());
    // The push has bound the layer, so this clears the layer and not the screen. With zero alpha,
    // the parts around the texture let the screen's black show through.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.drawTexture(*tex);
    renderer.popRenderTarget();
    // After the inner pop the screen is the target again, and the layer's texture is drawn into it
    // like any other.
    renderer.drawTexture(*layer->texture);
    renderer.popRenderTarget();

    // The 4 x 4 texture covers x 110 to 113 and y 60 to 63, so these are its two opposite corners,
    // followed by pixels just outside them.
    EXPECT_EQ(gl.pixelAt(110, 60), 0xFFFF0000u);
    EXPECT_EQ(gl.pixelAt(113, 63), 0xFFFF0000u);
    EXPECT_EQ(gl.pixelAt(109, 60), 0xFF000000u);
    EXPECT_EQ(gl.pixelAt(114, 64), 0xFF000000u);
    EXPECT_EQ(gl.pixelAt(100, 50), 0xFF000000u) << "the layer is transparent around the texture";
    renderer.releaseAll();
}

TEST(GLQuad, FramebufferTexturesAreSampledFlipped)
{
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    RivetRenderTarget screen;
    describeScreen(screen, gl);
    std::vector<uint8_t> pixels = solid(4, 4, 0xFF0000FF);
    // Sixteen bytes are one row of four pixels; the other three rows stay blue. An asymmetric
    // image is needed to tell the two orientations apart.
    std::copy_n(solid(4, 1, 0xFFFF0000).begin(), 16, pixels.begin()); // first stored row red

    RivetTexture uploaded(4, 4), flipped(4, 4);
    uploaded.upload(pixels.data(), 10, 10);
    flipped.upload(pixels.data(), 20, 10);
    flipped.isFramebufferTexture = true;
    renderer.pushRenderTarget(&screen);
    startFrame();
    renderer.drawTexture(uploaded);
    renderer.drawTexture(flipped);
    renderer.popRenderTarget();
    EXPECT_EQ(gl.pixelAt(11, 10), 0xFFFF0000u) << "uploaded: first row on top";
    EXPECT_EQ(gl.pixelAt(11, 13), 0xFF0000FFu);
    EXPECT_EQ(gl.pixelAt(21, 13), 0xFFFF0000u) << "framebuffer texture: first row at the bottom";
    EXPECT_EQ(gl.pixelAt(21, 10), 0xFF0000FFu);
    // These two are on the stack and not tracked, so releaseAll() would not reach them.
    uploaded.release();
    flipped.release();
    renderer.releaseAll();
}

TEST(GLQuad, MarkedObjectsLiveUntilTheOutermostPop)
{
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    RivetRenderTarget screen;
    describeScreen(screen, gl);
    auto marked = std::make_shared<RivetTexture>(4, 4);
    auto kept = std::make_shared<RivetTexture>(4, 4);
    marked->upload(solid(4, 4, 0xFF00FF00).data(), 0, 0);
    // Kept aside because the release sets the texture's own name to 0, and glIsTexture needs the
    // old one.
    const GLuint name = marked->name;
    renderer.track(marked);
    renderer.track(kept);

    renderer.pushRenderTarget(&screen);
    startFrame();
    // Marked while the screen is already pushed, so the inner push and pop below happen with a
    // release pending.
    marked->releaseRequested.store(true);
    auto layer = makeLayer(0, 0, 8, 8);
    renderer.pushRenderTarget(layer.get());
    renderer.popRenderTarget();
    EXPECT_TRUE(glIsTexture(name)) << "an inner pop deletes nothing";
    renderer.drawTexture(*marked);
    EXPECT_EQ(gl.pixelAt(1, 1), 0xFF00FF00u) << "still usable in this frame";
    renderer.popRenderTarget();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(marked->name, 0u);
    EXPECT_EQ(renderer.tracked.size(), 1u);
    EXPECT_EQ(renderer.tracked[0], kept);
    // The layer was never tracked, so it is released by hand.
    layer->release();
    renderer.releaseAll();
    EXPECT_TRUE(renderer.tracked.empty());
    EXPECT_EQ(renderer.quad->vao, 0u);
}

TEST(GLQuad, RenderTargetReleaseAndAttach)
{
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    RivetRenderTarget borrowed;
    borrowed.framebuffer = gl.framebuffer(); // not owned
    borrowed.width = 8;
    borrowed.height = 8;
    borrowed.attach();
    ASSERT_NE(borrowed.texture, nullptr);
    const GLuint textureName = borrowed.texture->name;
    EXPECT_TRUE(borrowed.texture->isFramebufferTexture);
    borrowed.release();
    EXPECT_TRUE(glIsFramebuffer(gl.framebuffer())) << "not owned: not deleted";
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_EQ(borrowed.texture, nullptr);

    // Framebuffer stays 0 here, the window system's own, to which no texture can be attached.
    RivetRenderTarget screen;
    screen.attach();
    EXPECT_EQ(screen.texture, nullptr) << "attach on framebuffer 0 leaves no texture";
    screen.texture = std::make_shared<RivetTexture>(4, 4);
    const GLuint screenTexture = screen.texture->name;
    screen.release();
    EXPECT_FALSE(glIsTexture(screenTexture));

    auto owned = makeLayer(0, 0, 8, 8);
    const GLuint fbo = owned->framebuffer;
    owned->release();
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_EQ(owned->framebuffer, 0u);
}

TEST(GLQuad, BindingSaverRestoresFiveBindingsOnly)
{
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    // Index 0 is the set that gets saved, index 1 the one that disturbs it. Buffers 0 and 1 serve
    // the array binding, 2 and 3 the element binding.
    GLuint tex[2], vao[2], buf[4], fbo[2];
    glGenTextures(2, tex);
    glGenVertexArrays(2, vao);
    glGenBuffers(4, buf);
    glGenFramebuffers(2, fbo);
    auto bindSet = [&](int i) {
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        glBindTexture(GL_TEXTURE_2D, tex[i]);
        // Bound before the element buffer, because that binding is stored in the current vertex
        // array; the other way round it would go into the previous one.
        glBindVertexArray(vao[i]);
        glBindBuffer(GL_ARRAY_BUFFER, buf[i]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf[2 + i]);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo[i]);
    };
    auto get = [](GLenum e) {
        GLint v = 0;
        glGetIntegerv(e, &v);
        return GLuint(v);
    };
    bindSet(0);
    {
        // Records the bindings of set 0 now and puts them back when the block ends.
        GLBindingSaver saver{GL_ACTIVE_TEXTURE,       GL_TEXTURE_BINDING_2D,           GL_VERTEX_ARRAY_BINDING,
                             GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_FRAMEBUFFER_BINDING};
        EXPECT_EQ(saver.saved.size(), 6u);
        bindSet(1);
        // Unit 0 still held tex[0] from the first set. Replacing it leaves tex[0] bound on no
        // unit, so finding it on unit 1 afterwards can only come from the saver.
        glActiveTexture(GL_TEXTURE0); // the texture unit of the saved binding
        glBindTexture(GL_TEXTURE_2D, tex[1]);
        glActiveTexture(GL_TEXTURE1);
    }
    EXPECT_EQ(get(GL_VERTEX_ARRAY_BINDING), vao[0]);
    EXPECT_EQ(get(GL_ELEMENT_ARRAY_BUFFER_BINDING), buf[2]) << "restored after the vertex array that holds it";
    EXPECT_EQ(get(GL_ARRAY_BUFFER_BINDING), buf[0]);
    EXPECT_EQ(get(GL_FRAMEBUFFER_BINDING), fbo[0]);
    EXPECT_EQ(get(GL_ACTIVE_TEXTURE), GLuint(GL_TEXTURE1)) << "recorded, not restored";
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), tex[0]) << "restored on the unit active at the end";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glDeleteFramebuffers(2, fbo);
    glDeleteBuffers(4, buf);
    glDeleteVertexArrays(2, vao);
    glDeleteTextures(2, tex);
}

TEST(GLQuad, UniformLocationsAreCachedMissesIncluded)
{
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    Shader& s = *renderer.quad->shader;
    for (GLint location : s.locations)
        EXPECT_GE(location, 0);
    // GL reports an unknown uniform as -1, and that answer is cached too, so asking again for a
    // missing name need not go back to the driver.
    EXPECT_EQ(s.getUniformLocation("NotThere"), -1);
    EXPECT_EQ(s.nameCache.count("NotThere"), 1u);
    EXPECT_EQ(s.getUniformLocation("Loc"), s.locations[0]);

    loadOptionalGLFunctions();
    EXPECT_EQ(reinterpret_cast<void*>(optionalGLFunctions().blitFramebuffer), dlsym(RTLD_DEFAULT, "glBlitFramebuffer"));
    EXPECT_EQ(reinterpret_cast<void*>(optionalGLFunctions().texImage2DMultisample),
              dlsym(RTLD_DEFAULT, "glTexImage2DMultisample"));
    renderer.releaseAll();
}

// ---- the drawing layer's GPU back end

TEST(GpuSurfaces, NoContextWithoutACurrentGLContext) { EXPECT_EQ(GrDirectContext::MakeGL(), nullptr); }

namespace
{
// Drawn on both the raster and the GPU surface for a byte comparison. The half transparent
// rectangle starts at y = 14 and the circle reaches down to 17, so blending is compared as well.
// Everything stays left of x = 24, clear of the square placed at x = 26 later.
void scene(SkCanvas* c)
{
    c->clear(0x00000000);
    SkPaint p;
    p.setAntiAlias(true);
    p.setColor(0xFF3060C0);
    c->drawCircle(12, 10, 7, p);
    p.setColor(0x80FF8000);
    c->drawRect(SkRect::MakeXYWH(4, 14, 20, 6), p);
}
} // namespace

TEST(GpuSurfaces, BackendTextureShowsTheRasterSceneAndRenderTargetsDrawAtAnOffset)
{
    EGLTestContext gl(W, H);
    REQUIRE_GL(gl);
    sk_sp<GrDirectContext> context = GrDirectContext::MakeGL();
    ASSERT_NE(context, nullptr);
    context->setResourceCacheLimit(1234);
    EXPECT_EQ(context->getResourceCacheLimit(), 1234u);
    context->resetContext();

    constexpr int S = 32;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A null pointer allocates storage with undefined contents; the clear at the start of scene()
    // gives them a value.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, S, S, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    const GrBackendTexture backend(S, S, GrMipmapped::kNo, GrGLTextureInfo{GL_TEXTURE_2D, texture, GL_RGBA8});
    sk_sp<SkSurface> gpu =
        SkSurface::MakeFromBackendTexture(context.get(), backend, kTopLeft_GrSurfaceOrigin, 0, kBGRA_8888_SkColorType);
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->getCanvas()->recordingContext(), context.get());
    EXPECT_EQ(SkSurface::MakeFromBackendTexture(nullptr, backend, kTopLeft_GrSurfaceOrigin, 0, kBGRA_8888_SkColorType),
              nullptr);

    std::vector<uint8_t> raster(S * S * 4);
    sk_sp<SkSurface> cpu = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(S, S), raster.data(), S * 4);
    EXPECT_EQ(cpu->getCanvas()->recordingContext(), nullptr);
    scene(cpu->getCanvas());
    scene(gpu->getCanvas());

    sk_sp<SkSurface> offscreen =
        SkSurface::MakeRenderTarget(context.get(), SkBudgeted::kNo, SkImageInfo::MakeN32Premul(4, 4), 4);
    ASSERT_NE(offscreen, nullptr);
    EXPECT_EQ(offscreen->getCanvas()->recordingContext(), context.get());
    offscreen->getCanvas()->clear(0xFF00FF00);
    // Covers x 26 to 29 and y 2 to 5 on both surfaces, so the comparison includes the offset.
    offscreen->draw(gpu->getCanvas(), 26, 2);
    offscreen->draw(cpu->getCanvas(), 26, 2);
    // The GPU canvas has to be flushed before the texture is read; the raster surface writes
    // straight into its vector.
    gpu->getCanvas()->flush();

    // Reads the texture through a temporary framebuffer, then binds the context's own again. Row 0
    // of the result is the texture's first stored row, and GL_BGRA gives the byte order of the
    // raster pixels.
    auto readTexture = [&] {
        std::vector<uint8_t> out(S * S * 4);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glReadPixels(0, 0, S, S, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
        glDeleteFramebuffers(1, &fbo);
        return out;
    };
    EXPECT_EQ(readTexture(), raster) << "the texture holds the raster scene, top row first";
    // Green byte of pixel (27, 3), one pixel inside the square: (3 * 32 + 27) * 4 + 1 = 493. The
    // next check takes the alpha of (25, 3), just left of it.
    EXPECT_EQ(raster[(3 * S + 27) * 4 + 1], 0xFF) << "the render target landed at (26, 2)";
    EXPECT_EQ(raster[(3 * S + 25) * 4 + 3], 0x00);

    gpu->getCanvas()->clear(0xFFFFFFFF);
    context->flush();
    EXPECT_EQ(readTexture()[0], 0xFF) << "the context's flush uploads too";
    // The surface goes first, as it draws into a texture that the test itself created and deletes.
    gpu.reset();
    glDeleteTextures(1, &texture);
}
