// The editor window's parts as its tests and benchmarks look at them: the views it owns, the counts
// of what its timer and render thread did, and its collaborators. The editor keeps them private and
// names this one struct its friend; nothing but tests and benchmarks includes this header.
//
//     editorParts(editor).controls.at(param::inputGain)
//
// Threads: message thread, as the editor's own members (the counts and the renderer's flags are
// atomics that may be read from any thread).
#pragma once

#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include <atomic>
#include <memory>
#include <vector>

struct RivetEditorTestAccess
{
    explicit RivetEditorTestAccess(RivetAudioProcessorEditor& editor)
        : preferences(editor.preferences),
          lookAndFeel(editor.lookAndFeel),
          openGLContext(editor.openGLContext),
          sketch(editor.sketch),
          content(editor.content),
          mainGroup(editor.mainGroup),
          sidebarGroup(editor.sidebarGroup),
          footerGroup(editor.footerGroup),
          advancedGroup(editor.advancedGroup),
          mainLayout(editor.mainLayout),
          advancedLayout(editor.advancedLayout),
          hud(editor.hud),
          presetView(editor.presetView),
          taskButtons(editor.taskButtons),
          mainToolbar(editor.mainToolbar),
          bannerToolbar(editor.bannerToolbar),
          modalViewer(editor.modalViewer),
          focusRing(editor.focusRing),
          midiLearnOverlay(editor.midiLearnOverlay),
          controls(editor.controls),
          presetController(editor.presetController),
          editorScale(editor.editorScale),
          hostScaleFactor(editor.hostScaleFactor),
          hostTempo(editor.hostTempo),
          hostTempoNoneYet(editor.hostTempoNoneYet),
          midiMapRemoval(editor.midiMapRemoval),
          counts(editor.counts),
          poller(editor.poller),
          renderer(editor.renderer),
          menuDispatcher(editor.menuDispatcher),
          linkOpener(editor.linkOpener),
          parameterActions(editor.parameterActions),
          preferenceActions(editor.preferenceActions),
          modalSurfaces(editor.modalSurfaces),
          taskActions(editor.taskActions)
    {
    }

    // The preferences and the look and feel.
    RivetUserPrefs& preferences;
    std::shared_ptr<juce::RivetLookAndFeelWrapper>& lookAndFeel;

    // The views.
    juce::OpenGLContext& openGLContext;
    juce::RivetSketchPublic& sketch;
    juce::RivetMetaComponent& content;
    juce::RivetMetaComponent& mainGroup;
    juce::RivetMetaComponent& sidebarGroup;
    juce::RivetMetaComponent& footerGroup;
    juce::RivetMetaComponent& advancedGroup;
    juce::RivetLayoutComponent& mainLayout;
    juce::RivetLayoutComponent& advancedLayout;
    std::shared_ptr<juce::RivetHUDControl>& hud;
    std::shared_ptr<RivetPresetView>& presetView;
    std::shared_ptr<juce::RivetTaskButtons>& taskButtons;
    std::shared_ptr<juce::RivetMainToolbar>& mainToolbar;
    std::shared_ptr<juce::RivetBannerToolbar>& bannerToolbar;
    std::shared_ptr<RivetModalViewer>& modalViewer;
    std::shared_ptr<RivetFocusRingParent>& focusRing;
    std::shared_ptr<RivetMidiLearnOverlay>& midiLearnOverlay;
    std::vector<std::shared_ptr<juce::RivetControl>>& controls;
    std::shared_ptr<RivetPresetController>& presetController;

    // The window's scales and the host's tempo as the timer took it.
    std::atomic<float>& editorScale;
    float& hostScaleFactor;
    double& hostTempo;
    bool& hostTempoNoneYet;

    RivetMidiMapRemoval& midiMapRemoval;
    RivetEditorActivityCounts& counts;

    // The collaborators.
    RivetParameterPoller& poller;
    RivetEditorRenderer& renderer;
    RivetMenuDispatcher& menuDispatcher;
    RivetLinkOpener& linkOpener;
    RivetParameterActions& parameterActions;
    RivetPreferenceActions& preferenceActions;
    RivetModalSurfaces& modalSurfaces;
    RivetTaskActions& taskActions;
};

/// The parts of `editor`, for a test's look inside.
inline RivetEditorTestAccess editorParts(RivetAudioProcessorEditor& editor) { return RivetEditorTestAccess(editor); }
