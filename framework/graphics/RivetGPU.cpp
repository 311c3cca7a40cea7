/*
 * Composites textures onto framebuffers with one textured-quad program. Pushing a render target
 * binds it and copies its position and size into the shared quad; drawTexture places each texture
 * from those values, so a target is pushed before the draws meant for it. The outermost push saves
 * the caller's vertex array and 2D texture, and the matching pop puts them back, then deletes the
 * tracked objects marked for release. Creating, filling or attaching a texture uses a scoped saver
 * instead, which undoes its own binding on return.
 */
#include "framework/graphics/RivetGPU.h"

#include <algorithm>
#include <dlfcn.h>
#include <iostream>

namespace juce
{

using namespace juce::gl;

// ---- GLBindingSaver

GLBindingSaver::GLBindingSaver(std::initializer_list<GLenum> bindings) : active(true) { save(bindings); }

GLBindingSaver::~GLBindingSaver()
{
    if (active)
        restore();
}

// `active` stays as it was, so a default-made saver puts its bindings back when restore() is
// called, not on destruction.
void GLBindingSaver::save(std::initializer_list<GLenum> bindings)
{
    saved.clear();
    for (GLenum e : bindings)
    {
        GLint value = 0;
        glGetIntegerv(e, &value);
        saved[e] = value;
    }
}

void GLBindingSaver::restore()
{
    // The map is ordered by enum, so the vertex array comes back before the element-array buffer it holds.
    for (const auto& [e, value] : saved)
    {
        const auto name = GLuint(value);
        switch (e)
        {
        case GL_TEXTURE_BINDING_2D:
            glBindTexture(GL_TEXTURE_2D, name);
            break;
        case GL_VERTEX_ARRAY_BINDING:
            glBindVertexArray(name);
            break;
        case GL_ARRAY_BUFFER_BINDING:
            glBindBuffer(GL_ARRAY_BUFFER, name);
            break;
        case GL_ELEMENT_ARRAY_BUFFER_BINDING:
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            break;
        case GL_FRAMEBUFFER_BINDING:
            glBindFramebuffer(GL_FRAMEBUFFER, name);
            break;
        default:
            break; // recorded only
        }
    }
}

// ---- RivetTexture

RivetTexture::RivetTexture(int w, int h) : width(w), height(h), sourceWidth(float(w)), sourceHeight(float(h))
{
    const GLBindingSaver saver{GL_TEXTURE_BINDING_2D};
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 exists, and GL's default minifying filter reads mipmaps: without this line the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Allocated as the uploads come (B, G, R, A bytes): the driver then picks a layout in that order
    // where it has one, and an upload is a copy where it would reorder every pixel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

// `pixels` must hold width x height x 4 bytes in rows without padding, 20000 bytes for a 100 x 50
// texture.
void RivetTexture::upload(const void* pixels, float x, float y)
{
    const GLBindingSaver saver{GL_TEXTURE_BINDING_2D};
    glBindTexture(GL_TEXTURE_2D, name);
    // The raster surfaces hold B, G, R, A bytes; GL swizzles them into the RGBA texture as it copies.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    position = {x, y};
}

void RivetTexture::release()
{
    // The zeroed name makes a second call do nothing, so a target and the renderer may both
    // release the same texture.
    if (name != 0)
    {
        glDeleteTextures(1, &name);
        name = 0;
    }
}

// ---- RivetRenderTarget

void RivetRenderTarget::attach()
{
    if (framebuffer == 0)
        return;
    const GLBindingSaver saver{GL_FRAMEBUFFER_BINDING};
    if (texture != nullptr)
    {
        // No destructor deletes the GL name, so dropping the pointer alone would leak the texture.
        // Whoever else holds it is left with name 0.
        texture->release();
        texture.reset();
    }
    // The cast drops any fraction, as bindTarget does for the viewport, so the two sizes agree: a
    // width of 100.7 gives 100 in both.
    texture = std::make_shared<RivetTexture>(int(width), int(height));
    texture->position = position;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    texture->isFramebufferTexture = true;
}

void RivetRenderTarget::release()
{
    if (ownsFramebuffer && framebuffer != 0)
    {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    if (texture != nullptr)
    {
        texture->release();
        texture.reset();
    }
}

// ---- Shader and quad

GLint Shader::getUniformLocation(const char* name)
{
    const auto found = nameCache.find(name);
    if (found != nameCache.end())
        return found->second;
    const GLint location = glGetUniformLocation(program, name);
    nameCache.emplace(name, location);
    return location;
}

namespace
{
// Loc holds the quad's top-left corner, measured up from the viewport's bottom, then its size.
// Unit y runs from 0 to -1, so in a 200 x 100 viewport Loc (20, 90, 50, 30) spans y 90 down to 60,
// or 0.8 to 0.2 in clip space. TextureScale.z of 0 leaves t.y alone; 1 turns it into 1 - t.y.
const char* const vertexSource = R"(#version 330 core
in vec3 position;
in vec2 texcoord_in;
out vec2 texcoord_from_vshader;
uniform vec4 Loc;
uniform vec2 ViewportSize;
uniform vec2 TextureOffset;
uniform vec3 TextureScale;
void main()
{
    vec2 t = texcoord_in;
    vec2 tc = vec2(t.x, t.y + TextureScale.z - 2.0 * t.y * TextureScale.z);
    texcoord_from_vshader = (tc + TextureOffset) * TextureScale.xy;
    vec2 p = ((Loc.xy + Loc.zw * position.xy) / ViewportSize) * 2.0 - 1.0;
    gl_Position = vec4(p.x, p.y, position.z, 1.0);
}
)";

// The pixels are premultiplied, so colour is scaled along with alpha: at ExtraAlpha 0.5, (0.8,
// 0.4, 0, 0.8) becomes (0.4, 0.2, 0, 0.4).
const char* const fragmentSource = R"(#version 330 core
in vec2 texcoord_from_vshader;
out vec4 outColor;
uniform sampler2D texSampler;
uniform float ExtraAlpha;
void main()
{
    outColor = texture(texSampler, texcoord_from_vshader) * ExtraAlpha;
}
)";

/// Writes a compile or link failure's log to standard error, once per process and kind: the program
/// is used regardless, and a broken driver would otherwise repeat it every context.
void reportFailure(const char* what, const char* log)
{
    static std::atomic<int> reported{0};
    // The first letter of `what` picks the bit, so a new kind needs a letter and a bit of its own.
    // fetch_or returns the bits from before, so a single thread finds its bit unset and prints.
    const int bit = what[0] == 'l' ? 4 : (what[0] == 'v' ? 1 : 2);
    if ((reported.fetch_or(bit) & bit) == 0)
        std::cerr << "quad shader: " << what << " failed: " << log << std::endl;
}

GLuint compile(GLenum kind, const char* source, const char* what)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        reportFailure(what, log);
    }
    return shader;
}

// Vertex 0 is the quad's top-left corner, y pointing down in the quad's unit space.
const float quadVertices[20] = {
    0, 0, 0, 1, -1, 0, 0, -1, 0, 1, 0, 0, // positions
    0, 0, 1, 1, 0,  1, 1, 0,              // texture coordinates
};
// Triangles top-left, bottom-right, bottom-left and top-left, top-right, bottom-right. Both run
// clockwise on screen, so culling back faces with GL's default front face would hide the quad.
const GLuint quadIndices[6] = {0, 1, 2, 0, 3, 1};
// 12 position floats (48 bytes) and 8 texture floats (32 bytes) make 80; the texture coordinates'
// byte offset in the constructor relies on that split.
static_assert(sizeof(quadVertices) == 80 && sizeof(quadIndices) == 24);
} // namespace

SingleQuadRender::SingleQuadRender() : shader(std::make_shared<Shader>())
{
    const GLBindingSaver saver{GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING};

    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, "vertex stage");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, "fragment stage");
    shader->program = glCreateProgram();
    glAttachShader(shader->program, vs);
    glAttachShader(shader->program, fs);
    glLinkProgram(shader->program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(shader->program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[512] = {};
        glGetProgramInfoLog(shader->program, sizeof(log), nullptr, log);
        reportFailure("link", log);
    }

    // drawTexture sends its uniforms by stepping through `locations`, so this order and the order
    // of its glUniform calls must change together.
    const char* const names[5] = {"Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha"};
    for (int i = 0; i < 5; ++i)
        shader->locations[i] = shader->getUniformLocation(names[i]);

    glGenBuffers(1, &ebo);
    glGenBuffers(1, &vbo);
    glGenVertexArrays(1, &vao);
    // Bound before the buffers are filled, since the vertex array records the index buffer and the
    // attribute pointers; drawTexture then binds this one name alone.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadVertices), quadVertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quadIndices), quadIndices, GL_STATIC_DRAW);

    const GLint position = glGetAttribLocation(shader->program, "position");
    if (position >= 0)
    {
        glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(GLuint(position));
        const GLint texcoord = glGetAttribLocation(shader->program, "texcoord_in");
        if (texcoord >= 0)
        {
            glVertexAttribPointer(GLuint(texcoord), 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(48));
            glEnableVertexAttribArray(GLuint(texcoord));
        }
    }
}

// ---- RivetGPURenderer

RivetGPURenderer::RivetGPURenderer() : quad(std::make_shared<SingleQuadRender>()) {}

RivetGPURenderer::~RivetGPURenderer()
{
    if (savedBindings.active)
        savedBindings.restore();
}

void RivetGPURenderer::track(std::shared_ptr<RivetGPUReleasable> object) { tracked.push_back(std::move(object)); }

// The quad gets copies, so a target moved or resized while on the stack takes effect at its next
// bind.
void RivetGPURenderer::bindTarget(RivetRenderTarget& target)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    const int w = int(target.width), h = int(target.height);
    glViewport(0, 0, w, h);
    quad->origin = target.position;
    quad->viewportWidth = w;
    quad->viewportHeight = h;
}

void RivetGPURenderer::pushRenderTarget(RivetRenderTarget* target)
{
    // A nested push must not save again, or the compositor's own bindings would replace the
    // caller's.
    if (targetStack.empty())
        savedBindings.save({GL_VERTEX_ARRAY_BINDING, GL_TEXTURE_BINDING_2D});
    if (target != nullptr)
        bindTarget(*target);
    // A raw pointer: the target must live until it is popped, as popping the one above binds it
    // again.
    targetStack.push_back(target);
}

void RivetGPURenderer::popRenderTarget()
{
    if (targetStack.empty())
        return;
    targetStack.pop_back();
    if (!targetStack.empty())
    {
        if (targetStack.back() != nullptr)
            bindTarget(*targetStack.back());
        return;
    }
    savedBindings.restore();
    savedBindings.save({});
    // Deleted here, between frames, never in the middle of compositing.
    std::vector<std::shared_ptr<RivetGPUReleasable>> kept;
    kept.reserve(tracked.size());
    for (auto& object : tracked)
    {
        // A mark set after its object was passed over waits for the next outermost pop. The
        // unmarked keep their order: A, marked B, C leaves A, C.
        if (object->releaseRequested.load())
            object->release();
        else
            kept.push_back(std::move(object));
    }
    tracked.swap(kept);
}

void RivetGPURenderer::drawTexture(RivetTexture& t)
{
    Shader& s = *quad->shader;
    glUseProgram(s.program);
    s.uniformCursor = 0;
    const auto W = float(quad->viewportWidth), H = float(quad->viewportHeight);
    const Point<float> origin = quad->origin;
    // Editor y points down and GL's points up: in a target at y 10 and 600 high, a texture at y 40
    // gets its top edge at 10 - 40 + 600 = 570.
    glUniform4f(s.locations[s.uniformCursor++], t.position.x - origin.x, origin.y - t.position.y + H, t.sourceWidth,
                t.sourceHeight);
    glUniform2f(s.locations[s.uniformCursor++], W, H);
    glUniform2f(s.locations[s.uniformCursor++], t.sourceOrigin.x / float(t.width), t.sourceOrigin.y / float(t.height));
    glUniform3f(s.locations[s.uniformCursor++], 1.0f, 1.0f, t.isFramebufferTexture ? 1.0f : 0.0f);
    glUniform1f(s.locations[s.uniformCursor++], t.extraAlpha);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.name);
    GLint previousArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glBindVertexArray(quad->vao);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(GLuint(previousArray));
}

// Every tracked object goes, marked or not. The quad is not built again, so nothing can be drawn
// through it afterwards.
void RivetGPURenderer::releaseAll()
{
    for (auto& object : tracked)
        object->release();
    tracked.clear();
    auto drop = [](GLuint& name, auto deleter) {
        if (name != 0)
        {
            deleter(1, &name);
            name = 0;
        }
    };
    drop(quad->vao, [](GLsizei n, const GLuint* p) { glDeleteVertexArrays(n, p); });
    drop(quad->vbo, [](GLsizei n, const GLuint* p) { glDeleteBuffers(n, p); });
    drop(quad->ebo, [](GLsizei n, const GLuint* p) { glDeleteBuffers(n, p); });
}

// ---- optional entry points

namespace
{
RivetOptionalGLFunctions optionalFunctions;
}

void loadOptionalGLFunctions()
{
    // dlsym searches the libraries already loaded and gives null for a missing name, which
    // overwrites an earlier pointer, so each needs a null test before a call.
    optionalFunctions.texImage2DMultisample = reinterpret_cast<RivetOptionalGLFunctions::TexImage2DMultisample>(
        dlsym(RTLD_DEFAULT, "glTexImage2DMultisample"));
    optionalFunctions.blitFramebuffer =
        reinterpret_cast<RivetOptionalGLFunctions::BlitFramebuffer>(dlsym(RTLD_DEFAULT, "glBlitFramebuffer"));
}

const RivetOptionalGLFunctions& optionalGLFunctions() { return optionalFunctions; }

} // namespace juce
