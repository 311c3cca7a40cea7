// RivetEditorRenderer: draws the editor window through its OpenGL context. The render thread's side
// is the context's renderer: each frame takes the jobs the processor posted to the render and reset
// rings and the newest audio configuration, builds the sketch when none came, hands the waiting
// meter records to the sketch's meters, repaints the cached background when it changed, brings the
// sketch's elements, the focus ring and the snapshot's components up to date in their textures and
// composites them, then says when it wants its next frame. The message thread's side publishes the
// view tree as a snapshot each timer tick and asks for a frame only when one would show something
// new (frames on demand: an editor left alone with no audio draws nothing).
//
// Where the window keeps its back buffer across swaps, a frame in which only the sketch's elements
// changed redraws only their areas, and a frame with nothing new (one an expose of the window asked
// for) draws nothing at all. Where the window system can copy part of the back buffer to the window,
// such a frame copies only those areas to the screen instead of swapping the whole buffer (an expose
// still gets the whole): a focus ring's marching dashes or a moving meter then cost their own pixels
// at every frame, not the window's.
//
// Threads: the OpenGLRenderer callbacks and the frame steps run on the render thread; publish,
// requestFrameIfWanted and setMeterSource on the message thread. The two sides share only atomics
// (the editor's scale, `glStatus`, `backgroundDirty`, the wake time, the counts), the snapshot
// hand-over, the processor's render rings and host record, and the sketch's own settings and lock.
#pragma once

#include "framework/editor/core/RivetFocusRingParent.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/window/RivetEditorActivityCounts.h"
#include "framework/graphics/RivetGLWindow.h"
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/graphics/RivetRenderTree.h"
#include "framework/graphics/TNWDataMover.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/sketch/RivetSketchPublic.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class RivetEditorRenderer : public juce::OpenGLRenderer, private RivetProcessorEditorEvents
{
public:
    /// One slot of the render snapshot hand-over: an int (0 in every published snapshot) and the tree.
    struct RenderSnapshot
    {
        int paneOffset = 0;
        std::vector<juce::RenderTreeNode> nodes;
        std::shared_ptr<juce::RivetFocusRing::Data> focusTarget; ///< the ring's record the timer saw
    };

    /// What a frame draws and reads, all owned by the editor and outliving the renderer's frames.
    struct Views
    {
        RivetAudioProcessor& processor;
        juce::OpenGLContext& context;
        juce::RivetSketchPublic& sketch;
        juce::RivetLayoutComponent& mainLayout;
        juce::RivetLayoutComponent& advancedLayout;
        RivetFocusRingParent& focusRing;
        RivetModalViewer& modalViewer;
        /// The content's scale in the window (message thread writes, render thread reads).
        const std::atomic<float>& editorScale;
        RivetEditorActivityCounts& counts;
    };

    explicit RivetEditorRenderer(Views views);

    // Message thread.
    /// The view tree under `root` brought up to date and handed to the render thread with the
    /// ring's record; `animating` when a view still moves.
    void publish(juce::Component& root, std::shared_ptr<juce::RivetFocusRing::Data> ringTarget, bool animating);
    /// Last step of a timer tick: asks for a frame when one would show something new (FrameDemand).
    void requestFrameIfWanted();
    /// The processor's meter registry, from its latest host record: whether records wait.
    void setMeterSource(std::weak_ptr<MeterMessaging> source) { meterSource = std::move(source); }

    juce::TNWDataMover<RenderSnapshot> snapshots;

    std::atomic<int> glStatus{0}; ///< 0 not checked, 1 unusable, 2 drawing
    std::atomic<bool> backgroundDirty{true};
    /// The pane's state as the render thread's background painting reads it.
    std::atomic<bool> backgroundWithAdvancedPane{false};
    std::atomic<std::chrono::steady_clock::time_point> lastFrameStart{};
    /// Frames on demand: when the render thread wants its next frame (steady-clock nanoseconds since
    /// the clock's epoch; 0 at once, the largest value never), stored at the end of each frame and
    /// set to never at its start; and whether that frame redrew a meter.
    std::atomic<int64_t> renderWakeNs{0};
    std::atomic<bool> metersMovedInLastFrame{false};
    bool haveAudioInfo = false;     ///< render thread: a configuration reached the sketch
    int framesWithoutAudioInfo = 0; ///< render thread: frames without a product sketch

    // juce::OpenGLRenderer (render thread)
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    // RivetProcessorEditorEvents: the jobs the processor posts to the render and reset rings. The
    // timer's job (hostPositionForTimer) never comes here: the editor drains the timer ring.
    void hostPlayingChanged(bool playing) override;
    void hostPositionForTimer(double, double) override {}
    void hostPositionForRender(double ppqPosition, double bpm) override;
    void processorReset() override;

    /// Redraws the cached background when it is dirty, missing or of another size or scale (render
    /// thread); true when it did.
    bool refreshBackground(int viewportWidth, int viewportHeight, float displayScale);

    // Render thread: what the window's back buffer holds. When its swap keeps it (per context) and it
    // holds this context's last frame, drawn at the same size and scales and with the sketch shown
    // or not alike, a frame redraws only the areas of the sketch's elements that changed.
    bool backBufferKept = false;
    bool backBufferHoldsFrame = false;
    struct HeldFrame
    {
        int width = 0, height = 0;
        float displayScale = 0.0f, editorScale = 0.0f;
        bool sketch = false;

        bool operator==(const HeldFrame&) const = default;
    } heldFrame;
    /// A window that changed size may not show the first frames drawn at the new size (the window
    /// system makes its buffers again in its own time, and nothing drew after it had: the window
    /// stayed black after a size step of the menu): so many frames more are whole, one after another.
    std::atomic<int> wholeFramesLeft{0};

    // The frame's steps (render thread), in the order of a frame.
    /// Frame start for the wake time, the GPU load measurement and the counts; the frame's number.
    int beginFrame();
    /// The jobs the processor posted to the render and reset rings, and a new audio configuration.
    void takeRenderJobs();
    /// Whether the sketch exists; from the seventh frame without an audio configuration, builds it
    /// for the default one (`frame` is recorded as that frame).
    bool ensureSketch(int frame);
    /// The meter records waiting, to the sketch's meters.
    void dispatchMeterRecords();
    /// The context is current, has shaders and a supported OpenGL version.
    bool openGLUsable();
    /// The viewport's size and the two scales of this frame (the sketch left out).
    HeldFrame frameGeometry();
    /// The sketch's changed elements (their areas into `changedAreas`), the focus ring and the
    /// snapshot's components brought up to date in their textures; true when a component changed.
    bool prepareChangedContent(const RenderSnapshot& snapshot, bool drawSketch, float scale);
    /// Background, sketch and components composited into each area (scissor rectangles in a
    /// viewport `viewportHeight` high; scissored unless `whole`).
    void compositeAreas(const std::vector<juce::Rectangle<int>>& areas, bool whole, bool drawSketch,
                        int viewportHeight);
    /// A frame that drew only `areas` (scissor rectangles) copies them alone to the window, and
    /// leaves out the swap that would copy all of it.
    void presentChangedAreas(const std::vector<juce::Rectangle<int>>& areas);
    /// At the end of a frame: the wake time for the next one.
    void scheduleNextFrame(bool firstFramesRun, bool drewSketch, const RenderSnapshot* snapshot);

    /// Timer: whether the views changed since the last frame was asked for, from whether the
    /// published tree changed and the rest of what a frame shows (sets `viewsChanged`).
    void noteViewChanges(bool treeChanged, const std::shared_ptr<juce::RivetFocusRing::Data>& ringTarget,
                         bool animating);

    Views views;
    std::shared_ptr<RivetAudioProcessor::CPUUsage> gpuUsage;
    std::unique_ptr<juce::RivetGPURenderer> gpuRenderer;
    std::unique_ptr<juce::RivetTexture> backgroundTexture;
    int backgroundWidth = 0, backgroundHeight = 0;
    float backgroundScale = 0.0f;
    std::vector<juce::RenderTreeNode> compositeNodes; ///< the frame's copy of the snapshot's tree
    std::vector<juce::Rectangle<int>> changedAreas;   ///< the frame's changed sketch elements
    std::vector<juce::GLWindowArea> presentAreas;     ///< the frame's areas copied to the window

    // Frames on demand, message thread: what changed since the last frame was asked for, and what
    // the last tick published to compare the next one with.
    bool viewsChanged = true;
    std::vector<juce::RenderTreeNode> publishedTree;
    std::shared_ptr<juce::RivetFocusRing::Data> publishedRingTarget;
    float publishedScale = 0.0f;
    std::weak_ptr<MeterMessaging> meterSource;
};
