// The render tree on an EGL context: surfaces and textures kept in shape, painters run only when
// something changed (and the tree's description tells so beforehand), moves, layers for translucent and forced subtrees, clipping through the tree,
// a throwing painter, released Scaffolds and a re-created context; and the mock editor picture at
// device scale 1 and 2.
#include "framework/graphics/RivetRenderTree.h"

#include "tests/framework/graphics/MockEditor.h"
#include "tests/support/EGLTestContext.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace juce;
using namespace juce::gl;

namespace
{
#define REQUIRE_GL(gl) \
    if (!(gl).valid()) \
    GTEST_SKIP() << "no OpenGL context: " << (gl).why()

/// One compositor frame into the test's framebuffer, cleared to (0.2, 0.2, 0.2, 1).
void frame(RivetGPURenderer& renderer, const EGLTestContext& gl, const std::vector<RenderTreeNode>& nodes)
{
    RivetRenderTarget screen;
    screen.framebuffer = gl.framebuffer();
    screen.width = float(gl.width());
    screen.height = float(gl.height());
    renderer.pushRenderTarget(&screen);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    compositeSnapshot(&renderer, nodes);
    renderer.popRenderTarget();
}

std::vector<RenderTreeNode> snapshotOf(Component& root)
{
    std::vector<RenderTreeNode> nodes;
    TNWChecked<Rectangle<float>> clip;
    buildRenderTree(nodes, &root, clip);
    return nodes;
}

RenderTreeNode handNode(RivetSkiaComponent& c, Rectangle<int> bounds, Point<float> topLeft, float alpha = 1.0f)
{
    RenderTreeNode n;
    n.scaffold = c.scaffold;
    n.alpha = alpha;
    n.visible = true;
    n.bounds = bounds;
    n.topLeftInEditor = topLeft;
    n.clip = Rectangle<float>(0, 0, float(bounds.getWidth()), float(bounds.getHeight()));
    return n;
}

constexpr uint32_t background = 0xFF333333;
} // namespace

TEST(RenderTree, ZeroSizeNodeHasNoTextureUntilItGrows)
{
    EGLTestContext gl(100, 60);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    Box box(0xFFFF0000);
    frame(renderer, gl, {handNode(box, {10, 10, 0, 10}, {10, 10})});
    EXPECT_TRUE(box.scaffold->texture.expired());
    EXPECT_EQ(box.scaffold->surface, nullptr);
    EXPECT_EQ(box.painter->calls, 0);
    EXPECT_EQ(gl.pixelAt(10, 10), background);

    frame(renderer, gl, {handNode(box, {10, 10, 20, 10}, {10, 10})});
    const auto texture = box.scaffold->texture.lock();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 21) << "one device pixel more than the size";
    EXPECT_EQ(texture->height, 11);
    EXPECT_EQ(box.painter->calls, 1);
    EXPECT_EQ(gl.pixelAt(15, 15), 0xFFFF0000u);
    EXPECT_EQ(gl.pixelAt(30, 15), background);

    // So large that the raster request would be refused: no content, nothing drawn, and the old
    // texture is let go.
    frame(renderer, gl, {handNode(box, {10, 10, 60000, 60000}, {10, 10})});
    EXPECT_TRUE(box.scaffold->texture.expired());
    EXPECT_EQ(box.scaffold->surface, nullptr);
    EXPECT_TRUE(texture->releaseRequested.load());
    EXPECT_EQ(gl.pixelAt(15, 15), background);
    EXPECT_EQ(box.painter->calls, 1);
    renderer.releaseAll();
}

TEST(RenderTree, HalfPixelMoveShiftsTheTextureAndRendersThreeFramesLater)
{
    EGLTestContext gl(100, 60);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    renderer.displayScale = 2;
    Box box(0xFF00FF00);
    frame(renderer, gl, {handNode(box, {0, 0, 10, 10}, {10, 10})});
    ASSERT_EQ(box.painter->calls, 1);
    const auto texture = box.scaffold->texture.lock();
    EXPECT_EQ(texture->position, Point<float>(20, 20));
    EXPECT_EQ(texture->width, 21) << "10 logical pixels at scale 2, plus one";

    frame(renderer, gl, {handNode(box, {0, 0, 10, 10}, {10.25f, 10})}); // 0.5 device pixel
    EXPECT_EQ(box.painter->calls, 1) << "a move alone paints nothing";
    EXPECT_EQ(texture->position, Point<float>(20.5f, 20)) << "the old texture moves at once";
    for (int unchanged = 1; unchanged <= 3; ++unchanged)
    {
        EXPECT_TRUE(box.scaffold->subtreeMoving()) << "it wants the frames that put it on the grid";
        frame(renderer, gl, {handNode(box, {0, 0, 10, 10}, {10.25f, 10})});
        EXPECT_EQ(box.painter->calls, unchanged < 3 ? 1 : 2) << "unchanged frame " << unchanged;
    }
    EXPECT_FALSE(box.scaffold->subtreeMoving());
    EXPECT_EQ(texture->position, Point<float>(20, 20)) << "re-rendered on the grid, sub-pixel part in the content";
    EXPECT_EQ(box.scaffold->renderedOffset.get(), Point<float>(0.5f, 0));
    renderer.releaseAll();
}

TEST(RenderTree, TranslucentNodeGetsALayerUntilOpaqueAgain)
{
    EGLTestContext gl(100, 60);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    Box box(0xFFFFFFFF);
    frame(renderer, gl, {handNode(box, {0, 0, 20, 20}, {10, 10}, 0.5f)});
    const auto layer = box.scaffold->layer.lock();
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->framebuffer, 0u);
    const uint32_t half = gl.pixelAt(15, 15);
    EXPECT_NEAR(int((half >> 16) & 0xFF), (255 + 51) / 2, 1) << "white at half strength over the background";
    EXPECT_EQ(half >> 24, 0xFFu);

    frame(renderer, gl, {handNode(box, {0, 0, 20, 20}, {10, 10}, 1.0f)});
    EXPECT_TRUE(box.scaffold->layer.expired());
    EXPECT_EQ(layer->framebuffer, 0u) << "released at the frame's outermost pop";
    EXPECT_EQ(gl.pixelAt(15, 15), 0xFFFFFFFFu);
    renderer.releaseAll();
}

TEST(RenderTree, ClippingThroughPlainAndFrameworkParents)
{
    EGLTestContext gl(120, 100);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    Component root;
    root.setSize(120, 100);
    Component plain; // not Skia-drawn
    plain.setBounds(10, 10, 30, 30);
    Box inPlain(0xFFFF0000);
    inPlain.setBounds(20, 20, 30, 30); // partly outside the plain parent
    plain.addAndMakeVisible(inPlain);
    Box parent(0xFF0000FF);
    parent.setBounds(60, 10, 40, 40);
    Box partly(0xFF00FF00), outside(0xFFFFFF00);
    partly.setBounds(30, 30, 20, 20);
    outside.setBounds(45, 0, 10, 10);
    parent.addAndMakeVisible(partly);
    parent.addAndMakeVisible(outside);
    root.addAndMakeVisible(plain);
    root.addAndMakeVisible(parent);

    const auto nodes = snapshotOf(root);
    ASSERT_EQ(nodes.size(), 2u) << "the component inside the plain one is a sibling";
    EXPECT_EQ(nodes[0].scaffold, inPlain.scaffold);
    EXPECT_EQ(nodes[0].clip, Rectangle<float>(0, 0, 10, 10));
    EXPECT_EQ(nodes[0].topLeftInEditor, Point<float>(30, 30));
    ASSERT_EQ(nodes[1].children.size(), 1u) << "a child wholly outside its parent is absent";
    EXPECT_EQ(nodes[1].children[0].clip, Rectangle<float>(0, 0, 10, 10));

    frame(renderer, gl, nodes);
    EXPECT_EQ(gl.pixelAt(35, 35), 0xFFFF0000u);
    EXPECT_EQ(gl.pixelAt(45, 45), background) << "clipped by the plain parent";
    EXPECT_EQ(gl.pixelAt(95, 45), 0xFF00FF00u);
    EXPECT_EQ(gl.pixelAt(62, 12), 0xFF0000FFu);
    EXPECT_EQ(gl.pixelAt(105, 45), background) << "clipped by the framework parent";
    EXPECT_EQ(outside.painter->calls, 0);
    renderer.releaseAll();
}

// A container drawn scaled (the editor's content at a window size other than 100 %) sees its
// parent's clip in its own units: smaller than 1 its whole area shows, not the parent's size in its
// units (at 0.8 the window's 365 pixels as 365 of the content's 457, its top-left 80 % only).
TEST(RenderTree, ScaledContainerShowsItsWholeArea)
{
    for (const float scale : {0.8f, 1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        Component root;
        root.setSize(int(std::floor(457.0f * scale)), int(std::floor(402.0f * scale)));
        Box content(0xFF0000FF);
        content.setBounds(0, 0, 457, 402);
        content.setTransform(AffineTransform::scale(scale));
        Box corner(0xFFFF0000); // the bottom-right corner of the content, where the zoom buttons sit
        corner.setBounds(400, 360, 50, 30);
        content.addAndMakeVisible(corner);
        root.addAndMakeVisible(content);

        const auto nodes = snapshotOf(root);
        ASSERT_EQ(nodes.size(), 1u);
        const Rectangle<float> clip = nodes[0].clip;
        EXPECT_FLOAT_EQ(clip.getRight(), std::min(457.0f, float(root.getWidth()) / scale));
        EXPECT_FLOAT_EQ(clip.getBottom(), std::min(402.0f, float(root.getHeight()) / scale));
        ASSERT_EQ(nodes[0].children.size(), 1u) << "the corner lies inside the window at every scale";
        EXPECT_EQ(nodes[0].children[0].clip, Rectangle<float>(0, 0, 50, 30));
    }
}

TEST(RenderTree, UnchangedFramesPaintNothingAndSwappedChildrenRedrawTheLayer)
{
    EGLTestContext gl(80, 60);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    Component root;
    root.setSize(80, 60);
    Box container(0xFF000000);
    container.setBounds(0, 0, 80, 60);
    container.scaffold->forceLayer = true;
    Box a(0xFFFF0000), b(0xFF0000FF);
    a.setBounds(10, 10, 30, 30);
    b.setBounds(20, 20, 30, 30);
    container.addAndMakeVisible(a);
    container.addAndMakeVisible(b);
    root.addAndMakeVisible(container);

    // What the editor's timer compares to decide whether a frame would show anything new.
    const std::vector<RenderTreeNode> first = snapshotOf(root);
    EXPECT_TRUE(anyPainterDirty(first)) << "new components: their painters must run";
    frame(renderer, gl, snapshotOf(root));
    EXPECT_EQ(gl.pixelAt(25, 25), 0xFF0000FFu) << "b is on top";
    const int calls = a.painter->calls + b.painter->calls + container.painter->calls;
    for (int i = 0; i < 3; ++i)
        frame(renderer, gl, snapshotOf(root));
    EXPECT_EQ(a.painter->calls + b.painter->calls + container.painter->calls, calls)
        << "nothing changed: no painter runs";
    EXPECT_EQ(gl.pixelAt(25, 25), 0xFF0000FFu) << "the layer is drawn every frame";
    EXPECT_FALSE(anyPainterDirty(snapshotOf(root)));
    EXPECT_EQ(snapshotOf(root), first) << "the same tree, nothing to draw";

    b.Component::toBehind(&a);
    EXPECT_FALSE(anyPainterDirty(snapshotOf(root)));
    EXPECT_NE(snapshotOf(root), first) << "another order: another tree";
    frame(renderer, gl, snapshotOf(root));
    EXPECT_EQ(gl.pixelAt(25, 25), 0xFFFF0000u) << "the new order reaches the layer";
    EXPECT_EQ(a.painter->calls + b.painter->calls + container.painter->calls, calls) << "by compositing alone";
    a.scaffold->dirty = true; // new painter data
    EXPECT_TRUE(anyPainterDirty(snapshotOf(root)));
    renderer.releaseAll();
}

TEST(RenderTree, ThrowingPainterKeepsItsTextureAndTheFrameCompletes)
{
    EGLTestContext gl(80, 40);
    REQUIRE_GL(gl);
    RivetGPURenderer renderer;
    Box failing(0xFFFF0000), fine(0xFF00FF00);
    const std::vector<RenderTreeNode> nodes = {handNode(failing, {0, 0, 20, 20}, {0, 0}),
                                               handNode(fine, {0, 0, 20, 20}, {40, 0})};
    frame(renderer, gl, nodes);
    failing.painter->throwFrom = 2;
    failing.scaffold->dirty.store(true);
    fine.scaffold->dirty.store(true);
    fine.painter->colour = 0xFF0000FF;
    ::testing::internal::CaptureStderr();
    frame(renderer, gl, nodes);
    failing.scaffold->dirty.store(true);
    frame(renderer, gl, nodes);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gl.pixelAt(5, 5), 0xFFFF0000u) << "the previous texture stays";
    EXPECT_EQ(gl.pixelAt(45, 5), 0xFF0000FFu) << "the other node was painted";
    EXPECT_NE(log.find("value not valid"), std::string::npos);
    EXPECT_EQ(log.find("value not valid"), log.rfind("value not valid")) << "reported once";
    ASSERT_NE(failing.scaffold->surface, nullptr);
    EXPECT_EQ(failing.scaffold->surface->getCanvas()->getSaveCount(), 1) << "the canvas was restored";
    renderer.releaseAll();
}

TEST(RenderTree, DestroyedComponentAndClosedContext)
{
    EGLTestContext gl(80, 40);
    REQUIRE_GL(gl);
    auto renderer = std::make_unique<RivetGPURenderer>();
    auto doomed = std::make_unique<Box>(0xFFFF0000);
    std::vector<RenderTreeNode> nodes = {handNode(*doomed, {0, 0, 20, 20}, {0, 0})};
    frame(*renderer, gl, nodes);
    const auto texture = doomed->scaffold->texture.lock();
    ASSERT_NE(texture, nullptr);
    const GLuint name = texture->name;
    doomed.reset();
    EXPECT_FALSE(texture->releaseRequested.load()) << "the snapshot still holds the Scaffold";
    nodes.clear(); // the last holder: only marked, not deleted
    EXPECT_TRUE(texture->releaseRequested.load());
    EXPECT_TRUE(glIsTexture(name));
    frame(*renderer, gl, nodes);
    EXPECT_FALSE(glIsTexture(name)) << "deleted at the end of the next frame";

    // The context closes and a new renderer comes: the Scaffolds' weak pointers expire and the next
    // frame re-creates texture and layer.
    Box kept(0xFF00FF00);
    nodes = {handNode(kept, {0, 0, 20, 20}, {0, 0}, 0.5f)};
    frame(*renderer, gl, nodes);
    ASSERT_FALSE(kept.scaffold->layer.expired());
    renderer->releaseAll();
    renderer = std::make_unique<RivetGPURenderer>();
    EXPECT_TRUE(kept.scaffold->texture.expired());
    EXPECT_TRUE(kept.scaffold->layer.expired());
    frame(*renderer, gl, nodes);
    EXPECT_FALSE(kept.scaffold->texture.expired());
    EXPECT_FALSE(kept.scaffold->layer.expired());
    EXPECT_EQ(gl.pixelAt(5, 5) >> 24, 0xFFu);
    EXPECT_NEAR(int((gl.pixelAt(5, 5) >> 8) & 0xFF), (255 + 51) / 2, 1);
    renderer->releaseAll();
}

TEST(RenderTree, NullRendererOnlyAppliesTheNodes)
{
    Box box(0xFFFF0000);
    compositeSnapshot(nullptr, {handNode(box, {0, 0, 20, 20}, {3, 4})});
    EXPECT_EQ(box.scaffold->topLeftInEditor, Point<float>(3, 4));
    EXPECT_EQ(box.scaffold->surface, nullptr);
    EXPECT_EQ(box.painter->calls, 0);
}

// A list far taller than the largest texture the driver allows, inside a view that clips it (the
// preset browser with a large library): scrolled to its end, its last rows and its own background
// show where they belong, at device scale 1 and 2, and the textures hold only what the view shows.
TEST(RenderTree, ListTallerThanTheLargestTextureShowsItsEndInAClippingView)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        EGLTestContext gl(80 * scale, 80 * scale);
        REQUIRE_GL(gl);
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        ASSERT_GT(largest, 0);
        RivetGPURenderer renderer;
        renderer.displayScale = float(scale);
        Component root;
        root.setSize(80, 80);
        Box view(0xFF000000); // the viewport: 60 x 50 at (10, 10)
        view.setBounds(10, 10, 60, 50);
        const int length = largest + 1000; // logical pixels, above the limit at either scale
        Box list(0xFF0000FF), marker(0xFF00FF00), lastRow(0xFFFF0000);
        list.setBounds(0, 50 - length, 60, length); // scrolled to the end
        marker.setBounds(0, length - 45, 60, 10);
        lastRow.setBounds(0, length - 20, 60, 20);
        list.addAndMakeVisible(marker);
        list.addAndMakeVisible(lastRow);
        view.addAndMakeVisible(list);
        root.addAndMakeVisible(view);

        frame(renderer, gl, snapshotOf(root));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        auto at = [&](int x, int y) { return gl.pixelAt(x * scale, y * scale); };
        EXPECT_EQ(at(40, 12), 0xFF0000FFu) << "the list's own background above the marker";
        EXPECT_EQ(at(40, 20), 0xFF00FF00u) << "the marker, 45 pixels above the end";
        EXPECT_EQ(at(40, 27), 0xFF0000FFu);
        EXPECT_EQ(at(40, 45), 0xFFFF0000u) << "the last row";
        EXPECT_EQ(at(40, 65), background) << "nothing below the view";
        const auto texture = list.scaffold->texture.lock();
        ASSERT_NE(texture, nullptr);
        EXPECT_LE(texture->height, 50 * scale + 2) << "the list's texture holds the visible part";

        // Scrolled to the middle: the list re-renders its new visible part, the rows are out of view.
        list.setTopLeftPosition(0, -length / 2);
        frame(renderer, gl, snapshotOf(root));
        EXPECT_EQ(at(40, 40), 0xFF0000FFu);
        EXPECT_EQ(at(5, 40), background);
        renderer.releaseAll();
    }
}

// ---- the mock editor picture

TEST(RenderTree, MockEditorPictureAtDeviceScaleOneAndTwo)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        EGLTestContext gl(793 * scale, 402 * scale);
        if (!gl.valid())
            GTEST_SKIP() << "no OpenGL context: " << gl.why();
        RivetGPURenderer renderer;
        renderer.displayScale = float(scale);
        MockEditor editor;
        frame(renderer, gl, snapshotOf(editor.root));
        frame(renderer, gl, snapshotOf(editor.root)); // a settled second frame draws the same
        const juce::Image picture = gl.readBack();
        auto at = [&](int x, int y) { return PictureCompare::premultipliedAt(picture, x * scale, y * scale); };
        // Probes by arithmetic: the container's colour, an opaque panel, the overlay at 0.6 over the
        // light panel, the inner panel clipped at the left panel's edge.
        EXPECT_EQ(at(5, 5), 0xFF1E1E24u);
        EXPECT_EQ(at(100, 100), 0xFF3A6EA5u);
        const uint32_t blended = at(400, 200);
        EXPECT_NEAR(int((blended >> 16) & 0xFF), int(0x10 * 0.6 + 0xD8 * 0.4), 1);
        EXPECT_EQ(at(255, 330), 0xFF1E1E24u) << "the inner panel stops at the left panel's edge";
        EXPECT_EQ(at(100, 330), 0xFFE0A030u);
        EXPECT_EQ(at(300, 350), 0xFFB04050u) << "the component inside the plain one";
        EXPECT_TRUE(
            PictureCompare::matchesReference(picture, "graphics", "mock_editor_" + std::to_string(scale) + "x"));
        renderer.releaseAll();
    }
}
