#include "framework/editor/window/RivetEditorRenderer.h"

#include "framework/editor/window/RivetEditorRules.h"
#include "framework/graphics/RivetGLWindow.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace juce;
using namespace juce::gl;

namespace
{
/// The render thread's wake time that never comes.
constexpr int64_t neverNs = std::numeric_limits<int64_t>::max();

int64_t nanosecondsOf(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

RvSketchAudioParams sketchAudioParams(const RivetAudioProcessor::AudioParamsForUI& r)
{
    return {r.dspBlockSize,      r.hostBlockSize,  r.dspSampleRate,    r.hostSampleRate,   r.numInputChannels,
            r.numOutputChannels, r.latencySamples, r.inputLayoutIndex, r.outputLayoutIndex};
}
} // namespace

RivetEditorRenderer::RivetEditorRenderer(Views v) : views(v), gpuUsage(v.processor.renderCpuUsage) {}

// ---- message thread

void RivetEditorRenderer::publish(Component& root, std::shared_ptr<RivetFocusRing::Data> ringTarget, bool animating)
{
    // The published tree brought up to date in place: for an editor at rest this allocates nothing,
    // and the snapshot's copy of the tree is written only when it changed.
    TNWChecked<Rectangle<float>> clip;
    clip = root.getLocalBounds().toFloat();
    const bool treeChanged = updateRenderTree(publishedTree, &root, clip);
    noteViewChanges(treeChanged, ringTarget, animating);
    {
        auto slot = snapshots.write();
        slot->paneOffset = 0;
        if (treeChanged)
            slot->nodes = publishedTree;
        slot->focusTarget = std::move(ringTarget);
    }
    ++views.counts.snapshotsPublished;
}

void RivetEditorRenderer::noteViewChanges(bool treeChanged, const std::shared_ptr<RivetFocusRing::Data>& ringTarget,
                                          bool animating)
{
    const float scale = views.editorScale.load();
    viewsChanged = viewsChanged || treeChanged || animating || anyPainterDirty(publishedTree)
                   || ringTarget != publishedRingTarget || scale != publishedScale || backgroundDirty.load()
                   || views.sketch.hasPendingChanges() || views.sketch.takeInputSeen();
    publishedRingTarget = ringTarget;
    publishedScale = scale;
}

void RivetEditorRenderer::requestFrameIfWanted()
{
    const auto now = std::chrono::steady_clock::now();
    const auto lastStart = lastFrameStart.load();
    FrameDemand demand;
    demand.viewsChanged = viewsChanged;
    demand.renderWakeDue = nanosecondsOf(now) >= renderWakeNs.load();
    const std::shared_ptr<MeterMessaging> meters = meterSource.lock();
    const int jobs = views.processor.editorRenderFifo.pending();
    demand.inputWaiting = jobs > 0 || (meters != nullptr && meters->hasRecordsWaiting());
    demand.inputUrgent = jobs >= RivetAudioProcessor::EditorFifo::capacity / 4;
    demand.metersMoved = metersMovedInLastFrame.load();
    demand.sinceLastFrame = now - lastStart;
    if (frameWanted(demand) && frameRequestDue(lastStart, now) && views.context.isAttached())
    {
        views.context.triggerRepaint();
        viewsChanged = false;
        ++views.counts.framesRequested;
    }
}

// ---- render thread

void RivetEditorRenderer::newOpenGLContextCreated()
{
    openGLContextClosing();
    loadOptionalGLFunctions();
    gpuRenderer = std::make_unique<RivetGPURenderer>();
    glStatus = 0;
    backgroundDirty = true;
    backBufferKept = currentGLWindowKeepsBackBuffer();
}

void RivetEditorRenderer::openGLContextClosing()
{
    backBufferHoldsFrame = false;
    views.sketch.releaseGPUResources();
    if (backgroundTexture != nullptr)
        backgroundTexture->release();
    backgroundTexture.reset();
    if (gpuRenderer != nullptr)
        gpuRenderer->releaseAll();
    gpuRenderer.reset();
}

void RivetEditorRenderer::renderOpenGL()
{
    const int frame = beginFrame();
    const bool drawingBefore = glStatus.load() == 2;
    takeRenderJobs();
    const bool haveSketch = ensureSketch(frame);
    dispatchMeterRecords();
    if (glStatus.load() != 2 && !openGLUsable())
    {
        glStatus = 1;
        renderWakeNs.store(0); // until the timer sees the status and detaches
        return;
    }
    if (gpuRenderer == nullptr)
        return;

    HeldFrame shown = frameGeometry();
    gpuRenderer->displayScale = shown.displayScale;
    gpuRenderer->uiScale = shown.editorScale;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    RivetRenderTarget target;
    target.framebuffer = GLuint(framebuffer);
    target.width = float(shown.width);
    target.height = float(shown.height);
    gpuRenderer->pushRenderTarget(&target);

    const bool backgroundPainted = refreshBackground(shown.width, shown.height, shown.displayScale);

    const auto [snapshot, status] = snapshots.read();
    if (snapshot == nullptr)
    {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gpuRenderer->popRenderTarget();
        backBufferHoldsFrame = false;
        renderWakeNs.store(0); // the timer's first snapshot is on its way
        return;
    }
    views.sketch.setPaneOffset(float(snapshot->paneOffset));

    // The sketch waits for the first drawn frame, so the window never shows it without its background.
    shown.sketch = drawingBefore && !views.modalViewer.shown.load();
    const bool componentsChanged = prepareChangedContent(*snapshot, shown.sketch, shown.editorScale);

    // The whole frame, unless the window kept the last one in its back buffer: then only the areas
    // of what changed since (the sketch's elements, the components drawn again or moved, where they
    // were and where they are), and nothing at all when nothing changed. A focus ring's marching
    // dashes or a caret, drawn again at every frame, so cost their own areas, not the window's.
    const bool componentAreasKnown = !componentsChanged || changedCompositeAreas(compositeNodes, changedAreas);
    if (shown.width != heldFrame.width || shown.height != heldFrame.height)
        wholeFramesLeft.store(4);
    const bool settling = wholeFramesLeft.load() > 0;
    if (settling)
        wholeFramesLeft.fetch_sub(1);
    const bool whole = !backBufferKept || !backBufferHoldsFrame || backgroundPainted || !componentAreasKnown
                       || !(shown == heldFrame) || settling;
    const std::vector<Rectangle<int>> areas = whole ? std::vector<Rectangle<int>>{{0, 0, shown.width, shown.height}}
                                                    : scissorRectangles(changedAreas, shown.width, shown.height);
    if (!whole)
        ++(areas.empty() ? views.counts.unchangedFrames : views.counts.partialFrames);
    compositeAreas(areas, whole, shown.sketch, shown.height);
    compositeNodes.clear();
    gpuRenderer->popRenderTarget();
    // The window gets what changed, not the whole back buffer: a ring's dashes marching or a meter
    // moving copy their own areas to the screen (nothing when nothing changed), where the buffer
    // swap would copy every pixel of the window at every frame.
    if (!whole)
        presentChangedAreas(areas);

    backBufferHoldsFrame = backBufferKept;
    heldFrame = shown;
    glStatus = 2;
    ++views.counts.framesDrawn;
    if (gpuUsage != nullptr)
        endUsageFrame(*gpuUsage, std::chrono::steady_clock::now());
    scheduleNextFrame(drawingBefore && haveSketch, shown.sketch, snapshot);
}

int RivetEditorRenderer::beginFrame()
{
    const auto frameStart = std::chrono::steady_clock::now();
    lastFrameStart.store(frameStart);
    renderWakeNs.store(neverNs); // the end of this frame says when the next one is wanted
    if (gpuUsage != nullptr)
        beginUsageFrame(*gpuUsage, frameStart);
    return ++views.counts.renderCalls;
}

void RivetEditorRenderer::takeRenderJobs()
{
    views.processor.editorRenderFifo.consumerSeen.store(true);
    views.processor.editorRenderFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));
    views.processor.editorResetFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));

    // The audio configuration: a new record, or the newest one while the sketch has none yet.
    if (views.processor.renderHostInfo.hasNew() || !haveAudioInfo)
        if (const RivetAudioProcessor::AudioParamsForUI* record = views.processor.renderHostInfo.takeInPlace())
        {
            haveAudioInfo = true;
            views.sketch.updateAudioConfiguration(record->meterMessaging, sketchAudioParams(*record));
        }
}

bool RivetEditorRenderer::ensureSketch(int frame)
{
    bool haveSketch = false;
    {
        const std::lock_guard<std::recursive_mutex> guard(views.sketch.lock);
        haveSketch = views.sketch.sketch != nullptr;
    }
    // A processor that never publishes (not prepared yet) still gets a sketch, from the seventh frame.
    if (haveSketch)
        framesWithoutAudioInfo = 0;
    else if (framesWithoutAudioInfo++ >= 6)
    {
        views.sketch.updateAudioConfiguration({}, sketchAudioParams(defaultAudioConfiguration()));
        int none = 0;
        views.counts.defaultConfigurationFrame.compare_exchange_strong(none, frame);
    }
    return haveSketch;
}

void RivetEditorRenderer::dispatchMeterRecords()
{
    if (views.sketch.meterMessaging == nullptr)
        return;
    try
    {
        views.sketch.meterMessaging->dispatch();
    }
    catch (...)
    {
        // A failing meter consumer costs its records, never the frame.
    }
}

bool RivetEditorRenderer::openGLUsable()
{
    return views.context.isActive() && views.context.areShadersAvailable()
           && glVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

RivetEditorRenderer::HeldFrame RivetEditorRenderer::frameGeometry()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    HeldFrame geometry;
    geometry.width = viewport[2];
    geometry.height = viewport[3];
    geometry.displayScale = float(views.context.getRenderingScale());
    geometry.editorScale = views.editorScale.load();
    return geometry;
}

bool RivetEditorRenderer::prepareChangedContent(const RenderSnapshot& snapshot, bool drawSketch, float scale)
{
    // First everything that changed is brought up to date in its texture: the sketch's elements, the
    // focus ring, the components. What the frame then has to draw follows from that.
    changedAreas.clear();
    if (drawSketch)
    {
        const SketchGLContextView view{[this] { return OpenGLContext::getCurrentContext() == &views.context; },
                                       [this] { return views.context.getRenderingScale(); }};
        views.sketch.prepareFrame(&view, scale);
        views.sketch.drawChangedElements(&changedAreas);
        views.sketch.finishFrame();
        ++views.counts.sketchFrames;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    views.focusRing.applyForRender(snapshot.focusTarget);
    compositeNodes = copyRenderTree(snapshot.nodes);
    return prepareSnapshot(gpuRenderer.get(), compositeNodes);
}

void RivetEditorRenderer::compositeAreas(const std::vector<Rectangle<int>>& areas, bool whole, bool drawSketch,
                                         int viewportHeight)
{
    glEnable(GL_MULTISAMPLE);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    // The areas as the layers take them: window pixels from the top-left corner.
    gpuRenderer->frameAreas.clear();
    if (!whole)
        for (const Rectangle<int>& area : areas)
            gpuRenderer->frameAreas.push_back(area.withY(viewportHeight - area.getBottom()));
    // The layers first: the window's drawing then reaches the rasteriser as one batch.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    redrawChangedLayers(gpuRenderer.get(), compositeNodes);
    for (const Rectangle<int>& area : areas)
    {
        if (whole)
            glDisable(GL_SCISSOR_TEST); // whatever the sketch's drawing left set
        else
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(area.getX(), area.getY(), area.getWidth(), area.getHeight());
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (backgroundTexture != nullptr)
            gpuRenderer->drawTexture(*backgroundTexture);
        if (drawSketch)
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            views.sketch.compositeElements();
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        compositePrepared(gpuRenderer.get(), compositeNodes);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDisable(GL_SCISSOR_TEST);
    gpuRenderer->frameAreas.clear();
}

void RivetEditorRenderer::presentChangedAreas(const std::vector<Rectangle<int>>& areas)
{
    presentAreas.clear();
    // A few thousand pixels copied again cost less than another request answered.
    constexpr int64_t sparePixels = 64 * 64;
    for (const Rectangle<int>& a : presentedAreas(areas, sparePixels))
        presentAreas.push_back({a.getX(), a.getY(), a.getWidth(), a.getHeight()});
    // Where the window system cannot copy part of the back buffer, the swap presents it whole.
    presentAreasOfCurrentGLWindow(presentAreas.data(), int(presentAreas.size()));
}

void RivetEditorRenderer::scheduleNextFrame(bool firstFramesRun, bool drewSketch, const RenderSnapshot* snapshot)
{
    // At once: while the first frames run (the sketch waits for the second drawing frame, and is
    // built for 48 kHz from the seventh frame without one), for a few frames after the window changed
    // size, while the sketch moves, and while a moved component waits to be drawn again on the pixel
    // grid.
    bool again = !firstFramesRun || wholeFramesLeft.load() > 0;
    for (const RenderTreeNode& n : snapshot->nodes)
        again = again || n.scaffold->subtreeMoving();
    // The sketch counts only while it is drawn: under a modal view it neither animates nor shows.
    const float sketchSeconds = drewSketch ? views.sketch.secondsUntilChange() : std::numeric_limits<float>::infinity();
    metersMovedInLastFrame.store(drewSketch && views.sketch.drewElements());
    int64_t wake = neverNs;
    if (again || sketchSeconds <= 0.0f)
        wake = 0;
    else if (std::isfinite(sketchSeconds))
        wake = nanosecondsOf(std::chrono::steady_clock::now()) + int64_t(std::ceil(double(sketchSeconds) * 1e9));
    renderWakeNs.store(wake);
}

bool RivetEditorRenderer::refreshBackground(int width, int height, float displayScale)
{
    const float scale = views.editorScale.load() * displayScale;
    if (width <= 0 || height <= 0)
        return false;
    if (backgroundDirty.exchange(false) || backgroundTexture == nullptr || width != backgroundWidth
        || height != backgroundHeight || scale != backgroundScale)
    {
        // The layouts are painted here by JUCE's software renderer, without the message thread's
        // lock (the context takes it only to paint components, which this editor turns off): after
        // construction the message thread changes them only through their data movers, and the
        // pane's state comes through its own atomic.
        Image image(Image::ARGB, width, height, true, SoftwareImageType());
        if (backgroundWithAdvancedPane.load())
            paintComponentIntoImage(views.advancedLayout, image, scale);
        paintComponentIntoImage(views.mainLayout, image, scale);
        std::vector<uint8_t> packed(size_t(width) * size_t(height) * 4);
        {
            const Image::BitmapData pixels(image, Image::BitmapData::readOnly);
            for (int y = 0; y < height; ++y)
                std::memcpy(packed.data() + size_t(y) * size_t(width) * 4, pixels.getLinePointer(y), size_t(width) * 4);
        }
        if (backgroundTexture != nullptr)
            backgroundTexture->release();
        backgroundTexture = std::make_unique<RivetTexture>(width, height);
        backgroundTexture->upload(packed.data(), 0.0f, 0.0f);
        backgroundWidth = width;
        backgroundHeight = height;
        backgroundScale = scale;
        ++views.counts.backgroundPaints;
        views.sketch.reinitialiseGPU = true; // a new background: the sketch redraws everything over it
        return true;
    }
    return false;
}

// ---- render-thread jobs: they touch only the sketch, under its own lock.
void RivetEditorRenderer::hostPlayingChanged(bool playing)
{
    if (!playing)
        return;
    const std::lock_guard<std::recursive_mutex> guard(views.sketch.lock);
    if (views.sketch.sketch != nullptr)
    {
        // Playback starts: the sketch's frame clock starts again from now.
        views.sketch.sketch->forceRedraw = true;
        views.sketch.sketch->lastTick = std::chrono::steady_clock::now();
    }
}

void RivetEditorRenderer::hostPositionForRender(double ppqPosition, double bpm)
{
    views.sketch.setHostValues(ppqPosition, bpm);
}

void RivetEditorRenderer::processorReset() { views.sketch.reset(); }
