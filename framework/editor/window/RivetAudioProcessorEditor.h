// RivetAudioProcessorEditor: the plug-in's editor window. It reads the user preferences once, sizes
// itself from the window-size preference and the advanced pane's state, and draws the whole window
// through an OpenGL context on its render thread; a 16 ms message-thread timer keeps the views in
// step with the processor and hands the render thread a snapshot of the view tree.
//
// It owns every view: the sketch with the meters, one control per parameter in its group, the two
// layouts, the HUD, the toolbars and task buttons, the preset view, the modal viewer and the focus
// ring.
//
// It draws only when something changed: the timer asks the render thread for a frame when a view,
// the focus ring, the background or a sketch setting changed, when the render thread asked to be
// woken (its first frames, a meter or an animation still moving) or when meter records wait;
// an editor left alone with no audio draws nothing. Where the window keeps its back buffer across
// swaps, a frame in which only the sketch's elements changed redraws only their areas, and a frame
// with nothing new (one an expose of the window asked for) draws nothing at all.
//
// Threads: message thread, except the OpenGLRenderer callbacks (render thread), which share with it
// only atomics (`editorScale`, `glStatus`, `backgroundDirty`, the wake time, the counts), the snapshot
// hand-over, the processor's render ring and host record, and the sketch's own settings and lock.
#pragma once

#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/editor/core/RivetFocusRingParent.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/window/RivetKeyboardFocusTraverser.h"
#include "framework/editor/menus/RivetMidiLearnOverlay.h"
#include "framework/editor/menus/RivetMidiMapRemoval.h"
#include "framework/editor/window/RivetModalStates.h"
#include "framework/editor/window/RivetTaskButtons.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/editor/core/RivetTooltipWindow.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/editor/core/RivetWindowSize.h"

#include "framework/processor/RivetAudioProcessor.h"
#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetHUDControl.h"
#include "framework/presets/RivetPresetView.h"
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetRenderTree.h"
#include "framework/sketch/RivetSketchPublic.h"
#include "platform/signals/RivetSignals.h"
#include "framework/graphics/TNWDataMover.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

/// Tells that a popup menu of the editor or of a control is showing; the editor then takes no hits.
class RivetPopupMenuHandler
{
public:
    /// Slot of the controls' and the preset view's popup signals.
    void setPopupMenuShowing(bool showing) { popupMenuShowing = showing; }

    bool popupMenuShowing = false;
};

class RivetAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public RivetPopupMenuHandler,
                                  public RivetSignals::Trackable,
                                  public juce::FileDragAndDropTarget,
                                  private juce::Timer,
                                  private juce::OpenGLRenderer,
                                  private juce::FocusChangeListener,
                                  private juce::DarkModeSettingListener,
                                  private RivetProcessorEditorEvents
{
public:
    /// One slot of the render snapshot hand-over: an int (0 in every published snapshot) and the tree.
    struct RenderSnapshot
    {
        int paneOffset = 0;
        std::vector<juce::RenderTreeNode> nodes;
        std::shared_ptr<juce::RivetFocusRing::Data> focusTarget; ///< the ring's record the timer saw
    };

    /// Makes the product's live view (its meter displays) for a canvas, an audio configuration and a
    /// meter registry (may be null). This library cannot depend on the product's view, which sits
    /// above it: the program that holds both (the plug-in's entry point, an editor test's support
    /// object) installs the maker, as it installs the processor's editor factory.
    using SketchFactory = std::unique_ptr<juce::RivetSketchAbstract> (*)(juce::RivetSketchAbstract::CanvasSettings,
                                                                        const juce::RvSketchAudioParams&,
                                                                        MeterMessaging*);
    /// Installs the maker for every editor of the program. Once at start-up, before the first editor
    /// is made (any thread; the store is atomic). Each editor reads it once, on the message thread in
    /// its constructor; its render thread calls only the copy the editor took. An editor made while
    /// none is installed asserts in a debug build and shows the framework's empty sketch: no meter
    /// displays, everything else as usual.
    static void setSketchFactory(SketchFactory factory) noexcept;
    static SketchFactory getSketchFactory() noexcept;

    explicit RivetAudioProcessorEditor(RivetAudioProcessor& processor);
    ~RivetAudioProcessorEditor() override;

    /// The language in effect (languageIndexFor of the Language preference and the host's code).
    int getLanguageIndex() const;
    /// Sets the window size for the pane state and scale; true when the host kept the size.
    bool applyScale(bool advanced, float scale);
    /// Opens or closes the advanced pane; `force` applies even an unchanged state.
    void setAdvancedPaneOpen(bool open, bool force);
    /// A size preset in percent: the UIScale preference follows only when the host kept the size.
    void setWindowSizePreset(float percent);
    /// The theme number of the DarkMode preference (2 follows the system).
    int themeNumber() const;

    // Menu actions: each writes its preference at once and brings the views in line with it.
    void setLanguage(int language);
    void setDarkMode(int mode);
    void setGranularity(int granularity);
    void setKeyboardFocusMode(int mode);
    void toggleMetering();
    void toggleScrollInput();
    void toggleTooltips();
    void toggleHoverMarkers();
    /// The parameters of the element, or the one parameter, to their factory defaults (no gesture).
    void resetToDefault(const PopupInfo& info);
    /// Flips the lock of a lockable parameter (not 0, not momentary) and applies the locks.
    void toggleParameterLock(int parameterIndex);
    /// The default preset recalled as a user's recall, then every lock cleared.
    void resetAllToDefaults();
    /// "Reset Meters" pressed and released: two host notifications, 1 then 0.
    void resetMeters();
    /// The manual at the parameter's or the element's anchor, through the URL launcher.
    void showInManual(const PopupInfo& info);
    void openManual();
    /// Opens `url` through the URL launcher; when it does not open (no launcher could be started,
    /// or the launcher ended with an error), says so with showLinkAlert.
    void openLink(const juce::String& url);
    /// "Could Not Open Link", naming `url`, in an alert over the editor drawn in the editor's look
    /// and feel; it replaces one shown before.
    void showLinkAlert(juce::String url);
    /// The alert of a link that could not be opened, while it is shown (closed with the editor).
    juce::Component::SafePointer<juce::Component> linkAlert;
    /// The fan-out of one value change of parameter `index` (normalised `value`, previous `previous`):
    /// the control, the preset's modified state and the advanced pane's attention flash.
    void parameterValueChanged(unsigned index, float value, float previous);
    /// The HUD's choice: the parameter takes the value and its listeners hear it, without a gesture.
    void hudValueChosen(unsigned index, float value);
    /// Hands the 24 locks to the controls; a control that refuses one has it written back cleared.
    void applyParameterLocks(RivetPluginState::LockStates locks);

    // juce::Component and juce::AudioProcessorEditor
    void paint(juce::Graphics&) override {}
    void resized() override;
    void setScaleFactor(float newScale) override;
    bool hitTest(int x, int y) override;
    /// Tab order over the controls, with the advanced pane's controls while it is open.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // juce::FileDragAndDropTarget: the product's sketch accepts no files.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // Menus (RivetEditorContextMenu.cpp); the dispatcher gets a PopupInfo (RivetEditorRules.h).
    /// Shows a built menu at `position` (content coordinates) with the dispatcher and an empty info.
    void showPopupMenu(juce::Point<int> position, juce::PopupMenu menu);
    /// The context menu for what lies under `position` (content coordinates, from `eventComponent`,
    /// or from nowhere when it is null).
    void showContextMenu(juce::Point<int> position, juce::Component* eventComponent);
    /// What the context menu for `position` shows: its target (recorded in `info` too), the clipboard
    /// and preset facts and, without a target, the General section's submenus.
    RivetEditorMenus::ContextInputs contextMenuInputs(juce::Point<int> position, juce::Component* eventComponent,
                                                      PopupInfo& info);
    /// The menu callback: nothing for a null editor (closed while its menu was open); otherwise the
    /// measurements stop, the menu flags reset and the decoded action runs.
    static void handleMenuResult(int result, RivetAudioProcessorEditor* editor, PopupInfo info);
    /// The context menu's section for parameter `index`: its name, enablement and lock.
    RivetEditorMenus::ContextTarget contextTargetFor(int index) const;
    juce::PopupMenu buildLanguageMenu() const;
    juce::PopupMenu buildPreferencesMenu() const;
    juce::PopupMenu buildMidiLearnMenu();

    // MIDI learn: the mode and its overlay, and the removal of mappings (RivetEditorMidiLearn.cpp).
    /// Inverts the learn flag, copies it to the processor, pulses or calms button 19, updates every
    /// control's flag and click focus, and shows or removes the overlay.
    void toggleMidiLearn();
    /// Removes `keys` from the MIDI map re-read from the plug-in state and hands the result to the
    /// audio side; `midiMap` becomes the result.
    void midiClearMap(const std::vector<RivetMidiMapRemoval::Key>& keys);
    /// Slot of the processor's MIDI-map signal: `midiMap` becomes the plug-in state's map.
    void refreshMidiMap();
    bool midiLearnOn = false;

    // Toolbar, task-button and A/B actions, the editor's press, and the modal surfaces
    // (RivetEditorTaskActions.cpp).
    using ModalSettings = RivetModalViewer::ModalSettings;
    /// A plain click on a toolbar button; `state` is the button's state after the click.
    void handleTaskButton(RvTaskButtonId id, int state);
    void handleTaskButtonAltClick(RvTaskButtonId id);
    void handleTaskButtonCommandClick(RvTaskButtonId id);
    /// A click on a button of the task-button column; `flag` is its state after the click.
    void handleTaskButtons(RvTaskButtonId id, int flag);
    void handleABAction(juce::RivetControl::ABAction action);
    /// The recorded preset recalled again (its unsaved edits undone); nothing when no preset has its key.
    void reloadCurrentPreset();
    juce::PopupMenu buildDiagnosticsMenu();
    void copyDiagnosticsToClipboard();
    void mouseDown(const juce::MouseEvent& event) override;
    /// -1 while Alt alone is held (so hosts leave the click to the control), else the control's parameter.
    int getControlParameterIndex(juce::Component& component) override;
    /// Switches the modal surface; false when nothing changed (an equal request, or a dialog that
    /// cannot be made).
    bool setModalState(RivetModalState state, bool push, const ModalSettings& settings);
    void pushModalState(RivetModalState state, ModalSettings settings);
    void popModalState();
    void popModalStates(unsigned int count);
    /// Puts `modalContent` into the modal viewer over the whole window and dims every control.
    void showModal(std::shared_ptr<juce::RivetComponent> modalContent, const ModalSettings& settings);
    RivetModalState modalState() const noexcept { return modalStates.current(); }
    std::size_t modalHistorySize() const noexcept { return modalStates.historySize(); }
    std::shared_ptr<RivetMidiLearnOverlay> midiLearnOverlay;
    RivetMidiMapRemoval midiMapRemoval;

    RivetMidiMap midiMap;
    bool systemDarkMode = false;
    RivetAudioProcessor* const processor;
    RivetUserPrefs preferences;
    int gpuAcceleration = 1;
    std::shared_ptr<juce::RivetLookAndFeelWrapper> lookAndFeel;
    double hostTempo = 120.0, previousHostTempo = 120.0;
    bool hostTempoChanged = true, hostTempoNoneYet = true, hostTempoRose = false, hostTempoFell = false;
    std::shared_ptr<RivetAudioProcessor::CPUUsage> audioUsage, gpuUsage;
    juce::OpenGLContext openGLContext;
    juce::RivetSketchPublic sketch;
    juce::RivetMetaComponent advancedGroup, content, mainGroup, sidebarGroup, footerGroup;
    juce::RivetLayoutComponent mainLayout, advancedLayout;
    std::shared_ptr<juce::RivetHUDControl> hud;
    std::shared_ptr<RivetPresetView> presetView;
    std::shared_ptr<juce::RivetTaskButtons> taskButtons;
    std::shared_ptr<juce::RivetMainToolbar> mainToolbar;
    std::shared_ptr<juce::RivetBannerToolbar> bannerToolbar;
    RivetTooltipWindow tooltipWindow;
    std::shared_ptr<RivetModalViewer> modalViewer;
    std::vector<std::shared_ptr<juce::RivetControl>> controls;
    std::set<unsigned> hiddenParameters;
    std::shared_ptr<RivetPresetController> presetController;
    bool advancedPaneOpen = false;
    std::atomic<float> editorScale{1.0f};
    float hostScaleFactor = 1.0f;
    int requestedWidth = 0, requestedHeight = 0;
    HostInfoCopy hostInfo;
    std::shared_ptr<RivetFocusRingParent> focusRing;
    std::unique_ptr<juce::RivetGPURenderer> gpuRenderer;
    juce::TNWDataMover<RenderSnapshot> renderSnapshots;

    /// What the timer and the render thread did, counted and nothing more: tests read these to see
    /// that work ran exactly as often as it should (a record applied once, a background painted once).
    struct ActivityCounts
    {
        std::atomic<int> hostRecordsApplied{0};       ///< timer: host configurations applied
        std::atomic<int> snapshotsPublished{0};       ///< timer: render snapshots handed over
        std::atomic<int> valueChangesPolled{0};       ///< timer: parameter changes polled and fanned out
        std::atomic<int> renderCalls{0};              ///< render thread: frames begun
        std::atomic<int> framesDrawn{0};              ///< render thread: frames that reached the composite
        std::atomic<int> sketchFrames{0};             ///< render thread: frames that drew the sketch
        std::atomic<int> backgroundPaints{0};         ///< render thread: the cached background painted
        std::atomic<int> defaultConfigurationFrame{0}; ///< the frame that first built the sketch for 48 kHz
        std::atomic<int> framesRequested{0};          ///< timer: frames asked of the render thread
        std::atomic<int> partialFrames{0};   ///< render thread: frames that redrew only changed elements
        std::atomic<int> unchangedFrames{0}; ///< render thread: frames that found nothing to redraw
    };
    ActivityCounts counts;

    // Render side.
    std::atomic<int> glStatus{0};              ///< 0 not checked, 1 unusable, 2 drawing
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

private:
    /// The views after the window took the pane's size: content, sketch, glow, group, plug-in state.
    void showAdvancedPane(bool open);
    void timerCallback() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void globalFocusChanged(juce::Component* focused) override;
    void darkModeSettingChanged() override;

    // RivetProcessorEditorEvents: the jobs the processor posts to the timer and render rings.
    void hostPlayingChanged(bool playing) override;
    void hostPositionForTimer(double ppqPosition, double bpm) override;
    void hostPositionForRender(double ppqPosition, double bpm) override;
    void processorReset() override;

    /// Connects the toolbars, task buttons, controls, preset browser and modal viewer to the actions.
    void connectEditorActions();
    void toolbarButtonClicked(unsigned int state, unsigned int id);
    void toolbarButtonAltClicked(unsigned int id);
    void toolbarButtonCommandClicked(unsigned int id);
    void taskButtonClicked(unsigned int state, unsigned int id);
    void pushDialog(ModalSettings settings);
    /// Previous (-1) or next (1) preset, wrapping; nothing without a current preset.
    void stepPreset(int direction);
    /// The window-size step after (larger) or before the nearest one.
    void zoomStep(bool larger);
    /// applyScale at `scale`; UIScale and the look and feel's percentage follow only on success.
    void applyZoom(float scale, int percent);
    /// Shift or Command press on a linked control: its value to every control of its link group.
    void linkValues(const juce::RivetControl& source, bool shift, bool command);
    /// The surface of a modal state (the modal state machine's show step).
    bool showModalSurface(RivetModalState state, const ModalSettings& settings);
    void hideModalViewer();
    /// Dims every control, or only the main pane's (Master On/Off excepted); undims the others.
    void setControlsDimmed(bool dimmed, bool mainPaneOnly);

    RivetModalStates<ModalSettings> modalStates{
        [this](RivetModalState state, const ModalSettings& settings) { return showModalSurface(state, settings); }};

    // The constructor's steps, in their order.
    void placeGroups();
    void makeModalViewer();
    void passPreferencesToSketch();
    /// One control per parameter at its product rectangle, placed into its group in focus order,
    /// with the per-control preferences.
    void buildControls();
    struct ControlPlacement
    {
        std::shared_ptr<juce::RivetComponent> component;
        const RivetParameterDescription* description;
    };
    using PlacementsByFocusOrder = std::map<int32_t, ControlPlacement>;
    /// The control `d.controlType` names for parameter `index`; null for a type without a control.
    std::shared_ptr<juce::RivetControl> makeControl(unsigned index, const RivetParameterDescription& d);
    void connectPopups(juce::RivetControl& control);
    /// Each control into its panel's group, in focus order, with bounds relative to the group.
    void placeControls(const PlacementsByFocusOrder& byFocusOrder);
    /// The preferences each control holds a copy of (focus mode, scrolling, tooltips, granularity,
    /// language and theme); also registers the controls with the sketch.
    void applyControlPreferences();
    void makeToolbarsAndViews();
    void assembleContent();
    void applyTooltipsToButtons();
    /// Shows the recorded preset and whether it is modified; needs a preset controller.
    void showRecordedPreset();
    /// The host configuration's enablement of the control's own parameter (active and enabled flags).
    static void applyLayoutEnablement(juce::RivetControl& control, const RivetAudioParameter& parameter);
    /// Every parameter's current value through parameterValueChanged, in description-table order.
    void fanOutInitialValues();

    /// Updates the zoom buttons for the effective scale and the pane's base width.
    void updateZoom(float effectiveScale, int baseWidth);
    void setTaskButtonZeroState(unsigned state);
    /// Redraws the cached background when it is dirty, missing or of another size or scale (render
    /// thread); true when it did.
    bool refreshBackground(int viewportWidth, int viewportHeight, float displayScale);

    // The timer's steps, in the order of a tick.
    /// The jobs the processor posted to the timer ring, and a MIDI-map removal left waiting.
    void takeTimerJobs();
    /// A new host configuration: enablement and visibility of the controls, the hidden parameters.
    void applyHostRecord();
    /// Every parameter's value change since the last tick fanned out; true when a changed parameter
    /// links others (their enablement is then applied again).
    bool pollParameterValues();
    /// A changed host tempo to the controls that show tempo units.
    void passHostTempoToControls();
    /// One animation step of the groups' controls; true while one still needs frames.
    bool animateGroups();
    /// The focus ring moved to the focused element; the ring's record the snapshot carries.
    std::shared_ptr<juce::RivetFocusRing::Data> followFocus();
    /// One animation step of the content's children and the modal viewer; true while one still needs frames.
    bool animateContent();
    /// The view tree brought up to date and handed to the render thread with the ring's record.
    void publishSnapshot(std::shared_ptr<juce::RivetFocusRing::Data> ringTarget, bool animating);

    /// Render thread, at the end of a frame: the wake time for the next one.
    void scheduleNextFrame(bool firstFramesRun, bool drewSketch, const RenderSnapshot* snapshot);
    /// Timer: whether the views changed since the last frame was asked for, from whether the
    /// published tree changed and the rest of what a frame shows (sets `viewsChanged`).
    void noteViewChanges(bool treeChanged, const std::shared_ptr<juce::RivetFocusRing::Data>& ringTarget,
                         bool animating);
    /// Timer, last step of a tick: asks for a frame when one would show something new (FrameDemand).
    void requestFrameIfWanted();

    std::unique_ptr<juce::RivetTexture> backgroundTexture;
    int backgroundWidth = 0, backgroundHeight = 0;
    float backgroundScale = 0.0f;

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
    /// Background, sketch and components composited into each area (scissored unless `whole`).
    void compositeAreas(const std::vector<juce::Rectangle<int>>& areas, bool whole, bool drawSketch);
    std::vector<juce::RenderTreeNode> compositeNodes;   ///< the frame's copy of the snapshot's tree
    std::vector<juce::Rectangle<int>> changedAreas;     ///< the frame's changed sketch elements

    // Frames on demand, message thread: what changed since the last frame was asked for, and what
    // the last tick published to compare the next one with.
    bool viewsChanged = true;
    std::vector<juce::RenderTreeNode> publishedTree;
    std::shared_ptr<juce::RivetFocusRing::Data> publishedRingTarget;
    float publishedScale = 0.0f;
    /// The processor's meter registry, from its latest host record: whether records wait.
    std::weak_ptr<MeterMessaging> meterSource;
};
