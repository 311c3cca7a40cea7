// RivetSketchAbstract: the framework base of the product's live view. It owns the sketch elements,
// turns the 24 parameter values the editor hands over into per-frame plain and smoothed plain
// values, runs the per-frame update on the editor's OpenGL render thread (visibility, backing
// surfaces, animation), draws the elements into their backing textures and composites them onto the
// current framebuffer, dispatches mouse events to the topmost element under the pointer, tracks the
// element with keyboard focus and routes keys from it to the controls of the parameters it names.
// The product derives its view from it and creates the elements in its constructor.
//
// Threads: everything but the mouse and key operations runs on the render thread. Mouse dispatch
// and the key operations run on the message thread while the sketch component holds its recursive
// mutex. Fields both threads use are atomics (advancedPaneOpen, keyFocusElement, doubleClickFocus,
// the animation slot's flags); the value cells are lock-free pairs.
#pragma once

#include "platform/signals/RivetSignals.h"
#include "platform/skia/core/GrDirectContext.h"

#include "product/defs/TNWParameterTable.h"

#include "framework/controls/RivetKeyHandler.h"
#include "framework/graphics/RivetGPU.h"
#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/sketch/SketchValueCell.h"
#include "framework/sketch/TNWSketch.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace juce
{

class RivetControl;

/// Per-parameter views of the host's plain values and change flags.
struct SketchParameterView
{
    const float* value = nullptr;
    const bool* changed = nullptr;
    const bool* increased = nullptr;
    const bool* decreased = nullptr;
};

struct SketchParameterViews
{
    std::vector<SketchParameterView> values;
    std::vector<SketchParameterView> smoothed;
};

/// What the sketch needs of the editor's OpenGL context: whether it is current on this thread and
/// its rendering scale (device pixels per editor pixel).
struct SketchGLContextView
{
    std::function<bool()> isCurrent;
    std::function<double()> renderingScale;
};

class RivetSketchAbstract : public RivetSignals::Trackable, public RivetKeyHandler
{
public:
    static constexpr int parameterCount = ::parameterCount;
    static constexpr float frameSeconds = 1.0f / 60.0f;
    static constexpr float drawCostLimitMs = 4.1666665f;

    struct CanvasSettings
    {
        int32_t width = 793;
        int32_t height = 402;
        bool gpu = false;
    };

    struct GestureEntry
    {
        uint32_t parameter = 0;
        bool begin = false;
    };

    explicit RivetSketchAbstract(CanvasSettings settings);
    ~RivetSketchAbstract() override;
    RivetSketchAbstract(const RivetSketchAbstract&) = delete;
    RivetSketchAbstract& operator=(const RivetSketchAbstract&) = delete;

    virtual void setControls(const std::vector<std::shared_ptr<Component>>& controls);
    virtual void beginFrame(float seconds);
    virtual void endFrame(float seconds);
    virtual void setHostValues(double position, double tempo);
    virtual void hostValuesChanged(double position, double tempo);
    bool isKeyTarget(Component* component) override;
    bool handleKey(const HeldKey& key) override;
    bool keyUp(const HeldKey& key) override;
    virtual bool isInterestedInFiles(const StringArray& files);
    virtual void filesDropped(const StringArray& files, int32_t x, int32_t y,
                              std::vector<SketchParameterChange>& changes);
    virtual void resetElements();
    virtual void themeChanged();
    virtual void advancedPaneChanged();

    /// Once per frame before updateFrame: takes the value cells (all of them on the first intake).
    void intakeParameters(bool newValues, std::array<SketchValueCell, parameterCount>& cells);
    /// Once per frame: scale, GPU objects, the one-second tick, visibility, backing records, animation.
    void updateFrame(const SketchGLContextView* context, float interfaceScale, bool reinitialiseGPU);
    /// Draws the dirty elements into their backing textures and composites them onto the current
    /// framebuffer (`framebuffer` null) or onto the given one (then only region-4 elements): the two
    /// steps below, one after the other.
    void drawElements(RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ);
    /// The first step: the pictures of the elements that changed drawn into their backing textures;
    /// the rectangle each covers (device pixels from the canvas's corner) appended to `changed` when
    /// given. Sets drewElements.
    void drawChangedElements(RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ,
                             std::vector<Rectangle<int>>* changed);
    /// The second step: every taking part element's backing texture composited onto the framebuffer.
    void compositeElements(RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ);
    /// Element id -> parameter index -> disables: recomputes the elements' disabledByParameter flags.
    void applyDisabledTable(const std::map<int32_t, std::map<int32_t, bool>>& table);
    /// Message thread, under the component's lock. True when an element took the event.
    bool dispatchMouse(SketchMouseEventType type, const MouseEvent& event, std::vector<SketchParameterChange>& changes,
                       std::vector<GestureEntry>& gestures);
    bool focusNeighbourControl(TNWSketch& element, bool forward);
    /// The first editor above `from` takes the keyboard focus when it wants it and is enabled;
    /// otherwise the focused component gives it away.
    static void giveFocusToEditor(Component* from);
    void releaseGPUResources();
    /// After a frame: how soon the sketch's picture changes by itself. 0 while the value smoothing
    /// runs, a forced redraw waits, or a visible element moves or still has a layer to draw; the
    /// time to the next one-second redraw while a hard-dirty-only element waits for it; else the
    /// soonest time the elements name (infinity: nothing changes until new input).
    float secondsUntilChange() const;

    /// The element's canvas rectangle (with the pane offset of region-4 elements).
    float elementShift(const TNWSketch& element) const;
    bool hiddenByPane(const TNWSketch& element) const;

    const CanvasSettings canvas;
    SketchParameterViews params;
    bool gpu;
    std::vector<std::shared_ptr<TNWSketch>> elements;
    std::vector<std::shared_ptr<TNWSketch>> visibleElements;
    std::set<int32_t> failedElements;
    std::unique_ptr<RivetGPURenderer> renderer;
    sk_sp<GrDirectContext> context;
    bool firstIntake = true;
    std::atomic<bool> advancedPaneOpen{false};
    float paneOffset = 0.0f;
    int32_t activeElement = 0;
    int32_t activeState = 0;
    bool hasActive = false;
    int32_t variant = -1;
    std::atomic<int32_t> keyFocusElement{-1};
    std::atomic<bool> doubleClickFocus{false};
    /// Key code -> parameters whose controls received its press (the key handler's own `heldKeys`
    /// holds the keys themselves).
    std::map<int32_t, std::vector<int32_t>> heldKeyControls;
    std::function<RivetControl*(unsigned int)> controlLookup;
    std::vector<uint32_t> gestureParameters;
    alignas(32) std::array<float, parameterCount> values{};
    alignas(32) std::array<float, parameterCount> smoothedValues{};
    std::array<float, parameterCount> plainValues{};
    std::array<float, parameterCount> smoothedPlainValues{};
    std::array<bool, parameterCount> changed{}, smoothedChanged{}, increased{}, smoothedIncreased{}, decreased{},
        smoothedDecreased{};
    RivetSkiaComponent::PainterBase::Animation animation;
    float renderScale = 0.0f;
    std::chrono::steady_clock::time_point lastTick{};
    bool forceRedraw = true;
    /// The last drawElements drew the picture of at least one element.
    bool drewElements = false;

protected:
    /// Appends an element, keeps the list sorted by zOrder (stable) and reserves the visible list.
    void addElement(std::shared_ptr<TNWSketch> element);

private:
    void registerValue(int i, float v);
    void buildBacking(TNWSketch& element);
    /// Whether the element is drawn and composited by a drawElements call with these arguments.
    bool takesPart(const TNWSketch& element, RivetRenderTarget* framebuffer, int32_t minZ, int32_t maxZ) const;
    bool backingComplete(const TNWSketch& element) const;
    void drawBacking(TNWSketch& element);
    bool deliver(TNWSketch& element, SketchMouseEventType type, const MouseEvent& event,
                 std::vector<SketchParameterChange>& changes);
    void makeActive(int32_t index, SketchMouseEventType type);

    alignas(32) std::array<float, parameterCount> crossfadeWeights{};
};

} // namespace juce
