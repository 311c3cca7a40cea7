// RivetModalSurfaces: the editor's modal surface - nothing, the preset browser over the main pane,
// or a preset dialog in the modal viewer over the whole window - with the history that lets a
// dialog return to what opened it. It makes the dialogs, puts content into the modal viewer, and
// dims the controls a surface covers.
//
// Every call here runs inside a button slot, a menu callback or a key handler: no exception leaves
// it, and a step that can throw (a dialog that cannot be made) leaves everything as it was.
//
// Threads: message thread; the current state is stored atomically for readers on other threads.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetControl.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetEditorWindowActions.h"
#include "framework/editor/window/RivetLinkOpener.h"
#include "framework/editor/window/RivetModalStates.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetPresetController.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class RivetModalSurfaces : public RivetSignals::Trackable
{
public:
    using ModalSettings = RivetModalViewer::ModalSettings;

    /// What the surfaces show, dim and read, all owned by the editor and outliving the surfaces. The
    /// controls, the preset view and the main toolbar are made after the surfaces: they hold the
    /// editor's holders of them, which are filled by the time a surface changes.
    struct Views
    {
        RivetAudioProcessor& processor;
        /// May be null: no preset browser and no preset dialogs then.
        std::shared_ptr<RivetPresetController> presetController;
        RivetModalViewer& modalViewer;
        /// The dialogs' links that do not open are told through it.
        RivetLinkOpener& linkOpener;
        /// The advanced pane's state, which sets the viewer's width.
        const RivetEditorWindowActions& windowState;
        const std::vector<std::shared_ptr<juce::RivetControl>>& controls;
        /// May hold null (no preset controller).
        const std::shared_ptr<RivetPresetView>& presetView;
        const std::shared_ptr<juce::RivetMainToolbar>& mainToolbar;
    };

    explicit RivetModalSurfaces(Views views) : views(std::move(views)) {}

    /// Switches the modal surface; false when nothing changed (an equal request, or a dialog that
    /// cannot be made).
    bool setState(RivetModalState state, bool push, const ModalSettings& settings);
    void pushState(RivetModalState state, ModalSettings settings);
    /// A preset dialog pushed over the current surface (the browser's and the dialogs' request).
    void pushDialog(ModalSettings settings);
    void popState();
    void popStates(unsigned int count);
    /// Puts `modalContent` into the modal viewer over the whole window and dims every control.
    void showModal(std::shared_ptr<juce::RivetComponent> modalContent, const ModalSettings& settings);

    RivetModalState state() const noexcept { return modalStates.current(); }
    std::size_t historySize() const noexcept { return modalStates.historySize(); }

private:
    /// The surface of a modal state (the modal state machine's show step).
    bool showSurface(RivetModalState state, const ModalSettings& settings);
    void hideModalViewer();
    /// Dims every control, or only the main pane's (Master On/Off excepted); undims the others.
    void setControlsDimmed(bool dimmed, bool mainPaneOnly);

    Views views;
    RivetModalStates<ModalSettings> modalStates{
        [this](RivetModalState state, const ModalSettings& settings) { return showSurface(state, settings); }};
};
