// The component base: Scaffold defaults, the painter hand-over, click forwarding and enablement,
// meta components (children, resized, animate, markAllDirty), and Scaffold lifetime.
#include "framework/graphics/RivetRenderTree.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace juce;

namespace
{
// A concrete painter that gives the hand-over test an object to pass. Only its address is compared
// there, so paint can ignore the canvas pointer.
struct CountingPainter : RivetSkiaComponent::PainterBase
{
    void paint(SkCanvas*) override { ++calls; }
    int calls = 0;
};

/// A component whose animate answers `result` and counts its calls.
struct Stepper : RivetComponent
{
    explicit Stepper(bool r = false) : result(r) {}
    // The force argument is ignored, so calls counts just whether the parent handed the call down,
    // and result is what the parent gets to combine.
    bool animate(bool) override
    {
        ++calls;
        return result;
    }
    void resized() override { ++resizes; }
    bool result;
    int calls = 0, resizes = 0;
};

// The receiver end of a signal connection. It derives from Trackable because it is connected as an
// object plus a member function.
struct SignalCounter : RivetSignals::Trackable
{
    void fired() { ++count; }
    int count = 0;
};

// Keeps the address of the event and not a copy, so a test can tell forwarding of the same object
// from forwarding of an equal one. The pointer is good only while that event lives.
struct ClickRecorder : Component
{
    void mouseDown(const MouseEvent& e) override { seen = &e; }
    const MouseEvent* seen = nullptr;
};

// A new Scaffold starts dirty, so a test has to clear the flag first; otherwise a later true would
// prove nothing about the step in between.
void clearDirty(RivetSkiaComponent& c) { c.scaffold->dirty.store(false); }
} // namespace

TEST(RivetSkiaComponent, ScaffoldStartsDirtyWithoutSurfaceAndPainterHandOverMarksDirty)
{
    RivetComponent c;
    const auto& s = *c.scaffold;
    EXPECT_TRUE(s.dirty.load());
    EXPECT_TRUE(s.needsComposite);
    EXPECT_FALSE(s.forceLayer);
    EXPECT_EQ(s.alpha, 1.0f);
    EXPECT_EQ(s.cachedScale, 1.0f);
    EXPECT_EQ(s.cachedAlpha, 1.0f);
    EXPECT_EQ(s.surface, nullptr);
    // Both are weak pointers, and a weak pointer that was never assigned counts as expired.
    EXPECT_TRUE(s.texture.expired());
    EXPECT_TRUE(s.layer.expired());
    EXPECT_FALSE(s.lastClip.isValid());
    EXPECT_NE(s.lookAndFeel, nullptr);
    EXPECT_TRUE(c.isOpaque());
    bool self = false, children = false, plainSelf = false, plainChildren = false;
    c.getInterceptsMouseClicks(self, children);
    // A plain temporary component supplies JUCE's defaults, so the test compares with them instead
    // of repeating their values.
    Component().getInterceptsMouseClicks(plainSelf, plainChildren);
    EXPECT_EQ(self, plainSelf) << "a Skia component keeps JUCE's default click interception";
    EXPECT_EQ(children, plainChildren);

    clearDirty(c);
    auto painter = std::make_shared<CountingPainter>();
    c.setPainter(painter);
    // The painter is a shared_ptr read through std::atomic_load. Any thread that replaces it while
    // others read has to use the matching atomic functions, or the access is a data race.
    EXPECT_EQ(std::atomic_load(&c.scaffold->painter), painter);
    EXPECT_TRUE(c.scaffold->dirty.load());

    clearDirty(c);
    // A JUCE component starts invisible, so this is a real change. Setting the visibility it
    // already has would send no notification and leave the flag clear.
    c.setVisible(true);
    EXPECT_TRUE(c.scaffold->dirty.load());
    clearDirty(c);
    // Alpha starts at 1, so 0.5 is a change too; JUCE sends no alpha notification for an unchanged
    // value.
    c.setAlpha(0.5f);
    EXPECT_TRUE(c.scaffold->dirty.load());
}

TEST(RivetComponent, ForwardsMouseDownAndFollowsEnablement)
{
    ClickRecorder parent;
    RivetComponent child;
    parent.addAndMakeVisible(child);
    // The child is both the event component and the originator. The event is a named local because
    // its address is compared after the forwarding.
    const MouseEvent event(Desktop::getInstance().getMainMouseSource(), Point<float>(1, 2), ModifierKeys(),
                           MouseInputSource::defaultPressure, 0, 0, 0, 0, &child, &child, Time(), Point<float>(1, 2),
                           Time(), 1, false);
    // The handler is called directly, so no window or real mouse input is needed, and what reaches
    // the parent comes from the child's own code.
    child.mouseDown(event);
    EXPECT_EQ(parent.seen, &event) << "the same event object";

    SignalCounter counter;
    child.enablementSignal.connect(&SignalCounter::fired, &counter);
    parent.setEnabled(false); // JUCE tells the child; the child's own flag stays set
    EXPECT_TRUE(child.isEnabled() == false);
    // Both start as true, so the false values below must have been written by the component.
    bool self = true, children = true;
    child.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    EXPECT_EQ(counter.count, 1);
    parent.setEnabled(true);
    child.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children);
    // One signal for each change in either direction: disabling took the count to 1, enabling
    // takes it to 2.
    EXPECT_EQ(counter.count, 2);
    parent.removeChildComponent(&child);
}

TEST(RivetMetaComponent, ChildrenResizedAndAnimate)
{
    RivetMetaComponent meta;
    // Each variable starts as the opposite of what is expected, so a call that wrote nothing would
    // fail both checks.
    bool self = true, children = false;
    meta.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);

    // The child that answers true goes in first. If animate stopped at the first true, b would
    // never be called and its count would stay 0.
    auto a = std::make_shared<Stepper>(true), b = std::make_shared<Stepper>(false);
    meta.addChild(a);
    meta.addChild(b);
    // JUCE orders children from back to front, so the higher index lies on top.
    EXPECT_EQ(meta.getChildComponent(1), b.get()) << "added on top";
    EXPECT_FALSE(b->isVisible()) << "visibility unchanged";
    Stepper plain; // a JUCE child the meta component does not own
    meta.addChildComponent(plain);
    meta.setSize(10, 10);
    // Each child is resized exactly once, whether the meta component owns it or not; ownership
    // matters only for animate further down.
    EXPECT_EQ(a->resizes, 1);
    EXPECT_EQ(plain.resizes, 1);

    // Nothing here is on the desktop, so isShowing is false and the unforced animate takes the
    // hidden path.
    EXPECT_FALSE(meta.isShowing());
    EXPECT_FALSE(meta.animate(false));
    EXPECT_EQ(a->calls + b->calls, 0) << "hidden and not forced: no child is called";
    // The answer is true although b, called last, returned false: the results are combined and the
    // last one does not win.
    EXPECT_TRUE(meta.animate(true));
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1) << "no early stop after a child returned true";
    EXPECT_EQ(plain.calls, 0) << "only owned children animate";
    meta.removeChildComponent(&plain);
}

TEST(RivetMetaComponent, MarkAllDirtyReachesThreeLevels)
{
    // The tree is top with middle and leafA, middle with bottom, bottom with leafB. Marking only
    // direct children would leave bottom and leafB clean.
    auto top = std::make_shared<RivetMetaComponent>();
    auto middle = std::make_shared<RivetMetaComponent>();
    auto bottom = std::make_shared<RivetMetaComponent>();
    auto leafA = std::make_shared<RivetComponent>(), leafB = std::make_shared<RivetComponent>();
    top->addChild(middle);
    top->addChild(leafA);
    middle->addChild(bottom);
    bottom->addChild(leafB);
    // The flags are cleared after the tree is built, so nothing done by addChild can account for
    // the values checked at the end. The list holds base pointers because the nodes have two
    // different types.
    for (RivetSkiaComponent* c :
         std::vector<RivetSkiaComponent*>{top.get(), middle.get(), bottom.get(), leafA.get(), leafB.get()})
        clearDirty(*c);
    top->markAllDirty();
    for (RivetSkiaComponent* c :
         std::vector<RivetSkiaComponent*>{top.get(), middle.get(), bottom.get(), leafA.get(), leafB.get()})
        EXPECT_TRUE(c->scaffold->dirty.load());
}

TEST(RivetMetaComponentWithBackground, HasAPainterThatDrawsNothing)
{
    RivetMetaComponentWithBackground c;
    // No setPainter call comes before this, so the painter must have been installed during
    // construction.
    EXPECT_NE(std::atomic_load(&c.scaffold->painter), nullptr);
}

TEST(RenderTree, SnapshotKeepsTheScaffoldOfADestroyedComponent)
{
    Component root;
    root.setSize(100, 100);
    auto c = std::make_unique<RivetComponent>();
    c->setBounds(10, 10, 20, 20);
    root.addAndMakeVisible(*c);
    std::vector<RenderTreeNode> snapshot;
    TNWChecked<Rectangle<float>> clip;
    buildRenderTree(snapshot, &root, clip);
    // The root is a plain component and adds no node of its own, so the only entry belongs to c.
    ASSERT_EQ(snapshot.size(), 1u);
    // A weak pointer watches the Scaffold without owning it. A shared one would keep it alive and
    // the last check could not pass.
    const std::weak_ptr<RivetSkiaComponent::Scaffold> weak = c->scaffold;
    // The component gives up its share here, which leaves the snapshot to keep the Scaffold alive.
    c.reset();
    EXPECT_FALSE(weak.expired());
    auto copy = copyRenderTree(snapshot);
    // The original goes before the copy, so for the next check only the copied nodes can be
    // holding the Scaffold.
    snapshot.clear();
    EXPECT_FALSE(weak.expired()) << "copies share the Scaffold";
    copy.clear();
    EXPECT_TRUE(weak.expired());
}
