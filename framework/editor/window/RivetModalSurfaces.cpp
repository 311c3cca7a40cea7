/*
 * Each change of surface goes through the state machine in modalStates, which calls back into
 * showSurface to do the visible work and records the new state and history only when that answers
 * true. While showSurface runs, state() therefore still gives the surface being left. A dialog
 * gets its way back when it is made: its signals are connected to popStates and pushDialog, so
 * closing it or opening another from it takes the same path. Steps that can refuse come before any
 * view is touched.
 */
#include "framework/editor/window/RivetModalSurfaces.h"

#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"

#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/core/RivetWindowSize.h"
#include "framework/editor/presets/RivetPresetModal.h"

using namespace juce;

bool RivetModalSurfaces::setState(RivetModalState state, bool push, const ModalSettings& settings)
{
    return modalStates.set(state, push, settings);
}

void RivetModalSurfaces::pushState(RivetModalState state, ModalSettings settings) { setState(state, true, settings); }

void RivetModalSurfaces::pushDialog(ModalSettings settings)
{
    pushState(RivetModalState::PresetDialog, std::move(settings));
}

void RivetModalSurfaces::popState() { modalStates.pop(); }

void RivetModalSurfaces::popStates(unsigned int count) { modalStates.pop(count); }

// A control outside the chosen range is undimmed, not left alone: with dimmed and mainPaneOnly
// both true, a control on another panel gets false. One call thus sets the whole list, whatever
// the previous surface had dimmed.
void RivetModalSurfaces::setControlsDimmed(bool dimmed, bool mainPaneOnly)
{
    for (auto& control : views.controls)
        if (control != nullptr)
        {
            // Evaluated only when dimming the main pane alone, so the table lookup is skipped for
            // the other calls. Master On/Off stays bright under the browser but is dimmed under a
            // dialog, where mainPaneOnly is false.
            const auto onMainPanel = [&] {
                return control->parameterIndex != param::masterOnOff
                       && parameterDescriptions().at(size_t(control->parameterIndex)).panel == RivetPanel::mainPanel;
            };
            control->setModalDimmed(dimmed && (!mainPaneOnly || onMainPanel()));
        }
}

void RivetModalSurfaces::hideModalViewer()
{
    RivetModalViewer& viewer = views.modalViewer;
    viewer.setVisible(false);
    viewer.shown.store(false);
    viewer.clearContent();
}

bool RivetModalSurfaces::showSurface(RivetModalState state, const ModalSettings& settings)
{
    const auto& presetView = views.presetView;
    switch (state)
    {
    case RivetModalState::None:
        if (presetView != nullptr)
            presetView->setVisible(false);
        hideModalViewer();
        setControlsDimmed(false, false);
        views.mainToolbar->button(taskPresets).setState(0, false);
        return true;
    case RivetModalState::PresetBrowser:
        if (presetView == nullptr)
            return false;
        hideModalViewer();
        setControlsDimmed(false, false);
        presetView->setVisible(true);
        setControlsDimmed(true, true);
        return true;
    case RivetModalState::PresetDialog:
    {
        if (views.presetController == nullptr)
            return false;
        // Made before anything changes: a request for which no dialog can be made leaves the
        // surfaces as they are.
        const auto values = RivetPresetUrl::collectPlainValues(views.processor);
        std::shared_ptr<RivetPresetModal> dialog =
            RivetPresetModal::create(views.presetController, RivetPresetUrl::makePresetUrl(values), settings, values);
        if (dialog == nullptr)
            return false;
        // With the browser pushed from None and this dialog pushed from the browser, the history
        // holds None, then PresetBrowser: a close request for 1 shows the browser again, one for 2
        // ends at None.
        dialog->closeRequested.connect(&RivetModalSurfaces::popStates, this);
        dialog->openDialog.connect(&RivetModalSurfaces::pushDialog, this);
        dialog->linkNotOpened.connect(&RivetLinkOpener::showAlert, &views.linkOpener);
        if (presetView != nullptr)
            presetView->setVisible(false);
        showModal(dialog, settings);
        return true;
    }
    }
    // Reached only by a value outside the three states; false keeps it from being recorded.
    return false;
}

void RivetModalSurfaces::showModal(std::shared_ptr<RivetComponent> modalContent, const ModalSettings& settings)
{
    RivetModalViewer& viewer = views.modalViewer;
    viewer.clearContent();
    // Opaque: under a veil that lets any of the window show, its labels, scale numbers and red value
    // boxes stood beside the dialog's own labels as if they were part of the form.
    viewer.painter->alpha.store(1.0f);
    viewer.scaffold->dirty.store(true);
    viewer.setSettings(settings);
    viewer.repaint();
    if (modalContent != nullptr)
    {
        viewer.content = modalContent;
        viewer.addAndMakeVisible(modalContent.get());
    }
    // Added after the content, so JUCE stacks the button in front of it and it stays clickable.
    if (settings.dismissible != 0)
    {
        viewer.dismissButton->resetInteraction();
        viewer.addAndMakeVisible(viewer.dismissButton.get());
    }
    const int width = editorBaseWidth(views.windowState.isAdvancedPaneOpen());
    viewer.setBounds(0, 0, width, editorBaseHeight);
    // The button keeps a 4 pixel margin: at a width of 800 it spans 768 to 796.
    viewer.dismissButton->setBounds(width - 32, 4, 28, 28);
    // The viewer may keep its size (the same pane): the new content is laid out all the same.
    if (modalContent != nullptr)
        modalContent->setBounds(viewer.getLocalBounds());
    viewer.setVisible(true);
    viewer.shown.store(true);
    // JUCE gives keyboard focus only to a component that is on screen, so this waits until the
    // viewer is visible and is skipped while the editor itself is not showing.
    if (viewer.isShowing())
    {
        if (modalContent != nullptr)
            modalContent->grabKeyboardFocus();
        else
            viewer.grabKeyboardFocus();
    }
    setControlsDimmed(true, false);
}
