// Drawing foundation benchmarks: a full-canvas frame of the raster layer at scale 2, the compositor
// with nothing dirty, one dirty component rendered and uploaded, and the data mover's hand-over.
#include "platform/skia/core/SkiaCore.h"

#include "framework/graphics/RivetRenderTree.h"
#include "framework/graphics/TNWDataMover.h"

#if HALDEN_BENCH_GL
#include "tests/support/EGLTestContext.h"
#endif

#include <juce_gui_basics/juce_gui_basics.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
/// One editor-sized frame at scale 2: clear, 40 anti-aliased rounded rectangles, 20 stroked paths.
void BM_RasterFullCanvasScale2(benchmark::State& state)
{
    // One pixel more each way than 793 x 402 at scale 2 (1586 x 804).
    const int w = 1587, h = 805;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    // The surface draws straight into `pixels` without owning it, so the vector is declared first
    // and outlives it.
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4);
    SkCanvas* c = surface->getCanvas();
    // Set once, outside the loop: a scale inside it would multiply up with each frame.
    c->scale(2, 2);
    SkPath path;
    for (auto _ : state)
    {
        c->clear(0xFF202020);
        SkPaint fill;
        fill.setAntiAlias(true);
        for (int i = 0; i < 40; ++i)
        {
            // At i = 39 the channels reach 195, 117 and 39, so none carries into its neighbour.
            fill.setColor(0xFF000000 | uint32_t(i * 0x050301));
            c->drawRRect(
                SkRRect::MakeRectXY(SkRect::MakeXYWH(float(i % 8) * 98 + 4, float(i / 8) * 80 + 4, 90, 70), 6, 6),
                fill);
        }
        SkPaint stroke;
        stroke.setAntiAlias(true);
        stroke.setStyle(SkPaint::kStroke_Style);
        stroke.setStrokeWidth(1.5f);
        stroke.setColor(0xFFE0E0E0);
        for (int i = 0; i < 20; ++i)
        {
            // Empties the path but keeps its storage, so later frames need not allocate it again.
            path.rewind();
            path.moveTo(10, 20.0f + float(i) * 19);
            for (int k = 1; k <= 12; ++k)
                path.lineTo(10.0f + float(k) * 64, 20.0f + float(i) * 19 + float((k * 7 + i) % 13));
            c->drawPath(path, stroke);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RasterFullCanvasScale2)->Unit(benchmark::kMillisecond);

struct Record256
{
    uint64_t words[32];
};

void BM_DataMoverPublishAndRead(benchmark::State& state)
{
    juce::TNWDataMover<Record256> mover(Record256{});
    uint64_t n = 0;
    for (auto _ : state)
    {
        // A new value each pass; writer and reader share this thread, so the figure holds no
        // contention.
        mover.staging.words[0] = ++n;
        mover.publish();
        benchmark::DoNotOptimize(mover.read().first);
    }
}
BENCHMARK(BM_DataMoverPublishAndRead);

#if HALDEN_BENCH_GL
using namespace juce;
using namespace juce::gl;

struct Shapes : RivetSkiaComponent::PainterBase
{
    explicit Shapes(const RivetSkiaComponent::Scaffold* s) : scaffold(s) {}
    void paint(SkCanvas* c) override
    {
        // Read at each paint, because the bounds are set only after the panel has built its
        // painter.
        const auto w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());
        SkPaint p;
        p.setAntiAlias(true);
        for (int i = 0; i < 10; ++i)
        {
            // From i = 8 the product passes 24 bits; the excess falls in the alpha byte, which the
            // OR holds at 0xFF.
            p.setColor(0xFF000000 | uint32_t(0x1F3F5F * (i + 1)));
            c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(2, float(i) * h / 10 + 2, w - 4, h / 10 - 4), 4, 4), p);
        }
    }
    // Borrowed from the panel, so it must stay valid for as long as the painter can paint.
    const RivetSkiaComponent::Scaffold* scaffold;
};

struct Panel : RivetComponent
{
    Panel() { setPainter(std::make_shared<Shapes>(scaffold.get())); }
};

// Component tree, its render nodes and a GL target at twice the size. Without a valid context
// `renderer` stays null, so callers check `gl.valid()` before `frame()`.
struct Scene
{
    explicit Scene(int count, int w, int h) : gl(793 * 2, 402 * 2)
    {
        juce::MessageManager::getInstance();
        root.setSize(793, 402);
        for (int i = 0; i < count; ++i)
        {
            panels.push_back(std::make_unique<Panel>());
            // Ten columns, and rows that wrap to the top after six: i = 59 lands at (711, 335), i
            // = 60 would cover the first panel.
            panels.back()->setBounds((i % 10) * 79, (i / 10) * 67 % 402, w, h);
            root.addAndMakeVisible(*panels.back());
        }
        TNWChecked<Rectangle<float>> clip;
        // Built once here, so the timed frames do not include walking the components.
        buildRenderTree(nodes, &root, clip);
        if (gl.valid())
        {
            renderer = std::make_unique<RivetGPURenderer>();
            renderer->displayScale = 2;
        }
    }
    ~Scene()
    {
        // The destructor body runs before members are destroyed, so the context still exists here.
        if (renderer != nullptr)
            renderer->releaseAll();
    }
    void frame()
    {
        RivetRenderTarget screen;
        screen.framebuffer = gl.framebuffer();
        screen.width = float(gl.width());
        screen.height = float(gl.height());
        // `screen` is a local, so it has to be popped before this function returns.
        renderer->pushRenderTarget(&screen);
        glEnable(GL_BLEND);
        // Blending for premultiplied colour: the source is added without being multiplied by its
        // alpha again.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        compositeSnapshot(renderer.get(), nodes);
        renderer->popRenderTarget();
    }
    // Declared first, hence destroyed last, after the renderer.
    EGLTestContext gl;
    Component root;
    std::vector<std::unique_ptr<Panel>> panels;
    std::vector<RenderTreeNode> nodes;
    std::unique_ptr<RivetGPURenderer> renderer;
};

/// 60 nodes at scale 2, nothing dirty: CPU time of apply, prepare and composite (submission only).
void BM_CompositorNothingDirty60Nodes(benchmark::State& state)
{
    Scene scene(60, 70, 60);
    if (!scene.gl.valid())
    {
        state.SkipWithError(scene.gl.why().c_str());
        return;
    }
    // Untimed frames take the first-time work, leaving the loop the steady state.
    scene.frame();
    scene.frame();
    for (auto _ : state)
        scene.frame();
    // Waits for the queued GPU work after timing has stopped.
    glFinish();
}
BENCHMARK(BM_CompositorNothingDirty60Nodes)->Unit(benchmark::kMicrosecond);

/// One dirty 79 x 290 component at scale 2: clear, 10 shapes, upload of its texture.
void BM_OneDirtyComponentScale2(benchmark::State& state)
{
    Scene scene(1, 79, 290);
    if (!scene.gl.valid())
    {
        state.SkipWithError(scene.gl.why().c_str());
        return;
    }
    scene.frame();
    for (auto _ : state)
    {
        // Set again before each frame, so every pass pays for a redraw.
        scene.panels[0]->scaffold->dirty.store(true);
        scene.frame();
    }
    glFinish();
}
BENCHMARK(BM_OneDirtyComponentScale2)->Unit(benchmark::kMicrosecond);
#endif
} // namespace
