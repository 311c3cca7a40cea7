/*
 * Fills the window with a background, hosts one content component and offers two ways out, the
 * Dismiss button and Escape. Both end in emitDismissed, which only emits the signal: hiding the
 * viewer and calling clearContent is left to listeners. The editor hands over the button and sets
 * the content from outside, so either may be null here.
 */
#include "framework/editor/core/RivetModalViewer.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkPaint.h"

#include <algorithm>
#include <cmath>

RivetModalViewer::Painter::Painter(juce::RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

uint32_t RivetModalViewer::Painter::backgroundColour(uint32_t paletteColour, float a)
{
    // Both ends are pinned so the result fits one byte; between them 0.925 gives 235.875, which
    // rounds to 236 (0xEC).
    const long alphaByte = a <= 0.0f ? 0L : a >= 1.0f ? 255L : std::lround(double(a) * 255.0);
    return (paletteColour & 0x00ffffffu) | (uint32_t(alphaByte) << 24);
}

void RivetModalViewer::Painter::paint(SkCanvas* canvas)
{
    SkPaint fill;
    fill.setColor(backgroundColour(scaffold->findColour(0x3000002), alpha.load()));
    // The default source-over mode would blend with the pixels already on the canvas.
    fill.setBlendMode(SkBlendMode::kSrc);
    canvas->drawPaint(fill);
}

RivetModalViewer::RivetModalViewer(std::shared_ptr<juce::RivetTextButton> button) : dismissButton(std::move(button))
{
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    painterHold = std::make_shared<Painter>(scaffold.get());
    painter = painterHold.get();
    setPainter(painterHold);
    if (dismissButton != nullptr)
        dismissButton->clicked.connect(&RivetModalViewer::dismissClicked, this);
}

// JUCE expects no update to be pending when an AsyncUpdater is destroyed.
RivetModalViewer::~RivetModalViewer() { cancelPendingUpdate(); }

void RivetModalViewer::dismissClicked(unsigned int, unsigned int) { emitDismissed(); }

void RivetModalViewer::clearContent()
{
    // Counting down keeps the remaining indices valid, since a removal shifts the later children.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
        removeChildComponent(i);
    children.clear();
    settings = ModalSettings();
    // Let go of the content later: this may run inside one of the content's own handlers.
    retired.push_back(std::move(content));
    triggerAsyncUpdate();
    content.reset();
}

void RivetModalViewer::setSettings(const ModalSettings& newSettings)
{
    settings.dismissible = newSettings.dismissible;
    settings.entries = newSettings.entries;
    if (dismissButton != nullptr)
        dismissButton->setVisible(settings.dismissible != 0);
    repaint();
    scaffold->dirty.store(true);
}

void RivetModalViewer::emitDismissed() { dismissed.emit(); }

bool RivetModalViewer::keyPressed(const juce::KeyPress& key)
{
    // While not dismissible, Escape falls through to the content.
    if (settings.dismissible != 0 && key.getKeyCode() == 27)
    {
        emitDismissed();
        return true;
    }
    return content != nullptr && content->keyPressed(key);
}

void RivetModalViewer::resized()
{
    if (getNumChildComponents() > 0)
        getChildComponent(0)->setBounds(0, 0, getWidth(), getHeight());
}

void RivetModalViewer::handleAsyncUpdate() { retired.clear(); }
