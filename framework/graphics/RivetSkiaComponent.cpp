#include "framework/graphics/RivetSkiaComponent.h"

#include "framework/graphics/RivetGPU.h"
#include "framework/graphics/RivetSeriesExp.h"

#include <cmath>

namespace juce
{

// ---- animation slots

RivetSkiaComponent::PainterBase::Animation::Animation() : smoothingBase(seriesExp(-5.0f)) {}

void RivetSkiaComponent::PainterBase::Animation::setDuration(float ms)
{
    if (durationMs.exchange(ms) == ms)
        return;
    // The millisecond factor is a double, as in the 1/9 default: a 100 ms slot then takes a step of
    // exactly the float nearest 1/6, and six steps land on 1.
    const auto newStep = float(1.0 / (double(frameRate * ms) * 0.001));
    step.store(newStep);
    smoothingCoefficient.store(std::pow(smoothingBase.load(), newStep));
}

void RivetSkiaComponent::PainterBase::Animation::start()
{
    running.store(true);
    restartRequested.store(true);
    progress.store(suppressNextStart.load() || !enabled.load() ? 1.0f : 0.0f);
}

void RivetSkiaComponent::PainterBase::Animation::advance()
{
    if (!running.load())
        return;
    // One branch per step, chosen by the progress as the step begins: a slot reaching 1 is drawn once
    // at its end value and finishes at the next painted frame.
    const float p = progress.load();
    if (p != 1.0f)
    {
        progress.store(skipToEnd.load() ? 1.0f : std::min(p + step.load(), 1.0f));
        return;
    }
    if (cycleCounter >= repeats || skipToEnd.load())
    {
        running.store(restartRequested.exchange(false));
        cycleCounter = 0;
        finishedPending.store(true);
        skipToEnd.store(false);
    }
    else
    {
        cycleCounter += repeatIncrement;
        progress.store(0.0f);
    }
}

void RivetSkiaComponent::PainterBase::Animation::frameEnd()
{
    if (finishedPending.exchange(false))
        finished.emit();
}

RivetSkiaComponent::PainterBase::PainterBase(unsigned int animationCount) : animations(animationCount) {}

RivetSkiaComponent::PainterBase::~PainterBase() = default;

void RivetSkiaComponent::PainterBase::advanceAnimations()
{
    for (Animation& a : animations)
        a.advance();
}

void RivetSkiaComponent::PainterBase::finishAnimationFrame()
{
    for (Animation& a : animations)
        a.frameEnd();
    for (Animation& a : animations)
    {
        a.suppressNextStart.store(false);
        a.restartRequested.store(false);
    }
}

// ---- Scaffold

RivetSkiaComponent::Scaffold::Scaffold() : lookAndFeel(RivetLookAndFeelWrapper::getShared()) {}

RivetSkiaComponent::Scaffold::~Scaffold()
{
    // Possibly on the message thread: only ask for the GL objects to be deleted; the renderer deletes
    // them on the render thread at the end of its next frame.
    if (auto l = layer.lock())
        l->releaseRequested.store(true);
    if (auto t = texture.lock())
        t->releaseRequested.store(true);
    // The members then go in reverse order: look and feel and palette first, children last; the
    // surface goes before the pixels it draws into.
}

uint32_t RivetSkiaComponent::Scaffold::findColour(int id) const
{
    const std::shared_ptr<RivetColorPalette> own = std::atomic_load(&palette);
    uint32_t colour = 0;
    if (own != nullptr && own->lookup(id, colour))
        return colour;
    if (lookAndFeel != nullptr && lookAndFeel->palette.lookup(id, colour))
        return colour;
    return 0;
}

void RivetSkiaComponent::Scaffold::setColour(int id, uint32_t colour)
{
    const std::lock_guard<std::mutex> lock(paletteMutex);
    const std::shared_ptr<RivetColorPalette> current = std::atomic_load(&palette);
    uint32_t stored = 0;
    if (current != nullptr && current->lookup(id, stored))
    {
        if (stored != colour)
            current->store(id, colour);
        return;
    }
    RivetColourPairs pairs = current != nullptr ? current->toPairs() : RivetColourPairs();
    pairs.emplace_back(id, colour);
    std::atomic_store(&palette, std::make_shared<RivetColorPalette>(pairs));
}

// ---- components

RivetSkiaComponent::RivetSkiaComponent() : scaffold(std::make_shared<Scaffold>()) { setOpaque(true); }

RivetSkiaComponent::~RivetSkiaComponent() = default;

void RivetSkiaComponent::setPainter(const std::shared_ptr<PainterBase>& p)
{
    std::atomic_store(&scaffold->painter, p);
    scaffold->dirty.store(true);
}

void RivetSkiaComponent::visibilityChanged() { scaffold->dirty.store(true); }
void RivetSkiaComponent::alphaChanged() { scaffold->dirty.store(true); }
void RivetSkiaComponent::paint(Graphics&) {}

RivetComponent::RivetComponent() = default;
RivetComponent::~RivetComponent() = default;

void RivetComponentRules::forwardMouseDown(Component& c, const MouseEvent& e)
{
    if (Component* parent = c.getParentComponent())
        parent->mouseDown(e);
}

void RivetComponentRules::followEnablement(Component& c, RivetSignals::Signal<void()>& signal)
{
    // isEnabled is false when the component or any ancestor is disabled.
    const bool enabled = c.isEnabled();
    c.setInterceptsMouseClicks(enabled, enabled);
    signal.emit();
}

bool RivetComponentRules::onVisibleWindow(const Component& c)
{
    for (const Component* p = &c;; p = p->getParentComponent())
    {
        if (!p->isVisible())
            return false;
        if (p->getParentComponent() == nullptr)
            return p->isOnDesktop();
    }
}

void RivetComponent::mouseDown(const MouseEvent& e) { RivetComponentRules::forwardMouseDown(*this, e); }
void RivetComponent::enablementChanged() { RivetComponentRules::followEnablement(*this, enablementSignal); }

void RivetComponent::resetInteraction() {}
bool RivetComponent::animate(bool) { return false; }

RivetMetaComponent::RivetMetaComponent() { setInterceptsMouseClicks(false, true); }
RivetMetaComponent::~RivetMetaComponent() = default;

void RivetMetaComponent::addChild(std::shared_ptr<RivetComponent> child)
{
    children.push_back(child);
    addChildComponent(child.get(), -1);
}

void RivetMetaComponent::resized()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        getChildComponent(i)->resized();
}

bool RivetMetaComponent::animate(bool force)
{
    if (!RivetComponentRules::onVisibleWindow(*this) && !force)
        return false;
    bool any = false;
    for (const auto& child : children)
        any = child->animate(false) || any; // every child steps, no early stop
    return any;
}

void RivetMetaComponent::markAllDirty()
{
    for (const auto& child : children)
    {
        if (auto meta = std::dynamic_pointer_cast<RivetMetaComponent>(child))
            meta->markAllDirty();
        else
            child->scaffold->dirty.store(true);
    }
    scaffold->dirty.store(true);
}

namespace
{
/// Draws nothing: the background of a meta component until a subclass gives it a painter.
struct EmptyPainter final : RivetSkiaComponent::PainterBase
{
    void paint(SkCanvas*) override {}
};
} // namespace

RivetMetaComponentWithBackground::RivetMetaComponentWithBackground() { setPainter(std::make_shared<EmptyPainter>()); }

} // namespace juce
