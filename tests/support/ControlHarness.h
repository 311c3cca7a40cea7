// Test harness of the controls: a processor that holds the 24 parameters and records what a host
// hears (gesture begins and ends, value changes), an editor window on the X display whose peer the
// tests drive with real JUCE mouse, wheel and key events, a replaceable clock, and a painter render
// into an image.
//
// Threads: message thread only (the tests run on it).
#pragma once

#include "framework/graphics/RivetSkiaComponent.h"
#include "framework/processor/RivetAudioParameter.h"

#include "tests/framework/processor/PresetTestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace ControlHarness
{

/// What the host heard.
struct HostEvent
{
    enum Kind
    {
        gestureBegin,
        gestureEnd,
        valueChanged
    };
    Kind kind;
    int index;
    float value; ///< normalised, for valueChanged
};

/// A processor with the product's 24 parameters (index = position) that records host events.
class FixtureProcessor : public PresetTestProcessor, private juce::AudioProcessorListener
{
public:
    FixtureProcessor();
    ~FixtureProcessor() override;

    RivetAudioParameter& parameter(int index);

    /// The recorded events of one kind for one parameter.
    int count(HostEvent::Kind kind, int index) const;
    /// The value of the latest valueChanged event of `index` (NaN when none).
    float lastValue(int index) const;
    void clearEvents() { events.clear(); }

    std::vector<HostEvent> events;

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
};

/// The editor of the test window: wants keyboard focus, records the presses its children pass up.
class TestEditor : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor(FixtureProcessor& processor);
    void paint(juce::Graphics&) override {}
    void mouseDown(const juce::MouseEvent& e) override;

    /// Presses that reached the editor's mouseDown (the context-menu path).
    int pressesReceived = 0;
};

/// Real JUCE mouse, wheel and key events through the peer of a component showing on the desktop
/// (ComponentPeer::handleMouseEvent, handleMouseWheel, handleKeyPress, handleKeyUpOrDown with JUCE's
/// modifier state: the route X11 events take). Positions are in the coordinates of the component
/// given, times in ms.
class PeerInput
{
public:
    /// Keyboard modifiers (no button bits) that the following events carry.
    void setModifiers(juce::ModifierKeys keyboardModifiers);
    juce::ModifierKeys modifiers() const { return keyboard; }

    void move(juce::Component& target, juce::Point<float> position, int64_t timeMs);
    /// The pointer arrives, then the button goes down.
    void press(juce::Component& target, juce::Point<float> position, int64_t timeMs, bool rightButton = false);
    void drag(juce::Component& target, juce::Point<float> position, int64_t timeMs, bool rightButton = false);
    void release(juce::Component& target, juce::Point<float> position, int64_t timeMs);
    void wheel(juce::Component& target, juce::Point<float> position, int64_t timeMs,
               const juce::MouseWheelDetails& details);
    /// A key press through the target's peer (to the focused component); true when someone took it.
    bool key(juce::Component& target, const juce::KeyPress& key);
    /// A key release: with no key really down, every held key counts as released.
    bool keyRelease(juce::Component& target);

    /// Gives the X focus to the peer of `target` and runs the message loop until the server has
    /// handed it over (a few milliseconds on Xvfb, at most 2 s); true when focused.
    static bool ensureFocused(juce::Component& target);

private:
    void send(juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods, int64_t timeMs);
    juce::ModifierKeys keyboard;
};

/// A 793 by 402 editor window on the X display, focused. available() is false without a display.
class TestEditorWindow
{
public:
    explicit TestEditorWindow(FixtureProcessor& processor);
    ~TestEditorWindow();

    /// Whether an X display can be opened (tests skip otherwise).
    static bool available();

    /// Adds the component as a visible child of the editor at `bounds`.
    void add(juce::Component& component, juce::Rectangle<int> bounds);
    /// Gives the component the keyboard focus (the window first takes the X focus back when another
    /// program's window took it).
    void focus(juce::Component& component);
    /// Takes the X focus back for the window when another program's window took it; true when focused.
    bool ensureFocused();

    // ---- peer-driven events (positions in editor coordinates, times in ms)
    /// Keyboard modifiers (no button bits) that the following events carry.
    void setModifiers(juce::ModifierKeys keyboardModifiers);
    void move(juce::Point<float> position, int64_t timeMs);
    void press(juce::Point<float> position, int64_t timeMs, bool rightButton = false);
    void drag(juce::Point<float> position, int64_t timeMs, bool rightButton = false);
    void release(juce::Point<float> position, int64_t timeMs);
    /// press then release at the same point.
    void click(juce::Point<float> position, int64_t timeMs, bool rightButton = false);
    void wheel(juce::Point<float> position, int64_t timeMs, const juce::MouseWheelDetails& details);
    /// A key press through the peer (to the focused component); true when someone took it.
    bool key(const juce::KeyPress& key);
    /// A key release through the peer: with no key really down, every held key counts as released.
    bool keyRelease();

    TestEditor editor;

private:
    PeerInput input;
};

/// Replaces the controls' clock for the lifetime of the object: wall time `wallMs`, steady time
/// `steady`; both are advanced by the test.
class ScopedTestClock
{
public:
    ScopedTestClock();
    ~ScopedTestClock();
    void advance(int64_t ms);

    int64_t wallMs = 1'000'000;
    std::chrono::steady_clock::time_point steady{};
};

/// Runs the painter into a transparent raster of `width` by `height` logical pixels at `scale` and
/// returns it as a JUCE image (premultiplied ARGB).
juce::Image renderPainter(juce::RivetSkiaComponent::PainterBase& painter, int width, int height, float scale = 1.0f,
                          uint32_t background = 0);

} // namespace ControlHarness
