// The editor's actions behind the toolbar buttons, the task buttons and the controls' A/B keys, the
// editor's own mouse press (context menu, value links, focus), and the modal surfaces: nothing, the
// preset browser over the main pane, or a preset dialog in the modal viewer, with their history.
//
// Every handler here runs inside a button slot, a menu callback or a key handler: no exception may
// leave it, so each step that can throw (a preset no longer there, a dialog that cannot be made) is
// caught where it happens and leaves everything as it was.
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetPresetUrl.h"

#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetParameterDescription.h"
#include "framework/editor/presets/RivetPresetModal.h"

#include <exception>

using namespace juce;

namespace
{
/// The menu of a banner button opens at the top-left corner of the button's rectangle.
Point<int> buttonOrigin(RvTaskButtonId id)
{
    const ToolbarItemLayout& item = toolbarItemLayout().at(int(id));
    return {int(item.x), int(item.y)};
}

// mouseDown compares a control's index with the table's size before it calls this, so that a
// control outside the table counts as an ordinary press.
const RivetParameterDescription& describe(uint32_t index)
{
    return parameterDescriptions().at(size_t(index));
}

/// What the diagnostics report reads of the editor.
RivetDiagnostic::EditorFacts diagnosticFacts(const RivetAudioProcessorEditor& editor)
{
    RivetDiagnostic::EditorFacts facts;
    facts.wrapperType = int(editor.processor->wrapperType);
    facts.scale = editor.hostScaleFactor;
    // The host configuration the timer last took from the processor: rate, block size, layouts, latency.
    if (editor.poller.hostInfo.applied)
        facts.hostInfo = editor.poller.hostInfo.fields;
    facts.presetController = editor.presetController;
    // The facts point into the editor, so they must not outlive it; both callers build them afresh
    // and use them at once.
    facts.userPrefs = &editor.preferences;
    facts.processor = editor.processor;
    return facts;
}

// Group 0 means no group. One group other than 0 is enough to make a control take part in linking.
bool hasLinkKey(const RivetParameterDescription& d)
{
    return d.clickLinkGroup != 0 || d.clickLinkShiftGroup != 0 || d.clickLinkCommandGroup != 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Connections

void RivetAudioProcessorEditor::connectEditorActions()
{
    // The toolbars, the task buttons, the modal viewer and the processor must exist before this
    // runs, as they are used untested; single controls and the preset view may be null.
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(mainToolbar.get()), static_cast<RivetToolbar*>(bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
        {
            b->clicked.connect(&RivetAudioProcessorEditor::toolbarButtonClicked, this);
            b->altClicked.connect(&RivetAudioProcessorEditor::toolbarButtonAltClicked, this);
            b->commandClicked.connect(&RivetAudioProcessorEditor::toolbarButtonCommandClicked, this);
        }
    for (auto& [id, b] : taskButtons->buttons)
        b->clicked.connect(&RivetAudioProcessorEditor::taskButtonClicked, this);
    for (auto& control : controls)
        if (control != nullptr)
            control->abActionRequested.connect(&RivetAudioProcessorEditor::handleABAction, this);
    if (presetView != nullptr)
    {
        presetView->closeRequested.connect(&RivetAudioProcessorEditor::popModalState, this);
        presetView->openDialog.connect(&RivetAudioProcessorEditor::pushDialog, this);
    }
    modalViewer->dismissed.connect(&RivetAudioProcessorEditor::popModalState, this);
    // A mapping learned on the audio side or a restored state reaches the MIDI Learn menu.
    processor->midiMapChanged.connect(&RivetAudioProcessorEditor::refreshMidiMap, this);
}

void RivetAudioProcessorEditor::toolbarButtonClicked(unsigned int state, unsigned int id)
{
    handleTaskButton(RvTaskButtonId(id), int(state));
}

void RivetAudioProcessorEditor::toolbarButtonAltClicked(unsigned int id)
{
    handleTaskButtonAltClick(RvTaskButtonId(id));
}

void RivetAudioProcessorEditor::toolbarButtonCommandClicked(unsigned int id)
{
    handleTaskButtonCommandClick(RvTaskButtonId(id));
}

void RivetAudioProcessorEditor::taskButtonClicked(unsigned int state, unsigned int id)
{
    // The task buttons have their own handler: it answers other ids than the toolbar's
    // handleTaskButton, and an id sent to the wrong one of the two does nothing.
    handleTaskButtons(RvTaskButtonId(id), int(state));
}

// ---------------------------------------------------------------------------------------------
// Toolbar and task buttons

void RivetAudioProcessorEditor::handleTaskButton(RvTaskButtonId id, int state)
{
    switch (id)
    {
    case taskUndo: processor->undoManager.undo(); break;
    case taskRedo: processor->undoManager.redo(); break;
    case taskPrevPreset: stepPreset(-1); break;
    case taskNextPreset: stepPreset(1); break;
    case taskPresets:
        // Only state 1 opens the browser. Any other state goes back through the modal history
        // instead of asking for the empty surface directly.
        if (state == 1)
            setModalState(RivetModalState::PresetBrowser, true, {});
        else
            popModalState();
        break;
    case taskToggleA:
    case taskToggleB:
    case taskCopyAB:
    {
        // Buttons A and B do the same thing: each switches to the other side, whichever was
        // pressed. Only the copy button passes true. Without a preset controller the key is an
        // empty string.
        const String key = presetController != nullptr ? presetController->getLastPresetRecorded() : String();
        const int32_t ab = processor->parameterManager.toggleAB(key, id == taskCopyAB);
        // The toolbar shows the side toggleAB reports, not the button pressed, which is why
        // handleABAction can send `taskToggleA` for every switch.
        mainToolbar->setABState(ab == 1);
        break;
    }
    case taskPreferences: menuDispatcher.showPopupMenu(buttonOrigin(id), menuDispatcher.buildPreferencesMenu()); break;
    case taskDiagnostics: menuDispatcher.showPopupMenu(buttonOrigin(id), buildDiagnosticsMenu()); break;
    case taskManual: openManual(); break;
    case taskLanguage: menuDispatcher.showPopupMenu(buttonOrigin(id), menuDispatcher.buildLanguageMenu()); break;
    case taskSettingsURL: openLink(RivetPresetUrl::getPresetUrl(*processor)); break;
    case taskZoomIn: zoomStep(true); break;
    case taskZoomOut: zoomStep(false); break;
    case taskMidiLearn: menuDispatcher.showPopupMenu(buttonOrigin(id), menuDispatcher.buildMidiLearnMenu()); break;
    default: break;
    }
}

void RivetAudioProcessorEditor::handleTaskButtonAltClick(RvTaskButtonId id)
{
    // Either zoom button goes back to 100 % on an Alt-click, so the direction plays no part here.
    if (id == taskZoomIn || id == taskZoomOut)
        applyZoom(1.0f, 100);
    else if (id == taskPresets)
        reloadCurrentPreset();
}

void RivetAudioProcessorEditor::handleTaskButtonCommandClick(RvTaskButtonId id)
{
    if (id == taskZoomOut)
        applyZoom(0.79999995f, 80); // just below 0.8, so that 80 % never rounds up past the step
    else if (id == taskZoomIn)
        applyZoom(2.0f, 200);
    else if (id == taskSettingsURL)
        RivetClipboard::copyText(RivetPresetUrl::getPresetUrl(*processor));
}

void RivetAudioProcessorEditor::handleTaskButtons(RvTaskButtonId id, int flag)
{
    switch (id)
    {
    case taskAdvancedControls: setAdvancedPaneOpen(flag != 0, false); break;
    // The button opens the context menu at a fixed point and names no component, where mouseDown
    // passes the position of the press and the content.
    case taskShowPluginOptions: menuDispatcher.showContextMenu({399, 400}, nullptr); break;
    case taskGetCurrentSettings: openLink(RivetPresetUrl::getPresetUrl(*processor)); break;
    default: break;
    }
}

void RivetAudioProcessorEditor::handleABAction(juce::RivetControl::ABAction action)
{
    // The A/B cases of handleTaskButton do not read the state, so 0 is only a filler. Actions
    // other than these two are ignored.
    if (action == juce::RivetControl::switchAB)
        handleTaskButton(taskToggleA, 0);
    else if (action == juce::RivetControl::copyActiveSide)
        handleTaskButton(taskCopyAB, 0);
}

// Goes by the recorded key, not by `currentPresetIndex` as stepPreset does, so it does not depend
// on the preset's place in the list.
void RivetAudioProcessorEditor::reloadCurrentPreset()
{
    if (presetController == nullptr)
        return;
    // The recorded preset may be gone (a deleted user preset): then there is nothing to reload.
    if (!presetController->findPresetByKey(presetController->getLastPresetRecorded()).isValid())
        return;
    presetController->recallPresetByKey(presetController->getLastPresetRecorded().toStdString());
}

void RivetAudioProcessorEditor::stepPreset(int direction)
{
    // The empty list must be turned away here: `count - 1` below is unsigned and would wrap round
    // to a huge index.
    if (presetController == nullptr || !presetController->hasCurrentPreset || presetController->presets.empty())
        return;
    const auto count = unsigned(presetController->presets.size());
    // The index is held to the last entry, in case the list is now shorter than when the index was
    // set.
    const unsigned current = std::min(presetController->currentPresetIndex, count - 1);
    // Stepping wraps at both ends: with 5 presets, back from 0 gives 4 and forward from 4 gives 0.
    // Any direction that is not negative steps forward.
    const unsigned next = direction < 0 ? (current == 0 ? count - 1 : current - 1) : (current + 1 >= count ? 0 : current + 1);
    presetController->recallPreset(next, 1, true);
}

void RivetAudioProcessorEditor::zoomStep(bool larger)
{
    // The next step is worked out from the stored percentage and the width of the pane layout now
    // open, within the limits for this plug-in format.
    const EditorWidthLimits limits = editorWidthLimits(int(processor->wrapperType));
    const WindowSizeSteps steps = getWindowSizeSteps(preferences.uiScale.value, limits.minWidth, limits.maxWidth,
                                                     editorBaseWidth(advancedPaneOpen));
    // The scale is derived from the rounded percentage, so the size applied and the preference
    // stored agree: a step that rounds to 125 is applied as 1.25 and kept as 125.
    const int percent = roundPercent(larger ? steps.larger : steps.smaller);
    applyZoom(float(percent) / 100.0f, percent);
}

// `scale` and `percent` describe the same size and neither is checked against the other, so a
// caller must pass a matching pair. When the host refuses the scale, both stored percentages stay
// as they were.
void RivetAudioProcessorEditor::applyZoom(float scale, int percent)
{
    // The preference follows only a size the host accepted.
    if (applyScale(advancedPaneOpen, scale))
    {
        preferences.uiScale.set(percent);
        lookAndFeel->uiScalePercent.store(percent);
    }
}

PopupMenu RivetAudioProcessorEditor::buildDiagnosticsMenu()
{
    RivetDiagnostic::Map quick;
    RivetDiagnostic::collect(quick, diagnosticFacts(*this), true);
    // The copy action collects the facts again when it is chosen, so the clipboard text may be
    // newer than the values the menu shows. It captures the editor, which must still exist at that
    // moment.
    return RivetDiagnostic::getPopupMenu(std::move(quick), audioUsage, gpuUsage, *lookAndFeel,
                                         [this] { copyDiagnosticsToClipboard(); });
}

void RivetAudioProcessorEditor::copyDiagnosticsToClipboard()
{
    RivetClipboard::copyText(RivetDiagnostic::clipboardText(diagnosticFacts(*this), audioUsage, gpuUsage));
}

// ---------------------------------------------------------------------------------------------
// The editor's own press

void RivetAudioProcessorEditor::mouseDown(const MouseEvent& event)
{
    // The press may come from a child component, so its position is converted to the content's
    // coordinates, the ones the context menu is given below.
    const MouseEvent e = event.getEventRelativeTo(&content);
    const ModifierKeys mods = e.mods;
    // Outside macOS, JUCE treats Ctrl as the command key, so there a Ctrl-click fails the command
    // test and goes on to linking, and the menu opens on a plain right-click. On macOS Ctrl-click
    // opens it too.
    if (!mods.isShiftDown() && !mods.isAltDown() && !mods.isCommandDown() && (mods.isCtrlDown() || mods.isRightButtonDown()))
    {
        menuDispatcher.showContextMenu(e.getPosition(), &content);
        return;
    }
    const ModifierKeys current = ModifierKeys::currentModifiers;
    // The component first pressed is examined, not the content. A press that is not on a control
    // with a link group, or is on a momentary one, falls through to the focus handling below.
    if (current.isShiftDown() || current.isCommandDown())
        if (auto* control = dynamic_cast<juce::RivetControl*>(event.eventComponent);
            control != nullptr && control->parameterIndex < parameterDescriptions().size())
        {
            const auto& own = describe(control->parameterIndex);
            if (hasLinkKey(own) && own.momentary != 1)
            {
                linkValues(*control, current.isShiftDown(), current.isCommandDown());
                return;
            }
        }
    // A press that opened the menu or linked values has returned by now and leaves the keyboard
    // focus alone. An editor that does not take the focus itself makes the focused component give
    // it up, which ends typing in a field, for instance.
    if (getWantsKeyboardFocus() && isEnabled())
        grabKeyboardFocus();
    else if (Component* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

void RivetAudioProcessorEditor::linkValues(const juce::RivetControl& source, bool shift, bool command)
{
    const auto& own = describe(source.parameterIndex);
    // Read once, before any other parameter changes. It is the normalised value from 0 to 1, so
    // linked parameters with different ranges get the same position, not the same plain value.
    const float value = processor->parameters.at(source.parameterIndex)->getValue();
    for (auto& control : controls)
    {
        if (control == nullptr || control->parameterIndex == source.parameterIndex
            || control->parameterIndex >= processor->parameters.size())
            continue;
        const auto& other = describe(control->parameterIndex);
        // The plain click group must match whichever keys are held; the Shift and Command groups
        // only narrow that set.
        if (!hasLinkKey(other) || other.momentary == 1 || other.clickLinkGroup != own.clickLinkGroup)
            continue;
        // Shift alone compares the Shift groups, Command alone the Command groups, and both
        // together take the whole click group. If the source has groups 1, 2, 3 (click, Shift,
        // Command) and another control 1, 2, 4, Shift links them, Shift with Command links them,
        // and Command alone does not.
        const bool linked = command ? (shift || other.clickLinkCommandGroup == own.clickLinkCommandGroup)
                                    : other.clickLinkShiftGroup == own.clickLinkShiftGroup;
        if (!linked)
            continue;
        auto* parameter = dynamic_cast<RivetAudioParameter*>(processor->parameters.at(control->parameterIndex));
        if (parameter == nullptr)
            continue;
        parameter->beginChangeGestureFrom(gestureFromPointer);
        parameter->endChangeGestureFrom(gestureFromPointer);
        parameter->setValueNotifyingHost(value);
    }
}

int RivetAudioProcessorEditor::getControlParameterIndex(Component& component)
{
    // The match is exact once the mouse buttons are removed: Alt alone hides the parameter from
    // the host, while Alt with Shift still reports it.
    if (ModifierKeys::currentModifiers.withoutMouseButtons() == ModifierKeys(ModifierKeys::altModifier))
        return -1;
    if (auto* control = dynamic_cast<juce::RivetControl*>(&component))
        return int(control->parameterIndex);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Modal states

bool RivetAudioProcessorEditor::setModalState(RivetModalState state, bool push, const ModalSettings& settings)
{
    return modalStates.set(state, push, settings);
}

void RivetAudioProcessorEditor::pushModalState(RivetModalState state, ModalSettings settings)
{
    // The result is dropped, so a caller that must know whether the surface appeared calls
    // setModalState itself.
    setModalState(state, true, settings);
}

void RivetAudioProcessorEditor::pushDialog(ModalSettings settings)
{
    // Serves the preset view and the dialogs alike, so a dialog opened from another surface is
    // pushed onto the history and closing it can lead back there.
    pushModalState(RivetModalState::PresetDialog, std::move(settings));
}

void RivetAudioProcessorEditor::popModalState()
{
    modalStates.pop();
}

void RivetAudioProcessorEditor::popModalStates(unsigned int count)
{
    // A dialog's close request carries the number of states to leave, while those of the preset
    // view and the viewer carry none and go to popModalState.
    modalStates.pop(count);
}

void RivetAudioProcessorEditor::setControlsDimmed(bool dimmed, bool mainPaneOnly)
{
    // Every control is written on each call, so a new dimming replaces the last one entirely and
    // passing false clears it everywhere.
    for (auto& control : controls)
        if (control != nullptr)
        {
            // Evaluated only when dimming is limited to the main pane. The master switch is left
            // out, so it stays undimmed while the browser is open.
            const auto onMainPanel = [&] {
                return control->parameterIndex != param::masterOnOff
                    && describe(control->parameterIndex).panel == RivetPanel::mainPanel;
            };
            control->setModalDimmed(dimmed && (!mainPaneOnly || onMainPanel()));
        }
}

void RivetAudioProcessorEditor::hideModalViewer()
{
    modalViewer->setVisible(false);
    modalViewer->shown.store(false);
    // The content goes last, when the viewer is already hidden and marked as not shown.
    modalViewer->clearContent();
}

// Each case tests what it needs before it touches anything, so false means that the surfaces are
// still as they were.
bool RivetAudioProcessorEditor::showModalSurface(RivetModalState state, const ModalSettings& settings)
{
    switch (state)
    {
    case RivetModalState::None:
        if (presetView != nullptr)
            presetView->setVisible(false);
        hideModalViewer();
        setControlsDimmed(false, false);
        // The browser can be closed by other means than its button, so the button is set back
        // here; otherwise it would still stand at open with no surface showing.
        mainToolbar->button(taskPresets).setState(0, false);
        return true;
    case RivetModalState::PresetBrowser:
        if (presetView == nullptr)
            return false;
        hideModalViewer();
        setControlsDimmed(false, false);
        presetView->setVisible(true);
        // Only the main pane's controls are dimmed, as the browser lies over that pane; the
        // advanced pane's keep their normal look.
        setControlsDimmed(true, true);
        return true;
    case RivetModalState::PresetDialog:
    {
        if (presetController == nullptr)
            return false;
        // Made before anything changes: a request for which no dialog can be made leaves the
        // surfaces as they are.
        const auto values = RivetPresetUrl::collectPlainValues(*processor);
        // The link and the dialog are made from the same collected values, so both describe the
        // settings of one moment even if a parameter changes meanwhile.
        std::shared_ptr<RivetPresetModal> dialog =
            RivetPresetModal::create(presetController, RivetPresetUrl::makePresetUrl(values), settings, values);
        if (dialog == nullptr)
            return false;
        dialog->closeRequested.connect(&RivetAudioProcessorEditor::popModalStates, this);
        dialog->openDialog.connect(&RivetAudioProcessorEditor::pushDialog, this);
        dialog->linkNotOpened.connect(&RivetAudioProcessorEditor::showLinkAlert, this);
        // The browser is only hidden, not destroyed, so going back in the history can show the
        // same one again.
        if (presetView != nullptr)
            presetView->setVisible(false);
        showModal(dialog, settings);
        return true;
    }
    }
    // Reached only by a value that is none of the three states.
    return false;
}

void RivetAudioProcessorEditor::showModal(std::shared_ptr<juce::RivetComponent> modalContent, const ModalSettings& settings)
{
    modalViewer->clearContent();
    modalViewer->painter->alpha.store(0.925f);
    modalViewer->scaffold->dirty.store(true);
    modalViewer->setSettings(settings);
    modalViewer->repaint();
    if (modalContent != nullptr)
    {
        // The viewer must hold the shared pointer: addAndMakeVisible takes no ownership, and the
        // caller's own pointer ends when showModalSurface returns.
        modalViewer->content = modalContent;
        modalViewer->addAndMakeVisible(modalContent.get());
    }
    // Added after the content, which puts the button in front of it; added earlier, it would lie
    // beneath content that fills the viewer.
    if (settings.dismissible != 0)
    {
        modalViewer->dismissButton->resetInteraction();
        modalViewer->addAndMakeVisible(modalViewer->dismissButton.get());
    }
    const int width = editorBaseWidth(advancedPaneOpen);
    modalViewer->setBounds(0, 0, width, editorBaseHeight);
    // Leaves 4 units free at the top and the right: at a width of 800 the button runs from 768 to
    // 796. These are unscaled units, like the viewer's bounds.
    modalViewer->dismissButton->setBounds(width - 32, 4, 28, 28);
    // The viewer may keep its size (the same pane): the new content is laid out all the same.
    if (modalContent != nullptr)
        modalContent->setBounds(modalViewer->getLocalBounds());
    modalViewer->setVisible(true);
    modalViewer->shown.store(true);
    // JUCE gives the keyboard focus only to a component that is on screen, so this comes after
    // setVisible and is left out while the editor itself is not showing.
    if (modalViewer->isShowing())
    {
        if (modalContent != nullptr)
            modalContent->grabKeyboardFocus();
        else
            modalViewer->grabKeyboardFocus();
    }
    // Both panes are dimmed, as the viewer covers the whole editor and not just the main pane.
    setControlsDimmed(true, false);
}
