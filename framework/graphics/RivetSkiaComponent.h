// The component base of every view of the framework. A view is a JUCE component that JUCE never
// paints: its content is drawn on the OpenGL render thread by a painter object, and the component
// and the render thread meet in a shared record, the Scaffold.
//
// Threads: components live on the message thread. The Scaffold's `dirty`, `painter` and `palette`
// are shared with the render thread (atomics and atomic shared-pointer loads and stores); every
// other Scaffold field except `forceLayer` and `lookAndFeel` belongs to the render thread.
#pragma once

#include "platform/signals/RivetSignals.h"
#include "platform/skia/core/SkiaCore.h"

#include "vector/TNWArray.h"

#include "dsp/checked/TNWChecked.h"

#include "framework/graphics/RivetColorPalette.h"
#include "framework/graphics/RivetLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace juce
{

class RivetTexture;
class RivetRenderTarget;
class RivetGPURenderer;
struct RenderTreeNode;

class RivetSkiaComponent : public Component
{
public:
    /// Base of every painter: draws its component's content on the render thread.
    class PainterBase
    {
    public:
        /// One animation slot of a painter: started by the component on the message thread, advanced by
        /// the painter once per painted frame on the render thread.
        struct Animation
        {
            Animation();

            /// Message thread: a new length in ms; step and smoothing coefficient follow when it changed.
            void setDuration(float ms);
            /// Message thread: runs the slot from 0, or jumps to its end when starts are suppressed
            /// (before the first frame end) or the slot is disabled.
            void start();
            /// Render thread, once per painted frame after drawing: one step forwards, or, for a slot
            /// that was already at 1 when the step began, the end of a cycle or of the animation.
            void advance();
            /// Message thread, once per editor frame: emits `finished` when the render thread finished
            /// the slot, then clears `suppressNextStart` and `restartRequested`.
            void frameEnd();

            RivetSignals::Signal<void()> finished;
            std::atomic<bool> running{false};
            std::atomic<float> progress{1.0f};
            std::atomic<float> durationMs{150.0f};
            std::atomic<float> step{1.0f / 9.0f};
            std::atomic<float> smoothingBase;
            std::atomic<bool> suppressNextStart{true};
            std::atomic<bool> enabled{true};
            float frameRate = 60.0f;
            std::atomic<float> smoothingCoefficient{0.57375f};
            int32_t repeats = 0;
            int32_t repeatIncrement = 1;
            std::atomic<bool> skipToEnd{false};
            int32_t cycleCounter = 0;
            std::atomic<bool> restartRequested{false};
            std::atomic<bool> finishedPending{false};
        };

        explicit PainterBase(unsigned int animationCount = 0);
        virtual ~PainterBase();
        /// Render thread: draws in the component's own coordinates (logical pixels; the caller set the
        /// scale and the clip).
        virtual void paint(SkCanvas* canvas) = 0;

        /// Render thread: advance() on every slot.
        void advanceAnimations();
        /// Message thread: frameEnd() on every slot.
        void finishAnimationFrame();

        std::vector<Animation> animations;
    };

    /// The record the component and the render thread share. M = message thread writes, R = render thread.
    struct Scaffold
    {
        Scaffold();
        /// Marks the texture and the layer for release (the GL names go on the render thread).
        ~Scaffold();
        Scaffold(const Scaffold&) = delete;
        Scaffold& operator=(const Scaffold&) = delete;

        // ---- colours (any thread reads, message thread writes)
        /// Own palette, then the look and feel's palette, else 0.
        uint32_t findColour(int id) const;
        /// Message thread: in place when the id exists (no store when equal), else a new palette with the
        /// id added. Does not set `dirty`.
        void setColour(int id, uint32_t colour);

        // ---- render thread (prepareTree and compositeTree do nothing with a null renderer)
        /// Copies a node's geometry and children into this Scaffold tree; marks a changed child list.
        void applyRenderNode(const RenderTreeNode& node);
        /// updateSurface for this Scaffold, then prepareTree for each child. An exception from this node
        /// (a painter's) is reported once per Scaffold on standard error; the node keeps its texture.
        void prepareTree(RivetGPURenderer* renderer);
        /// Keeps surface, texture and layer in shape (covering the visible part of the component) and
        /// re-renders when needed.
        void updateSurface(RivetGPURenderer& renderer);
        /// Runs the painter into the surface and uploads it.
        void renderContent(RivetTexture& texture, RivetRenderTarget* layer, SkCanvas* canvas, bool resized);
        /// True when this node or a descendant needs compositing.
        bool subtreeNeedsRedraw() const;
        /// True when this node or a descendant was moved without being drawn again and waits for the
        /// frames that draw it on the pixel grid.
        bool subtreeMoving() const;
        /// Draws this node and its subtree into the current target.
        void compositeTree(RivetGPURenderer* renderer);
        /// Draws again the layers of this subtree whose content changed, inner ones first.
        void redrawChangedLayers(RivetGPURenderer* renderer);

        bool forceLayer = false;              // M, once
        bool needsComposite = true;           // R
        std::atomic<bool> dirty{true};        // M sets, R clears
        float alpha = 1.0f;                   // R
        bool visible = false;                 // R
        int32_t focusState = 0;               // R
        Rectangle<int> bounds;                // R
        Point<float> topLeftInEditor;         // R
        Rectangle<float> clip;                // R
        std::vector<RenderTreeNode> children; // R
        TNWArray<char> pixels;                // R
        sk_sp<SkSurface> surface;             // R
        Point<int> cachedSize;                // R
        /// The surface's and the texture's size in device pixels: the visible part of the component.
        Point<int> surfaceSize; // R
        /// The surface's first pixel, in device pixels from the component's corner.
        Point<float> surfaceOrigin;  // R
        float cachedAlpha = 1.0f;    // R
        float cachedScale = 1.0f;    // R
        int32_t framesSinceMove = 0; // R
        /// Where the texture was last composited (device pixels, top-left origin); empty before.
        Rectangle<int> compositedArea; // R
        /// Where the texture is drawn now, rounded out to whole device pixels; empty without one.
        Rectangle<int> textureArea() const;
        /// The window areas (device pixels, top-left origin) that the last drawing of the content
        /// changed, when it was drawn again in place and nothing else of the node changed since it
        /// was last composited: the tiles of `changedPartTile` device pixels that its old or its new
        /// pixels reach (a ring's marching dashes change the band of its outline, not its box).
        /// Unknown otherwise: the node's whole area then counts as changed.
        std::vector<Rectangle<int>> changedParts; // R
        bool changedPartsKnown = false;           // R
        static constexpr int changedPartTile = 8;
        TNWChecked<Point<float>> lastDevicePosition;   // R
        TNWChecked<Rectangle<float>> lastClip;         // R
        TNWChecked<Point<float>> renderedOffset;       // R
        std::shared_ptr<PainterBase> painter;          // M atomic store, R atomic load
        std::weak_ptr<RivetTexture> texture;           // R
        std::weak_ptr<RivetRenderTarget> layer;        // R
        mutable std::mutex paletteMutex;               // M
        std::shared_ptr<RivetColorPalette> palette;    // M atomic store, R atomic load
        std::shared_ptr<RivetLookAndFeel> lookAndFeel; // M, once

    private:
        /// Draws the layer again (its texture and the subtree) where the renderer's frame areas fall
        /// on it, or whole in a frame that draws everything.
        void redrawLayer(RivetGPURenderer* renderer, RivetRenderTarget& layer, RivetTexture* texture);

        /// The part of the component a surface covers, in device pixels.
        struct SurfaceArea
        {
            Point<int> size;     ///< (0, 0) when empty
            Point<float> origin; ///< its first pixel from the component's corner
            bool empty = false;  ///< nothing visible, or a size the raster layer would refuse
        };

        // updateSurface's steps (render thread).
        /// The visible part of the component at scale `s`, widened to whole device pixels.
        SurfaceArea surfaceArea(float s) const;
        /// A new texture, surface and pixel memory for the area (the layer resized along); an empty
        /// area releases them all. False when there is no surface to draw into.
        bool replaceSurface(RivetGPURenderer& renderer, const SurfaceArea& area, float s,
                            std::shared_ptr<RivetTexture>& texture, std::shared_ptr<RivetRenderTarget>& layer);
        /// A layer while the node is translucent or forced to have one, none otherwise.
        void updateLayer(RivetGPURenderer& renderer, const RivetTexture& texture,
                         std::shared_ptr<RivetRenderTarget>& layer);
        /// Renders the content when it or its clip changed, moves the texture when only the position
        /// did, and re-renders a moved node on the pixel grid three frames after its last move.
        void renderOrMove(RivetGPURenderer& renderer, RivetTexture& texture, RivetRenderTarget* layer, bool resized);

        /// After a drawing of the content at `at` (the texture's position): `changedParts` from the
        /// tiles its pixels reach now and reached at the last drawing, known when that drawing was at
        /// the same place in the same texture and the node had no other change pending (`changedBefore`).
        void noteChangedParts(Point<float> at, bool changedBefore);

        bool failureReported = false; // R: a painter failure of this node was reported
        /// Which tiles of the window around the texture the content's pixels reach (one byte a tile,
        /// rows of `coverageSize.x`), at the last drawing and the one before; where the last one lay.
        std::vector<uint8_t> coverage, previousCoverage; // R
        std::vector<uint8_t> coverageRow;                // R: one row's tiles while they are found
        Point<int> coverageSize;                         // R
        TNWChecked<Point<float>> coverageOrigin;         // R: unset for a new texture
    };

    RivetSkiaComponent();
    ~RivetSkiaComponent() override;

    /// Hands the painter to the render thread (atomic store), then sets `dirty`.
    void setPainter(const std::shared_ptr<PainterBase>& painter);

    void visibilityChanged() override;
    void alphaChanged() override;
    /// JUCE never paints a framework view.
    void paint(Graphics&) override;

    /// Created by the constructor and never replaced; painters and render nodes may keep it alive.
    const std::shared_ptr<Scaffold> scaffold;
};

/// The click and enablement rules of framework components, shared with RivetTempJuceSkiaComponent.
namespace RivetComponentRules
{
/// Calls the parent's mouseDown with the same event (coordinates stay relative to `c`); nothing
/// without a parent.
void forwardMouseDown(Component& c, const MouseEvent& e);
/// A component that is disabled, or has a disabled ancestor, takes no clicks for itself or its
/// children; an enabled one takes both. Then emits `signal`.
void followEnablement(Component& c, RivetSignals::Signal<void()>& signal);
/// Visible all the way up to a window on the desktop: what the animation steps ask instead of
/// Component::isShowing, which also asks the window system whether the window is minimised (on
/// X11 a server round trip under the display lock, which the OpenGL thread holds while it presents
/// a frame). A minimised editor still runs its frames; they cost no more than a shown one's.
bool onVisibleWindow(const Component& c);
} // namespace RivetComponentRules

/// The framework component: forwards clicks to its parent and follows its enablement.
class RivetComponent : public RivetSkiaComponent
{
public:
    RivetComponent();
    ~RivetComponent() override;

    /// Calls the parent's mouseDown with the same event (coordinates stay relative to this component).
    void mouseDown(const MouseEvent& e) override;
    /// A component that is disabled, or has a disabled ancestor, takes no clicks for itself or its
    /// children; an enabled one takes both. Then emits `enablementSignal`.
    void enablementChanged() override;

    /// Clears hover and press state; nothing here.
    virtual void resetInteraction();
    /// One animation step per editor frame; true while the component still needs frames.
    virtual bool animate(bool force);

    RivetSignals::Signal<void()> enablementSignal;
};

/// A component that owns child components and passes layout and animation to them; takes no clicks
/// itself but lets its children take them.
class RivetMetaComponent : public RivetComponent
{
public:
    RivetMetaComponent();
    ~RivetMetaComponent() override;

    /// Appends the child and makes it a JUCE child on top of the others; its visibility is unchanged.
    void addChild(std::shared_ptr<RivetComponent> child);
    /// Calls resized on every JUCE child, in child order.
    void resized() override;
    /// Not on a visible window (onVisibleWindow) and not forced: false. Otherwise every child's
    /// animate (false), in order, ORed.
    bool animate(bool force) override;
    /// Sets `dirty` on every descendant, then on itself.
    void markAllDirty();

    std::vector<std::shared_ptr<RivetComponent>> children;
};

/// A meta component with a background of its own: its painter draws nothing until a subclass sets one.
class RivetMetaComponentWithBackground : public RivetMetaComponent
{
public:
    RivetMetaComponentWithBackground();
};

/// One node of a render tree: a Skia-drawn component's geometry, its Scaffold and the Skia-drawn
/// components below it. A value: copies share the Scaffolds.
struct RenderTreeNode
{
    std::shared_ptr<RivetSkiaComponent::Scaffold> scaffold;
    /// (255 - JUCE transparency) / 255.
    float alpha = 1.0f;
    bool visible = false;
    /// 1 this component has keyboard focus, 2 a descendant has it, else 0.
    int32_t focusState = 0;
    /// Position and size in the parent.
    Rectangle<int> bounds;
    /// Origin in the editor's coordinates (through every ancestor's position and transform).
    Point<float> topLeftInEditor;
    /// Visible part in the component's own coordinates.
    Rectangle<float> clip;
    std::vector<RenderTreeNode> children;

    /// The same Scaffolds with the same geometry, all the way down: composited alike.
    bool operator==(const RenderTreeNode&) const = default;
};

} // namespace juce
