// The compositor's small OpenGL layer: textures, framebuffer render targets, a stack of targets with
// the viewport of each, and one textured-quad program that draws a texture at a pixel position with
// an extra opacity. GL names are deleted on the render thread only: objects are tracked by the
// renderer and deleted at the end of a frame once marked, or when the context closes.
//
// Threads: the render thread with a current OpenGL 3.2 core context (GLSL 3.30); only
// `releaseRequested` may be set from another thread.
#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace juce
{

/// Saves GL bindings and restores five of them: the 2D texture, the vertex array, the array and
/// element-array buffers and the framebuffer, in ascending enum order. Other enums are recorded only.
class GLBindingSaver
{
public:
    /// Inactive and empty.
    GLBindingSaver() = default;
    /// Active: saves the list now and restores it on destruction.
    explicit GLBindingSaver(std::initializer_list<GLenum> bindings);
    ~GLBindingSaver();
    GLBindingSaver(const GLBindingSaver&) = delete;
    GLBindingSaver& operator=(const GLBindingSaver&) = delete;

    /// Forgets what was saved, then reads each binding.
    void save(std::initializer_list<GLenum> bindings);
    void restore();

    bool active = false;
    std::map<GLenum, GLint> saved;
};

/// An object owning GL names.
class RivetGPUReleasable
{
public:
    virtual ~RivetGPUReleasable() = default;
    /// Deletes the GL names (render thread).
    virtual void release() = 0;
    /// Any thread: delete me at the end of the next frame.
    std::atomic<bool> releaseRequested{false};
};

/// An RGBA texture (premultiplied) with where and how it is drawn.
class RivetTexture : public RivetGPUReleasable
{
public:
    /// Clamped to the edge, linear filtering, level 0 allocated (GL_RGBA8); the 2D binding is restored.
    RivetTexture(int width, int height);
    /// Replaces level 0 with `width` x `height` premultiplied pixels, top row first, in B, G, R, A byte
    /// order (the drawing layer's raster format); sets `position`; restores the 2D binding.
    void upload(const void* pixels, float x, float y);
    void release() override;

    GLuint name = 0;
    Point<float> sourceOrigin;
    int width = 0, height = 0;
    float sourceWidth = 0, sourceHeight = 0;
    /// Top-left in editor device pixels.
    Point<float> position;
    /// Rows stored bottom-up (a framebuffer renders into it), so it is sampled flipped.
    bool isFramebufferTexture = false;
    float extraAlpha = 1.0f;
};

/// A framebuffer with its colour texture, or (framebuffer 0) the default framebuffer.
class RivetRenderTarget : public RivetGPUReleasable
{
public:
    /// Framebuffer 0: nothing. Otherwise a new texture of the target's size and position becomes
    /// colour attachment 0 (the previous one is released); the framebuffer binding is restored.
    void attach();
    /// Deletes an owned framebuffer, then releases and drops the texture.
    void release() override;

    GLuint framebuffer = 0;
    bool ownsFramebuffer = false;
    Point<float> position;
    float width = 0, height = 0;
    std::shared_ptr<RivetTexture> texture;
};

/// A program and its uniform locations.
struct Shader
{
    /// Cached location, else looked up and cached (-1 too).
    GLint getUniformLocation(const char* name);

    GLuint program = 0;
    int uniformCursor = 0;
    /// "Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha".
    GLint locations[5] = {-1, -1, -1, -1, -1};
    std::unordered_map<std::string, GLint> nameCache;
};

/// One quad (four vertices, six indices) and the program that draws a texture on it.
class SingleQuadRender
{
public:
    /// Needs a current context; compile or link failures are written once to standard error.
    SingleQuadRender();

    GLuint vao = 0, vbo = 0, ebo = 0;
    int viewportWidth = 0, viewportHeight = 0;
    std::shared_ptr<Shader> shader;
    /// The current target's position.
    Point<float> origin;
};

class RivetGPURenderer
{
public:
    RivetGPURenderer();
    /// Drops its references without deleting GL names (releaseAll does that).
    ~RivetGPURenderer();

    /// Keeps the object alive until it is released.
    void track(std::shared_ptr<RivetGPUReleasable> object);
    /// Binds the target and its viewport (a null target is pushed as it is); the first push saves the
    /// vertex-array and texture bindings.
    void pushRenderTarget(RivetRenderTarget* target);
    /// Rebinds the target below; the outermost pop restores the saved bindings, then releases, in list
    /// order, every tracked object marked for release.
    void popRenderTarget();
    /// Draws the texture into the current target (blending is the caller's).
    void drawTexture(RivetTexture& texture);
    /// Context closing: releases every tracked object and the quad's buffers.
    void releaseAll();

    std::shared_ptr<SingleQuadRender> quad;
    std::deque<RivetRenderTarget*> targetStack;
    std::vector<std::shared_ptr<RivetGPUReleasable>> tracked;
    GLBindingSaver savedBindings;
    /// The parts of the window a frame draws again (device pixels, top-left origin); empty when it
    /// draws everything. A layer drawn again within such a frame is drawn again there alone.
    std::vector<Rectangle<int>> frameAreas;
    /// Device pixels per editor pixel (the GL context's rendering scale).
    float displayScale = 1.0f;
    /// The editor's scale factor.
    float uiScale = 1.0f;

private:
    void bindTarget(RivetRenderTarget& target);
};

/// Optional GL entry points, looked up in the running process; null when absent.
struct RivetOptionalGLFunctions
{
    using TexImage2DMultisample = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean);
    using BlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    TexImage2DMultisample texImage2DMultisample = nullptr;
    BlitFramebuffer blitFramebuffer = nullptr;
};

/// Looks up glTexImage2DMultisample and glBlitFramebuffer and keeps them; the editor calls it whenever
/// a context is created.
void loadOptionalGLFunctions();
/// What the last loadOptionalGLFunctions found.
const RivetOptionalGLFunctions& optionalGLFunctions();

} // namespace juce
