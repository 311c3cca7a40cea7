// An OpenGL 3.3 core context for tests, made with EGL on Mesa's surfaceless platform (no display
// needed), with a framebuffer of the test's own that stands for the default target.
//
// Threads: the context is current on the thread that made it.
#pragma once

#include "tests/support/TestEnvironment.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <string>

class EGLTestContext
{
public:
    /// Makes the context current, loads JUCE's GL entry points, and creates a width x height RGBA8
    /// framebuffer (bound). Check valid() before use; why() tells what failed.
    EGLTestContext(int width, int height);
    ~EGLTestContext();
    EGLTestContext(const EGLTestContext&) = delete;
    EGLTestContext& operator=(const EGLTestContext&) = delete;

    /// Under tools/test.sh a context that could not be made fails the test (TestEnvironment.h).
    bool valid() const { return TestEnvironment::check(ok, "an OpenGL 3.3 context (" + failure + ")"); }
    const std::string& why() const { return failure; }

    /// Leaves the thread without a current context (a view whose GPU context is not there), and
    /// makes this one current again.
    void releaseCurrent();
    void makeCurrent();

    /// The framebuffer standing for the default target.
    GLuint framebuffer() const { return fbo; }
    int width() const { return w; }
    int height() const { return h; }

    /// The framebuffer's pixels as an ARGB image, top row first (rows flipped from GL's order).
    juce::Image readBack() const;
    /// Premultiplied 0xAARRGGBB at (x, y) counted from the top-left.
    uint32_t pixelAt(int x, int y) const;

private:
    struct Native;
    std::unique_ptr<Native> native;
    GLuint fbo = 0, colour = 0;
    int w = 0, h = 0;
    bool ok = false;
    std::string failure;
};
