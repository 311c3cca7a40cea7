// The sketch component on the fixture processor: configuration rebuilds and the registry's
// open/closed state, the reconnection after the GL context is re-created, settings applied at the
// next frame, the disabled table, mouse changes with their gestures and snapping
// modes, MIDI learn, file drops, host values and focus loss.
#include "product/data/RivetParameterDescription.h"

#include "framework/controls/RivetControl.h"
#include "framework/processor/RivetParameterValues.h"
#include "framework/sketch/RivetSketchPublic.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/support/ControlHarness.h"

#include <gtest/gtest.h>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::HostEvent;

namespace
{
// Only the block size varies between the tests, and it fills the first two fields alike:
// audio(512) differs from audio() in both, which is enough for the component to take it as a new
// configuration.
RvSketchAudioParams audio(int blockSize = 256) { return {blockSize, blockSize, 48000.0, 48000.0, 2, 2, 0, 0, 0}; }

// The component calls this factory when it builds a sketch, handing over the canvas settings, the
// audio record and a raw registry pointer. Tests that use it may cast component.sketch to
// TNW0002RivetSketch, since nothing else is ever made here.
RivetSketchPublic::SketchFactory productFactory()
{
    return [](RivetSketchAbstract::CanvasSettings c, const RvSketchAudioParams& a, MeterMessaging* m) {
        return std::make_unique<TNW0002RivetSketch>(c, a, m);
    };
}

/// An element over the gain-reduction box that asks for a change of parameter 2 with granularity.
struct ChangingElement : TNWSketch
{
    ChangingElement() : TNWSketch(2, {false, false}) {}
    // Only the press queues a change, carrying the raw modifier flags from which the snapping mode
    // is later chosen. The value 0.537 is handed over unsnapped, so any quantising seen at the
    // parameter was done after this call. The release is reported as handled too but adds nothing.
    bool handleMouse(SketchMouseEventType type, const MouseEvent& e,
                     std::vector<SketchParameterChange>& changes) override
    {
        if (type == sketchMouseDown)
            changes.push_back({2, 0.537f, int32_t(e.mods.getRawFlags()), true});
        return type == sketchMouseDown || type == sketchMouseUp;
    }
};

// Stands in for the product sketch where a test needs to see what the component hands over. Its
// canvas is fixed at 793 by 402, so the factories that make it can ignore their arguments.
struct RecordingSketch : RivetSketchAbstract
{
    RecordingSketch() : RivetSketchAbstract({793, 402, false}) { addElement(std::make_shared<ChangingElement>()); }
    void hostValuesChanged(double position, double tempo) override
    {
        hostPosition = position;
        hostTempo = tempo;
        ++hostCalls;
    }
    // Answers a drop with one change that has no modifier flags and does not ask for granularity.
    // The test expects it to arrive quantised in mode 0.
    void filesDropped(const StringArray&, int32_t, int32_t, std::vector<SketchParameterChange>& changes) override
    {
        changes.push_back({dropIndex, 0.25f, 0, false});
    }
    double hostPosition = 0, hostTempo = 0;
    int hostCalls = 0;
    // Index 6 is the master mix, as the drop test reads it back. It can be changed so that the
    // same test can send an index outside the valid 0 to 23.
    int32_t dropIndex = 6;
};

// Builds a single click without a drag: the same point serves as the current and the mouse-down
// position. It serves for releases as well, when the caller passes modifiers without the left
// button.
MouseEvent press(Component& c, Point<float> at, ModifierKeys mods = ModifierKeys::leftButtonModifier)
{
    return MouseEvent(Desktop::getInstance().getMainMouseSource(), at, mods, MouseInputSource::defaultPressure, 0, 0, 0,
                      0, &c, &c, Time(), at, Time(), 1, false);
}
} // namespace

TEST(SketchComponent, ConfigurationRebuildsAndTheRegistryState)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false, productFactory());
    EXPECT_EQ(component.focusRingData->margin, 2.5f);
    EXPECT_EQ(component.hostTempo, 120.0);
    // Host values start out pending although the host has sent none, so the default tempo of 120
    // is waiting for the first sketch.
    EXPECT_TRUE(component.hostValuesPending.load());
    // Capacity is checked, not size: the queue's storage is already reserved at construction,
    // before any gesture exists.
    EXPECT_EQ(component.pendingGestures.capacity(), 48u);
    EXPECT_NE(component.parameters[param::postprocessOutputGain], nullptr);

    auto registry = std::make_shared<MeterMessaging>(5);
    component.updateAudioConfiguration(registry, audio());
    ASSERT_NE(component.sketch, nullptr);
    EXPECT_TRUE(registry->isActive());
    EXPECT_FALSE(registry->isClosed());
    EXPECT_TRUE(component.reinitialiseGPU);
    RivetSketchAbstract* first = component.sketch.get();

    // The same record and registry: nothing rebuilt, nothing closed.
    component.updateAudioConfiguration(registry, audio());
    EXPECT_EQ(component.sketch.get(), first);
    EXPECT_TRUE(registry->isActive());

    // A new block size rebuilds; an invalid record destroys the sketch and keeps the last valid one.
    component.updateAudioConfiguration(registry, audio(512));
    EXPECT_NE(component.sketch.get(), nullptr);
    // A non-null sketch alone would not show a rebuild, so the stored block size is what proves
    // that the new record was taken.
    EXPECT_EQ(component.audioConfig.blockSize, 512);
    component.updateAudioConfiguration(registry, RvSketchAudioParams{});
    EXPECT_EQ(component.sketch, nullptr);
    EXPECT_EQ(component.audioConfig.blockSize, 512);
    EXPECT_FALSE(registry->isActive());

    // The fallback record comes without a registry: the old one is closed, the sketch unconnected.
    component.updateAudioConfiguration(registry, audio());
    // The call just before has made the registry active again, so its closed and inactive state
    // below can only come from this change to an empty registry.
    component.updateAudioConfiguration({}, RvSketchAudioParams{256, 256, 48000, 48000, 2, 2, 0, 1, 1});
    ASSERT_NE(component.sketch, nullptr);
    EXPECT_TRUE(registry->isClosed());
    EXPECT_FALSE(registry->isActive());
}

TEST(SketchComponent, MetersReconnectAfterTheContextIsRecreated)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false, productFactory());
    auto registry = std::make_shared<MeterMessaging>(5);
    component.updateAudioConfiguration(registry, audio());
    // Releasing the GPU resources closes the registry but keeps the sketch object, so the later
    // reconnection works on the existing sketch and not on a rebuilt one.
    component.releaseGPUResources();
    EXPECT_TRUE(registry->isClosed());
    ASSERT_NE(component.sketch, nullptr);
    // The editor passes the same configuration again: that alone changes nothing...
    component.updateAudioConfiguration(registry, audio());
    EXPECT_FALSE(registry->isActive());
    // ...but the next frame reconnects the meters.
    component.prepareFrame(nullptr, 1.0f);
    EXPECT_TRUE(registry->isActive());
    EXPECT_FALSE(registry->isClosed());
    // A pushed value waits in the registry until dispatch() delivers it. Meter 2 ends up in the
    // gain-reduction history, so reading -7 there proves the whole path is connected again.
    registry->pushDataPoint(2, -7.0f);
    registry->dispatch();
    EXPECT_EQ(static_cast<TNW0002RivetSketch&>(*component.sketch).grHistory->lastValue, -7.0f);
}

TEST(SketchComponent, SettingsReachTheSketchAtTheNextFrame)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false, productFactory());
    // These four settings are made while no sketch exists. The component has to keep them and
    // apply them when the configuration below creates one, as the checks come before any
    // prepareFrame().
    component.setDarkTheme(1);
    component.setMetering(true);
    component.setFocusMode(1);
    component.setAdvancedPaneOpen(true);
    component.updateAudioConfiguration({}, audio());
    auto& sketch = static_cast<TNW0002RivetSketch&>(*component.sketch);
    EXPECT_TRUE(sketch.inputMeter->darkStyle);
    EXPECT_FALSE(sketch.grHistory->darkStyle); // the meter column keeps its own look
    EXPECT_TRUE(sketch.inputMeter->metering);
    EXPECT_TRUE(sketch.doubleClickFocus.load());
    EXPECT_TRUE(sketch.advancedPaneOpen.load());

    component.setMetering(false);
    // Element 2 is disabled on behalf of source 9. Setting the same pair twice still needs only
    // one call with false to lift it, as the end of this test shows: the table holds flags, not a
    // count.
    component.setElementDisabledBy(2, 9, true);
    component.setElementDisabledBy(2, 9, true); // unchanged: nothing published
    component.setParameterValue(2, 0.8f, 0.8f);
    EXPECT_TRUE(component.valuesPending.load());
    // Settings changed while a sketch exists reach it here. The frame also takes over the
    // parameter values and clears valuesPending.
    component.prepareFrame(nullptr, 1.0f);
    EXPECT_FALSE(sketch.inputMeter->metering);
    EXPECT_TRUE(sketch.grHistory->dimmed);
    EXPECT_FALSE(component.valuesPending.load());
    EXPECT_EQ(sketch.values[2], 0.8f);
    component.setElementDisabledBy(2, 9, false);
    component.prepareFrame(nullptr, 1.0f);
    EXPECT_FALSE(sketch.grHistory->dimmed);
}

TEST(SketchComponent, ResetMeterClickSetsTheParameterInsideAGesture)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false, productFactory());
    component.setBounds(0, 0, 793, 402);
    component.updateAudioConfiguration({}, audio());
    component.mouseDown(press(component, {420, 90}));
    // Parameter 21 is the meter reset. The press opens the gesture and sets 1; the release sets 0
    // and closes it, so the host sees both values inside one gesture.
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 21), 1);
    EXPECT_EQ(processor.lastValue(param::resetMeters), 1.0f);
    component.mouseUp(press(component, {420, 90}, {}));
    EXPECT_EQ(processor.lastValue(param::resetMeters), 0.0f);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 21), 1);
    EXPECT_TRUE(component.pendingChanges.empty());
    EXPECT_TRUE(component.pendingGestures.empty());

    // The events of the first click must go, or the empty list expected below would say nothing
    // about MIDI learn. With learning on, the same click must not reach the host at all.
    processor.clearEvents();
    component.midiLearn = true;
    component.mouseDown(press(component, {420, 90}));
    component.mouseUp(press(component, {420, 90}, {}));
    EXPECT_TRUE(processor.events.empty());
}

TEST(SketchComponent, SnappingModeFollowsModifiersAndTheGranularityPreference)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false,
                                [](auto, const auto&, auto*) { return std::make_unique<RecordingSketch>(); });
    component.setBounds(0, 0, 793, 402);
    component.updateAudioConfiguration({}, audio());
    const ModifierKeys left = ModifierKeys::leftButtonModifier;
    // Command gives mode 0. Otherwise the granularity preference picks mode 1 when 0 and mode 2
    // when 1, and shift swaps the two: shift with preference 0 gives 2, with preference 1 gives 1.
    // Alt has no effect.
    struct Case
    {
        int modifiers;
        int granularity;
        int mode;
    } cases[] = {{ModifierKeys::commandModifier, 0, 0},
                 {ModifierKeys::shiftModifier, 1, 1},
                 {ModifierKeys::shiftModifier, 0, 2},
                 {0, 1, 2},
                 {0, 0, 1},
                 {ModifierKeys::altModifier, 0, 1}};
    for (const auto& c : cases)
    {
        component.setGranularity(c.granularity);
        component.mouseDown(press(component, {420, 90}, left.withFlags(c.modifiers)));
        // The release drops the left button but keeps the case's modifier, so each round is a
        // complete click before the next preference is set.
        component.mouseUp(press(component, {420, 90}, ModifierKeys(c.modifiers)));
        // The raw value is 0.537 in each round, so a difference between rounds comes from the mode
        // alone. Parameter 2 of the element is the compression amount.
        EXPECT_FLOAT_EQ(processor.parameter(param::compressionAmount).getValue(),
                        quantiseNormalised(param::compressionAmount, c.mode, 0.537f))
            << c.modifiers << " " << c.granularity;
    }
}

TEST(SketchComponent, HostValuesFileDropsAndFocusLoss)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false,
                                [](auto, const auto&, auto*) { return std::make_unique<RecordingSketch>(); });
    component.updateAudioConfiguration({}, audio());
    auto& sketch = static_cast<RecordingSketch&>(*component.sketch);
    const int initialCalls = sketch.hostCalls; // initializeSketch hands them over once
    component.setHostValues(4.0, 98.0);
    component.setHostValues(4.0, 98.0);
    // Two identical host updates before one frame make a single hostValuesChanged() call.
    component.prepareFrame(nullptr, 1.0f);
    EXPECT_EQ(sketch.hostCalls, initialCalls + 1);
    EXPECT_EQ(sketch.hostTempo, 98.0);

    component.filesDropped(StringArray("a.wav"), 10, 10);
    // A drop has no release to end it, so its gesture must begin and end within the one call.
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 6), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 6), 1);
    EXPECT_FLOAT_EQ(processor.lastValue(param::masterMix), quantiseNormalised(param::masterMix, 0, 0.25f));
    sketch.dropIndex = 30;
    try
    {
        component.filesDropped(StringArray("a.wav"), 10, 10);
        ADD_FAILURE() << "an index above 23 must be refused";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
    // Empties the queue so that a change left behind by the exception cannot reach the focus steps
    // below.
    component.pendingChanges.clear();

    // The focus is an element index, with -1 for none. Losing the component's focus must clear it
    // along with the ring and the focused flag.
    sketch.keyFocusElement = 0;
    component.focusGained(Component::focusChangedDirectly);
    component.focusRingData->visible = true;
    component.focusLost(Component::focusChangedDirectly);
    EXPECT_EQ(sketch.keyFocusElement.load(), -1);
    EXPECT_FALSE(component.focusRingData->visible);
    EXPECT_FALSE(component.focused.load());
}

namespace
{
/// A control that counts the key presses and releases the sketch routes to it.
struct CountingControl : RivetControl
{
    // Binds to the fixture's own parameter at this index. The description lookup uses at(), so an
    // index outside the table throws.
    CountingControl(FixtureProcessor& processor, unsigned int index)
        : RivetControl(&processor.parameter(int(index)), index, RivetControl::Options{},
                       parameterDescriptions().at(index))
    {
    }
    void keyDown(const HeldKey&) override { ++presses; }
    bool keyUp(const HeldKey&) override
    {
        ++releases;
        return true;
    }
    int presses = 0, releases = 0;
};

/// An element that names parameter 2 twice and parameter 5 once for every arrow key.
struct ArrowElement : TNWSketch
{
    ArrowElement() : TNWSketch(2, {false, false}) {}
    void handleKey(const RivetKeyHandler::HeldKey&, std::vector<int32_t>& parameters) override
    {
        // The duplicate 2 is deliberate input: the sketch must collapse it, or the control would
        // count two presses for one key.
        parameters.insert(parameters.end(), {2, 5, 2});
    }
};

struct ArrowSketch : RivetSketchAbstract
{
    ArrowSketch() : RivetSketchAbstract({793, 402, false}) { addElement(std::make_shared<ArrowElement>()); }
};
} // namespace

TEST(SketchComponent, ArrowKeysReachEachNamedControlOnceAndReleaseOnce)
{
    FixtureProcessor processor;
    auto gain = std::make_shared<CountingControl>(processor, 2u);
    auto output = std::make_shared<CountingControl>(processor, 5u);
    RivetSketchPublic component(processor, false,
                                [](auto, const auto&, auto*) { return std::make_unique<ArrowSketch>(); });
    // The slots match the parameter indices the element names, which is how the sketch finds the
    // controls.
    component.controls[2] = gain;
    component.controls[5] = output;
    component.updateAudioConfiguration({}, audio());
    RivetSketchAbstract& sketch = *component.sketch;

    RivetKeyHandler::HeldKey up;
    up.key = KeyPress(KeyPress::upKey);
    EXPECT_FALSE(sketch.handleKey(up)); // no element has key focus
    sketch.keyFocusElement = 0;
    EXPECT_TRUE(sketch.handleKey(up));
    EXPECT_EQ(gain->presses, 1);
    EXPECT_EQ(output->presses, 1);
    up.isRepeat = true;
    EXPECT_TRUE(sketch.handleKey(up)); // an auto-repeat is another press
    EXPECT_EQ(gain->presses, 2);
    // Two presses, one of them a repeat, end in one release per control: a repeat must not add a
    // second entry to heldKeyControls.
    EXPECT_TRUE(sketch.keyUp(up));
    EXPECT_EQ(gain->releases, 1);
    EXPECT_EQ(output->releases, 1);
    EXPECT_FALSE(sketch.keyUp(up)); // released already
    EXPECT_TRUE(sketch.heldKeyControls.empty());

    // Losing the focus while the key is held releases it and clears the element focus.
    up.isRepeat = false;
    // Enters through the key handler, as a real key event would, so that the key counts as held
    // when the focus goes. The gain control's second release then comes from focusLost() without a
    // keyUp().
    EXPECT_TRUE(static_cast<RivetKeyHandler&>(sketch).keyPressed(up.key, &component));
    component.focusLost(Component::focusChangedDirectly);
    EXPECT_EQ(gain->releases, 2);
    EXPECT_EQ(sketch.keyFocusElement.load(), -1);
}

TEST(SketchComponent, ResetCallbackResetsTheElementsAndRedrawsTheSketch)
{
    FixtureProcessor processor;
    RivetSketchPublic component(processor, false, productFactory());
    component.setBounds(0, 0, 793, 402);
    component.reset(); // no sketch yet: nothing to do
    component.updateAudioConfiguration({}, audio());
    ASSERT_NE(component.sketch, nullptr);
    auto& sketch = static_cast<TNW0002RivetSketch&>(*component.sketch);
    // Moves both levels away from the minimum and clears the redraw flag, so that the state
    // checked after reset() cannot be left over from the sketch's creation.
    sketch.inputMeter->targetLevel = sketch.inputMeter->smoothedLevel = 6.0f;
    sketch.forceRedraw = false;
    component.reset();
    EXPECT_EQ(sketch.inputMeter->targetLevel, sketch.inputMeter->levelMin);
    EXPECT_EQ(sketch.inputMeter->smoothedLevel, sketch.inputMeter->levelMin);
    EXPECT_TRUE(sketch.forceRedraw);
}
