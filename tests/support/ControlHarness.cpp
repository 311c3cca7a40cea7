/*
 * Drives JUCE components in tests by feeding synthetic input straight into their window's peer,
 * and records what the processor reports to its host side. A window object puts its editor on the
 * desktop, waits for keyboard focus and forwards gestures to a shared input helper, which converts
 * coordinates and sets JUCE's global modifier state before each event it delivers. Event times
 * come from the caller, while a scoped clock replaces the controls' own time source. A separate
 * function paints a painter into memory, with no window involved.
 */
#include "tests/support/ControlHarness.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkSurface.h"

#include "framework/controls/RivetControlClock.h"

#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestEnvironment.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace juce
{
// JUCE's own step of its message loop on Linux (used by its modal loops, which this build leaves off).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace ControlHarness
{

void toleratePeersOfOtherPrograms(); // ControlHarnessX11.cpp

// The processor listens to itself, so parameter changes and gestures end up in `events` in the
// order they were notified.
FixtureProcessor::FixtureProcessor() { addListener(this); }

FixtureProcessor::~FixtureProcessor() { removeListener(this); }

// The cast is unchecked: `index` must name an existing parameter, and that parameter must really
// be a RivetAudioParameter.
RivetAudioParameter& FixtureProcessor::parameter(int index)
{
    return *static_cast<RivetAudioParameter*>(getParameters()[index]);
}

int FixtureProcessor::count(HostEvent::Kind kind, int index) const
{
    int n = 0;
    for (const auto& e : events)
        n += e.kind == kind && e.index == index ? 1 : 0;
    return n;
}

// Searches from the newest event back, so the latest change wins. Without one the result is NaN,
// which compares unequal to every number, so it can't pass for a real value of 0.
float FixtureProcessor::lastValue(int index) const
{
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->kind == HostEvent::valueChanged && it->index == index)
            return it->value;
    return std::numeric_limits<float>::quiet_NaN();
}

void FixtureProcessor::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    events.push_back({HostEvent::valueChanged, index, value});
}

void FixtureProcessor::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    // Gestures carry no value; the 0 only fills the field, and lastValue skips these events by
    // their kind.
    events.push_back({HostEvent::gestureBegin, index, 0.0f});
}

void FixtureProcessor::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    events.push_back({HostEvent::gestureEnd, index, 0.0f});
}

TestEditor::TestEditor(FixtureProcessor& processor) : juce::AudioProcessorEditor(processor)
{
    setWantsKeyboardFocus(true);
    setSize(793, 402);
}

void TestEditor::mouseDown(const juce::MouseEvent&) { ++pressesReceived; }

bool TestEditorWindow::available()
{
    const char* display = std::getenv("DISPLAY");
    // The order of the conditions matters: the Desktop is asked for its displays only once DISPLAY
    // is set and the X display has answered.
    return TestEnvironment::check(display != nullptr && *display != 0 && xDisplayAvailable()
                                      && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr,
                                  "an X display with a screen");
}

// The editor needs a peer before it can be focused, so it goes on the desktop and is shown first;
// grabKeyboardFocus comes last, once the window has had its chance to become active.
TestEditorWindow::TestEditorWindow(FixtureProcessor& processor) : editor(processor)
{
    toleratePeersOfOtherPrograms();
    editor.setOpaque(true);
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.toFront(true);
    ensureFocused();
    editor.grabKeyboardFocus();
}

TestEditorWindow::~TestEditorWindow()
{
    // The modifiers are global to the process; a key or button left set here would leak into the
    // next test.
    juce::ModifierKeys::currentModifiers = {};
    editor.removeFromDesktop();
}

namespace
{
/// A point of `target` in its peer's space: the window's own coordinates with its transform and its
/// desktop scale applied (a menu window scaled with its editor is hit in scaled pixels).
juce::Point<float> toPeer(juce::ComponentPeer& peer, juce::Component& target, juce::Point<float> p)
{
    // For a point (10, 20) of the window itself, with no transform and a desktop scale of 1.5, the
    // result is (15, 30).
    juce::Component& window = peer.getComponent();
    return window.getLocalPoint(&target, p).transformedBy(window.getTransform()) * window.getDesktopScaleFactor();
}
} // namespace

// Returns at once when the target is already focused, without dispatching messages; otherwise
// gives up after two seconds and returns false. The peer is fetched anew each time because
// dispatched messages may change it.
bool PeerInput::ensureFocused(juce::Component& target)
{
    // The X server maps the window and hands it the focus asynchronously: run the message loop until
    // it has (a few milliseconds on Xvfb).
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    const auto focused = [&] { return target.getPeer() != nullptr && target.getPeer()->isFocused(); };
    while (!focused() && juce::Time::getMillisecondCounter() < until)
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (auto* peer = target.getPeer())
            peer->grabFocus();
        juce::Thread::sleep(1);
    }
    return focused();
}

// Buttons are stripped so that the stored state holds keys only; press and drag add their button
// to each event themselves.
void PeerInput::setModifiers(juce::ModifierKeys keyboardModifiers)
{
    keyboard = keyboardModifiers.withoutMouseButtons();
    juce::ModifierKeys::currentModifiers = keyboard;
}

// A target without a peer gets nothing, and the caller isn't told.
void PeerInput::send(juce::Component& target, juce::Point<float> p, juce::ModifierKeys mods, int64_t t)
{
    juce::ComponentPeer* peer = target.getPeer();
    if (peer == nullptr)
        return;
    // JUCE's mouse events take the keyboard modifiers from currentModifiers and the buttons from the
    // event: both must say the same.
    juce::ModifierKeys::currentModifiers = mods;
    const juce::Point<float> inPeer = toPeer(*peer, target, p);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);
}

void PeerInput::move(juce::Component& target, juce::Point<float> p, int64_t t) { send(target, p, keyboard, t); }

// With t = 100 a buttonless event goes out at 99 and the button-down at 100, so earlier events
// should not be later than 99.
void PeerInput::press(juce::Component& target, juce::Point<float> p, int64_t t, bool right)
{
    send(target, p, keyboard, t - 1); // the pointer arrives first
    drag(target, p, t, right);
}

// JUCE tells a press from a drag by whether the button was already down, so the same event serves
// for both.
void PeerInput::drag(juce::Component& target, juce::Point<float> p, int64_t t, bool right)
{
    const int button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    send(target, p, keyboard.withFlags(button), t);
}

// The same event as a move: the button's absence is what ends a press.
void PeerInput::release(juce::Component& target, juce::Point<float> p, int64_t t) { send(target, p, keyboard, t); }

void PeerInput::wheel(juce::Component& target, juce::Point<float> p, int64_t t, const juce::MouseWheelDetails& details)
{
    juce::ComponentPeer* peer = target.getPeer();
    if (peer == nullptr)
        return;
    juce::ModifierKeys::currentModifiers = keyboard;
    peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, toPeer(*peer, target, p), t, details);
}

bool PeerInput::key(juce::Component& target, const juce::KeyPress& k)
{
    juce::ComponentPeer* peer = target.getPeer();
    if (peer == nullptr)
        return false;
    // These modifiers stay in force after the call, until the next mouse event or setModifiers
    // puts the stored ones back.
    juce::ModifierKeys::currentModifiers = k.getModifiers();
    return peer->handleKeyPress(k);
}

bool PeerInput::keyRelease(juce::Component& target)
{
    juce::ComponentPeer* peer = target.getPeer();
    return peer != nullptr && peer->handleKeyUpOrDown(false);
}

bool TestEditorWindow::ensureFocused() { return PeerInput::ensureFocused(editor); }

void TestEditorWindow::focus(juce::Component& component)
{
    ensureFocused();
    component.grabKeyboardFocus();
}

void TestEditorWindow::add(juce::Component& component, juce::Rectangle<int> bounds)
{
    editor.addAndMakeVisible(component);
    component.setBounds(bounds);
}

void TestEditorWindow::setModifiers(juce::ModifierKeys keyboardModifiers) { input.setModifiers(keyboardModifiers); }

void TestEditorWindow::move(juce::Point<float> p, int64_t t) { input.move(editor, p, t); }

void TestEditorWindow::press(juce::Point<float> p, int64_t t, bool right)
{
    ensureFocused();
    input.press(editor, p, t, right);
}

void TestEditorWindow::drag(juce::Point<float> p, int64_t t, bool right) { input.drag(editor, p, t, right); }

void TestEditorWindow::release(juce::Point<float> p, int64_t t) { input.release(editor, p, t); }

// A click at t = 100 spans 99 to 101: arrival, button-down, release.
void TestEditorWindow::click(juce::Point<float> p, int64_t t, bool right)
{
    press(p, t, right);
    release(p, t + 1);
}

void TestEditorWindow::wheel(juce::Point<float> p, int64_t t, const juce::MouseWheelDetails& details)
{
    ensureFocused();
    input.wheel(editor, p, t, details);
}

bool TestEditorWindow::key(const juce::KeyPress& k)
{
    ensureFocused();
    return input.key(editor, k);
}

bool TestEditorWindow::keyRelease() { return input.keyRelease(editor); }

ScopedTestClock::ScopedTestClock()
{
    // The lambdas hold `this` and read the members at each call, so advance takes effect at the
    // next reading; the destructor must hand over empty functions before the members go.
    juce::RivetControlClock::setForTesting([this] { return wallMs; }, [this] { return steady; });
}

ScopedTestClock::~ScopedTestClock() { juce::RivetControlClock::setForTesting({}, {}); }

// Both clocks move by the same amount, so wall time and steady time can't drift apart.
void ScopedTestClock::advance(int64_t ms)
{
    wallMs += ms;
    steady += std::chrono::milliseconds(ms);
}

juce::Image renderPainter(juce::RivetSkiaComponent::PainterBase& painter, int width, int height, float scale,
                          uint32_t background)
{
    // Rounded up so that a fractional edge keeps its pixels: 793 x 402 at 1.5 gives 1190 x 603.
    const int w = int(std::ceil(float(width) * scale)), h = int(std::ceil(float(height) * scale));
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0);
    // The surface draws directly into `pixels` without owning them, so the vector must outlive it
    // and must not be resized.
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4);
    SkCanvas* canvas = surface->getCanvas();
    // Clearing ignores the canvas scale and fills the whole surface, including a last column or
    // row the painter only partly covers.
    canvas->clear(background);
    canvas->scale(scale, scale);
    painter.paint(canvas);
    // Pending drawing has to reach `pixels` before they are read.
    canvas->flush();
    return PictureCompare::imageFromBGRA(pixels.data(), w, h, size_t(w) * 4);
}

} // namespace ControlHarness
