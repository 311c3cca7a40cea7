#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "product/data/RivetEditorLayout.h"

#include "framework/controls/RivetFocusRing.h"
#include "framework/editor/menus/RivetMidiLearnMode.h"
#include "framework/editor/presets/RivetPresetList.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetWindowEvents.h"
#include "framework/graphics/RvDrawingJSON.h"

#include <set>

using namespace juce;

namespace
{
int preloadThenLanguage(RivetAudioProcessor& p, RivetUserPrefs& prefs)
{
    preloadDrawingJSON(p.drawingDocumentOnce, p.drawingDocument);
    const int language = languageIndexFor(int(prefs.language.value), p.languageCode);
    RivetInterfaceText::setLanguage(language); // before anything shows a text
    return language;
}

int themeOf(int darkMode, bool systemDark) { return darkMode == 2 ? (systemDark ? 1 : 0) : darkMode; }

/// A rectangle of the product's layout as a component's bounds: each of its numbers truncated.
Rectangle<int> placed(Rectangle<float> r)
{
    return {int(r.getX()), int(r.getY()), int(r.getWidth()), int(r.getHeight())};
}

/// The product's live view maker of the program, installed once at start-up.
std::atomic<RivetAudioProcessorEditor::SketchFactory> sketchFactory{nullptr};

/// The installed maker; without one, the framework's sketch without elements.
RivetSketchPublic::SketchFactory liveViewMaker()
{
    if (const auto factory = RivetAudioProcessorEditor::getSketchFactory())
        return factory;
    jassertfalse; // the program never installed the product's live view (setSketchFactory)
    return [](RivetSketchAbstract::CanvasSettings settings, const RvSketchAudioParams&, MeterMessaging*) {
        return std::make_unique<RivetSketchAbstract>(settings);
    };
}
} // namespace

void RivetAudioProcessorEditor::setSketchFactory(SketchFactory factory) noexcept { sketchFactory.store(factory); }

RivetAudioProcessorEditor::SketchFactory RivetAudioProcessorEditor::getSketchFactory() noexcept
{
    return sketchFactory.load();
}

RivetAudioProcessorEditor::RivetAudioProcessorEditor(RivetAudioProcessor& p)
    : AudioProcessorEditor(p),
      systemDarkMode(Desktop::getInstance().isDarkModeActive()),
      processor(&p),
      gpuAcceleration(int(preferences.gpuAcceleration.value)),
      lookAndFeel(RivetLookAndFeelWrapper::getShared()),
      sketch(p, gpuAcceleration == 1, liveViewMaker()),
      mainLayout(preloadThenLanguage(p, preferences), themeOf(int(preferences.darkMode.value), systemDarkMode), false),
      advancedLayout(getLanguageIndex(), themeOf(int(preferences.darkMode.value), systemDarkMode), true),
      modalViewer(makeModalViewer()),
      presetController(p.presetController),
      focusRing(std::make_shared<RivetFocusRingParent>()),
      controlFactory(p, sketch,
                     [this](RivetControl& control) {
                         control.popupShown.connect(&RivetPopupMenuHandler::setPopupMenuShowing, this);
                     },
                     {mainGroup, sidebarGroup, footerGroup, advancedGroup}),
      poller(p, controls, sketch, counts,
             [this](unsigned index, float value, float previous) { parameterValueChanged(index, value, previous); }),
      renderer({p, openGLContext, sketch, mainLayout, advancedLayout, *focusRing, *modalViewer, editorScale, counts}),
      // The actions and modal surfaces are made after the dispatcher: it only keeps their references
      // until a menu's result runs.
      menuDispatcher({p, presetController, preferences, *lookAndFeel, *this, content, *this, *this, gpuAcceleration,
                      hostScaleFactor, poller.hostInfo, controls, bannerToolbar, parameterActions, preferenceActions,
                      modalSurfaces, linkOpener}),
      parameterActions(p, controls, presetController),
      preferenceActions({preferences, *this, *this, sketch, mainLayout, advancedLayout, *lookAndFeel, *modalViewer,
                         controls, hud, mainToolbar, bannerToolbar, taskButtons, renderer.backgroundDirty}),
      modalSurfaces({p, presetController, *modalViewer, linkOpener, *this, controls, presetView, mainToolbar}),
      taskActions({p, presetController, preferences, *lookAndFeel, *this, menuDispatcher, modalSurfaces, linkOpener,
                   parameterActions, mainToolbar})
{
    placeGroups();
    passPreferencesToSketch();
    controls = controlFactory.build();
    controlFactory.applyPreferences(controls, preferences, {getLanguageIndex(), themeNumber()});

    lookAndFeel->setTheme(themeNumber());
    lookAndFeel->uiScalePercent.store(preferences.uiScale.value);
    tooltipWindow.setOpaque(false);
    Desktop::getInstance().addFocusChangeListener(this);
    Desktop::getInstance().addDarkModeSettingListener(this);

    makeToolbarsAndViews();
    assembleContent();
    applyTooltipsToButtons();
    if (presetController != nullptr)
        showRecordedPreset();
    processor->undoManager.undoStateChanged.connect(&RivetMainToolbar::setUndoRedoState, mainToolbar.get());
    processor->undoManager.undoStateChanged.emit(processor->undoManager.getAppliedCount() > 0,
                                                 processor->undoManager.getAppliedCount()
                                                     < processor->undoManager.getNumSets());

    setAdvancedPaneOpen(
        initialAdvancedPaneOpen(processor->pluginState.element, int(preferences.alwaysOpenAdvPane.value)), true);

    const bool doubleClick = preferences.doubleClickKeyEntry.value == 1;
    setWantsKeyboardFocus(!doubleClick);
    setMouseClickGrabsKeyboardFocus(!doubleClick);
    midiMap = processor->pluginState.getMidiMap();

    hostTempo = previousHostTempo = 120.0;
    hostTempoChanged = true;
    hostTempoNoneYet = false;

    poller.fanOutCurrentValues();
    parameterActions.applyParameterLocks(processor->pluginState.getParameterLockStates());

    openGLContext.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
    openGLContext.setRenderer(&renderer);
    openGLContext.setComponentPaintingEnabled(false);
    // No multisampled window buffer: the frame only copies textures onto it, pixel for pixel (the
    // layouts, the components and the sketch's elements are drawn, with their own anti-aliasing,
    // into textures of their own), so four samples a pixel changed no pixel, yet cost four times the
    // clearing, blending and resolving of every frame, which dominates a frame under software GL.
    openGLContext.setMultisamplingEnabled(false);
    OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 0;
    openGLContext.setPixelFormat(format);

    // Work posted for an earlier editor never reaches this one.
    for (auto* fifo : {&processor->editorTimerFifo, &processor->editorRenderFifo, &processor->editorResetFifo})
        fifo->readIndex.store(fifo->writeIndex.load(std::memory_order_acquire), std::memory_order_release);

    connectEditorActions();

    openGLContext.attachTo(*this);
    timerCallback();
    startTimer(16);
}

RivetAudioProcessorEditor::~RivetAudioProcessorEditor()
{
    stopTimer();
    // Learning ends with the editor: otherwise the audio thread would go on mapping MIDI to the
    // last focused parameter with nothing on screen to show it.
    processor->midiLearnActive.store(false);
    processor->midiLearnTarget.store(-1);
    Desktop::getInstance().removeFocusChangeListener(this);
    Desktop::getInstance().removeDarkModeSettingListener(this);
    openGLContext.detach(); // returns once a frame the render thread had begun has ended
    // The rings close only now: a frame still running until the detach took its jobs, and its drains
    // would have marked a ring closed before it as seen again, open to work nobody takes.
    for (auto* fifo : {&processor->editorTimerFifo, &processor->editorRenderFifo, &processor->editorResetFifo})
        fifo->consumerSeen.store(false);
    PopupMenu::dismissAllActiveMenus();
    linkOpener.closeAlert(); // it was placed around this editor
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent(i);
}

// Groups in base coordinates, where the product's layout puts them; the content is the only child
// the editor adds itself.
void RivetAudioProcessorEditor::placeGroups()
{
    content.setBounds(0, 0, editorBaseWidthClosed, editorBaseHeight);
    content.scaffold->forceLayer = true; // the scaled content composites through a layer
    advancedGroup.setBounds(placed(advancedPaneBounds()));
    mainGroup.setBounds(placed(mainPanelBounds()));
    sidebarGroup.setBounds(placed(sidebarBounds()));
    footerGroup.setBounds(placed(bottomBarBounds()));
    mainLayout.setBounds(placed(canvasBounds()));
    advancedLayout.setBounds(placed(canvasBounds()));
}

// The modal viewer with its Dismiss button (the viewer turns the button's click into `dismissed`).
// The glyph takes the colour the palette holds for id 0x3000003 (near-white in both themes, on
// the dialogs' red ground); a text style holds a colour, not an id.
std::shared_ptr<RivetModalViewer> RivetAudioProcessorEditor::makeModalViewer()
{
    auto dismiss = std::make_shared<RivetTextButton>(0, 1);
    const uint32_t glyphColour = lookAndFeel->palette.find(0x3000003);
    dismiss->setAllStatesData("\xee\xa4\x86", makeFont(3, glyphColour, 1, 0xFF111111u, 0, 21.0f), false);
    dismiss->setTooltipText("Dismiss");
    dismiss->tooltipsEnabled = preferences.tooltips.value != 0;
    auto viewer = std::make_shared<RivetModalViewer>(dismiss);
    viewer->setInterceptsMouseClicks(true, true);
    viewer->setWantsKeyboardFocus(true);
    return viewer;
}

// The sketch takes its settings now; its render thread applies them at its next frame.
void RivetAudioProcessorEditor::passPreferencesToSketch()
{
    sketch.setLanguage(getLanguageIndex());
    sketch.setDarkTheme(themeNumber());
    sketch.setMetering(preferences.metering.value != 0);
    sketch.setFocusMode(int(preferences.doubleClickKeyEntry.value));
    sketch.setGranularity(int(preferences.granularity.value));
    sketch.setVariant(-1);
    sketch.setMouseClickGrabsKeyboardFocus(preferences.doubleClickKeyEntry.value != 1);
}

void RivetAudioProcessorEditor::makeToolbarsAndViews()
{
    taskButtons = std::make_shared<RivetTaskButtons>();
    taskButtons->applyTheme(themeNumber());
    mainToolbar = std::make_shared<RivetMainToolbar>(processor->parameterManager.abState == 1);
    bannerToolbar = std::make_shared<RivetBannerToolbar>();
    taskButtons->setBounds(placed(sidebarBounds()));
    mainToolbar->setBounds(placed(mainToolbarBounds()));
    bannerToolbar->setBounds(placed(bottomBarBounds()));

    sketch.setBounds(placed(canvasBounds()));

    hud = std::make_shared<RivetHUDControl>(hudControlSpec());
    hud->setBounds(placed(hudControlSpec().bounds));
    hud->loadLabels(unsigned(getLanguageIndex()));
    for (auto& b : hud->buttons)
        b->tooltipsEnabled = preferences.tooltips.value != 0;
    hud->valueRequested.connect(&RivetAudioProcessorEditor::hudValueChosen, this);

    if (presetController != nullptr)
    {
        presetView = std::make_shared<RivetPresetView>(presetController);
        presetView->setBounds(placed(presetViewBounds()));
        presetView->setWantsKeyboardFocus(false);
        presetView->menuOpenChanged.connect(&RivetPopupMenuHandler::setPopupMenuShowing, this);
    }
}

// The content's children in drawing order; the focus ring and the modal viewer come last.
void RivetAudioProcessorEditor::assembleContent()
{
    for (Component* c : std::initializer_list<Component*>{&sketch, &advancedGroup, &mainGroup, &sidebarGroup, hud.get(),
                                                          bannerToolbar.get(), &footerGroup})
        content.addAndMakeVisible(c);
    if (presetView != nullptr)
        content.addChildComponent(presetView.get()); // shown by the preset browser's state
    for (Component* c : std::initializer_list<Component*>{mainToolbar.get(), taskButtons.get(), focusRing.get()})
        content.addAndMakeVisible(c);
    content.addChildComponent(modalViewer.get());
    addAndMakeVisible(content);
    content.children = {hud, bannerToolbar};
    if (presetView != nullptr)
        content.children.push_back(presetView);
    content.children.insert(content.children.end(), {mainToolbar, taskButtons, focusRing});
}

void RivetAudioProcessorEditor::applyTooltipsToButtons()
{
    const bool tooltips = preferences.tooltips.value != 0;
    for (RivetToolbar* bar :
         {static_cast<RivetToolbar*>(mainToolbar.get()), static_cast<RivetToolbar*>(bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
            b->tooltipsEnabled = tooltips;
    for (auto& [id, b] : taskButtons->buttons)
        b->tooltipsEnabled = tooltips;
}

// The recorded preset's name (or "None"), then the controller's signals; the current preset is
// marked without touching a parameter and its modified state computed.
void RivetAudioProcessorEditor::showRecordedPreset()
{
    const String key = presetController->getLastPresetRecorded();
    // No preset (or one without a name) goes to the toolbar as an empty name, which it shows as
    // "None" in the interface's language.
    const TNWChecked<unsigned> recorded = presetController->findPresetByKey(key);
    mainToolbar->presetNameShown = [controller = presetController.get()](const String& name) {
        return shownPresetName(name, controller->presets);
    };
    mainToolbar->setPresetModified(presetController->modified);
    mainToolbar->setPresetName(recorded.isValid() ? presetController->presets[recorded.get()].name : String(), false);
    presetController->presetNameChanged.connect(&RivetMainToolbar::setPresetName, mainToolbar.get());
    presetController->modifiedChanged.connect(&RivetMainToolbar::setPresetModified, mainToolbar.get());
    if (const TNWChecked<unsigned> index = presetController->findPresetByKey(key); index.isValid())
    {
        presetController->recallPreset(index.get(), 0, false);
        bool modified = false;
        for (int i = param::masterOnOff + 1; i < parameterCount; ++i)
            modified =
                modified || presetController->differsFromCurrentPreset(i, processor->parameters[size_t(i)]->getValue());
        presetController->modified = modified;
        presetController->modifiedChanged.emit(modified);
    }
}

void RivetAudioProcessorEditor::connectEditorActions()
{
    for (RivetToolbar* bar :
         {static_cast<RivetToolbar*>(mainToolbar.get()), static_cast<RivetToolbar*>(bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
        {
            b->clicked.connect(&RivetTaskActions::toolbarButtonClicked, &taskActions);
            b->altClicked.connect(&RivetTaskActions::toolbarButtonAltClicked, &taskActions);
            b->commandClicked.connect(&RivetTaskActions::toolbarButtonCommandClicked, &taskActions);
        }
    for (auto& [id, b] : taskButtons->buttons)
        b->clicked.connect(&RivetTaskActions::taskButtonClicked, &taskActions);
    for (auto& control : controls)
        if (control != nullptr)
            control->abActionRequested.connect(&RivetTaskActions::handleABAction, &taskActions);
    if (presetView != nullptr)
    {
        presetView->closeRequested.connect(&RivetModalSurfaces::popState, &modalSurfaces);
        presetView->openDialog.connect(&RivetModalSurfaces::pushDialog, &modalSurfaces);
    }
    modalViewer->dismissed.connect(&RivetModalSurfaces::popState, &modalSurfaces);
    // A mapping learned on the audio side or a restored state reaches the MIDI Learn menu.
    processor->midiMapChanged.connect(&RivetAudioProcessorEditor::refreshMidiMap, this);
}

void RivetAudioProcessorEditor::hudValueChosen(unsigned index, float value)
{
    if (index >= processor->parameters.size() || processor->parameters[index] == nullptr)
        return;
    RivetAudioParameter& parameter = *processor->parameters[index];
    parameter.setValue(value);
    parameter.sendValueChangedMessageToListeners(value);
}

int RivetAudioProcessorEditor::getLanguageIndex() const
{
    return languageIndexFor(int(preferences.language.value), processor->languageCode);
}

int RivetAudioProcessorEditor::themeNumber() const { return themeOf(int(preferences.darkMode.value), systemDarkMode); }

bool RivetAudioProcessorEditor::applyScale(bool advanced, float scale)
{
    const int wrapper = int(processor->wrapperType);
    const EditorWidthLimits limits = editorWidthLimits(wrapper);
    const EditorWindowSize size = editorWindowSize(advanced, scale, wrapper);
    editorScale.store(size.scale);
    requestedWidth = size.width;
    requestedHeight = size.height;
    setBounds(getX(), getY(), size.width, size.height);
    if (getWidth() == requestedWidth && getHeight() == requestedHeight)
    {
        updateZoom(size.scale, editorBaseWidth(advanced));
        return true;
    }
    // The host imposed another size: follow it with the pane's current base width.
    const int base = editorBaseWidth(advancedPaneOpen);
    const float imposed = float(getWidth()) / float(base);
    editorScale.store(imposed);
    requestedWidth = getWidth();
    requestedHeight = getHeight();
    content.setTransform(AffineTransform::scale(imposed));
    updateZoom(imposed, base);
    (void)limits;
    return false;
}

void RivetAudioProcessorEditor::updateZoom(float effectiveScale, int baseWidth)
{
    const EditorWidthLimits limits = editorWidthLimits(int(processor->wrapperType));
    bannerToolbar->updateZoomButtons(roundPercent(effectiveScale * 100.0f), limits.minWidth, limits.maxWidth,
                                     baseWidth);
}

void RivetAudioProcessorEditor::setTaskButtonZeroState(unsigned state)
{
    taskButtons->button(taskAdvancedControls).setState(state, false);
}

void RivetAudioProcessorEditor::setAdvancedPaneOpen(bool open, bool force)
{
    if (!force && open == advancedPaneOpen)
        return;
    const float scale = float(preferences.uiScale.value) / 100.0f;
    if (!open && force)
        setTaskButtonZeroState(0);
    if (open)
    {
        for (auto& c : controls)
            if (c != nullptr)
            {
                if (RivetPanel::isAdvancedPane(parameterDescriptions().at(c->parameterIndex).panel))
                    c->completeAnimations();
            }
        if (force)
            setTaskButtonZeroState(1);
        if (!applyScale(true, scale))
        {
            setTaskButtonZeroState(0);
            return;
        }
        showAdvancedPane(true);
        return;
    }
    if (applyScale(false, scale))
    {
        showAdvancedPane(false);
    }
    else
    {
        setTaskButtonZeroState(1);
    }
    // The focus never stays on a hidden advanced control.
    if (Component* focused = Component::getCurrentlyFocusedComponent();
        focused != nullptr && isParentOf(focused) && advancedGroup.isParentOf(focused))
    {
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else
            focused->giveAwayKeyboardFocus();
    }
}

void RivetAudioProcessorEditor::showAdvancedPane(bool open)
{
    content.setBounds(0, 0, editorBaseWidth(open), editorBaseHeight);
    sketch.setAdvancedPaneOpen(open);
    if (midiLearnOverlay != nullptr) // the glow follows the pane
        midiLearnOverlay->setBounds(content.getLocalBounds());
    advancedGroup.setVisible(open);
    processor->pluginState.setAdvancedPaneOpen(open);
    advancedPaneOpen = open;
    renderer.backgroundWithAdvancedPane = open;
    renderer.backgroundDirty = true;
}

void RivetAudioProcessorEditor::setWindowSizePreset(float percent)
{
    const int rounded = roundPercent(percent);
    if (applyScale(advancedPaneOpen, float(rounded) * 0.01f))
    {
        preferences.uiScale.set(rounded);
        lookAndFeel->uiScalePercent.store(rounded);
    }
}

void RivetAudioProcessorEditor::resized()
{
    content.setTransform(AffineTransform::scale(editorScale.load()));
    if (midiLearnOverlay != nullptr)
        midiLearnOverlay->setBounds(content.getLocalBounds());
}

void RivetAudioProcessorEditor::setScaleFactor(float newScale)
{
    if (newScale != hostScaleFactor)
    {
        hostScaleFactor = newScale;
        AudioProcessorEditor::setScaleFactor(newScale);
    }
}

bool RivetAudioProcessorEditor::hitTest(int x, int y)
{
    return !popupMenuShowing && AudioProcessorEditor::hitTest(x, y);
}

std::unique_ptr<ComponentTraverser> RivetAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<RivetKeyboardFocusTraverser>(*this, controls, advancedPaneOpen);
}

void RivetAudioProcessorEditor::mouseDown(const MouseEvent& event)
{
    const MouseEvent e = event.getEventRelativeTo(&content);
    const ModifierKeys mods = e.mods;
    if (!mods.isShiftDown() && !mods.isAltDown() && !mods.isCommandDown()
        && (mods.isCtrlDown() || mods.isRightButtonDown()))
    {
        menuDispatcher.showContextMenu(e.getPosition(), &content);
        return;
    }
    const ModifierKeys current = ModifierKeys::currentModifiers;
    if (current.isShiftDown() || current.isCommandDown())
        if (auto* control = dynamic_cast<RivetControl*>(event.eventComponent);
            control != nullptr && parameterActions.linkValues(*control, current.isShiftDown(), current.isCommandDown()))
            return;
    if (getWantsKeyboardFocus() && isEnabled())
        grabKeyboardFocus();
    else if (Component* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

int RivetAudioProcessorEditor::getControlParameterIndex(Component& component)
{
    if (ModifierKeys::currentModifiers.withoutMouseButtons() == ModifierKeys(ModifierKeys::altModifier))
        return -1;
    if (auto* control = dynamic_cast<RivetControl*>(&component))
        return int(control->parameterIndex);
    return -1;
}

bool RivetAudioProcessorEditor::isInterestedInFileDrag(const StringArray& files)
{
    return files.size() == 1 && sketch.isInterestedInFiles(files);
}

void RivetAudioProcessorEditor::filesDropped(const StringArray& files, int x, int y)
{
    sketch.filesDropped(files, x, y);
}

void RivetAudioProcessorEditor::globalFocusChanged(Component* focused)
{
    // A dialog keeps the keyboard while it is shown. The window system may hand the window its focus
    // back after the dialog opened (a menu's window had it while the menu that opened the dialog
    // was up), and JUCE then focuses the window itself or the component that had the focus before
    // the menu, which the dialog covers: the dialog takes the keyboard back.
    if (focused != nullptr && modalViewer != nullptr && modalViewer->shown.load() && modalViewer->content != nullptr
        && !modalViewer->isParentOf(focused)
        && (isParentOf(focused) || focused == this || focused == getTopLevelComponent()))
    {
        modalViewer->content->grabKeyboardFocus();
        return;
    }

    // Only an element of this editor: the listener hears every window of the process, and a control
    // focused in another instance's editor must not become this processor's MIDI-learn target.
    int id = -1;
    if (auto* ring = dynamic_cast<RivetFocusRing*>(focused);
        ring != nullptr && ring->focusRingData != nullptr && isParentOf(focused))
        id = ring->focusRingData->id;
    sketch.setFocusedElement(id);
    processor->midiLearnTarget.store(id);
}

void RivetAudioProcessorEditor::darkModeSettingChanged()
{
    systemDarkMode = Desktop::getInstance().isDarkModeActive();
    preferenceActions.setDarkMode(int(preferences.darkMode.value));
}

// ---- timer

void RivetAudioProcessorEditor::timerCallback()
{
    deliverQueuedWindowEvents();
    takeTimerJobs();
    applyHostRecord();
    const bool linkedValueChanged = poller.pollValues();
    passHostTempoToControls();
    if (linkedValueChanged)
        poller.applyEnablement();

    bool animating = animateGroups();
    std::shared_ptr<RivetFocusRing::Data> ringTarget = followFocus();
    animating = animateContent() || animating;

    if (renderer.glStatus.load() == 1)
    {
        if (openGLContext.isAttached())
            openGLContext.detach();
        return;
    }
    renderer.publish(*this, std::move(ringTarget), animating);
    renderer.requestFrameIfWanted();

    hostTempoChanged = hostTempoRose = hostTempoFell = false;
    previousHostTempo = hostTempo;
}

void RivetAudioProcessorEditor::takeTimerJobs()
{
    midiMapRemoval.postPending(*processor); // a removal the full audio ring refused
    auto& timerFifo = processor->editorTimerFifo;
    if (!timerFifo.consumerSeen.load())
        timerFifo.consumerSeen.store(true);
    timerFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));
}

void RivetAudioProcessorEditor::applyHostRecord()
{
    // The first record always, later ones only when a field changed; the parameters it hides go to
    // both layouts, and the background is redrawn only when that set changed.
    const RivetAudioProcessor::AudioParamsForUI* record = processor->timerHostInfo.takeInPlace();
    if (record == nullptr)
        return;
    renderer.setMeterSource(record->meterMessaging);
    if (!poller.applyHostRecord(*record))
        return;
    const std::set<int> forLayouts(poller.hiddenParameters.begin(), poller.hiddenParameters.end());
    mainLayout.setHiddenParameters(forLayouts);
    advancedLayout.setHiddenParameters(forLayouts);
    renderer.backgroundDirty = true;
}

void RivetAudioProcessorEditor::passHostTempoToControls()
{
    if (!hostTempoChanged)
        return;
    for (auto& c : controls)
        if (c != nullptr && c->tempoUnits)
        {
            c->hostTempo = hostTempo;
            c->valueTextDirty.store(true);
        }
}

// "Showing" without a window-system round trip (RivetComponentRules::onVisibleWindow): a round trip
// would wait for the display lock whenever the render thread is presenting a frame.

bool RivetAudioProcessorEditor::animateGroups()
{
    bool animating = false;
    for (RivetMetaComponent* group : {&mainGroup, &sidebarGroup, &advancedGroup, &footerGroup})
        if (RivetComponentRules::onVisibleWindow(*group))
            for (auto& child : group->children)
                animating = child->animate(false) || animating;
    return animating;
}

std::shared_ptr<RivetFocusRing::Data> RivetAudioProcessorEditor::followFocus()
{
    // The ring follows the focused element inside the editor; an element without a ring removes it.
    std::shared_ptr<RivetFocusRing::Data> ringTarget;
    Rectangle<int> focusedBounds;
    if (Component* focused = Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf(focused))
        if (auto* ring = dynamic_cast<RivetFocusRing*>(focused))
        {
            ringTarget = ring->focusRingData;
            focusedBounds = content.getLocalArea(focused, focused->getLocalBounds());
        }
    focusRing->setCurrentRecord(ringTarget, focusedBounds);
    return focusRing->currentRecord();
}

bool RivetAudioProcessorEditor::animateContent()
{
    bool animating = false;
    if (RivetComponentRules::onVisibleWindow(content))
        for (auto& child : content.children)
            animating = child->animate(false) || animating;
    return modalViewer->animate(false) || animating;
}

// ---- MIDI learn: the mode and its overlay, and the removal of mappings

void RivetAudioProcessorEditor::toggleMidiLearn()
{
    midiLearnOn = !midiLearnOn;
    processor->midiLearnActive.store(midiLearnOn);

    // The button pulses on animation slot 1 (the toolbar gave it its 1000 ms cycle) while learning.
    auto& pulse = bannerToolbar->button(taskMidiLearn).painter->animations.at(1);
    if (midiLearnOn)
    {
        pulse.skipToEnd.store(false);
        pulse.start();
    }
    else
    {
        pulse.skipToEnd.store(true);
    }

    for (const auto& control : controls)
        if (control != nullptr)
            RivetMidiLearnMode::applyToControl(*control, midiLearnOn);
    sketch.midiLearn = midiLearnOn; // a click on a sketch element picks a target, it changes no value

    if (midiLearnOn && midiLearnOverlay == nullptr)
    {
        midiLearnOverlay = std::make_shared<RivetMidiLearnOverlay>();
        midiLearnOverlay->setBounds(content.getLocalBounds());
        midiLearnOverlay->setVisible(true);
        content.addChildComponent(*midiLearnOverlay); // the last child, above every view
    }
    else if (!midiLearnOn && midiLearnOverlay != nullptr)
    {
        content.removeChildComponent(midiLearnOverlay.get());
        midiLearnOverlay.reset();
    }
}

void RivetAudioProcessorEditor::midiClearMap(const std::vector<RivetMidiMapRemoval::Key>& keys)
{
    midiMap = midiMapRemoval.clear(*processor, keys);
}

void RivetAudioProcessorEditor::refreshMidiMap() { midiMap = processor->pluginState.getMidiMap(); }

// ---- processor jobs

void RivetAudioProcessorEditor::hostPositionForTimer(double, double bpm)
{
    if (hostTempoNoneYet)
    {
        hostTempo = previousHostTempo = bpm;
        hostTempoNoneYet = false;
        hostTempoChanged = true;
        return;
    }
    if (bpm == hostTempo)
        return;
    previousHostTempo = hostTempo;
    hostTempoRose = bpm > hostTempo;
    hostTempoFell = bpm < hostTempo;
    hostTempo = bpm;
    hostTempoChanged = true;
}

void RivetAudioProcessorEditor::parameterValueChanged(unsigned index, float value, float previous)
{
    bool changed = false;
    if (!controls.empty())
    {
        auto& control = controls.at(index);
        if (control != nullptr)
            changed = control->setDisplayedValue(value);
    }
    sketch.setParameterValue(int(index), value, previous);
    if (hud != nullptr)
        hud->parameterChanged(index, value);

    poller.applyDependencies(index, value);

    if (presetController != nullptr)
    {
        TNWChecked<unsigned> changedIndex;
        changedIndex = index;
        TNWChecked<float> changedValue;
        changedValue = value;
        presetController->updateModified(changedIndex, changedValue);
    }
    // A change the user cannot see draws attention to the closed advanced pane.
    if (!advancedPaneOpen && changed && RivetPanel::isAdvancedPane(parameterDescriptions().at(index).panel))
        taskButtons->button(taskAdvancedControls).flash();
}
