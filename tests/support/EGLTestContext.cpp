/*
 * Sets up an OpenGL context without a window or display server and reads back what tests draw into
 * its framebuffer. The constructor goes step by step from display to configuration, context, GL
 * functions and framebuffer; a failing step stores its reason and returns, and ok turns true only
 * at the end. The destructor therefore copes with a half-built object. Drawing and reading need
 * this context current on the calling thread.
 */
#include "tests/support/EGLTestContext.h"

#include "tests/support/PictureCompare.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <vector>

using namespace juce::gl;

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

struct EGLTestContext::Native
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

EGLTestContext::EGLTestContext(int width, int height) : native(std::make_unique<Native>()), w(width), h(height)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        failure = "no eglGetPlatformDisplayEXT";
        return;
    }
    native->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (native->display == EGL_NO_DISPLAY || eglInitialize(native->display, nullptr, nullptr) != EGL_TRUE)
    {
        failure = "no surfaceless EGL display (Mesa's libgl1-mesa-dri and libegl1 are needed)";
        return;
    }
    // EGL starts out bound to OpenGL ES, and eglCreateContext makes a context of the bound API, so
    // this must come first.
    eglBindAPI(EGL_OPENGL_API);
    // A surface type of 0 lifts the default demand for window support, which a surfaceless display
    // need not offer.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(native->display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
    {
        failure = "no EGL configuration for desktop OpenGL";
        return;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    native->context = eglCreateContext(native->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (native->context == EGL_NO_CONTEXT
        || eglMakeCurrent(native->display, EGL_NO_SURFACE, EGL_NO_SURFACE, native->context) != EGL_TRUE)
    {
        failure = "no OpenGL 3.3 core context";
        return;
    }
    juce::gl::loadFunctions();
    if (glGenFramebuffers == nullptr)
    {
        failure = "GL entry points not loaded";
        return;
    }

    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        failure = "test framebuffer incomplete";
        return;
    }
    glViewport(0, 0, w, h);
    ok = true;
}

EGLTestContext::~EGLTestContext()
{
    if (native->context != EGL_NO_CONTEXT)
    {
        // When ok is false, any texture or framebuffer already made goes with the context.
        if (ok)
        {
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &colour);
        }
        // A context that is still current would only be marked for destruction, so it is unbound
        // first.
        eglMakeCurrent(native->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(native->display, native->context);
    }
    if (native->display != EGL_NO_DISPLAY)
        eglTerminate(native->display);
}

void EGLTestContext::releaseCurrent()
{
    eglMakeCurrent(native->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void EGLTestContext::makeCurrent() { eglMakeCurrent(native->display, EGL_NO_SURFACE, EGL_NO_SURFACE, native->context); }

juce::Image EGLTestContext::readBack() const
{
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // A row takes w * 4 bytes, a multiple of 4, so no padding is added and the rows fill the
    // buffer exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // Puts back the framebuffer the caller had bound, so reading does not redirect later drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return PictureCompare::imageFromBottomUpBGRA(rows.data(), w, h);
}

uint32_t EGLTestContext::pixelAt(int x, int y) const
{
    uint8_t p[4] = {};
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // GL counts rows from the bottom: with h = 100, y = 0 reads row 99.
    glReadPixels(x, h - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // The bytes arrive as blue, green, red, alpha; opaque red (0, 0, 255, 255) becomes 0xFFFF0000.
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}
