// RivetSketchPublic: the component the editor places over its canvas to host the product sketch. It
// owns the current sketch and rebuilds it whenever the audio configuration or the meter registry
// changes, buffers every setting the editor pushes until the render thread's next frame, turns
// mouse and key events into element events, applies the parameter changes and gestures elements
// ask for, places the keyboard focus ring on the element with key focus, and forwards keys that
// reach bound sketch controls to their elements. It paints nothing through JUCE: the sketch reaches
// the screen through the editor's OpenGL frame.
//
// Threads: the message thread (construction, settings, value stores, mouse, keys, focus, file drops)
// and the editor's render thread (configuration, frames, context closing, the reset callback). The
// recursive mutex is taken by every message-thread entry into the sketch and by the render thread
// only while it replaces or destroys the sketch and stores paneOffset; prepareFrame and renderFrame
// take no lock: what they share is atomic or handed over through a three-slot hand-over.
#pragma once

#include "dsp/MeterMessaging.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetFocusRing.h"
#include "framework/processor/RivetHostInfoHandOver.h"
#include "framework/sketch/RivetSketchAbstract.h"
#include "framework/sketch/RvSketchAudioParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

class RivetAudioParameter;

namespace juce
{

class RivetSketchPublic : public Component, public RivetFocusRing
{
public:
    /// Builds the product's sketch for a configuration and a registry (may be null).
    using SketchFactory = std::function<std::unique_ptr<RivetSketchAbstract>(
        RivetSketchAbstract::CanvasSettings, const RvSketchAudioParams&, MeterMessaging*)>;

    /// Focus-ring id of the sketch: the first after the 24 parameter controls.
    static constexpr int32_t focusRingId = 24;

    RivetSketchPublic(AudioProcessor& processor, bool gpu, SketchFactory factory);
    ~RivetSketchPublic() override;

    // Settings (message thread): stored atomically with a changed flag, applied at the next frame.
    void setAdvancedPaneOpen(bool value) { advancedPaneOpen.set(value); }
    void setLanguage(int32_t value) { language.set(value); }
    void setDarkTheme(int32_t value) { darkTheme.set(value); }
    void setMetering(bool value) { metering.set(value); }
    void setFocusMode(int32_t value) { focusMode.set(value); }
    void setGranularity(int32_t value) { granularity = value; }
    void setVariant(int32_t value) { variant.set(value); }
    /// The focus-ring id of the element that has the keyboard focus in the editor, -1 for none.
    void setFocusedElement(int32_t id) { focusedElement.set(id); }
    /// The editor's per-parameter update: the pair goes into the cell.
    void setParameterValue(int index, float latest, float earlier);
    void setElementDisabledBy(int32_t elementId, int32_t parameterIndex, bool disabled);
    void setHostValues(double position, double tempo);

    /// Message thread: a setting, a parameter value or the disabled-element table waits for the render
    /// thread's next frame.
    bool hasPendingChanges() const noexcept;
    /// Message thread: whether a mouse, key, focus or file event reached the sketch since the last
    /// call (an element may show it, the focus ring may move); clears the mark.
    bool takeInputSeen() noexcept { return std::exchange(inputSeen, false); }

    // Render thread.
    void updateAudioConfiguration(std::weak_ptr<MeterMessaging> messaging, RvSketchAudioParams record);
    void prepareFrame(const SketchGLContextView* context, float interfaceScale);
    /// The three steps below, one after the other.
    void renderFrame();
    /// The pictures of the elements that changed drawn into their textures; their rectangles (device
    /// pixels from the canvas's corner) appended to `changed` when given.
    void drawChangedElements(std::vector<Rectangle<int>>* changed);
    /// Every element's texture onto the current framebuffer.
    void compositeElements();
    /// The end of the sketch's frame: the value smoothing's step, the forced redraw done, the focus
    /// ring placed on the element with key focus.
    void finishFrame();
    void releaseGPUResources();
    /// After renderFrame: how soon the sketch's picture changes by itself (RivetSketchAbstract's
    /// rule; infinity without a sketch), and whether the frame drew any element.
    float secondsUntilChange() const;
    bool drewElements() const;
    /// The processor's reset callback.
    void reset();
    /// Stores the render snapshot's pane offset under the lock.
    void setPaneOffset(float offset);

    // Message thread.
    bool isInterestedInFiles(const StringArray& files);
    void filesDropped(const StringArray& files, int x, int y);

    void mouseMove(const MouseEvent& e) override;
    void mouseEnter(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    bool keyPressed(const KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    /// Key listener added to the sketch controls: keys reaching a bound control go to its element.
    class SketchControlKeyForwarder : public KeyListener
    {
    public:
        explicit SketchControlKeyForwarder(RivetSketchPublic& owner_) : owner(owner_) {}
        bool keyPressed(const KeyPress& key, Component* origin) override;
        bool keyStateChanged(bool isKeyDown, Component* origin) override;

    private:
        RivetSketchPublic& owner;
    };

    const bool gpu;
    bool midiLearn = false;
    MouseCursor savedCursor;
    bool cursorOverridden = false;
    std::atomic<bool> focused{false};
    bool reinitialiseGPU = false;
    RvSketchAudioParams audioConfig;
    std::array<::RivetAudioParameter*, RivetSketchAbstract::parameterCount> parameters{};
    double hostPosition = 0.0, hostTempo = 120.0;
    std::atomic<bool> hostValuesPending{true};
    std::unique_ptr<RivetSketchAbstract> sketch;
    std::recursive_mutex lock;
    std::shared_ptr<MeterMessaging> meterMessaging;
    std::array<SketchValueCell, RivetSketchAbstract::parameterCount> valueCells;
    std::atomic<bool> valuesPending{false};
    std::vector<std::shared_ptr<Component>> sketchControls;
    std::unordered_map<uint32_t, std::shared_ptr<RivetControl>> controls;
    SketchControlKeyForwarder keyForwarder{*this};
    SketchSetting<bool> advancedPaneOpen;
    SketchSetting<int32_t> language;
    SketchSetting<int32_t> darkTheme; ///< 1 dark
    SketchSetting<bool> metering;
    SketchSetting<int32_t> focusMode;    ///< 1 double click
    std::atomic<int32_t> granularity{0}; ///< 1 coarse; read by the mouse handler
    SketchSetting<int32_t> variant;
    SketchSetting<int32_t> focusedElement{-1};
    std::map<int32_t, std::map<int32_t, bool>> disabledTable;
    RivetHostInfoHandOver<std::map<int32_t, std::map<int32_t, bool>>> disabledBuffers;
    std::vector<SketchParameterChange> pendingChanges;
    std::vector<RivetSketchAbstract::GestureEntry> pendingGestures;
    /// releaseGPUResources closed the registry: the next frame with a sketch reconnects the meters.
    bool registryClosedByRelease = false;
    /// Message thread: an event reached the sketch since the editor's last look.
    bool inputSeen = false;

private:
    void initializeSketch();
    void buildSketch(MeterMessaging* messaging, const RvSketchAudioParams& record);
    /// Drops the current sketch's layers and GPU resources before it is replaced or removed.
    void releaseSketchLayers();
    void applyTheme();
    void applyVariant();
    void applyLanguage();
    void applyMetering();
    /// Clears every element's meter history and redraws from now (metering switched on, processor reset).
    void restartMeters();
    void applyFocusMode();
    void applyDisabledTable();
    void handleMouse(SketchMouseEventType type, const MouseEvent& e);
    void applyChange(const SketchParameterChange& change, TNWGranularity mode);

    SketchFactory makeSketch;
};

} // namespace juce
