#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "framework/controls/RivetFocusRing.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetGLWindow.h"
#include "framework/graphics/RivetWindowEvents.h"
#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetRangeControl.h"
#include "framework/controls/RivetSketchControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "product/defs/TNWParameterRules.h"

#include <cmath>
#include <limits>

using namespace juce;
using namespace juce::gl;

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

/// The render thread's wake time that never comes.
constexpr int64_t neverNs = std::numeric_limits<int64_t>::max();

int64_t nanosecondsOf(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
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
      audioUsage(p.audioCpuUsage),
      gpuUsage(p.renderCpuUsage),
      sketch(p, gpuAcceleration == 1, liveViewMaker()),
      mainLayout(preloadThenLanguage(p, preferences), themeOf(int(preferences.darkMode.value), systemDarkMode), false),
      advancedLayout(getLanguageIndex(), themeOf(int(preferences.darkMode.value), systemDarkMode), true),
      presetController(p.presetController)
{
    placeGroups();
    makeModalViewer();
    focusRing = std::make_shared<RivetFocusRingParent>();
    passPreferencesToSketch();
    buildControls();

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
                                            processor->undoManager.getAppliedCount() < processor->undoManager.getNumSets());

    setAdvancedPaneOpen(initialAdvancedPaneOpen(processor->pluginState.element, int(preferences.alwaysOpenAdvPane.value)),
                        true);

    const bool doubleClick = preferences.doubleClickKeyEntry.value == 1;
    setWantsKeyboardFocus(!doubleClick);
    setMouseClickGrabsKeyboardFocus(!doubleClick);
    midiMap = processor->pluginState.getMidiMap();

    hostTempo = previousHostTempo = 120.0;
    hostTempoChanged = true;
    hostTempoNoneYet = false;

    fanOutInitialValues();
    applyParameterLocks(processor->pluginState.getParameterLockStates());

    openGLContext.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
    openGLContext.setRenderer(this);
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
    processor->editorTimerFifo.consumerSeen.store(false);
    processor->editorRenderFifo.consumerSeen.store(false);
    processor->editorResetFifo.consumerSeen.store(false);
    Desktop::getInstance().removeFocusChangeListener(this);
    Desktop::getInstance().removeDarkModeSettingListener(this);
    openGLContext.detach();
    PopupMenu::dismissAllActiveMenus();
    if (auto* alert = linkAlert.getComponent())
        delete alert; // it was placed around this editor
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent(i);
}

// Groups in base coordinates; the content is the only child the editor adds itself.
void RivetAudioProcessorEditor::placeGroups()
{
    content.setBounds(0, 0, editorBaseWidthClosed, editorBaseHeight);
    content.scaffold->forceLayer = true; // the scaled content composites through a layer
    advancedGroup.setBounds(457, 0, 336, 402);
    mainGroup.setBounds(0, 0, 395, 350);
    sidebarGroup.setBounds(395, 0, 62, 402);
    footerGroup.setBounds(0, 380, 395, 22);
    mainLayout.setBounds(0, 0, 793, 402);
    advancedLayout.setBounds(0, 0, 793, 402);
}

// The modal viewer with its Dismiss button (the viewer turns the button's click into `dismissed`).
// The glyph takes the colour the palette holds for id 0x3000003 (near-white in both themes, on
// the dialogs' red ground); a text style holds a colour, not an id.
void RivetAudioProcessorEditor::makeModalViewer()
{
    auto dismiss = std::make_shared<RivetTextButton>(0, 1);
    const uint32_t glyphColour = lookAndFeel->palette.find(0x3000003);
    dismiss->setAllStatesData("\xee\xa4\x86", makeFont(3, glyphColour, 1, 0xFF111111u, 0, 21.0f), false);
    dismiss->setTooltipText("Dismiss");
    dismiss->tooltipsEnabled = preferences.tooltips.value != 0;
    modalViewer = std::make_shared<RivetModalViewer>(dismiss);
    modalViewer->setInterceptsMouseClicks(true, true);
    modalViewer->setWantsKeyboardFocus(true);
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
    taskButtons->setBounds(395, 0, 62, 402);
    mainToolbar->setBounds(0, 350, 395, 30);
    bannerToolbar->setBounds(0, 380, 395, 22);

    sketch.setBounds(0, 0, 793, 402);

    hud = std::make_shared<RivetHUDControl>(hudControlSpec());
    const Rectangle<float> hudBounds = hudControlSpec().bounds;
    hud->setBounds(int(hudBounds.getX()), int(hudBounds.getY()), int(hudBounds.getWidth()), int(hudBounds.getHeight()));
    hud->loadLabels(unsigned(getLanguageIndex()));
    for (auto& b : hud->buttons)
        b->tooltipsEnabled = preferences.tooltips.value != 0;
    hud->valueRequested.connect(&RivetAudioProcessorEditor::hudValueChosen, this);

    if (presetController != nullptr)
    {
        presetView = std::make_shared<RivetPresetView>(presetController);
        presetView->setBounds(0, 0, 395, 350);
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
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(mainToolbar.get()), static_cast<RivetToolbar*>(bannerToolbar.get())})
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
    const TNWChecked<String> name = presetController->getPresetName(key);
    mainToolbar->setPresetModified(presetController->modified);
    mainToolbar->setPresetName(name.isValid() ? name.get() : RivetInterfaceText::tr("None"), false);
    presetController->presetNameChanged.connect(&RivetMainToolbar::setPresetName, mainToolbar.get());
    presetController->modifiedChanged.connect(&RivetMainToolbar::setPresetModified, mainToolbar.get());
    if (const TNWChecked<unsigned> index = presetController->findPresetByKey(key); index.isValid())
    {
        presetController->recallPreset(index.get(), 0, false);
        bool modified = false;
        for (int i = param::masterOnOff + 1; i < parameterCount; ++i)
            modified = modified || presetController->differsFromCurrentPreset(i, processor->parameters[size_t(i)]->getValue());
        presetController->modified = modified;
        presetController->modifiedChanged.emit(modified);
    }
}

void RivetAudioProcessorEditor::buildControls()
{
    const auto& table = parameterDescriptions();
    controls.assign(parameterCount, nullptr);
    PlacementsByFocusOrder byFocusOrder;
    for (unsigned h = 0; h < unsigned(parameterCount); ++h)
    {
        const RivetParameterDescription& d = table.at(h);
        const Rectangle<int> bounds(int(d.bounds.getX()), int(d.bounds.getY()), int(d.bounds.getWidth()),
                                    int(d.bounds.getHeight()));
        const bool range = d.rangeUpperPartner >= 0 && h + 1 < unsigned(parameterCount);
        if (d.controlType == RivetControlType::slider && range)
        {
            auto rangeControl = std::make_shared<RivetRangeControl>(processor->parameters.at(h), h,
                                                                    processor->parameters.at(h + 1), h + 1);
            rangeControl->setBounds(bounds);
            for (const auto& s : {rangeControl->lowSlider, rangeControl->highSlider})
                connectPopups(*s);
            // The two sliders take their parameters' places; the range control is the child.
            controls[h] = rangeControl->lowSlider;
            controls[h + 1] = rangeControl->highSlider;
            byFocusOrder.emplace(d.focusOrder, ControlPlacement{rangeControl, &d});
            ++h;
            continue;
        }
        const std::shared_ptr<RivetControl> control = makeControl(h, d);
        if (control == nullptr)
            continue; // no control of this kind in the product
        control->setBounds(bounds);
        if (d.controlType != RivetControlType::blank && d.controlType != RivetControlType::sketch)
            connectPopups(*control);
        controls[h] = control;
        // A blank control is not placed in a group, nor one whose focus order is already taken.
        if (d.controlType != RivetControlType::blank)
            byFocusOrder.emplace(d.focusOrder, ControlPlacement{control, &control->description});
    }
    placeControls(byFocusOrder);
    applyControlPreferences();
}

void RivetAudioProcessorEditor::connectPopups(RivetControl& control)
{
    control.popupShown.connect(&RivetPopupMenuHandler::setPopupMenuShowing, this);
}

std::shared_ptr<RivetControl> RivetAudioProcessorEditor::makeControl(unsigned index, const RivetParameterDescription& d)
{
    RivetAudioParameter* parameter = processor->parameters.at(index);
    switch (d.controlType)
    {
        case RivetControlType::slider: return std::make_shared<RivetSlider>(parameter, index);
        case RivetControlType::button:
        case RivetControlType::pressStepper:
        case RivetControlType::arrowStepper:
        case RivetControlType::slowArrowStepper: return std::make_shared<RivetIndexedControl>(parameter, index);
        case RivetControlType::number: return std::make_shared<RivetNumberControl>(parameter, index);
        case RivetControlType::toggle:
        case RivetControlType::toggleVariant: return std::make_shared<RivetToggle>(parameter, index, d.valueRects);
        case RivetControlType::blank:
            return std::make_shared<RivetBlankControl>(parameter, index, RivetBlankControl::optionsFor(d));
        case RivetControlType::sketch:
        {
            // A control over the sketch: the sketch's elements take its keys.
            auto sketchControl = std::make_shared<RivetSketchControl>(parameter, index, &sketch);
            sketch.sketchControls.push_back(sketchControl);
            sketchControl->addKeyListener(&sketch.keyForwarder);
            return sketchControl;
        }
        default: return nullptr;
    }
}

void RivetAudioProcessorEditor::placeControls(const PlacementsByFocusOrder& byFocusOrder)
{
    std::vector<RivetMetaComponent*> extraContainers; // kept for other products; empty here
    for (auto& [order, placement] : byFocusOrder)
    {
        const auto& control = placement.component;
        const int panel = placement.description->panel;
        const auto extra = [&] { return extraContainers.at(size_t(placement.description->panelNumber)); };
        RivetMetaComponent* group = panel == RivetPanel::mainPanel    ? &mainGroup
                                    : panel == RivetPanel::sidebar    ? &sidebarGroup
                                    : panel == RivetPanel::footer     ? &footerGroup
                                    : panel == RivetPanel::extraPanel ? extra()
                                                                      : &advancedGroup;
        control->setBounds(control->getBounds() - group->getPosition());
        group->children.push_back(control);
        control->setVisible(true);
        group->addChildComponent(control.get());
    }
}

void RivetAudioProcessorEditor::applyControlPreferences()
{
    const int focusMode = int(preferences.doubleClickKeyEntry.value);
    const bool scrolling = preferences.scrolling.value != 0;
    const bool tooltips = preferences.tooltips.value != 0;
    const int granularity = preferences.granularity.value == 1 ? 1 : 0;
    const RivetControl::LanguageAndTheme languageAndTheme{getLanguageIndex(), themeNumber()};
    const bool hoverMarkers = preferences.hoverMarkers.value != 0;
    for (auto& c : controls)
    {
        if (c == nullptr)
            continue;
        const int kind = c->description.controlType;
        c->keyboardFocusMode.store(focusMode);
        c->setMouseClickGrabsKeyboardFocus(
            !(focusMode == 1 || (c->midiLearnActive.load() && c->parameterIndex == param::hqMode)));
        c->scrollEnabled.store(scrolling && RivetControlType::takesScrollWheel(kind));
        c->tooltipsEnabled.store(tooltips);
        c->granularity.store(granularity);
        c->applyLanguageAndTheme(languageAndTheme, hoverMarkers);
        sketch.controls[c->parameterIndex] = c;
    }
}

void RivetAudioProcessorEditor::hudValueChosen(unsigned index, float value)
{
    if (index >= processor->parameters.size() || processor->parameters[index] == nullptr)
        return;
    RivetAudioParameter& parameter = *processor->parameters[index];
    parameter.setValue(value);
    parameter.sendValueChangedMessageToListeners(value);
}

void RivetAudioProcessorEditor::fanOutInitialValues()
{
    for (const RivetParameterDescription& d : parameterDescriptions())
    {
        RivetAudioParameter* parameter = processor->parameters.at(size_t(d.index));
        const float value = parameter->getValue();
        parameterValueChanged(unsigned(d.index), value, value);
    }
}

void RivetAudioProcessorEditor::applyLayoutEnablement(RivetControl& c, const RivetAudioParameter& p)
{
    const unsigned own = c.parameterIndex;
    const bool before = c.disabledBy[own].load();
    if (p.active.load())
    {
        const bool enabled = p.enabled.load();
        if (enabled == c.parameterActive.load())
            return;
        c.parameterActive.store(enabled);
        c.setEnabled(enabled);
        c.disabledBy[own].store(!enabled);
    }
    else
    {
        if (!c.parameterActive.load())
            return;
        c.parameterActive.store(false);
        c.setEnabled(false);
        c.disabledBy[own].store(true);
    }
    if (c.disabledBy[own].load() != before)
        c.updateDisabledState();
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
    bannerToolbar->updateZoomButtons(roundPercent(effectiveScale * 100.0f), limits.minWidth, limits.maxWidth, baseWidth);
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
    backgroundWithAdvancedPane = open;
    backgroundDirty = true;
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

bool RivetAudioProcessorEditor::isInterestedInFileDrag(const StringArray& files)
{
    return files.size() == 1 && sketch.isInterestedInFiles(files);
}

void RivetAudioProcessorEditor::filesDropped(const StringArray& files, int x, int y) { sketch.filesDropped(files, x, y); }

void RivetAudioProcessorEditor::globalFocusChanged(Component* focused)
{
    // A dialog keeps the keyboard while it is shown. The window system may hand the window its focus
    // back after the dialog opened (a menu's window had it while the menu that opened the dialog
    // was up), and JUCE then focuses the window itself or the component that had the focus before
    // the menu, which the dialog covers: the dialog takes the keyboard back.
    if (focused != nullptr && modalViewer != nullptr && modalViewer->shown.load() && modalViewer->content != nullptr
        && !modalViewer->isParentOf(focused) && (isParentOf(focused) || focused == this || focused == getTopLevelComponent()))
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
    setDarkMode(int(preferences.darkMode.value));
}

// ---- timer

void RivetAudioProcessorEditor::timerCallback()
{
    deliverQueuedWindowEvents();
    takeTimerJobs();
    applyHostRecord();
    const bool linkedValueChanged = pollParameterValues();
    passHostTempoToControls();
    if (linkedValueChanged)
        for (auto& c : controls)
            if (c != nullptr)
                applyLayoutEnablement(*c, *processor->parameters.at(c->parameterIndex));

    bool animating = animateGroups();
    std::shared_ptr<RivetFocusRing::Data> ringTarget = followFocus();
    animating = animateContent() || animating;

    if (glStatus.load() == 1)
    {
        if (openGLContext.isAttached())
            openGLContext.detach();
        return;
    }
    publishSnapshot(std::move(ringTarget), animating);
    requestFrameIfWanted();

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
    meterSource = record->meterMessaging;
    if (!hostInfo.take(*record))
        return;
    ++counts.hostRecordsApplied;
    std::set<unsigned> hidden;
    for (auto& c : controls)
    {
        if (c == nullptr)
            continue;
        const RivetAudioParameter& parameter = *processor->parameters.at(c->parameterIndex);
        applyLayoutEnablement(*c, parameter);
        c->setVisible(c->visibilityRequested); // hides itself while the host configuration hides it
        if (parameter.layoutUnavailable.load())
            hidden.insert(c->parameterIndex);
    }
    if (hidden != hiddenParameters)
    {
        hiddenParameters = hidden;
        const std::set<int> forLayouts(hidden.begin(), hidden.end());
        mainLayout.setHiddenParameters(forLayouts);
        advancedLayout.setHiddenParameters(forLayouts);
        backgroundDirty = true;
    }
}

bool RivetAudioProcessorEditor::pollParameterValues()
{
    bool linkedValueChanged = false;
    for (unsigned i = 0; i < 24; ++i)
    {
        float value = 0.0f, previous = 0.0f;
        if (processor->parameterUIs[i] != nullptr && processor->parameterUIs[i]->pollValueChange(value, previous))
        {
            ++counts.valueChangesPolled;
            parameterValueChanged(i, value, previous);
            linkedValueChanged = linkedValueChanged || !parameterDescriptions().at(i).linkTargets.empty();
        }
    }
    return linkedValueChanged;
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

void RivetAudioProcessorEditor::publishSnapshot(std::shared_ptr<RivetFocusRing::Data> ringTarget, bool animating)
{
    // The published tree brought up to date in place: for an editor at rest this allocates nothing,
    // and the snapshot's copy of the tree is written only when it changed.
    TNWChecked<Rectangle<float>> clip;
    clip = getLocalBounds().toFloat();
    const bool treeChanged = updateRenderTree(publishedTree, this, clip);
    noteViewChanges(treeChanged, ringTarget, animating);
    {
        auto slot = renderSnapshots.write();
        slot->paneOffset = 0;
        if (treeChanged)
            slot->nodes = publishedTree;
        slot->focusTarget = std::move(ringTarget);
    }
    ++counts.snapshotsPublished;
}

void RivetAudioProcessorEditor::noteViewChanges(bool treeChanged,
                                                const std::shared_ptr<RivetFocusRing::Data>& ringTarget,
                                                bool animating)
{
    const float scale = editorScale.load();
    viewsChanged = viewsChanged || treeChanged || animating || anyPainterDirty(publishedTree)
                   || ringTarget != publishedRingTarget || scale != publishedScale || backgroundDirty.load()
                   || sketch.hasPendingChanges() || sketch.takeInputSeen();
    publishedRingTarget = ringTarget;
    publishedScale = scale;
}

void RivetAudioProcessorEditor::requestFrameIfWanted()
{
    const auto now = std::chrono::steady_clock::now();
    const auto lastStart = lastFrameStart.load();
    FrameDemand demand;
    demand.viewsChanged = viewsChanged;
    demand.renderWakeDue = nanosecondsOf(now) >= renderWakeNs.load();
    const std::shared_ptr<MeterMessaging> meters = meterSource.lock();
    const int jobs = processor->editorRenderFifo.pending();
    demand.inputWaiting = jobs > 0 || (meters != nullptr && meters->hasRecordsWaiting());
    demand.inputUrgent = jobs >= RivetAudioProcessor::EditorFifo::capacity / 4;
    demand.metersMoved = metersMovedInLastFrame.load();
    demand.sinceLastFrame = now - lastStart;
    if (frameWanted(demand) && frameRequestDue(lastStart, now) && openGLContext.isAttached())
    {
        openGLContext.triggerRepaint();
        viewsChanged = false;
        ++counts.framesRequested;
    }
}

// ---- OpenGL frame

void RivetAudioProcessorEditor::newOpenGLContextCreated()
{
    openGLContextClosing();
    loadOptionalGLFunctions();
    gpuRenderer = std::make_unique<RivetGPURenderer>();
    glStatus = 0;
    backgroundDirty = true;
    backBufferKept = currentGLWindowKeepsBackBuffer();
}

void RivetAudioProcessorEditor::openGLContextClosing()
{
    backBufferHoldsFrame = false;
    sketch.releaseGPUResources();
    if (backgroundTexture != nullptr)
        backgroundTexture->release();
    backgroundTexture.reset();
    if (gpuRenderer != nullptr)
        gpuRenderer->releaseAll();
    gpuRenderer.reset();
}

namespace
{
RvSketchAudioParams sketchAudioParams(const RivetAudioProcessor::AudioParamsForUI& r)
{
    return {r.dspBlockSize,     r.hostBlockSize,     r.dspSampleRate,      r.hostSampleRate,    r.numInputChannels,
            r.numOutputChannels, r.latencySamples, r.inputLayoutIndex, r.outputLayoutIndex};
}
} // namespace

void RivetAudioProcessorEditor::renderOpenGL()
{
    const int frame = beginFrame();
    const bool drawingBefore = glStatus.load() == 2;
    takeRenderJobs();
    const bool haveSketch = ensureSketch(frame);
    dispatchMeterRecords();
    if (glStatus.load() != 2 && !openGLUsable())
    {
        glStatus = 1;
        renderWakeNs.store(0); // until the timer sees the status and detaches
        return;
    }
    if (gpuRenderer == nullptr)
        return;

    HeldFrame shown = frameGeometry();
    gpuRenderer->displayScale = shown.displayScale;
    gpuRenderer->uiScale = shown.editorScale;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    RivetRenderTarget target;
    target.framebuffer = GLuint(framebuffer);
    target.width = float(shown.width);
    target.height = float(shown.height);
    gpuRenderer->pushRenderTarget(&target);

    const bool backgroundPainted = refreshBackground(shown.width, shown.height, shown.displayScale);

    const auto [snapshot, status] = renderSnapshots.read();
    if (snapshot == nullptr)
    {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gpuRenderer->popRenderTarget();
        backBufferHoldsFrame = false;
        renderWakeNs.store(0); // the timer's first snapshot is on its way
        return;
    }
    sketch.setPaneOffset(float(snapshot->paneOffset));

    // The sketch waits for the first drawn frame, so the window never shows it without its background.
    shown.sketch = drawingBefore && !modalViewer->shown.load();
    const bool componentsChanged = prepareChangedContent(*snapshot, shown.sketch, shown.editorScale);

    // The whole frame, unless the window kept the last one in its back buffer: then only the areas
    // of what changed since (the sketch's elements, the components drawn again or moved, where they
    // were and where they are), and nothing at all when nothing changed. A focus ring's marching
    // dashes or a caret, drawn again at every frame, so cost their own areas, not the window's.
    const bool componentAreasKnown = !componentsChanged || changedCompositeAreas(compositeNodes, changedAreas);
    const bool whole = !backBufferKept || !backBufferHoldsFrame || backgroundPainted || !componentAreasKnown
                       || !(shown == heldFrame);
    const std::vector<Rectangle<int>> areas =
        whole ? std::vector<Rectangle<int>>{{0, 0, shown.width, shown.height}}
              : scissorRectangles(changedAreas, shown.width, shown.height);
    if (!whole)
        ++(areas.empty() ? counts.unchangedFrames : counts.partialFrames);
    compositeAreas(areas, whole, shown.sketch);
    compositeNodes.clear();
    gpuRenderer->popRenderTarget();

    backBufferHoldsFrame = backBufferKept;
    heldFrame = shown;
    glStatus = 2;
    ++counts.framesDrawn;
    if (gpuUsage != nullptr)
        endUsageFrame(*gpuUsage, std::chrono::steady_clock::now());
    scheduleNextFrame(drawingBefore && haveSketch, shown.sketch, snapshot);
}

int RivetAudioProcessorEditor::beginFrame()
{
    const auto frameStart = std::chrono::steady_clock::now();
    lastFrameStart.store(frameStart);
    renderWakeNs.store(neverNs); // the end of this frame says when the next one is wanted
    if (gpuUsage != nullptr)
        beginUsageFrame(*gpuUsage, frameStart);
    return ++counts.renderCalls;
}

void RivetAudioProcessorEditor::takeRenderJobs()
{
    processor->editorRenderFifo.consumerSeen.store(true);
    processor->editorRenderFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));
    processor->editorResetFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));

    // The audio configuration: a new record, or the newest one while the sketch has none yet.
    if (processor->renderHostInfo.hasNew() || !haveAudioInfo)
        if (const RivetAudioProcessor::AudioParamsForUI* record = processor->renderHostInfo.takeInPlace())
        {
            haveAudioInfo = true;
            sketch.updateAudioConfiguration(record->meterMessaging, sketchAudioParams(*record));
        }
}

bool RivetAudioProcessorEditor::ensureSketch(int frame)
{
    bool haveSketch = false;
    {
        const std::lock_guard<std::recursive_mutex> guard(sketch.lock);
        haveSketch = sketch.sketch != nullptr;
    }
    // A processor that never publishes (not prepared yet) still gets a sketch, from the seventh frame.
    if (haveSketch)
        framesWithoutAudioInfo = 0;
    else if (framesWithoutAudioInfo++ >= 6)
    {
        sketch.updateAudioConfiguration({}, sketchAudioParams(defaultAudioConfiguration()));
        int none = 0;
        counts.defaultConfigurationFrame.compare_exchange_strong(none, frame);
    }
    return haveSketch;
}

void RivetAudioProcessorEditor::dispatchMeterRecords()
{
    if (sketch.meterMessaging == nullptr)
        return;
    try
    {
        sketch.meterMessaging->dispatch();
    }
    catch (...)
    {
        // A failing meter consumer costs its records, never the frame.
    }
}

bool RivetAudioProcessorEditor::openGLUsable()
{
    return openGLContext.isActive() && openGLContext.areShadersAvailable()
           && glVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

RivetAudioProcessorEditor::HeldFrame RivetAudioProcessorEditor::frameGeometry()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    HeldFrame geometry;
    geometry.width = viewport[2];
    geometry.height = viewport[3];
    geometry.displayScale = float(openGLContext.getRenderingScale());
    geometry.editorScale = editorScale.load();
    return geometry;
}

bool RivetAudioProcessorEditor::prepareChangedContent(const RenderSnapshot& snapshot, bool drawSketch, float scale)
{
    // First everything that changed is brought up to date in its texture: the sketch's elements, the
    // focus ring, the components. What the frame then has to draw follows from that.
    changedAreas.clear();
    if (drawSketch)
    {
        const SketchGLContextView view{[this] { return OpenGLContext::getCurrentContext() == &openGLContext; },
                                       [this] { return openGLContext.getRenderingScale(); }};
        sketch.prepareFrame(&view, scale);
        sketch.drawChangedElements(&changedAreas);
        sketch.finishFrame();
        ++counts.sketchFrames;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    focusRing->applyForRender(snapshot.focusTarget);
    compositeNodes = copyRenderTree(snapshot.nodes);
    return prepareSnapshot(gpuRenderer.get(), compositeNodes);
}

void RivetAudioProcessorEditor::compositeAreas(const std::vector<Rectangle<int>>& areas, bool whole, bool drawSketch)
{
    glEnable(GL_MULTISAMPLE);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    for (const Rectangle<int>& area : areas)
    {
        if (whole)
            glDisable(GL_SCISSOR_TEST); // whatever the sketch's drawing left set
        else
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(area.getX(), area.getY(), area.getWidth(), area.getHeight());
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (backgroundTexture != nullptr)
            gpuRenderer->drawTexture(*backgroundTexture);
        if (drawSketch)
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            sketch.compositeElements();
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        compositePrepared(gpuRenderer.get(), compositeNodes);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDisable(GL_SCISSOR_TEST);
}

void RivetAudioProcessorEditor::scheduleNextFrame(bool firstFramesRun, bool drewSketch, const RenderSnapshot* snapshot)
{
    // At once: while the first frames run (the sketch waits for the second drawing frame, and is
    // built for 48 kHz from the seventh frame without one), while the sketch moves, and while a moved
    // component waits to be drawn again on the pixel grid.
    bool again = !firstFramesRun;
    for (const RenderTreeNode& n : snapshot->nodes)
        again = again || n.scaffold->subtreeMoving();
    // The sketch counts only while it is drawn: under a modal view it neither animates nor shows.
    const float sketchSeconds = drewSketch ? sketch.secondsUntilChange() : std::numeric_limits<float>::infinity();
    metersMovedInLastFrame.store(drewSketch && sketch.drewElements());
    int64_t wake = neverNs;
    if (again || sketchSeconds <= 0.0f)
        wake = 0;
    else if (std::isfinite(sketchSeconds))
        wake = nanosecondsOf(std::chrono::steady_clock::now())
               + int64_t(std::ceil(double(sketchSeconds) * 1e9));
    renderWakeNs.store(wake);
}

bool RivetAudioProcessorEditor::refreshBackground(int width, int height, float displayScale)
{
    const float scale = editorScale.load() * displayScale;
    if (width <= 0 || height <= 0)
        return false;
    if (backgroundDirty.exchange(false) || backgroundTexture == nullptr || width != backgroundWidth
        || height != backgroundHeight || scale != backgroundScale)
    {
        // The layouts are painted here by JUCE's software renderer, without the message thread's
        // lock (the context takes it only to paint components, which this editor turns off): after
        // construction the message thread changes them only through their data movers, and the
        // pane's state comes through its own atomic.
        Image image(Image::ARGB, width, height, true, SoftwareImageType());
        if (backgroundWithAdvancedPane.load())
            paintComponentIntoImage(advancedLayout, image, scale);
        paintComponentIntoImage(mainLayout, image, scale);
        std::vector<uint8_t> packed(size_t(width) * size_t(height) * 4);
        {
            const Image::BitmapData pixels(image, Image::BitmapData::readOnly);
            for (int y = 0; y < height; ++y)
                std::memcpy(packed.data() + size_t(y) * size_t(width) * 4, pixels.getLinePointer(y), size_t(width) * 4);
        }
        if (backgroundTexture != nullptr)
            backgroundTexture->release();
        backgroundTexture = std::make_unique<RivetTexture>(width, height);
        backgroundTexture->upload(packed.data(), 0.0f, 0.0f);
        backgroundWidth = width;
        backgroundHeight = height;
        backgroundScale = scale;
        ++counts.backgroundPaints;
        sketch.reinitialiseGPU = true; // a new background: the sketch redraws everything over it
        return true;
    }
    return false;
}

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

// Render-thread jobs: they touch only the sketch, under its own lock.
void RivetAudioProcessorEditor::hostPlayingChanged(bool playing)
{
    if (!playing)
        return;
    const std::lock_guard<std::recursive_mutex> guard(sketch.lock);
    if (sketch.sketch != nullptr)
    {
        // Playback starts: the sketch's frame clock starts again from now.
        sketch.sketch->forceRedraw = true;
        sketch.sketch->lastTick = std::chrono::steady_clock::now();
    }
}

void RivetAudioProcessorEditor::hostPositionForRender(double ppqPosition, double bpm)
{
    sketch.setHostValues(ppqPosition, bpm);
}

void RivetAudioProcessorEditor::processorReset() { sketch.reset(); }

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

    const auto& table = parameterDescriptions();
    const RivetParameterDescription& d = table.at(index);
    const auto controlAt = [this](int32_t i) -> RivetControl* {
        return controls.empty() ? nullptr : controls.at(size_t(i)).get();
    };

    // Show and hide lists by the choice position (an index in both ends visible).
    if (!d.visibleParametersByValue.empty() && !d.hiddenParametersByValue.empty())
    {
        const auto u = size_t(int(normalisedToPlainRounded(int(index), value)));
        if (u < d.visibleParametersByValue.size() && u < d.hiddenParametersByValue.size())
        {
            for (int32_t t : d.hiddenParametersByValue[u])
                if (RivetControl* c = controlAt(t))
                    c->setVisible(false);
            for (int32_t t : d.visibleParametersByValue[u])
                if (RivetControl* c = controlAt(t))
                    c->setVisible(true);
        }
    }

    // Disable map: which of the targets this value disables (exact key).
    if (!d.disabledParametersByValue.empty())
    {
        const auto found = d.disabledParametersByValue.find(normalisedToPlainRounded(int(index), value));
        for (int32_t t : d.dependentParameters)
        {
            const bool off = found != d.disabledParametersByValue.end()
                             && std::find(found->second.begin(), found->second.end(), t) != found->second.end();
            if (RivetControl* c = controlAt(t); c != nullptr && c->disabledBy[index].exchange(off) != off)
                c->updateDisabledState();
        }
    }

    // Enablement chains: a target that follows its sources is disabled while a source is.
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
        for (int32_t t : table.at(i).dependentParameters)
            if (table.at(size_t(t)).dependencyMode == 1)
            {
                RivetControl* target = controlAt(t);
                RivetControl* source = controlAt(int32_t(i));
                if (target == nullptr || source == nullptr)
                    continue;
                const bool sourceEnabled = !source->disabled.load();
                if (target->followedParameters.at(int(i)).exchange(sourceEnabled) != sourceEnabled)
                    target->updateDisabledState();
            }

    // The sketch's elements that depend on this value.
    if (!d.disabledElementsByValue.empty())
    {
        const auto found = d.disabledElementsByValue.find(normalisedToPlainRounded(int(index), value));
        for (int32_t element : d.dependentElements)
        {
            const bool off = found != d.disabledElementsByValue.end()
                             && std::find(found->second.begin(), found->second.end(), element) != found->second.end();
            sketch.setElementDisabledBy(element, int32_t(index), off);
        }
    }

    if (presetController != nullptr)
    {
        TNWChecked<unsigned> changedIndex;
        changedIndex = index;
        TNWChecked<float> changedValue;
        changedValue = value;
        presetController->updateModified(changedIndex, changedValue);
    }
    // A change the user cannot see draws attention to the closed advanced pane.
    if (!advancedPaneOpen && changed && RivetPanel::isAdvancedPane(d.panel))
        taskButtons->button(taskAdvancedControls).flash();
}
