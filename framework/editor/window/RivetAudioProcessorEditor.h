// RivetAudioProcessorEditor: the plug-in's editor window. It reads the user preferences once, sizes
// itself from the window-size preference and the advanced pane's state, and draws the whole window
// through an OpenGL context on its render thread; a 16 ms message-thread timer keeps the views in
// step with the processor and hands the render thread a snapshot of the view tree.
//
// It owns every view: the sketch with the meters, one control per parameter in its group, the two
// layouts, the HUD, the toolbars and task buttons, the preset view, the modal viewer and the focus
// ring; and it wires them to its collaborators, each with one job: the control factory
// (RivetControlFactory: the controls, their places and preferences, the click-focus rule), the
// renderer (RivetEditorRenderer: the render thread's frames and the frames on demand), the
// parameter poller (RivetParameterPoller: value changes, host configuration, dependent controls),
// the menu dispatcher (RivetMenuDispatcher: the menus and the actions their results run), the link
// opener (RivetLinkOpener: the manual and web links, the alert when one does not open), the
// parameter actions (RivetParameterActions: resets, locks, the meters' reset, linked values), the
// preference actions (RivetPreferenceActions: each preference set and passed to the views), the
// modal surfaces (RivetModalSurfaces: the preset browser and dialogs, their history, the dimming)
// and the task actions (RivetTaskActions: what the toolbars' and task buttons' clicks do). Each
// collaborator takes the views and services it works on as references (its Views or Services) and
// asks the window itself through RivetEditorWindowActions, so the editor's views and collaborators
// stay private; its tests look at them through RivetEditorTestAccess, the one friend.
//
// Threads: message thread, except the renderer's frames (render thread), which share with it only
// atomics (`editorScale`, the renderer's status, background flag and wake time, the counts), the
// snapshot hand-over, the processor's render ring and host record, and the sketch's own settings
// and lock.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetHUDControl.h"
#include "framework/editor/core/RivetFocusRingParent.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/core/RivetTooltipWindow.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/editor/core/RivetWindowSize.h"
#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/menus/RivetMidiLearnOverlay.h"
#include "framework/editor/menus/RivetMidiMapRemoval.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetControlFactory.h"
#include "framework/editor/window/RivetEditorActivityCounts.h"
#include "framework/editor/window/RivetEditorRenderer.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/editor/window/RivetEditorWindowActions.h"
#include "framework/editor/window/RivetKeyboardFocusTraverser.h"
#include "framework/editor/window/RivetLinkOpener.h"
#include "framework/editor/window/RivetMenuDispatcher.h"
#include "framework/editor/window/RivetModalStates.h"
#include "framework/editor/window/RivetModalSurfaces.h"
#include "framework/editor/window/RivetParameterActions.h"
#include "framework/editor/window/RivetParameterPoller.h"
#include "framework/editor/window/RivetPopupMenuHandler.h"
#include "framework/editor/window/RivetPreferenceActions.h"
#include "framework/editor/window/RivetTaskActions.h"
#include "framework/editor/window/RivetTaskButtons.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/sketch/RivetSketchPublic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <vector>

class RivetAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public RivetPopupMenuHandler,
                                  public RivetSignals::Trackable,
                                  public RivetEditorWindowActions,
                                  public juce::FileDragAndDropTarget,
                                  private juce::Timer,
                                  private juce::FocusChangeListener,
                                  private juce::DarkModeSettingListener,
                                  private RivetProcessorEditorEvents
{
public:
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

    // RivetEditorWindowActions: what the collaborators ask of the window.
    int getLanguageIndex() const override;
    int themeNumber() const override;
    bool isAdvancedPaneOpen() const override { return advancedPaneOpen; }
    bool applyScale(bool advanced, float scale) override;
    void setAdvancedPaneOpen(bool open, bool force) override;
    void setWindowSizePreset(float percent) override;
    bool isMidiLearnOn() const override { return midiLearnOn; }
    const RivetMidiMap& getMidiMap() const override { return midiMap; }

    /// The fan-out of one value change of parameter `index` (normalised `value`, previous `previous`):
    /// the control, the preset's modified state and the advanced pane's attention flash.
    void parameterValueChanged(unsigned index, float value, float previous);
    /// The HUD's choice: the parameter takes the value and its listeners hear it, without a gesture.
    void hudValueChosen(unsigned index, float value);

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

    // MIDI learn: the mode and its overlay, and the removal of mappings.
    /// Inverts the learn flag, copies it to the processor, pulses or calms button 19, updates every
    /// control's flag and click focus, and shows or removes the overlay.
    void toggleMidiLearn() override;
    /// Removes `keys` from the MIDI map re-read from the plug-in state and hands the result to the
    /// audio side; `midiMap` becomes the result.
    void midiClearMap(const std::vector<RivetMidiMapRemoval::Key>& keys) override;
    /// Slot of the processor's MIDI-map signal: `midiMap` becomes the plug-in state's map.
    void refreshMidiMap();

    /// The editor's own press: the context menu (Control or right button), a linked control's value
    /// to its link group (Shift or Command), else the keyboard focus to the editor or away.
    void mouseDown(const juce::MouseEvent& event) override;
    /// -1 while Alt alone is held (so hosts leave the click to the control), else the control's parameter.
    int getControlParameterIndex(juce::Component& component) override;

    // The modal surface in effect and the depth of its history (RivetModalSurfaces holds both).
    using ModalSettings = RivetModalViewer::ModalSettings;
    RivetModalState modalState() const noexcept { return modalSurfaces.state(); }
    std::size_t modalHistorySize() const noexcept { return modalSurfaces.historySize(); }

private:
    /// The tests' and benchmarks' view of the editor's parts (tests/support/EditorTestAccess.h).
    friend struct RivetEditorTestAccess;

    std::shared_ptr<RivetMidiLearnOverlay> midiLearnOverlay;
    RivetMidiMapRemoval midiMapRemoval;

    bool midiLearnOn = false;
    RivetMidiMap midiMap;
    bool systemDarkMode = false;
    RivetAudioProcessor* const processor;
    RivetUserPrefs preferences;
    int gpuAcceleration = 1;
    std::shared_ptr<juce::RivetLookAndFeelWrapper> lookAndFeel;
    double hostTempo = 120.0, previousHostTempo = 120.0;
    bool hostTempoChanged = true, hostTempoNoneYet = true, hostTempoRose = false, hostTempoFell = false;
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
    std::shared_ptr<RivetPresetController> presetController;
    bool advancedPaneOpen = false;
    std::atomic<float> editorScale{1.0f};
    float hostScaleFactor = 1.0f;
    int requestedWidth = 0, requestedHeight = 0;
    std::shared_ptr<RivetFocusRingParent> focusRing;

    /// What the timer and the render thread did, counted and nothing more.
    RivetEditorActivityCounts counts;

    // The collaborators, made after the views they work on.
    RivetControlFactory controlFactory;
    RivetParameterPoller poller;
    RivetEditorRenderer renderer;
    RivetMenuDispatcher menuDispatcher;
    RivetLinkOpener linkOpener{*this};
    RivetParameterActions parameterActions;
    RivetPreferenceActions preferenceActions;
    RivetModalSurfaces modalSurfaces;
    RivetTaskActions taskActions;

    /// The views after the window took the pane's size: content, sketch, glow, group, plug-in state.
    void showAdvancedPane(bool open);
    void timerCallback() override;
    void globalFocusChanged(juce::Component* focused) override;
    void darkModeSettingChanged() override;

    // RivetProcessorEditorEvents: the job the processor posts to the timer ring. The render and reset
    // rings' jobs never come here: the renderer drains those rings.
    void hostPlayingChanged(bool) override {}
    void hostPositionForTimer(double ppqPosition, double bpm) override;
    void hostPositionForRender(double, double) override {}
    void processorReset() override {}

    /// Connects the toolbars, task buttons, controls, preset browser and modal viewer to the
    /// collaborators that carry out their requests.
    void connectEditorActions();

    // The constructor's steps, in their order.
    void placeGroups();
    /// The modal viewer with its Dismiss button.
    std::shared_ptr<RivetModalViewer> makeModalViewer();
    void passPreferencesToSketch();
    void makeToolbarsAndViews();
    void assembleContent();
    void applyTooltipsToButtons();
    /// Shows the recorded preset and whether it is modified; needs a preset controller.
    void showRecordedPreset();

    /// Updates the zoom buttons for the effective scale and the pane's base width.
    void updateZoom(float effectiveScale, int baseWidth);
    void setTaskButtonZeroState(unsigned state);

    // The timer's steps, in the order of a tick.
    /// The jobs the processor posted to the timer ring, and a MIDI-map removal left waiting.
    void takeTimerJobs();
    /// A new host configuration: its meter registry to the renderer, the controls' enablement and
    /// visibility through the poller, and the hidden parameters to both layouts.
    void applyHostRecord();
    /// A changed host tempo to the controls that show tempo units.
    void passHostTempoToControls();
    /// One animation step of the groups' controls; true while one still needs frames.
    bool animateGroups();
    /// The focus ring moved to the focused element; the ring's record the snapshot carries.
    std::shared_ptr<juce::RivetFocusRing::Data> followFocus();
    /// One animation step of the content's children and the modal viewer; true while one still needs frames.
    bool animateContent();
};
