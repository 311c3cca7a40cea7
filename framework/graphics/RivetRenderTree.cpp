#include "framework/graphics/RivetRenderTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

namespace juce
{

using namespace juce::gl;

// ---- message thread

namespace
{
/// What every node of one walk shares: the focused component, looked up once.
struct TreeWalk
{
    const Component* focused = Component::getCurrentlyFocusedComponent();
};

/// The component whose coordinates the nodes below `parent` take: the nearest
/// juce::AudioProcessorEditor at or above `parent`, else the top-level component.
Component* frameBelow(Component* parent)
{
    if (auto* editor = dynamic_cast<AudioProcessorEditor*>(parent))
        return editor;
    if (auto* editor = parent->findParentComponentOfClass<AudioProcessorEditor>())
        return editor;
    return parent->getTopLevelComponent();
}

template <typename T>
void assignIfDifferent(T& field, const T& value, bool& changed)
{
    if (!(field == value))
    {
        field = value;
        changed = true;
    }
}

bool updateList(std::vector<RenderTreeNode>& list, size_t& count, Component* parent, Rectangle<float> clip,
                Component* frame, const TreeWalk& walk);

/// Brings one node up to date with its component (`frame` as in frameBelow for the component's
/// parent); true when any field of it or of a node below changed.
bool updateNode(RenderTreeNode& node, RivetSkiaComponent* component, Rectangle<float> clip, Component* frame,
                const TreeWalk& walk)
{
    bool changed = false;
    size_t count = 0;
    if (component->getNumChildComponents() > 0)
    {
        Component* childFrame = dynamic_cast<AudioProcessorEditor*>(component) != nullptr ? component : frame;
        changed = updateList(node.children, count, component, clip, childFrame, walk);
    }
    if (count < node.children.size())
    {
        node.children.resize(count);
        changed = true;
    }
    const Point<float> topLeft = frame == component ? Point<float>() : frame->getLocalPoint(component, Point<float>());
    const Component* focused = walk.focused;
    const int32_t focusState =
        focused == component ? 1 : (focused != nullptr && component->isParentOf(focused) ? 2 : 0);
    assignIfDifferent(node.topLeftInEditor, topLeft, changed);
    assignIfDifferent(node.focusState, focusState, changed);
    assignIfDifferent(node.alpha, component->getAlpha(), changed);
    assignIfDifferent(node.visible, component->isVisible(), changed);
    assignIfDifferent(node.bounds, component->getBounds(), changed);
    assignIfDifferent(node.clip, clip, changed);
    assignIfDifferent(node.scaffold, component->scaffold, changed);
    return changed;
}

/// Brings `list[count...]` up to date with the visible Skia-drawn components below `parent` (the
/// nodes of those inside ordinary components join the same list), appending where the list is
/// short; `count` ends past the last node written. True when a node changed or was appended.
bool updateList(std::vector<RenderTreeNode>& list, size_t& count, Component* parent, Rectangle<float> c,
                Component* frame, const TreeWalk& walk)
{
    bool changed = false;
    for (int i = 0; i < parent->getNumChildComponents(); ++i)
    {
        Component* child = parent->getChildComponent(i);
        if (!child->isVisible())
            continue;
        // The clip in the child's coordinates, through its position and its transform: a child drawn
        // scaled by 0.8 sees its parent's clip as 1 / 0.8 as wide in its own units.
        const Rectangle<float> p = child->getLocalArea(parent, c);
        const float left = std::max(0.0f, p.getX()), top = std::max(0.0f, p.getY());
        const float right = std::min(float(child->getWidth()), p.getRight());
        const float bottom = std::min(float(child->getHeight()), p.getBottom());
        const Rectangle<float> part = (right - left < 0 || bottom - top < 0)
                                          ? Rectangle<float>()
                                          : Rectangle<float>(left, top, right - left, bottom - top);
        if (!(part.getWidth() > 0) || !(part.getHeight() > 0))
            continue;
        if (auto* skia = dynamic_cast<RivetSkiaComponent*>(child))
        {
            if (count == list.size())
            {
                list.emplace_back();
                changed = true;
            }
            changed = updateNode(list[count++], skia, part, frame, walk) || changed;
        }
        else
        {
            Component* childFrame = dynamic_cast<AudioProcessorEditor*>(child) != nullptr ? child : frame;
            changed = updateList(list, count, child, part, childFrame, walk) || changed;
        }
    }
    return changed;
}

Rectangle<float> startingClip(Component* parent, TNWChecked<Rectangle<float>>& clip)
{
    if (!clip.isValid())
        clip = Rectangle<float>(0.0f, 0.0f, float(parent->getWidth()), float(parent->getHeight()));
    return clip.get();
}
} // namespace

void buildRenderTree(std::vector<RenderTreeNode>& out, Component* parent, TNWChecked<Rectangle<float>>& clip)
{
    size_t count = out.size();
    updateList(out, count, parent, startingClip(parent, clip), frameBelow(parent), TreeWalk());
}

bool updateRenderTree(std::vector<RenderTreeNode>& tree, Component* parent, TNWChecked<Rectangle<float>>& clip)
{
    size_t count = 0;
    bool changed = updateList(tree, count, parent, startingClip(parent, clip), frameBelow(parent), TreeWalk());
    if (count < tree.size())
    {
        tree.resize(count);
        changed = true;
    }
    return changed;
}

RenderTreeNode makeRenderNode(RivetSkiaComponent* component, Rectangle<float> clip)
{
    RenderTreeNode node;
    Component* frame = component->findParentComponentOfClass<AudioProcessorEditor>();
    if (frame == nullptr)
        frame = component->getTopLevelComponent();
    updateNode(node, component, clip, frame, TreeWalk());
    return node;
}

std::vector<RenderTreeNode> copyRenderTree(const std::vector<RenderTreeNode>& nodes) { return nodes; }

bool anyPainterDirty(const std::vector<RenderTreeNode>& nodes)
{
    for (const RenderTreeNode& n : nodes)
        if (n.scaffold->dirty.load() || anyPainterDirty(n.children))
            return true;
    return false;
}

void compositeSnapshot(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes)
{
    const std::vector<RenderTreeNode> copy = copyRenderTree(nodes);
    prepareSnapshot(renderer, copy);
    compositePrepared(renderer, copy);
}

bool prepareSnapshot(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes)
{
    for (const RenderTreeNode& n : nodes)
        n.scaffold->applyRenderNode(n);
    for (const RenderTreeNode& n : nodes)
        n.scaffold->prepareTree(renderer);
    bool changed = false;
    for (const RenderTreeNode& n : nodes)
        changed = changed || n.scaffold->subtreeNeedsRedraw();
    return changed;
}

void compositePrepared(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes)
{
    for (const RenderTreeNode& n : nodes)
        n.scaffold->compositeTree(renderer);
}

void redrawChangedLayers(RivetGPURenderer* renderer, const std::vector<RenderTreeNode>& nodes)
{
    if (renderer == nullptr)
        return;
    for (const RenderTreeNode& n : nodes)
        n.scaffold->redrawChangedLayers(renderer);
}

// ---- render thread

void RivetSkiaComponent::Scaffold::applyRenderNode(const RenderTreeNode& node)
{
    bool changed = children.size() != node.children.size();
    for (size_t i = 0; !changed && i < children.size(); ++i)
        changed = children[i].scaffold != node.children[i].scaffold;
    if (changed)
    {
        needsComposite = true;
        changedPartsKnown = false;
    }
    alpha = node.alpha;
    visible = node.visible;
    focusState = node.focusState;
    bounds = node.bounds;
    topLeftInEditor = node.topLeftInEditor;
    clip = node.clip;
    children = node.children;
    for (const RenderTreeNode& c : node.children)
        c.scaffold->applyRenderNode(c);
}

void RivetSkiaComponent::Scaffold::prepareTree(RivetGPURenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // A painter runs on the GL thread: an exception leaving it would end the host. The node keeps the
    // texture it had, the failure is reported once for this Scaffold, and the frame goes on.
    try
    {
        updateSurface(*renderer);
    }
    catch (const std::exception& e)
    {
        if (!failureReported)
        {
            failureReported = true;
            std::cerr << "render tree: a component's drawing failed and keeps its previous content: " << e.what()
                      << std::endl;
        }
    }
    for (const RenderTreeNode& c : children)
        c.scaffold->prepareTree(renderer);
}

void RivetSkiaComponent::Scaffold::updateSurface(RivetGPURenderer& R)
{
    const float s = R.displayScale * R.uiScale;
    std::shared_ptr<RivetTexture> tex = texture.lock();
    std::shared_ptr<RivetRenderTarget> lay = layer.lock();
    bool resized = false, alphaForced = false;

    const SurfaceArea area = surfaceArea(s);
    if (tex == nullptr || Point<int>(bounds.getWidth(), bounds.getHeight()) != cachedSize || s != cachedScale
        || area.size != surfaceSize)
    {
        if (!replaceSurface(R, area, s, tex, lay))
            return;
        resized = true;
        alphaForced = lay == nullptr;
    }
    // The surface's first pixel within the component; a new one (the visible part moved) needs the
    // canvas matrix set again, which the clip change that brought it also re-renders.
    if (area.origin != surfaceOrigin)
    {
        surfaceOrigin = area.origin;
        resized = true;
    }
    if (alpha != cachedAlpha || alphaForced)
        updateLayer(R, *tex, lay);

    if (surface == nullptr || surface->getCanvas() == nullptr)
        return;
    renderOrMove(R, *tex, lay.get(), resized);
    if (lay != nullptr && lay->texture != nullptr)
        lay->texture->extraAlpha = cachedAlpha;
}

RivetSkiaComponent::Scaffold::SurfaceArea RivetSkiaComponent::Scaffold::surfaceArea(float s) const
{
    // The surface and the texture cover the visible part of the component only, from the device
    // pixel at or left of / above its corner to one device pixel more than its far edge, rounded up.
    // A component that shows whole gets exactly its scaled size plus one; a long list in a viewport
    // gets the part the viewport shows, so it never outgrows the driver's largest texture and a
    // scroll step uploads no more than is seen.
    const int w = bounds.getWidth(), h = bounds.getHeight();
    const Rectangle<float> visible = clip.getIntersection(Rectangle<float>(0.0f, 0.0f, float(w), float(h)));
    const double left = std::floor(double(visible.getX() * s)), top = std::floor(double(visible.getY() * s));
    const double twd = std::ceil(double(visible.getRight() * s + 1.0f)) - left;
    const double thd = std::ceil(double(visible.getBottom() * s + 1.0f)) - top;
    // A size the raster layer would refuse (or a non-finite one) gets no content, as a size of 0 does.
    const bool fits = twd > 0 && thd > 0 && twd * thd * 4.0 <= double(INT_MAX) && std::isfinite(left + top);
    const bool empty = w == 0 || h == 0 || visible.isEmpty() || !fits;
    return {empty ? Point<int>() : Point<int>(int(twd), int(thd)), {float(left), float(top)}, empty};
}

bool RivetSkiaComponent::Scaffold::replaceSurface(RivetGPURenderer& R, const SurfaceArea& area, float s,
                                                  std::shared_ptr<RivetTexture>& tex,
                                                  std::shared_ptr<RivetRenderTarget>& lay)
{
    needsComposite = true;
    changedPartsKnown = false;
    coverageOrigin = TNWChecked<Point<float>>(); // a new texture: its coverage is found anew
    cachedSize = {bounds.getWidth(), bounds.getHeight()};
    cachedScale = s;
    surfaceSize = area.size;
    dirty.store(true);
    if (area.empty)
    {
        surface.reset();
        pixels = TNWArray<char>();
        if (tex != nullptr)
            tex->releaseRequested.store(true);
        if (lay != nullptr)
            lay->releaseRequested.store(true);
        texture.reset();
        layer.reset();
        return false;
    }
    const int tw = area.size.x, th = area.size.y;
    auto fresh = std::make_shared<RivetTexture>(tw, th);
    if (tex != nullptr)
        tex->releaseRequested.store(true);
    texture = fresh;
    R.track(fresh);
    tex = fresh;
    if (lay != nullptr)
    {
        lay->width = float(tw);
        lay->height = float(th);
        lay->attach();
    }
    surface.reset(); // before the memory it draws into
    pixels = TNWArray<char>(unsigned(tw) * unsigned(th) * 4u, false);
    surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(tw, th, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                          pixels.data(), size_t(tw) * 4, nullptr);
    return surface != nullptr && surface->getCanvas() != nullptr;
}

void RivetSkiaComponent::Scaffold::updateLayer(RivetGPURenderer& R, const RivetTexture& tex,
                                               std::shared_ptr<RivetRenderTarget>& lay)
{
    // A translucent or forced node draws its subtree through a layer of its own; an opaque one drops it.
    needsComposite = true;
    changedPartsKnown = false;
    cachedAlpha = alpha;
    if (alpha < 1.0f || forceLayer)
    {
        if (lay == nullptr)
        {
            auto fresh = std::make_shared<RivetRenderTarget>();
            glGenFramebuffers(1, &fresh->framebuffer);
            fresh->ownsFramebuffer = true;
            fresh->position = tex.position;
            fresh->width = float(tex.width);
            fresh->height = float(tex.height);
            fresh->attach();
            layer = fresh;
            R.track(fresh);
            lay = fresh;
        }
    }
    else if (lay != nullptr)
    {
        lay->releaseRequested.store(true);
        layer.reset();
        lay.reset();
    }
}

void RivetSkiaComponent::Scaffold::renderOrMove(RivetGPURenderer& R, RivetTexture& tex, RivetRenderTarget* lay,
                                                bool resized)
{
    const bool wasDirty = dirty.exchange(false);
    const bool clipChanged = !lastClip.isValid() || lastClip.get() != clip;
    if (clipChanged)
        lastClip = clip;
    const Point<float> devicePosition = topLeftInEditor * R.displayScale;

    if (!lastDevicePosition.isValid() || lastDevicePosition.get() != devicePosition)
    {
        lastDevicePosition = devicePosition;
        if (wasDirty || clipChanged)
            renderContent(tex, lay, surface->getCanvas(), resized);
        else
        {
            // A pure move: the old texture is drawn at the new place; a full render re-aligns it to the
            // pixel grid three unchanged frames later.
            needsComposite = true;
            changedPartsKnown = false;
            const Point<float> offset = devicePosition - renderedOffset.get() + surfaceOrigin;
            tex.position = offset;
            if (lay != nullptr)
            {
                lay->position = offset;
                if (lay->texture != nullptr)
                    lay->texture->position = offset;
            }
            framesSinceMove = 1;
        }
    }
    else if (wasDirty || clipChanged)
        renderContent(tex, lay, surface->getCanvas(), resized);
    else if (framesSinceMove > 0)
    {
        if (framesSinceMove < 3)
            ++framesSinceMove;
        else
            renderContent(tex, lay, surface->getCanvas(), resized);
    }
}

void RivetSkiaComponent::Scaffold::renderContent(RivetTexture& tex, RivetRenderTarget* lay, SkCanvas* canvas,
                                                 bool resized)
{
    const bool changedBefore = needsComposite;
    needsComposite = true;
    const Point<float> p = lastDevicePosition.get();
    const Point<float> ip(std::trunc(p.x), std::trunc(p.y));
    const Point<float> f = p - ip;
    if (!renderedOffset.isValid() || renderedOffset.get() != f)
    {
        renderedOffset = f;
        resized = true;
    }
    if (resized)
    {
        canvas->resetMatrix();
        canvas->translate(f.x - surfaceOrigin.x, f.y - surfaceOrigin.y);
        canvas->scale(cachedScale, cachedScale);
    }
    framesSinceMove = 0;

    const int saved = canvas->save();
    canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    const Rectangle<float> c = lastClip.get();
    canvas->clipRect(SkRect::MakeXYWH(c.getX(), c.getY(), c.getWidth(), c.getHeight()), SkClipOp::kIntersect, true);
    {
        const std::shared_ptr<PainterBase> current = std::atomic_load(&painter);
        try
        {
            if (current != nullptr)
                current->paint(canvas);
        }
        catch (...)
        {
            canvas->restoreToCount(saved); // the upload is skipped: the texture keeps its content
            throw;
        }
    }
    const Point<float> at = ip + surfaceOrigin;
    noteChangedParts(at, changedBefore);
    tex.upload(pixels.data(), at.x, at.y);
    if (lay != nullptr)
    {
        lay->position = at;
        if (lay->texture != nullptr)
            lay->texture->position = at;
    }
    canvas->restoreToCount(saved);
}

void RivetSkiaComponent::Scaffold::noteChangedParts(Point<float> at, bool changedBefore)
{
    // A texel t of a texture drawn at p (linear filtering) reaches the window's pixels floor(p) + t
    // and the one after, so the tiles are laid from floor(p) and reach one pixel past the texture.
    constexpr int tile = changedPartTile;
    const int w = surfaceSize.x, h = surfaceSize.y;
    const Point<int> size((w + tile) / tile, (h + tile) / tile);
    const bool comparable = coverageOrigin.isValid() && coverageOrigin.get() == at && coverageSize == size;
    std::swap(coverage, previousCoverage);
    coverage.assign(size_t(size.x) * size_t(size.y), 0);
    coverageRow.resize(size_t(size.x));
    coverageSize = size;
    coverageOrigin = at;
    const auto* texels = reinterpret_cast<const uint32_t*>(pixels.data());
    for (int y = 0; y < h; ++y)
    {
        const uint32_t* row = texels + size_t(y) * size_t(w);
        bool any = false;
        std::fill(coverageRow.begin(), coverageRow.end(), uint8_t(0));
        for (int x0 = 0; x0 < w; x0 += tile)
        {
            const int x1 = std::min(w, x0 + tile);
            uint32_t alpha = 0;
            for (int x = x0; x < x1; ++x)
                alpha |= row[x] & 0xFF000000u; // premultiplied: a texel without alpha is empty
            if (alpha == 0)
                continue;
            any = true;
            coverageRow[size_t(x0 / tile)] = 1;
            if ((row[x1 - 1] & 0xFF000000u) != 0)
                coverageRow[size_t(x1 / tile)] = 1;
        }
        if (!any)
            continue;
        for (const int ty : {y / tile, (y + 1) / tile})
        {
            uint8_t* out = coverage.data() + size_t(ty) * size_t(size.x);
            for (int tx = 0; tx < size.x; ++tx)
                out[tx] |= coverageRow[size_t(tx)];
        }
    }
    changedParts.clear();
    changedPartsKnown = comparable && !changedBefore;
    if (!changedPartsKnown)
        return;
    // The tiles reached before or now, as runs along each row of tiles; a run that the row above
    // has alike grows the rectangle above it.
    const Point<int> origin(int(std::floor(at.x)), int(std::floor(at.y)));
    const Rectangle<int> limit = textureArea().getUnion(compositedArea);
    for (int ty = 0; ty < size.y; ++ty)
    {
        const uint8_t* now = coverage.data() + size_t(ty) * size_t(size.x);
        const uint8_t* before = previousCoverage.data() + size_t(ty) * size_t(size.x);
        for (int tx = 0; tx < size.x;)
        {
            if ((now[tx] | before[tx]) == 0)
            {
                ++tx;
                continue;
            }
            int end = tx + 1;
            while (end < size.x && (now[end] | before[end]) != 0)
                ++end;
            const Rectangle<int> run(origin.x + tx * tile, origin.y + ty * tile, (end - tx) * tile, tile);
            const auto above = std::find_if(changedParts.begin(), changedParts.end(), [&](const Rectangle<int>& r) {
                return r.getX() == run.getX() && r.getWidth() == run.getWidth() && r.getBottom() == run.getY();
            });
            if (above != changedParts.end())
                above->setHeight(above->getHeight() + tile);
            else
                changedParts.push_back(run);
            tx = end;
        }
    }
    for (Rectangle<int>& r : changedParts)
        r = r.getIntersection(limit);
    changedParts.erase(
        std::remove_if(changedParts.begin(), changedParts.end(), [](const Rectangle<int>& r) { return r.isEmpty(); }),
        changedParts.end());
}

bool RivetSkiaComponent::Scaffold::subtreeMoving() const
{
    if (framesSinceMove > 0)
        return true;
    for (const RenderTreeNode& c : children)
        if (c.scaffold->subtreeMoving())
            return true;
    return false;
}

bool RivetSkiaComponent::Scaffold::subtreeNeedsRedraw() const
{
    if (needsComposite)
        return true;
    for (const RenderTreeNode& c : children)
        if (c.scaffold->subtreeNeedsRedraw())
            return true;
    return false;
}

Rectangle<int> RivetSkiaComponent::Scaffold::textureArea() const
{
    const std::shared_ptr<RivetTexture> tex = texture.lock();
    if (tex == nullptr || tex->width <= 0 || tex->height <= 0)
        return {};
    const Point<float> p = tex->position;
    const int x0 = int(std::floor(p.x)), y0 = int(std::floor(p.y));
    return {x0, y0, int(std::ceil(p.x + float(tex->width))) - x0, int(std::ceil(p.y + float(tex->height))) - y0};
}

namespace
{
bool collectChangedAreas(const RenderTreeNode& node, std::vector<Rectangle<int>>& areas)
{
    const RivetSkiaComponent::Scaffold& s = *node.scaffold;
    if (s.needsComposite)
    {
        const Rectangle<int> now = s.textureArea();
        if (s.changedPartsKnown && now == s.compositedArea)
        {
            // Drawn again in place: the parts its pixels reach, not its box.
            areas.insert(areas.end(), s.changedParts.begin(), s.changedParts.end());
            for (const RenderTreeNode& c : node.children)
                if (!collectChangedAreas(c, areas))
                    return false;
            return true;
        }
        if (now.isEmpty() && s.compositedArea.isEmpty())
            return false; // a node without a texture of its own: its child list changed
        areas.push_back(now.isEmpty()                ? s.compositedArea
                        : s.compositedArea.isEmpty() ? now
                                                     : now.getUnion(s.compositedArea));
    }
    for (const RenderTreeNode& c : node.children)
        if (!collectChangedAreas(c, areas))
            return false;
    return true;
}
} // namespace

bool changedCompositeAreas(const std::vector<RenderTreeNode>& nodes, std::vector<Rectangle<int>>& areas)
{
    for (const RenderTreeNode& n : nodes)
        if (!collectChangedAreas(n, areas))
            return false;
    return true;
}

namespace
{
/// Draws the texture unless the current target's scissor rectangle leaves none of it: a frame that
/// redraws a few areas of the window then makes no draw call for each texture elsewhere.
void drawWhereShown(RivetGPURenderer& R, RivetTexture& t)
{
    if (R.quad != nullptr && glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
    {
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        // The texture in the target's pixels from its bottom-left corner, a pixel wider on every side.
        const float left = t.position.x - R.quad->origin.x, top = t.position.y - R.quad->origin.y;
        const float bottom = float(R.quad->viewportHeight) - (top + t.sourceHeight);
        const Rectangle<float> drawn(left - 1.0f, bottom - 1.0f, t.sourceWidth + 2.0f, t.sourceHeight + 2.0f);
        if (!drawn.intersects(Rectangle<float>(float(box[0]), float(box[1]), float(box[2]), float(box[3]))))
            return;
    }
    R.drawTexture(t);
}
} // namespace

namespace
{
/// The layer's scissor rectangles for the frame's areas (window pixels, top-left origin): the part of
/// each within the layer, in the layer's own pixels from its bottom-left corner. Empty areas: the
/// whole layer, once.
std::vector<Rectangle<int>> layerScissors(const RivetRenderTarget& layer, const std::vector<Rectangle<int>>& areas)
{
    const int left = int(std::floor(layer.position.x)), top = int(std::floor(layer.position.y));
    const int width = int(layer.width), height = int(layer.height);
    if (areas.empty())
        return {{0, 0, width, height}};
    std::vector<Rectangle<int>> out;
    for (const Rectangle<int>& a : areas)
    {
        // A pixel more on every side for a layer that stands between device pixels.
        const Rectangle<int> inside = a.translated(-left, -top).expanded(1).getIntersection({0, 0, width, height});
        if (!inside.isEmpty())
            out.push_back(inside.withY(height - inside.getBottom()));
    }
    return out;
}
} // namespace

void RivetSkiaComponent::Scaffold::redrawLayer(RivetGPURenderer* R, RivetRenderTarget& lay, RivetTexture* tex)
{
    // The layer's own pixels are drawn again where the frame draws the window again (all of them in
    // a whole frame): elsewhere it holds what it held, which is what they would draw. The window's
    // scissor rectangle is put back for what comes after the layer.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint windowScissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, windowScissor);
    GLfloat previousClear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
    const std::vector<Rectangle<int>> scissors = layerScissors(lay, R->frameAreas);
    R->pushRenderTarget(&lay);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    for (const Rectangle<int>& s : scissors)
    {
        glScissor(s.getX(), s.getY(), s.getWidth(), s.getHeight());
        glClear(GL_COLOR_BUFFER_BIT);
        if (tex != nullptr)
            drawWhereShown(*R, *tex);
        // A layer below this one is drawn again in all the frame's areas at the first of them; the
        // others only composite it.
        needsComposite = false;
        for (const RenderTreeNode& c : children)
            c.scaffold->compositeTree(R);
    }
    needsComposite = false;
    changedPartsKnown = false;
    R->popRenderTarget();
    glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
    glScissor(windowScissor[0], windowScissor[1], windowScissor[2], windowScissor[3]);
    if (scissored != GL_TRUE)
        glDisable(GL_SCISSOR_TEST);
}

void RivetSkiaComponent::Scaffold::redrawChangedLayers(RivetGPURenderer* R)
{
    if (!subtreeNeedsRedraw())
        return;
    for (const RenderTreeNode& c : children)
        c.scaffold->redrawChangedLayers(R);
    if (const std::shared_ptr<RivetRenderTarget> lay = layer.lock())
        if (subtreeNeedsRedraw())
        {
            const std::shared_ptr<RivetTexture> tex = texture.lock();
            redrawLayer(R, *lay, tex.get());
        }
}

void RivetSkiaComponent::Scaffold::compositeTree(RivetGPURenderer* R)
{
    if (R == nullptr)
        return;
    const std::shared_ptr<RivetTexture> tex = texture.lock();
    compositedArea = textureArea();
    if (const std::shared_ptr<RivetRenderTarget> lay = layer.lock())
    {
        if (subtreeNeedsRedraw())
            redrawLayer(R, *lay, tex.get());
        if (lay->texture != nullptr)
            drawWhereShown(*R, *lay->texture);
        return;
    }
    if (tex != nullptr)
        drawWhereShown(*R, *tex);
    needsComposite = false;
    changedPartsKnown = false;
    for (const RenderTreeNode& c : children)
        c.scaffold->compositeTree(R);
}

} // namespace juce
