/*
 * Runs a set of drawn elements for a plug-in editor: it takes in parameter values, draws elements
 * with Skia into textures of their own, composites these with OpenGL and hands mouse and key
 * events to them. Values come in through intakeParameters, which also sets the change flags for
 * the frame. updateFrame then settles which elements are visible and gives them backings, and
 * drawElements redraws the changed ones before compositing. The elements list, sorted by zOrder,
 * is shared by all of this: drawing walks it upwards, hit testing downwards. A call to updateFrame
 * with reinitialiseGPU set has to come first, since the drawing methods return at once while there
 * is no renderer.
 */
#include "framework/sketch/RivetSketchAbstract.h"

#include "vector/TNWDispatch.h"
#include "vector/vTNW_Functions.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetControlClock.h"
#include "framework/controls/RivetSketchControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{

using namespace juce::gl;

namespace
{
constexpr int32_t resetMetersParameter = 21;
// The pane spans x from 457 up to 457 + 336 = 793 in the coordinates of the element bounds;
// hiddenByPane clips the scrolled elements against this span.
constexpr int32_t advancedPaneLeft = 457;
constexpr int32_t advancedPaneWidth = 336;

/// The plain value as stored and shown: the mapping, then the display snapping.
float snappedPlain(int i, float v) { return snapToDisplayPrecision(i, plainFromNormalised(i, v)); }
} // namespace

// Fills params with pointers into the sketch's own arrays rather than copies, so whoever reads
// params sees the values of the latest intake. The pointers hold only as long as those arrays stay
// at their addresses.
RivetSketchAbstract::RivetSketchAbstract(CanvasSettings settings) : canvas(settings), gpu(settings.gpu)
{
    params.values.resize(parameterCount);
    params.smoothed.resize(parameterCount);
    for (int i = 0; i < parameterCount; ++i)
    {
        params.values[size_t(i)] = {&plainValues[size_t(i)], &changed[size_t(i)], &increased[size_t(i)],
                                    &decreased[size_t(i)]};
        params.smoothed[size_t(i)] = {&smoothedPlainValues[size_t(i)], &smoothedChanged[size_t(i)],
                                      &smoothedIncreased[size_t(i)], &smoothedDecreased[size_t(i)]};
    }
    animation.setDuration(100.0f);
    // Room for 48 parameters in one gesture before dispatchMouse has to allocate.
    gestureParameters.reserve(48);
}

RivetSketchAbstract::~RivetSketchAbstract()
{
    // Elements first (they may hold textures the renderer tracks), then the GPU side.
    visibleElements.clear();
    elements.clear();
    context.reset();
    renderer.reset();
}

void RivetSketchAbstract::setControls(const std::vector<std::shared_ptr<Component>>&) {}
void RivetSketchAbstract::beginFrame(float) {}
void RivetSketchAbstract::endFrame(float) {}
void RivetSketchAbstract::setHostValues(double position, double tempo) { hostValuesChanged(position, tempo); }
void RivetSketchAbstract::hostValuesChanged(double, double) {}
// The component is ignored: the answer is whether an element holds the key focus, with -1 standing
// for none.
bool RivetSketchAbstract::isKeyTarget(Component*) { return keyFocusElement.load() != -1; }
bool RivetSketchAbstract::isInterestedInFiles(const StringArray&) { return false; }
void RivetSketchAbstract::filesDropped(const StringArray&, int32_t, int32_t, std::vector<SketchParameterChange>&) {}
void RivetSketchAbstract::themeChanged() {}
void RivetSketchAbstract::advancedPaneChanged() {}

// Keeps the list in ascending zOrder; the stable sort leaves elements of equal zOrder in the order
// they were added, so the later one lies on top. activeElement and keyFocusElement are indexes
// into this list, and an insertion can shift what they point at, so elements belong in place
// before events arrive.
void RivetSketchAbstract::addElement(std::shared_ptr<TNWSketch> element)
{
    elements.push_back(std::move(element));
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& a, const auto& b) { return a->zOrder < b->zOrder; });
    // updateFrame refills visibleElements on each call; the reserve lets it do so without
    // allocating.
    visibleElements.reserve(elements.size());
}

// ---- parameter intake

void RivetSketchAbstract::registerValue(int i, float v)
{
    // The comparisons need the old value, so they come before the assignment. The direction flags
    // are only ever raised here: for a stored 0 with earlier 1 and latest 0, the first call sets
    // increased, the second sets decreased, and both stay true for the frame although the value
    // ends where it began.
    const size_t k = size_t(i);
    increased[k] = increased[k] || v > values[k];
    decreased[k] = decreased[k] || v < values[k];
    smoothedIncreased[k] = increased[k];
    smoothedDecreased[k] = decreased[k];
    values[k] = v;
    plainValues[k] = snappedPlain(i, v);
    changed[k] = true;
}

// Brings the value arrays and flags up to date for one frame. The plain arrays jump to the new
// values, while the smoothed ones follow over the frames in which the animation runs.
void RivetSketchAbstract::intakeParameters(bool newValues, std::array<SketchValueCell, parameterCount>& cells)
{
    // The flags describe one intake only, so whatever the last one raised has to go before new
    // values are registered.
    for (auto* flags : {&changed, &smoothedChanged, &increased, &smoothedIncreased, &decreased, &smoothedDecreased})
        flags->fill(false);

    if (firstIntake)
    {
        // The first intake takes the latest values as they are, smoothed ones included. It marks
        // everything as changed but raises no increase or decrease, so nothing glides in from zero
        // and a parameter that starts high does not count as a press.
        for (int i = 0; i < parameterCount; ++i)
        {
            const float v = cells[size_t(i)].load().latest;
            values[size_t(i)] = smoothedValues[size_t(i)] = v;
            plainValues[size_t(i)] = smoothedPlainValues[size_t(i)] = snappedPlain(i, v);
            changed[size_t(i)] = smoothedChanged[size_t(i)] = true;
        }
        firstIntake = false;
    }
    else if (newValues)
    {
        for (int i = 0; i < parameterCount; ++i)
        {
            const SketchValueCell::Pair pair = cells[size_t(i)].load();
            if (pair.earlier != pair.latest)
            {
                // An intermediate value (a switch pressed and released between two frames) still
                // registers; a pair written meanwhile stays for the next frame.
                if (pair.earlier != values[size_t(i)])
                    registerValue(i, pair.earlier);
                cells[size_t(i)].settle(pair);
            }
            if (pair.latest != values[size_t(i)])
                registerValue(i, pair.latest);
        }
        animation.start();
    }

    animation.frameEnd();
    animation.suppressNextStart = false;
    animation.restartRequested = false;

    if (animation.running.load())
    {
        // Marked before the smoothed values move: on the last step they become equal to the
        // targets, and the final change would otherwise go unreported.
        for (size_t i = 0; i < size_t(parameterCount); ++i)
            if (values[i] != smoothedValues[i])
                smoothedChanged[i] = true;
        if (animation.progress.load() != 1.0f)
        {
            // The result is written back over smoothedValues, so the next frame goes on from where
            // this one stopped.
            crossfadeWeights.fill(animation.smoothingCoefficient.load());
            vTNW_vCrossfade(smoothedValues.data(), values.data(), crossfadeWeights.data(), smoothedValues.data(),
                            unsigned(parameterCount));
        }
        else
            smoothedValues = values;
        for (int i = 0; i < parameterCount; ++i)
        {
            const size_t k = size_t(i);
            if (!smoothedChanged[k])
                continue;
            // On the way the plain value is left unsnapped, so that it moves smoothly; once it has
            // arrived it is snapped and equals the entry in plainValues.
            smoothedPlainValues[k] = smoothedValues[k] != values[k] ? plainFromNormalised(i, smoothedValues[k])
                                                                    : snappedPlain(i, smoothedValues[k]);
        }
    }

    // Only a rise counts, so letting the parameter fall back resets nothing, nor does the first
    // intake, which raises no increase flags.
    if (newValues && increased[size_t(resetMetersParameter)])
        resetElements();
}

void RivetSketchAbstract::resetElements()
{
    for (const auto& element : elements)
        element->reset();
    forceRedraw = true;
    // Restarts the one-second count of updateFrame, since a forced redraw is already due now.
    lastTick = RivetControlClock::steadyNow();
}

// ---- per-frame update

bool RivetSketchAbstract::hiddenByPane(const TNWSketch& element) const
{
    // Elements outside the pane are never hidden here. Those inside are hidden while it is closed,
    // and those with placement 4 also when scrolled fully out of its span.
    const MeterElementSpec& row = *element.info;
    if (!row.inAdvancedPane)
        return false;
    if (!advancedPaneOpen.load())
        return true;
    if (row.placement == 4)
    {
        // x is measured from the pane's left edge, and merely touching an edge counts as outside.
        // An element at 400 of width 50 gives x = -57 and a right edge of -7, so it is hidden;
        // with a paneOffset of 60 it gives x = 3 and shows.
        const float x = row.bounds.getX() + paneOffset - float(advancedPaneLeft);
        return x + row.bounds.getWidth() <= 0.0f || x >= float(advancedPaneWidth);
    }
    return false;
}

// Only placement 4 scrolls with the pane. Hit testing and deliver both add this shift, and they
// must agree, or an element would be hit in one place and told of another.
float RivetSketchAbstract::elementShift(const TNWSketch& element) const
{
    return paneOffset != 0.0f && element.info->placement == 4 ? paneOffset : 0.0f;
}

// Tells whether an element can be drawn and composited. A GPU record needs its Skia context, a
// raster one its pixel memory; a record that buildBacking left half made fails here and is tried
// again on the next updateFrame.
bool RivetSketchAbstract::backingComplete(const TNWSketch& element) const
{
    const auto& b = element.backing;
    if (b == nullptr || b->texture == nullptr || b->surface == nullptr || b->surface->getCanvas() == nullptr)
        return false;
    return b->gpu ? b->context != nullptr : b->pixels.data() != nullptr;
}

// Builds the backing from scratch, dropping what was there. Without a renderer nothing is touched,
// and the element stays incomplete.
void RivetSketchAbstract::buildBacking(TNWSketch& element)
{
    if (renderer == nullptr)
        return;
    if (element.backing == nullptr)
    {
        element.backing = std::make_shared<SkiaCanvasWithBackingTexture>();
        element.backing->gpu = gpu;
    }
    SkiaCanvasWithBackingTexture& b = *element.backing;
    // The surface draws into the texture or the pixel memory, so it has to go before either of
    // them is released.
    b.surface.reset();
    if (b.texture != nullptr)
        b.texture->release();
    b.texture.reset();
    b.context.reset();
    b.pixels = TNWArray<char>();
    if (b.gpu)
        b.context = context;

    // The texture starts on a whole device pixel and the fraction is kept as an offset inside it.
    // With s = 1.5, x = 10.5 and width 20, px is 15.75 and gx is 15, so the content begins at
    // 0.75, b.width is 30.75 and the texture is 31 pixels wide.
    const float s = renderer->displayScale * renderer->uiScale;
    const Rectangle<float>& row = element.info->bounds;
    const float px = row.getX() * s, py = row.getY() * s;
    const float sw = row.getWidth() * s, sh = row.getHeight() * s;
    const float gx = std::floor(px), gy = std::floor(py);
    b.x = gx;
    b.y = gy;
    b.width = sw + (px - gx);
    b.height = sh + (py - gy);
    const int tw = int(std::ceil(px + sw - gx)), th = int(std::ceil(py + sh - gy));
    // An empty element gets no texture, so backingComplete stays false and the drawing code passes
    // over it.
    if (tw <= 0 || th <= 0)
        return;
    b.texture = std::make_shared<RivetTexture>(tw, th);
    b.texture->position = {gx, gy};
    renderer->track(b.texture);

    if (b.gpu)
    {
        if (b.context == nullptr)
            return;
        // Skia only borrows the GL texture here; b.texture remains the owner and must outlive the
        // surface.
        const GrBackendTexture backend(tw, th, GrMipmapped::kNo,
                                       GrGLTextureInfo{GL_TEXTURE_2D, b.texture->name, GL_RGBA8});
        // The drawing layer draws in BGRA memory and uploads with GL_BGRA.
        b.surface = SkSurface::MakeFromBackendTexture(b.context.get(), backend, kTopLeft_GrSurfaceOrigin, 1,
                                                      kBGRA_8888_SkColorType);
    }
    else
    {
        // Four bytes a pixel in rows of tw * 4 without padding. The surface writes straight into
        // this memory, so it may not be freed or moved while the surface lives.
        b.pixels.allocateArray(unsigned(tw) * unsigned(th) * 4u);
        const SkImageInfo info = SkImageInfo::Make(tw, th, kBGRA_8888_SkColorType, kPremul_SkAlphaType);
        b.surface = SkSurface::MakeRasterDirect(info, b.pixels.data(), size_t(tw) * 4, nullptr);
    }
    if (b.surface != nullptr && b.surface->getCanvas() != nullptr)
    {
        SkCanvas* c = b.surface->getCanvas();
        // The offset is in device pixels, so it is applied before the scale; the other way round
        // it would be multiplied by s. Elements can then draw in their own unscaled coordinates.
        c->translate(px - gx, py - gy);
        c->scale(s, s);
    }
}

// Prepares a frame without drawing it: scale and GPU objects, then visibility, then backings and
// animation. It does nothing unless the GL context is current, because textures are created on the
// way.
void RivetSketchAbstract::updateFrame(const SketchGLContextView* glContext, float interfaceScale, bool reinitialiseGPU)
{
    if (glContext == nullptr || !glContext->isCurrent || !glContext->isCurrent())
        return;
    if (reinitialiseGPU)
    {
        const float scale = float(glContext->renderingScale ? glContext->renderingScale() : 1.0) * interfaceScale;
        // Existing layers were made for the old scale, so all elements drop them, hidden ones
        // included.
        if (scale != renderScale)
        {
            for (const auto& element : elements)
                element->invalidateLayers();
            renderScale = scale;
        }
        if (renderer == nullptr)
            renderer = std::make_unique<RivetGPURenderer>();
        renderer->displayScale = renderScale;
        if (gpu && context == nullptr)
        {
            context = GrDirectContext::MakeGL();
            // Caps Skia's resource cache at 64 * 1048576 = 67108864 bytes, and leaves a limit that
            // is already lower as it is.
            if (context != nullptr)
                context->setResourceCacheLimit(std::min(size_t(intPow(2, 20)) * 64u, context->getResourceCacheLimit()));
            else
                gpu = false; // no GPU back end here: raster backing records for the sketch's lifetime
        }
    }
    const vTNW_dazftzSentry flushToZero;

    const auto now = RivetControlClock::steadyNow();
    // Once a second all layers with a pending state count as dirty, which is how elements marked
    // hardDirtyOnly get their soft changes drawn.
    if (std::chrono::duration<double>(now - lastTick).count() >= 1.0)
    {
        forceRedraw = true;
        lastTick = now;
    }
    beginFrame(frameSeconds);

    visibleElements.clear();
    for (const auto& element : elements)
    {
        // An element whose draw has thrown is treated like one outside the pane: it is neither
        // animated nor given a backing.
        const bool hidden = hiddenByPane(*element) || failedElements.count(element->id) != 0;
        if (hidden)
        {
            if (reinitialiseGPU)
                element->invalidateLayers();
            if (element->visible)
            {
                // The flag is set before the call and read again after it, so an element that sets
                // it back in visibilityChanged is marked for a full redraw.
                element->visible = false;
                element->visibilityChanged();
                if (element->visible)
                    element->redrawAll = true;
            }
            continue;
        }
        visibleElements.push_back(element);
        if (!element->visible)
        {
            element->visible = true;
            element->visibilityChanged();
            if (element->visible)
                element->redrawAll = true;
        }
    }
    for (const auto& element : visibleElements)
    {
        // A new backing holds no picture yet, so the element has to be redrawn in full, whatever
        // its layers say. Building comes before animate, so that the element is animated with its
        // backing in place.
        if (!backingComplete(*element))
        {
            buildBacking(*element);
            element->redrawAll = true;
        }
        element->animate(frameSeconds);
    }
    endFrame(frameSeconds);
}

// ---- drawing and compositing

void RivetSketchAbstract::drawBacking(TNWSketch& element)
{
    if (!backingComplete(element))
        return;
    // A costly element is drawn less often. Each skipped call shrinks the stored cost until it
    // falls below the limit: with a limit of 10 and a coefficient of 0.5, a cost of 30 becomes 15,
    // then 7.5, so two calls are skipped and the third draws. The redraw flags stay set meanwhile,
    // so the change is not lost.
    if (element.drawCostMs >= drawCostLimitMs)
    {
        element.drawCostMs *= element.drawCostCoefficient;
        return;
    }
    SkiaCanvasWithBackingTexture& b = *element.backing;
    SkCanvas* c = b.surface->getCanvas();
    // kSrc replaces the old pixels; blending a transparent colour over them would leave them as
    // they were.
    c->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    // The draw cost is read on the steady clock's seam, so that a test decides what a draw costs.
    const auto t0 = RivetControlClock::steadyNow();
    // Skia remembers the GL state it last set. The compositing code changes that state behind its
    // back, so Skia is told to forget it.
    if (b.gpu && b.context != nullptr)
        b.context->resetContext();
    // Both ways out restore to this count, so saves, clips and transforms an element leaves behind
    // do not reach its next draw. The offset and scale from buildBacking lie below it and remain.
    const int saved = c->save();
    try
    {
        element.draw(c, forceRedraw);
    }
    catch (...)
    {
        // An element that cannot draw is left out from now on; the frame goes on.
        c->restoreToCount(saved);
        failedElements.insert(element.id);
        return;
    }
    c->flush();
    // Raster pixels reach the GL texture only by this upload, which must follow the flush.
    if (!b.gpu)
        b.texture->upload(b.pixels.data(), b.x, b.y);
    const float t = std::chrono::duration<float, std::milli>(RivetControlClock::steadyNow() - t0).count();
    // A running average that leans on the old cost: with 8 stored, a draw of 4 ms and a
    // coefficient of 0.75 it gives (8 - 4) * 0.75 + 4 = 7.
    element.drawCostMs = (element.drawCostMs - t) * element.drawCostCoefficient + t;
    // Cleared only after a draw that went through; a skipped one returns earlier and keeps its
    // request.
    element.redrawAll = false;
    element.restyled = false;
    c->restoreToCount(saved);
}

// Elements with placement 4 belong to passes with a framebuffer of their own, the rest to passes
// without one, so no element is drawn in both. Both zOrder limits are inclusive. The backing may
// still be incomplete, which callers check for themselves.
bool RivetSketchAbstract::takesPart(const TNWSketch& element, RivetRenderTarget* framebuffer, int32_t minZ,
                                    int32_t maxZ) const
{
    return failedElements.count(element.id) == 0 && element.zOrder >= minZ && element.zOrder <= maxZ
           && (framebuffer != nullptr) == (element.info->placement == 4) && element.backing != nullptr;
}

void RivetSketchAbstract::drawElements(RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ)
{
    drawChangedElements(framebuffer, minZ, maxZ, nullptr);
    compositeElements(framebuffer, minZ, maxZ);
}

// Redraws the backings that need it and composites nothing. If a list is given, the device areas
// that changed are added to it; drewElements tells afterwards whether any element was dirty.
void RivetSketchAbstract::drawChangedElements(RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ,
                                              std::vector<Rectangle<int>>* changed)
{
    drewElements = false;
    if (renderer == nullptr)
        return;
    GLBindingSaver framebufferBinding({GL_FRAMEBUFFER_BINDING});
    GLint viewport[4] = {0, 0, 0, 0};
    if (framebuffer != nullptr)
    {
        viewport[2] = GLint(framebuffer->width);
        viewport[3] = GLint(framebuffer->height);
    }
    else
        glGetIntegerv(GL_VIEWPORT, viewport);

    for (const auto& element : visibleElements)
    {
        if (!takesPart(*element, framebuffer, minZ, maxZ))
            continue;
        // State 2 is a hard change, drawn even for hardDirtyOnly elements. A layer's own
        // needsRedraw can raise its state to that before the test below.
        for (auto& layer : element->layers)
            if (layer.needsRedraw && layer.needsRedraw())
                layer.state = 2;
        bool dirty = element->redrawAll || element->restyled;
        // Normally any state but 0 makes an element dirty. A hardDirtyOnly element with a layer in
        // state 1 waits until forceRedraw is set, while state 2 goes through at once.
        for (const auto& layer : element->layers)
            dirty = dirty || (forceRedraw || !element->hardDirtyOnly ? layer.state != 0 : layer.state == 2);
        if (!dirty)
            continue;
        drewElements = true;
        // Read before drawing, because drawBacking clears both flags.
        const bool whole = element->redrawAll || element->restyled;
        if (gpu)
        {
            GLBindingSaver bindings({GL_FRAMEBUFFER_BINDING, GL_TEXTURE_BINDING_2D, GL_VERTEX_ARRAY_BINDING});
            drawBacking(*element);
            // Skia's drawing may leave another viewport and blend state behind, so they are set
            // again before further GL work.
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            glBlendColor(0, 0, 0, 0);
        }
        else
            drawBacking(*element);
        if (changed != nullptr && backingComplete(*element))
        {
            // The changed part in device pixels, as buildBacking placed the element on its texture.
            const RivetTexture& t = *element->backing->texture;
            const Rectangle<int> texture(int(t.position.x), int(t.position.y), t.width, t.height);
            // For a full redraw the qualified call goes past any override of changedArea, so that
            // an element's narrower answer is not used.
            const Rectangle<float> part = whole ? element->TNWSketch::changedArea() : element->changedArea();
            const float s = renderer->displayScale * renderer->uiScale;
            const Rectangle<float>& row = element->info->bounds;
            // Rounded outwards, with a pixel added on each side for soft edges: 10.2 to 20.6
            // becomes 10 to 21, then 9 to 22. The intersection cuts off what reaches beyond the
            // texture.
            const Rectangle<int> device =
                Rectangle<float>((row.getX() + part.getX()) * s, (row.getY() + part.getY()) * s, part.getWidth() * s,
                                 part.getHeight() * s)
                    .getSmallestIntegerContainer()
                    .expanded(1);
            if (const Rectangle<int> area = device.getIntersection(texture); !area.isEmpty())
                changed->push_back(area);
        }
    }
}

// Puts the finished textures on the target, unchanged ones too, from low to high zOrder so that
// higher elements cover lower ones.
void RivetSketchAbstract::compositeElements(RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ)
{
    if (renderer == nullptr)
        return;
    GLBindingSaver framebufferBinding({GL_FRAMEBUFFER_BINDING});
    GLint viewport[4] = {0, 0, 0, 0};
    RivetRenderTarget target;
    // This local target only borrows the framebuffer handle. The renderer is given a pointer to
    // it, so it must be popped before the method returns.
    target.ownsFramebuffer = false;
    if (framebuffer != nullptr)
    {
        viewport[2] = GLint(framebuffer->width);
        viewport[3] = GLint(framebuffer->height);
        target.framebuffer = framebuffer->framebuffer;
    }
    else
    {
        // The framebuffer bound now: the default one (0) under the editor's context, a test's own
        // framebuffer standing for it on a surfaceless context.
        GLint bound = 0;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        target.framebuffer = GLuint(bound);
    }
    target.position = {float(viewport[0]), float(viewport[1])};
    target.width = float(viewport[2]);
    target.height = float(viewport[3]);
    renderer->pushRenderTarget(&target);
    for (const auto& element : visibleElements)
    {
        if (!takesPart(*element, framebuffer, minZ, maxZ))
            continue;
        // The pixels are premultiplied by their alpha, so the source factor is one; using the
        // alpha again would darken soft edges.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (backingComplete(*element))
            renderer->drawTexture(*element->backing->texture);
    }
    renderer->popRenderTarget();
}

// Tells how long drawing can rest: 0 means a change is due now, infinity that none is foreseen.
// Its tests have to match the dirty rule of drawChangedElements, or a due redraw could be slept
// through.
float RivetSketchAbstract::secondsUntilChange() const
{
    if (animation.running.load() || animation.finishedPending.load() || forceRedraw)
        return 0.0f;
    const auto sinceTick = std::chrono::duration<float>(RivetControlClock::steadyNow() - lastTick).count();
    float soonest = std::numeric_limits<float>::infinity();
    for (const auto& element : visibleElements)
    {
        // An element that cannot draw (it failed, or has no backing to draw into) changes nothing.
        if (failedElements.count(element->id) != 0 || !backingComplete(*element))
            continue;
        if (element->redrawAll || element->restyled)
            return 0.0f;
        for (const auto& layer : element->layers)
        {
            if (!layer.draw || layer.state == 0 || (layer.meterLayer && !element->metering))
                continue;
            // A soft change waits for the forced redraw: 0.3 seconds after the last tick, 0.7
            // remain. The lower bound of 0 covers a tick that is overdue.
            if (element->hardDirtyOnly && layer.state == 1)
                soonest = std::min(soonest, std::max(0.0f, 1.0f - sinceTick)); // the one-second redraw
            else
                return 0.0f;
        }
        soonest = std::min(soonest, element->secondsUntilChange());
    }
    return soonest;
}

// Elements let go of their layers while the renderer still exists, and the Skia context goes last.
// Afterwards nothing can be drawn until updateFrame is called with reinitialiseGPU set, which
// makes both anew.
void RivetSketchAbstract::releaseGPUResources()
{
    for (const auto& element : elements)
        element->invalidateLayers();
    if (renderer != nullptr)
        renderer->releaseAll();
    renderer.reset();
    context.reset();
}

// The table maps an element id to parameters and their flags; one true flag disables every element
// with that id, and an empty inner map enables them. Ids not in the table keep their state.
void RivetSketchAbstract::applyDisabledTable(const std::map<int32_t, std::map<int32_t, bool>>& table)
{
    for (const auto& [id, parameters] : table)
    {
        const bool flag = std::any_of(parameters.begin(), parameters.end(), [](const auto& p) { return p.second; });
        for (const auto& element : elements)
        {
            if (element->id != id || element->disabledByParameter == flag)
                continue;
            element->disabledByParameter = flag;
            // Highlighting dims as well, so a highlighted element stays dimmed when its flag is
            // lifted, and no restyle is asked for.
            const bool nowDimmed = element->highlighted || flag;
            if (nowDimmed != element->dimmed)
            {
                element->dimmed = nowDimmed;
                element->restyled = true;
            }
        }
    }
}

// ---- mouse

void RivetSketchAbstract::makeActive(int32_t index, SketchMouseEventType type)
{
    activeElement = index;
    activeState = type;
    hasActive = true;
}

bool RivetSketchAbstract::deliver(TNWSketch& element, SketchMouseEventType type, const MouseEvent& event,
                                  std::vector<SketchParameterChange>& changes)
{
    // Both the position and the press position are shifted, so drag distances stay the same. For
    // an element at x = 100 shifted by -20, an event at 130 arrives as 50.
    const Point<float> offset(element.info->bounds.getX() + elementShift(element), element.info->bounds.getY());
    const MouseEvent local(event.source, event.position - offset, event.mods, event.pressure, event.orientation,
                           event.rotation, event.tiltX, event.tiltY, event.eventComponent, event.originalComponent,
                           event.eventTime, event.mouseDownPosition - offset, event.mouseDownTime,
                           event.getNumberOfClicks(), event.mouseWasDraggedSinceMouseDown());
    // Keys still held are let go before the element sees the press.
    if (type == sketchMouseDown)
        releaseHeldKeys();
    const bool handled = element.handleMouse(type, local, changes);
    // Only a press the element accepts moves the key focus, and not one that came in through a
    // RivetSketchControl.
    if (handled && type == sketchMouseDown && dynamic_cast<RivetSketchControl*>(event.originalComponent) == nullptr)
    {
        const int32_t index =
            int32_t(std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.get() == &element; })
                    - elements.begin());
        // With doubleClickFocus on, a double click takes the focus. A single click on another
        // element clears it, and one on the focused element leaves it alone.
        if (!doubleClickFocus.load())
            keyFocusElement = index;
        else if (event.getNumberOfClicks() == 2)
            keyFocusElement = index;
        else if (keyFocusElement.load() != index)
            keyFocusElement = -1;
    }
    return handled;
}

// Finds the element an event belongs to, keeps enter and exit calls in pairs around the active
// one, and then turns the changes made into gesture starts and ends.
bool RivetSketchAbstract::dispatchMouse(SketchMouseEventType type, const MouseEvent& event,
                                        std::vector<SketchParameterChange>& changes,
                                        std::vector<GestureEntry>& gestures)
{
    // Drags and releases are tested at the point of the press, so the pressed element keeps
    // receiving them after the pointer has left it.
    const bool fromPress = type == sketchMouseDrag || type == sketchMouseUp;
    const Point<float> at = fromPress ? event.mouseDownPosition : event.position;
    int32_t hit = -1;
    // Runs from the highest zOrder down, so the topmost element under the pointer wins.
    for (int32_t i = int32_t(elements.size()) - 1; i >= 0; --i)
    {
        TNWSketch& e = *elements[size_t(i)];
        if (e.info->boundParameter.isValid())
            continue;
        // An element whose layers are all hidden lets the event through to what lies below; one
        // without any layers can still be hit.
        if (!e.layers.empty() && std::all_of(e.layers.begin(), e.layers.end(), [](const auto& l) { return l.hidden; }))
            continue;
        if (hiddenByPane(e))
            continue;
        if (e.hitTest(at.x - (e.info->bounds.getX() + elementShift(e)), at.y - e.info->bounds.getY()))
        {
            hit = i;
            break;
        }
    }

    bool result;
    if (hit >= 0)
    {
        TNWSketch& b = *elements[size_t(hit)];
        auto updateActive = [&] {
            if (type == sketchMouseExit)
                hasActive = false;
            else
                makeActive(hit, type);
        };
        // A press the element declines (a right-click: the editor's context menu) goes on to the
        // parent; every other event over an element counts as taken.
        bool taken = true;
        if (hasActive && activeElement == hit)
        {
            taken = deliver(b, type, event, changes);
            updateActive();
        }
        else if (hasActive)
        {
            // The old element is told of the exit before the new one hears of the enter. If the
            // event is itself an exit, the element now under the pointer gets nothing.
            deliver(*elements[size_t(activeElement)], sketchMouseExit, event, changes);
            if (type == sketchMouseEnter)
            {
                deliver(b, sketchMouseEnter, event, changes);
                makeActive(hit, sketchMouseEnter);
            }
            else if (type == sketchMouseExit)
                hasActive = false;
            else
            {
                deliver(b, sketchMouseEnter, event, changes);
                taken = deliver(b, type, event, changes);
                updateActive();
            }
        }
        else if (type == sketchMouseEnter)
        {
            deliver(b, sketchMouseEnter, event, changes);
            makeActive(hit, sketchMouseEnter);
        }
        else
        {
            // No element was active, so an enter goes ahead of the event, and an element never
            // gets a press or move without one.
            deliver(b, sketchMouseEnter, event, changes);
            taken = deliver(b, type, event, changes);
            updateActive();
        }
        result = type == sketchMouseDown ? taken : true;
    }
    else
    {
        if (hasActive && size_t(activeElement) < elements.size())
            deliver(*elements[size_t(activeElement)], sketchMouseExit, event, changes);
        hasActive = false;
        result = false;
    }

    // The first change of a parameter opens its gesture and later ones add nothing: three drags on
    // parameter 5 give a single {5, true}, and the release gives {5, false}. As this runs before
    // the release check, a change made by the release itself is opened and closed in the same
    // call.
    for (const auto& change : changes)
    {
        const uint32_t p = uint32_t(change.parameterIndex);
        if (std::find(gestureParameters.begin(), gestureParameters.end(), p) == gestureParameters.end())
        {
            gestures.push_back({p, true});
            gestureParameters.push_back(p);
        }
    }
    if (type == sketchMouseUp)
    {
        for (const uint32_t p : gestureParameters)
            gestures.push_back({p, false});
        gestureParameters.clear();
    }
    return result;
}

// ---- keys

bool RivetSketchAbstract::focusNeighbourControl(TNWSketch& element, bool forward)
{
    const TNWSketch::ParameterBinding binding = element.parameterBinding();
    if (!binding.valid || !controlLookup)
        return false;
    RivetControl* control = controlLookup(unsigned(binding.index));
    if (control == nullptr)
        return false;
    const std::unique_ptr<ComponentTraverser> traverser = control->createKeyboardFocusTraverser();
    if (traverser == nullptr)
        return false;
    Component* next = traverser->getNextComponent(control);
    Component* target = nullptr;
    if (forward)
        target = next;
    else if (next != nullptr)
        target = traverser->getPreviousComponent(next);
    if (target == nullptr)
        return false;
    target->grabKeyboardFocus();
    return true;
}

// Climbs from the given component to the nearest editor. If there is none, or it cannot take the
// focus, the focused component gives its focus away, so the keys leave the sketch in either case.
void RivetSketchAbstract::giveFocusToEditor(Component* from)
{
    Component* c = from;
    while (c != nullptr && dynamic_cast<AudioProcessorEditor*>(c) == nullptr)
        c = c->getParentComponent();
    if (c != nullptr && c->getWantsKeyboardFocus() && c->isEnabled())
        c->grabKeyboardFocus();
    else if (Component* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

// Handles a key for the element with the key focus; the index is checked against the list first.
// The return value tells whether the key was used, so that others may try it if not.
bool RivetSketchAbstract::handleKey(const HeldKey& key)
{
    const int32_t k = keyFocusElement.load();
    if (k < 0 || size_t(k) >= elements.size())
        return false;
    TNWSketch& element = *elements[size_t(k)];
    const KeyPress& press = key.key;
    if (press.getKeyCode() == KeyPress::tabKey)
        return focusNeighbourControl(element, !press.getModifiers().isShiftDown());
    if (press.getKeyCode() == KeyPress::escapeKey)
    {
        giveFocusToEditor(key.origin);
        return true;
    }
    if (press.getTextCharacter() == 96)
    {
        // Unlike the tab key, this one counts as used even if no neighbour was found.
        if (!focusNeighbourControl(element, false) && key.origin != nullptr)
            key.origin->moveKeyboardFocusToSibling(false);
        return true;
    }
    const int code = press.getKeyCode();
    if (code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey || code == KeyPress::rightKey)
    {
        std::vector<int32_t> parameters;
        element.handleKey(key, parameters);
        // Remembers which controls a key has pressed, so that keyUp can reach them. A repeated
        // press calls keyDown again but adds no second entry, and a list that stays empty is
        // removed below, so keyUp does not claim a key that pressed nothing.
        std::vector<int32_t>& held = heldKeyControls[code];
        bool delivered = false;
        for (auto it = parameters.begin(); it != parameters.end(); ++it)
        {
            const int32_t p = *it;
            if (std::find(parameters.begin(), it, p) != it)
                continue; // one press per control, however often the element names it
            RivetControl* control = controlLookup ? controlLookup(unsigned(p)) : nullptr;
            if (control == nullptr)
                continue;
            control->keyDown(key);
            delivered = true;
            if (std::find(held.begin(), held.end(), p) == held.end())
                held.push_back(p);
        }
        if (held.empty())
            heldKeyControls.erase(code);
        return delivered;
    }
    return false;
}

// Releases the controls recorded for this key, even if the focus has moved to another element
// since the press.
bool RivetSketchAbstract::keyUp(const HeldKey& key)
{
    const auto it = heldKeyControls.find(key.key.getKeyCode());
    if (it == heldKeyControls.end())
        return false;
    // The list is taken out and its entry erased before any control is called, so a control that
    // changes heldKeyControls in response cannot disturb the loop.
    const std::vector<int32_t> parameters = std::move(it->second);
    heldKeyControls.erase(it);
    // Controls are looked up afresh, and one that no longer exists is passed over.
    for (const int32_t p : parameters)
        if (RivetControl* control = controlLookup ? controlLookup(unsigned(p)) : nullptr)
            control->keyUp(key);
    return true;
}

} // namespace juce
