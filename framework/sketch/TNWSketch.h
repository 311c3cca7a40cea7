// TNWSketch: one drawable element of the live view (a meter, the gain-reduction history, a level
// indicator), identified by its element id in the product's element table. An element keeps its
// picture in a stack of cached layers: each layer owns an off-screen surface, is redrawn only when
// marked dirty and is composited, in stack order, onto the element's backing surface. The sketch host
// owns the elements, asks each to draw once per frame and routes pointer, key and focus queries to
// them through the virtual operations below; an element also tells it how soon its picture changes
// by itself, so that frames run only while something moves.
//
// Also here: the drawing helpers of the meters (text in a box, colour interpolation through HSL, an
// integer power, the area a moved shape changed).
//
// Threads: elements have no locks and no atomics. They are created, animated, drawn and invalidated
// on the render thread; pointer, key and focus queries come from the message thread while the sketch
// component's mutex is held, and read only what drawing does not change.
#pragma once

#include "platform/skia/core/GrDirectContext.h"
#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkPaint.h"
#include "platform/skia/core/SkSurface.h"

#include "vector/TNWArray.h"

#include "dsp/checked/TNWChecked.h"

#include "product/data/MeterElements.h"

#include "framework/controls/RivetKeyHandler.h"
#include "framework/graphics/RivetGPU.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace juce
{

class RivetSketchControl;

/// Where the default mouse handler came from.
enum SketchMouseEventType : int32_t
{
    sketchMouseEnter = 0,
    sketchMouseExit = 1,
    sketchMouseDown = 2,
    sketchMouseUp = 3,
    sketchMouseMove = 4,
    sketchMouseDrag = 5
};

/// A parameter change an element asks the host for.
struct SketchParameterChange
{
    int32_t parameterIndex = 0;
    float normalisedValue = 0.0f;
    int32_t modifiers = 0;       ///< JUCE modifier bits of the event
    bool useGranularity = false; ///< the host snaps at the step the modifiers and preference choose
};

/// The element's focus ring; all zero: a transparent ring of zero size.
struct SketchFocusRing
{
    uint32_t colour = 0; ///< ARGB
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float corner = 0.0f;
};

/// The element's backing surface and texture, made and sized by the host.
struct SkiaCanvasWithBackingTexture
{
    bool gpu = false;
    float x = 0.0f, y = 0.0f;          ///< device position: floor of the scaled origin
    float width = 0.0f, height = 0.0f; ///< scaled size plus the fraction of the scaled origin
    sk_sp<SkSurface> surface;
    std::shared_ptr<RivetTexture> texture;
    TNWArray<char> pixels;          ///< raster case
    sk_sp<GrDirectContext> context; ///< GPU case
};

class TNWSketch
{
public:
    /// Draws a layer's surface onto a canvas with a paint (may be null) and sampling.
    using CanvasDrawFunction = std::function<void(SkCanvas*, SkPaint*, SkSamplingOptions)>;

    /// One cached layer. Layers never move (the stack is a deque): the default hooks capture their own.
    struct SkiaDrawLayer
    {
        SkiaDrawLayer();
        SkiaDrawLayer(const SkiaDrawLayer&) = delete;
        SkiaDrawLayer& operator=(const SkiaDrawLayer&) = delete;

        /// Makes the layer's surface at the target canvas's size when it has none: a GPU render target
        /// (4 samples, else none) when the target has a recording context and the layer follows the
        /// target, else a raster surface over aligned memory of its own (std::bad_alloc when that fails).
        /// The surface takes the target's matrix and starts transparent.
        void ensureSurface(SkCanvas* target);

        int32_t surfaceKind = 0; ///< 2: always raster; else follows the target
        sk_sp<SkSurface> surface;
        TNWArray<char> pixels;
        std::function<void(SkCanvas*)> draw;
        int32_t state = 0; ///< 0 clean, 1 soft-dirty, 2 hard-dirty
        std::function<bool()> needsRedraw;
        SkSamplingOptions sampling;
        SkPaint paint;
        bool usePaint = false;
        bool meterLayer = false;
        bool hidden = false;
        std::function<void(SkCanvas*, CanvasDrawFunction&)> composite;
        CanvasDrawFunction drawSurface;
    };

    struct Flags
    {
        bool clickResetsMeters = false;
        bool hardDirtyOnly = false;
    };

    struct ParameterBinding
    {
        int32_t index = 0;
        bool valid = false;
    };

    /// std::out_of_range "map::at:  key not found" for an id the element table does not have.
    TNWSketch(int32_t elementId, Flags flags);
    virtual ~TNWSketch();
    TNWSketch(const TNWSketch&) = delete;
    TNWSketch& operator=(const TNWSketch&) = delete;

    virtual void animate(float seconds);
    /// After animate: how soon the picture changes by itself. 0 while the element moves (it wants
    /// the next frame), a time in seconds when something it holds runs out then, and infinity when
    /// it stays as drawn until new input (a record, a setting, a value). Its layers are marked
    /// dirty only when what they draw changed, so a settled element costs no drawing.
    virtual float secondsUntilChange() const;
    /// After a draw: the part of the element (element coordinates) whose picture that draw may have
    /// changed, the whole element unless the element knows better. The host redraws only that part
    /// of the window (a draw with redrawAll or restyled set always counts as the whole element).
    virtual Rectangle<float> changedArea() const;
    /// Releases the backing texture, surface and context or pixels, and every layer's surface.
    virtual void invalidateLayers();
    virtual SketchFocusRing getFocusRing();
    /// The default: a press on a reset-on-click element resets the meters (parameter 21) until release.
    virtual bool handleMouse(SketchMouseEventType type, const MouseEvent& event,
                             std::vector<SketchParameterChange>& changes);
    virtual void handleKey(const RivetKeyHandler::HeldKey& key, std::vector<int32_t>& parameters);
    virtual ParameterBinding parameterBinding();
    virtual bool keyPressedFromControl(const KeyPress& key, Component* origin);
    virtual bool keyStateChangedFromControl(bool isKeyDown, Component* origin);
    virtual TNWChecked<MouseCursor> getMouseCursor();
    /// Redraws the dirty layers and composites them onto `canvas` (null: bookkeeping only).
    virtual void draw(SkCanvas* canvas, bool force);
    virtual void reset();
    virtual void visibilityChanged();
    virtual void themeChanged();
    virtual void setVariant(int32_t value);
    virtual void meteringChanged();
    virtual void setHighlighted(bool value);
    /// In element coordinates, edges included; nothing for an element of no width or height.
    virtual bool hitTest(float x, float y);
    /// Appends the sketch controls of the list whose parameter belongs to this element.
    virtual void collectControls(const std::vector<std::shared_ptr<Component>>& components);
    virtual void setLayersHidden(bool value);

    /// Grows the stack to hold `index`, then gives that layer `function`, state 2 and the meter flag.
    void addLayer(unsigned int index, std::function<void(SkCanvas*)> function);

    /// The meter column {395, 0, 62, 402}.
    static Rectangle<float> sidebarBounds() { return {395.0f, 0.0f, 62.0f, 402.0f}; }

    bool pressed = false;
    const int32_t id;
    const bool clickResetsMeters;
    const bool hardDirtyOnly;
    const MeterElementSpec* const info;
    const bool inMeterColumn;
    std::vector<std::shared_ptr<RivetSketchControl>> controls;
    float drawCostCoefficient = 0.7356421947479248f;
    bool redrawAll = false;
    bool restyled = false;
    int32_t zOrder = 0;
    int32_t language = 12;
    bool darkStyle = false;
    bool metering = true;
    bool doubleClickFocus = false;
    int32_t variant = -1;
    bool visible = false;
    bool highlighted = false;
    bool disabledByParameter = false;
    bool dimmed = false;
    std::shared_ptr<SkiaCanvasWithBackingTexture> backing;
    std::deque<SkiaDrawLayer> layers;
    float drawCostMs = 0.0f;
};

/// Draws `text` in font 4 at `size` in `box` (alignment 0 left, 2 right, else centred; the baseline
/// centres the cap height); returns {0, -cap height, width, 0} relative to the baseline origin.
SkRect drawTextInBox(SkCanvas* canvas, const std::string& text, SkColor colour, int alignment, SkRect box, float size);

/// Interpolation through HSL along the shorter hue path; a grey takes the other colour's hue.
SkColor4f interpolateColourHsl(SkColor4f a, SkColor4f b, float t);

/// `colour` with its HSL lightness replaced (same hue, saturation and alpha).
SkColor4f colourWithHslLightness(SkColor4f colour, float lightness);

/// base^exponent with 32-bit wrap-around.
int32_t intPow(int32_t base, unsigned int exponent);

/// What changed between two drawings of a shape: the bounds it had in both (either may be empty),
/// grown by `margin` on each side; an empty rectangle when both are empty.
Rectangle<float> changedBetween(SkRect drawn, SkRect previous, float margin);

} // namespace juce
