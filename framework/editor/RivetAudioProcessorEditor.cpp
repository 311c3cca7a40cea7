/*
 * Builds the plugin window, keeps its size, advanced pane and theme in step with the preferences
 * and the host, and draws it through OpenGL. On the message thread a timer drains one processor
 * queue, polls the 24 parameters, animates the visible children and writes a render tree into
 * renderSnapshots. On the render thread renderOpenGL drains a second queue, draws a cached
 * background and composites the tree it reads over it. glStatus links the two: 0 is unchecked, 1
 * an unusable context that the timer detaches, 2 a context that has drawn. The context is attached
 * only once the groups, signals and queues are ready, and detached before the children are
 * removed.
 */
#include "RivetAudioProcessorEditor.h"

#include <RivetFocusRing.h>
#include <RvDrawingJSON.h>

#include <cmath>

using namespace juce;
using namespace juce::gl;

namespace
{
// Returns the language index, but loads the drawing document first. The call sits in the
// initialiser of mainLayout, so the document is there before that layout is built.
int preloadThenLanguage(RivetAudioProcessor& p, RivetUserPrefs& prefs)
{
    preloadDrawingJSON(p.drawingDocumentOnce, p.drawingDocument);
    return languageIndexFor(int(prefs.language.value), p.languageCode);
}

// A setting of 2 follows the system: dark gives 1, light gives 0. Other settings are passed on as
// the theme number.
int themeOf(int darkMode, bool systemDark) { return darkMode == 2 ? (systemDark ? 1 : 0) : darkMode; }
} // namespace

// C++ initialises members in the order of their declaration, not of this list. The layouts read
// systemDarkMode, preferences and, through getLanguageIndex, processor, so these have to be
// declared ahead of them.
RivetAudioProcessorEditor::RivetAudioProcessorEditor(RivetAudioProcessor& p)
    : AudioProcessorEditor(p),
      systemDarkMode(Desktop::getInstance().isDarkModeActive()),
      processor(&p),
      gpuAcceleration(int(preferences.gpuAcceleration.value)),
      lookAndFeel(RivetLookAndFeelWrapper::getShared()),
      audioUsage(p.audioCpuUsage),
      gpuUsage(p.renderCpuUsage),
      mainLayout(preloadThenLanguage(p, preferences), themeOf(int(preferences.darkMode.value), systemDarkMode), false),
      advancedLayout(getLanguageIndex(), themeOf(int(preferences.darkMode.value), systemDarkMode), true),
      presetController(p.presetController)
{
    // Groups in base coordinates; the content is the only child the editor adds itself.
    content.setBounds(0, 0, editorBaseWidthClosed, editorBaseHeight);
    content.scaffold->forceLayer = true; // the scaled content composites through a layer
    // Unscaled coordinates that fit together: 395 for the main column plus 62 for the sidebar is
    // 457, plus 336 for the advanced pane is 793, the width of both layouts. Downwards, 350 plus
    // 30 for the toolbar plus 22 for the footer is 402.
    advancedGroup.setBounds(457, 0, 336, 402);
    mainGroup.setBounds(0, 0, 395, 350);
    sidebarGroup.setBounds(395, 0, 62, 402);
    footerGroup.setBounds(0, 380, 395, 22);
    mainLayout.setBounds(0, 0, 793, 402);
    advancedLayout.setBounds(0, 0, 793, 402);

    lookAndFeel->setTheme(themeNumber());
    lookAndFeel->uiScalePercent.store(preferences.uiScale.value);
    tooltipWindow.setOpaque(false);
    Desktop::getInstance().addFocusChangeListener(this);
    Desktop::getInstance().addDarkModeSettingListener(this);

    taskButtons = std::make_shared<RivetTaskButtons>();
    mainToolbar = std::make_shared<RivetMainToolbar>(processor->parameterManager.abState == 1);
    bannerToolbar = std::make_shared<RivetBannerToolbar>();
    taskButtons->setBounds(395, 0, 62, 402);
    mainToolbar->setBounds(0, 350, 395, 30);
    bannerToolbar->setBounds(0, 380, 395, 22);

    addAndMakeVisible(content);
    // JUCE places later children in front, so footerGroup lies over bannerToolbar and the task
    // buttons over sidebarGroup, each pair sharing its bounds.
    for (Component* c : std::initializer_list<Component*>{&advancedGroup, &mainGroup, &sidebarGroup,
                                                          bannerToolbar.get(), &footerGroup, mainToolbar.get(),
                                                          taskButtons.get()})
        content.addAndMakeVisible(c);
    // The list that timerCallback walks to animate the toolbars.
    content.children = {bannerToolbar, mainToolbar, taskButtons};

    const bool tooltips = preferences.tooltips.value != 0;
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(mainToolbar.get()), static_cast<RivetToolbar*>(bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
            b->tooltipsEnabled = tooltips;
    for (auto& [id, b] : taskButtons->buttons)
        b->tooltipsEnabled = tooltips;

    if (presetController != nullptr)
    {
        // The recorded preset's name (or "None"), then the controller's signals; the current
        // preset is marked without touching a parameter and its modified state computed.
        const String key = presetController->getLastPresetRecorded();
        const TNWChecked<String> name = presetController->getPresetName(key);
        mainToolbar->setPresetModified(presetController->modified);
        mainToolbar->setPresetName(name.isValid() ? name.get() : String("None"), false);
        presetController->presetNameChanged.connect(&RivetMainToolbar::setPresetName, mainToolbar.get());
        presetController->modifiedChanged.connect(&RivetMainToolbar::setPresetModified, mainToolbar.get());
        if (const TNWChecked<unsigned> index = presetController->findPresetByKey(key); index.isValid())
        {
            presetController->recallPreset(index.get(), 0, false);
            bool modified = false;
            // Starts at 1, so parameter 0 does not count as a modification here. After the first
            // difference the || skips the remaining comparisons.
            for (int i = 1; i < 24; ++i)
                modified = modified || presetController->differsFromCurrentPreset(i, processor->parameters[size_t(i)]->getValue());
            presetController->modified = modified;
            // Assigning the flag informs nobody; the toolbar connected above learns the state from
            // this signal.
            presetController->modifiedChanged.emit(modified);
        }
    }
    processor->undoManager.undoStateChanged.connect(&RivetMainToolbar::setUndoRedoState, mainToolbar.get());
    // Emitted by hand after connecting, so the buttons start out right: with 2 of 3 sets applied
    // both undo and redo are possible, with 3 of 3 only undo.
    processor->undoManager.undoStateChanged.emit(processor->undoManager.getAppliedCount() > 0,
                                            processor->undoManager.getAppliedCount() < processor->undoManager.getNumSets());

    // Forced, because an unchanged state would otherwise return early and the window would not get
    // its first size.
    setAdvancedPaneOpen(initialAdvancedPaneOpen(processor->pluginState.element, int(preferences.alwaysOpenAdvPane.value)),
                        true);

    // With key entry by double click the editor does not take the keyboard focus, neither by
    // traversal nor by a click.
    const bool doubleClick = preferences.doubleClickKeyEntry.value == 1;
    setWantsKeyboardFocus(!doubleClick);
    setMouseClickGrabsKeyboardFocus(!doubleClick);
    midiMap = processor->pluginState.getMidiMap();

    // Starts from an assumed tempo, so the first one from the host is compared with 120 and may
    // count as a rise or a fall.
    hostTempo = previousHostTempo = 120.0;
    hostTempoChanged = true;
    hostTempoNoneYet = false;

    // JUCE expects the version, the renderer and the pixel format before the context is attached.
    // Component painting is off because renderOpenGL draws the whole interface itself.
    openGLContext.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
    openGLContext.setRenderer(this);
    openGLContext.setComponentPaintingEnabled(false);
    openGLContext.setMultisamplingEnabled(true);
    OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 4;
    openGLContext.setPixelFormat(format);

    // Work posted for an earlier editor never reaches this one.
    for (auto* fifo : {&processor->editorTimerFifo, &processor->editorRenderFifo})
        fifo->readIndex.store(fifo->writeIndex.load(std::memory_order_acquire), std::memory_order_release);

    openGLContext.attachTo(*this);
    // Called once directly, so a render tree is written without waiting for the first tick.
    timerCallback();
    startTimer(16);
}

RivetAudioProcessorEditor::~RivetAudioProcessorEditor()
{
    // Stopped first, so no tick runs while the parts it uses are taken down.
    stopTimer();
    // Learning ends with the editor: otherwise the audio thread would go on mapping MIDI to the
    // last focused parameter with nothing on screen to show it.
    processor->midiLearnActive.store(false);
    // -1 stands for no target, as in globalFocusChanged.
    processor->midiLearnTarget.store(-1);
    processor->editorTimerFifo.consumerSeen.store(false);
    processor->editorRenderFifo.consumerSeen.store(false);
    // Desktop keeps plain pointers to its listeners, so both registrations from the constructor
    // must be undone before the editor is gone.
    Desktop::getInstance().removeFocusChangeListener(this);
    Desktop::getInstance().removeDarkModeSettingListener(this);
    // Detaching ends the rendering and lets openGLContextClosing release the GL objects, so it
    // must happen while the editor's members still exist.
    openGLContext.detach();
    PopupMenu::dismissAllActiveMenus();
    // Counts down because each removal shifts the indices of the children behind it.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent(i);
}

int RivetAudioProcessorEditor::getLanguageIndex() const
{
    return languageIndexFor(int(preferences.language.value), processor->languageCode);
}

int RivetAudioProcessorEditor::themeNumber() const { return themeOf(int(preferences.darkMode.value), systemDarkMode); }

// Asks for the window size of the given pane state and returns whether the window took it. On
// false the window keeps the size the host imposed, and the caller must leave the pane state and
// the preference as they were.
bool RivetAudioProcessorEditor::applyScale(bool advanced, float scale)
{
    const int wrapper = int(processor->wrapperType);
    const EditorWidthLimits limits = editorWidthLimits(wrapper);
    const EditorWindowSize size = editorWindowSize(advanced, scale, wrapper);
    // Stored before setBounds, which calls resized when the size changes, and resized scales the
    // content by this value.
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
    // The scale follows from the width alone: 914 pixels over a base of 457 give 2.0.
    const float imposed = float(getWidth()) / float(base);
    editorScale.store(imposed);
    requestedWidth = getWidth();
    requestedHeight = getHeight();
    // Set again here, since resized ran with the scale that was asked for, not the imposed one.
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

// The pane state, its record in pluginState and the content bounds change only after applyScale
// has succeeded, so a refused size leaves them as they were. A forced call also runs when the
// state stays the same.
void RivetAudioProcessorEditor::setAdvancedPaneOpen(bool open, bool force)
{
    if (!force && open == advancedPaneOpen)
        return;
    // Taken from the preference rather than editorScale, so a size once imposed by the host is not
    // carried on to the next switch.
    const float scale = float(preferences.uiScale.value) / 100.0f;
    // Only a forced change sets the button up front. Otherwise the button is touched only to put
    // it back when the size is refused.
    if (!open && force)
        setTaskButtonZeroState(0);
    if (open)
    {
        // Controls on the hidden panels are not animated by the timer. Finishing their animations
        // here makes them appear in their final state.
        for (auto& c : controls)
            if (c != nullptr)
            {
                const int panel = parameterDescriptions().at(c->parameterIndex).panel;
                if (panel == 2 || panel == 3)
                    c->completeAnimations();
            }
        if (force)
            setTaskButtonZeroState(1);
        if (!applyScale(true, scale))
        {
            setTaskButtonZeroState(0);
            return;
        }
        content.setBounds(0, 0, editorBaseWidthOpen, editorBaseHeight);
        if (midiLearnOverlay != nullptr) // the glow follows the pane
            midiLearnOverlay->setBounds(content.getLocalBounds());
        advancedGroup.setVisible(true);
        processor->pluginState.setAdvancedPaneOpen(true);
        advancedPaneOpen = true;
        // drawBackground includes the advanced layout only while the pane is open, so the cached
        // texture is out of date after a switch.
        backgroundDirty = true;
        return;
    }
    if (applyScale(false, scale))
    {
        content.setBounds(0, 0, editorBaseWidthClosed, editorBaseHeight);
        if (midiLearnOverlay != nullptr) // the glow follows the pane
            midiLearnOverlay->setBounds(content.getLocalBounds());
        advancedGroup.setVisible(false);
        processor->pluginState.setAdvancedPaneOpen(false);
        advancedPaneOpen = false;
        backgroundDirty = true;
    }
    else
    {
        setTaskButtonZeroState(1);
    }
    // The focus never stays on a hidden advanced control.
    if (Component* focused = Component::getCurrentlyFocusedComponent();
        focused != nullptr && isParentOf(focused) && advancedGroup.isParentOf(focused))
    {
        // The editor takes the focus itself when it may; with key entry by double click it does
        // not want it, so the control just gives it up.
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else
            focused->giveAwayKeyboardFocus();
    }
}

void RivetAudioProcessorEditor::setWindowSizePreset(float percent)
{
    const int rounded = roundPercent(percent);
    // The percentage is stored only if the window took the size; otherwise the next pane switch,
    // which reads the preference, would ask for the refused size again.
    if (applyScale(advancedPaneOpen, float(rounded) * 0.01f))
    {
        preferences.uiScale.set(rounded);
        lookAndFeel->uiScalePercent.store(rounded);
    }
}

void RivetAudioProcessorEditor::resized()
{
    content.setTransform(AffineTransform::scale(editorScale.load()));
    // The overlay uses the content's own unscaled bounds; the scale is in the content's transform.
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
    // While a popup menu is showing, the editor reports no hits, so clicks do not reach its
    // controls.
    return !popupMenuShowing && AudioProcessorEditor::hitTest(x, y);
}

std::unique_ptr<ComponentTraverser> RivetAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<RivetKeyboardFocusTraverser>(*this, controls, advancedPaneOpen);
}

bool RivetAudioProcessorEditor::isInterestedInFileDrag(const StringArray& files)
{
    // The product's sketch keeps the framework's answer: no file drop.
    return files.size() == 1 && false;
}

void RivetAudioProcessorEditor::filesDropped(const StringArray&, int, int) {}

void RivetAudioProcessorEditor::globalFocusChanged(Component* focused)
{
    int id = -1;
    // Focus on anything without ring data, or on nothing at all, leaves the target at -1: a
    // dynamic_cast of null is null.
    if (auto* ring = dynamic_cast<RivetFocusRing*>(focused); ring != nullptr && ring->focusRingData != nullptr)
        id = ring->focusRingData->id;
    processor->midiLearnTarget.store(id);
}

void RivetAudioProcessorEditor::darkModeSettingChanged()
{
    // Refreshed first, because themeNumber reads it when the setting is 2.
    systemDarkMode = Desktop::getInstance().isDarkModeActive();
    setDarkMode(int(preferences.darkMode.value));
}

// ---- timer

void RivetAudioProcessorEditor::timerCallback()
{
    midiMapRemoval.postPending(*processor); // a removal the full audio ring refused
    auto& timerFifo = processor->editorTimerFifo;
    if (!timerFifo.consumerSeen.load())
        timerFifo.consumerSeen.store(true);
    // Drained at the start, so the tempo flags set by hostPositionForTimer hold for the rest of
    // this tick; the end of the function clears them.
    timerFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));

    // Host configuration: the first record always, later ones only when a field changed; the
    // parameters it hides go to both layouts, and the background is redrawn only when that set changed.
    if (const RivetAudioProcessor::AudioParamsForUI* record = processor->timerHostInfo.takeInPlace();
        record != nullptr && hostInfo.take(*record))
    {
        std::set<unsigned> hidden;
        for (unsigned i = 0; i < 24; ++i)
            if (processor->parameters[i] != nullptr && processor->parameters[i]->layoutUnavailable.load())
                hidden.insert(i);
        // A record may change other fields and hide the same parameters, in which case the costly
        // redraw of the background is avoided.
        if (hidden != hiddenParameters)
        {
            hiddenParameters = hidden;
            const std::set<int> forLayouts(hidden.begin(), hidden.end());
            mainLayout.setHiddenParameters(forLayouts);
            advancedLayout.setHiddenParameters(forLayouts);
            backgroundDirty = true;
        }
    }

    for (unsigned i = 0; i < 24; ++i)
    {
        float value = 0.0f, previous = 0.0f;
        if (processor->parameterUIs[i] != nullptr && processor->parameterUIs[i]->pollValueChange(value, previous))
            parameterValueChanged(i, value, previous);
    }

    // Runs after the poll, so a value that has just arrived starts to move in this tick. Groups
    // that are not showing are skipped.
    for (RivetMetaComponent* group : {&mainGroup, &sidebarGroup, &advancedGroup, &footerGroup})
        if (group->isShowing())
            for (auto& child : group->children)
                child->animate(false);
    if (content.isShowing())
        for (auto& child : content.children)
            child->animate(false);

    std::vector<RenderTreeNode> nodes;
    TNWChecked<Rectangle<float>> clip;
    clip = getLocalBounds().toFloat();
    // Built after the animations, so the tree holds this tick's state; the clip starts as the
    // whole editor.
    buildRenderTree(nodes, this, clip);

    // The render thread can only report an unusable context; detaching waits for that thread and
    // is therefore done here.
    if (glStatus.load() == 1)
    {
        if (openGLContext.isAttached())
            openGLContext.detach();
        return;
    }
    {
        // The inner block ends the life of the slot before a repaint is requested below.
        auto slot = renderSnapshots.write();
        slot->paneOffset = 0;
        slot->nodes = std::move(nodes);
    }
    if (frameRequestDue(lastFrameStart.load(), std::chrono::steady_clock::now()) && openGLContext.isAttached())
        openGLContext.triggerRepaint();

    // The flags last for one tick, so a change of tempo is seen once.
    hostTempoChanged = hostTempoRose = hostTempoFell = false;
    previousHostTempo = hostTempo;
}

// ---- OpenGL frame

void RivetAudioProcessorEditor::newOpenGLContextCreated()
{
    // Releases whatever an earlier context left behind. With nothing there the null checks make it
    // do nothing.
    openGLContextClosing();
    loadOptionalGLFunctions();
    gpuRenderer = std::make_unique<RivetGPURenderer>();
    // Back to 0, so that renderOpenGL checks the new context before drawing with it.
    glStatus = 0;
    backgroundDirty = true;
}

void RivetAudioProcessorEditor::openGLContextClosing()
{
    // GL objects can be freed only while their context is current, as it is in this callback. The
    // pointers are reset afterwards, so a second call finds nothing to release.
    if (backgroundTexture != nullptr)
        backgroundTexture->release();
    backgroundTexture.reset();
    if (gpuRenderer != nullptr)
        gpuRenderer->releaseAll();
    gpuRenderer.reset();
}

void RivetAudioProcessorEditor::renderOpenGL()
{
    const auto frameStart = std::chrono::steady_clock::now();
    // timerCallback passes this time to frameRequestDue to decide whether another frame is wanted.
    lastFrameStart.store(frameStart);
    if (gpuUsage != nullptr)
        beginUsageFrame(*gpuUsage, frameStart);

    processor->editorRenderFifo.consumerSeen.store(true);
    processor->editorRenderFifo.drain(static_cast<RivetProcessorEditorEvents*>(this));

    // The check is repeated each frame until one has been drawn completely; from then on the
    // status is 2 and the check is skipped.
    if (glStatus.load() != 2)
    {
        const bool usable = openGLContext.isActive() && openGLContext.areShadersAvailable()
                            && glVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        if (!usable)
        {
            glStatus = 1;
            return;
        }
    }
    if (gpuRenderer == nullptr)
        return;

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float displayScale = float(openGLContext.getRenderingScale());
    const float scale = editorScale.load();
    gpuRenderer->displayScale = displayScale;
    gpuRenderer->uiScale = scale;

    GLint framebuffer = 0;
    // Queried rather than assumed to be 0, since the context may have bound a framebuffer of its
    // own.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    RivetRenderTarget target;
    target.framebuffer = GLuint(framebuffer);
    target.width = float(viewport[2]);
    target.height = float(viewport[3]);
    // The renderer receives the address of a local variable, so both exits below must pop it
    // before returning.
    gpuRenderer->pushRenderTarget(&target);

    glEnable(GL_MULTISAMPLE);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    const auto [snapshot, status] = renderSnapshots.read();
    // Without a tree the frame stays at the clear colour and the status does not reach 2.
    if (snapshot == nullptr)
    {
        gpuRenderer->popRenderTarget();
        return;
    }
    glEnable(GL_BLEND);
    // Suits premultiplied colours, as JUCE keeps them in ARGB images: half-transparent white is
    // stored as 0.5, so over a background d the result is 0.5 + 0.5 * d.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawBackground(viewport[2], viewport[3], displayScale);
    compositeSnapshot(gpuRenderer.get(), snapshot->nodes);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gpuRenderer->popRenderTarget();
    glStatus = 2;
    firstDrawingFrame = false;
    if (gpuUsage != nullptr)
        endUsageFrame(*gpuUsage, std::chrono::steady_clock::now());
}

void RivetAudioProcessorEditor::drawBackground(int width, int height, float displayScale)
{
    // Pixels per base unit: an editor scale of 1.5 on a display of scale 2 gives 3.
    const float scale = editorScale.load() * displayScale;
    if (width <= 0 || height <= 0)
        return;
    // The exchange comes first, so the flag is consumed even when the size has changed too;
    // otherwise the next frame would paint the same background again. An empty viewport returns
    // before this and leaves the flag set.
    if (backgroundDirty.exchange(false) || backgroundTexture == nullptr || width != backgroundWidth
        || height != backgroundHeight || scale != backgroundScale)
    {
        // The layouts are painted by JUCE's software renderer; the message thread does not touch
        // them while this runs because the context holds its lock around the frame.
        Image image(Image::ARGB, width, height, true, SoftwareImageType());
        // Painted first, so the main layout goes on top of it.
        if (advancedPaneOpen)
            paintComponentIntoImage(advancedLayout, image, scale);
        paintComponentIntoImage(mainLayout, image, scale);
        std::vector<uint8_t> packed(size_t(width) * size_t(height) * 4);
        {
            // Lines of an image may be padded, so they are copied one by one into a buffer without
            // gaps: at a width of 1000 each row takes 4000 bytes, and row 3 starts at 12000.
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
    }
    // Drawn every frame, while the painting above happens only when something changed.
    gpuRenderer->drawTexture(*backgroundTexture);
}

// ---- processor jobs

void RivetAudioProcessorEditor::hostPositionForTimer(double, double bpm)
{
    // The first tempo counts as a change but neither as a rise nor as a fall, since there is
    // nothing to compare it with.
    if (hostTempoNoneYet)
    {
        hostTempo = previousHostTempo = bpm;
        hostTempoNoneYet = false;
        hostTempoChanged = true;
        return;
    }
    if (bpm == hostTempo)
        return;
    // Going from 120 to 128 keeps 120 as the previous tempo and sets the rise flag; timerCallback
    // levels the two at the end of the tick.
    previousHostTempo = hostTempo;
    hostTempoRose = bpm > hostTempo;
    hostTempoFell = bpm < hostTempo;
    hostTempo = bpm;
    hostTempoChanged = true;
}

// The sketch view takes the play state, the position and the reset; it joins the editor later.
void RivetAudioProcessorEditor::hostPlayingChanged(bool) {}
void RivetAudioProcessorEditor::hostPositionForRender(double, double) {}
void RivetAudioProcessorEditor::processorReset() {}

void RivetAudioProcessorEditor::parameterValueChanged(unsigned index, float value, float previous)
{
    (void)previous;
    // Stays false without a control for the index, so the button below does not flash for it.
    bool changed = false;
    // The constructor calls timerCallback without having added a control, and at() would throw on
    // an empty list.
    if (!controls.empty())
    {
        auto& control = controls.at(index);
        if (control != nullptr)
            changed = control->setDisplayedValue(value);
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
    const int panel = parameterDescriptions().at(index).panel;
    if (!advancedPaneOpen && changed && (panel == 2 || panel == 3))
        taskButtons->button(taskAdvancedControls).flash();
}
