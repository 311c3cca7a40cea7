/*
 * Runs the plug-in, its editor and a simulated host in one process, and turns test calls into
 * pointer, mouse and key input for the editor's window and its menus. Opening a session prepares
 * the processor, starts the host thread, then shows the editor; closing undoes this in an order
 * that keeps each object alive while another still uses it. Waiting goes through pollUntil, which
 * keeps the message loop running, so components can vanish during a wait. Gestures share one event
 * clock, lastEventTime, and menu helpers share a first-seen stamp stored on each menu window.
 * Screenshots are read back to tell when the editor has drawn.
 */
#include "tests/framework/editor_e2e/EditorSession.h"

#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"
#include "tests/support/WindowCapture.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

using namespace juce;

namespace EditorE2E
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

AudioProcessorEditor* makeEditor(RivetAudioProcessor& processor) { return new RivetAudioProcessorEditor(processor); }

/// Runs what the message loop has waiting, without waiting for more.
void dispatchPending()
{
    // The cap of 500 messages ends the loop even when handling one message keeps posting another.
    for (int i = 0; i < 500 && dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}
} // namespace

bool pollUntil(const std::function<bool()>& done, int timeoutMs)
{
    MessageLoopPump::until(done, timeoutMs);
    // Asked once more after the wait, so the result is the state on return. Conditions therefore
    // have to tolerate being called again after they have been true.
    return done();
}

File scratchHome() { return File(String::fromUTF8(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "")); }

var readUserPresetFile()
{
    const File file = scratchHome().getChildFile("Music/Tarnwell/TnwUserPresets.json");
    // A missing file and one that does not parse both give a void var, so callers cannot tell the
    // two apart.
    return file.existsAsFile() ? JSON::parse(file) : var();
}

// ---- host

HostThread::HostThread(AudioProcessor& p) : processor(p)
{
    pending.ensureSize(4096);
    // Started in the body, once all members are constructed, because run() uses the queue, the
    // lock and the counters straight away.
    thread = std::thread([this] { run(); });
}

HostThread::~HostThread()
{
    // run() looks at the flag once per block, so the join lasts about as long as the current block
    // and its sleep. The processor has to outlive this object.
    stop.store(true);
    thread.join();
}

void HostThread::queue(const MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard(midiLock);
    // Each message gets sample position 17, inside the 512-sample block; messages queued for the
    // same block keep their order because MidiBuffer puts equal positions in order of arrival.
    pending.addEvent(message, 17);
}

bool HostThread::waitBlocks(int count)
{
    // A block already under way counts. With 10 blocks done and the 11th running, waitBlocks(1)
    // returns when the 11th ends, while MIDI queued during it goes into the 12th; wait for 2 to
    // cover a message just queued.
    const std::uint64_t target = processed.load() + std::uint64_t(count);
    return pollUntil([&] { return processed.load() >= target; });
}

void HostThread::run()
{
    // Processing is in place, so the buffer needs as many channels as the larger side, inputs or
    // outputs.
    const int channels = std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    AudioBuffer<float> buffer(channels, blockSize);
    MidiBuffer midi;
    midi.ensureSize(4096);
    // The fixed seed gives the same noise sequence on each run.
    Random noise(7);
    std::int64_t position = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.load())
    {
        for (int c = 0; c < channels; ++c)
        {
            // Even channels carry 220 Hz and odd ones 330 Hz, so a stereo pair differs. The buffer
            // is refilled for each block because processBlock may have overwritten it, and
            // position keeps the sines continuous across block edges.
            const double frequency = c % 2 == 0 ? 220.0 : 330.0;
            float* out = buffer.getWritePointer(c);
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = double(position + i) / sampleRate;
                out[i] = float(0.3 * std::sin(2.0 * MathConstants<double>::pi * frequency * t))
                         + 0.01f * (noise.nextFloat() - 0.5f);
            }
        }
        {
            // Swapping keeps the lock short: queue() gets the emptied buffer to fill while the
            // processor works on the other one without the lock.
            const std::lock_guard<std::mutex> guard(midiLock);
            midi.swapWith(pending);
        }
        processor.processBlock(buffer, midi);
        // The processor may leave events in the buffer. Without the clear, the next swap would put
        // them into pending and they would be played as new input a block later.
        midi.clear();
        position += blockSize;
        processed.fetch_add(1);
        // The deadline advances from the previous deadline, not from now, so a late block does not
        // shift the later ones. 512 samples at 48 kHz last about 10.67 ms, so blocks come slightly
        // faster than real time.
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

// ---- session

Session::Session()
    : launcher([this](const String& url) {
          // launched is declared before launcher, so the list exists for as long as the override
          // can write to it.
          launched.push_back(url);
          return true;
      })
{
    // Never wipe a folder that is not this test's scratch home.
    const File home = scratchHome();
    // When the path does not match, nothing is deleted and the session still opens on whatever
    // files the folder holds. Links are removed as links, without following them to their targets.
    if (home.getFullPathName().contains("editor_e2e"))
        for (const File& child :
             home.findChildFiles(File::findFilesAndDirectories, false, "*", File::FollowSymlinks::no))
            child.deleteRecursively();
    // Has to come before open(), which creates the editor.
    RivetAudioProcessor::setEditorFactory(makeEditor);
    open();
}

Session::~Session() { close(); }

void Session::open()
{
    plugin = std::make_unique<RivetAudioProcessor>(makeStubDSPHost);
    plugin->setRateAndBufferSizeDetails(sampleRate, blockSize);
    // Preparation comes before the host thread, whose first processBlock follows at once.
    plugin->prepareToPlay(sampleRate, blockSize);
    hostThread = std::make_unique<HostThread>(*plugin);

    // The session owns the editor returned here: the window takes it as non-owned content and
    // close() deletes it. An editor of another type leaves openEditor null.
    openEditor = dynamic_cast<RivetAudioProcessorEditor*>(plugin->createEditorIfNeeded());
    documentWindow =
        std::make_unique<DocumentWindow>("Halden Compressor 3", Colours::black, DocumentWindow::closeButton, true);
    documentWindow->setUsingNativeTitleBar(false);
    if (openEditor != nullptr)
        documentWindow->setContentNonOwned(openEditor, true);
    documentWindow->setTopLeftPosition(20, 20);
    documentWindow->setVisible(true);
    documentWindow->toFront(true);
    ensureWindowFocused();
}

void Session::close()
{
    // Menus go first, and the waiting messages are handled while the editor still exists, so that
    // callbacks of a closing menu do not reach deleted components.
    PopupMenu::dismissAllActiveMenus();
    dispatchPending();
    if (documentWindow != nullptr)
        documentWindow->clearContentComponent();
    // The window has already let go of the editor, and the processor still exists, as JUCE
    // requires when an editor is destroyed.
    delete openEditor;
    openEditor = nullptr;
    documentWindow.reset();
    // Joins the host thread before the resources are released, so no processBlock can run during
    // or after that.
    hostThread.reset();
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
    // This state is static in JUCE and would otherwise carry over into the next session.
    ModifierKeys::currentModifiers = {};
}

void Session::reopen()
{
    close();
    open();
}

void Session::ensureWindowFocused()
{
    if (documentWindow != nullptr)
        ControlHarness::PeerInput::ensureFocused(*documentWindow);
}

std::int64_t Session::nextTime(std::int64_t gapMs)
{
    // Event times move on by more than JUCE's double-click interval between separate gestures.
    lastEventTime = std::max<std::int64_t>(Time::currentTimeMillis(), lastEventTime + gapMs);
    // For example, with the last event at 10000 and the clock at 10050, the default gap of 600
    // gives 10600, while a gap of 0 gives 10050. Times do not run backwards even when earlier
    // gestures were stamped ahead of the clock.
    return lastEventTime;
}

Component& Session::toolbarButton(RvTaskButtonId id)
{
    // The main toolbar is searched before the banner, so it wins if both hold the id; an id in
    // neither is looked up among the task buttons.
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(editorParts(editor()).mainToolbar.get()),
                              static_cast<RivetToolbar*>(editorParts(editor()).bannerToolbar.get())})
        if (const auto it = bar->buttons.find(id); it != bar->buttons.end())
            return *it->second;
    return editorParts(editor()).taskButtons->button(id);
}

void Session::pointTo(Component& target, Point<float> position)
{
    // JUCE reads the pointer of the system for the mouse (its menus follow it on a timer): the X
    // pointer goes where the events say, and its own motion event is handled before ours.
    const Point<int> screen = target.localPointToGlobal(position).roundToInt();
    Desktop::setMousePosition(screen);
    // The result is not checked: if the pointer has not arrived after 2 s, the gesture goes on
    // regardless.
    pollUntil([&] { return Desktop::getMousePosition() == screen; }, 2000);
    dispatchPending();
}

void Session::click(Component& target, ModifierKeys keyboard, bool rightButton)
{
    clickAt(target, target.getLocalBounds().toFloat().getCentre(), keyboard, rightButton);
}

void Session::clickAt(Component& target, Point<float> position, ModifierKeys keyboard, bool rightButton)
{
    ensureWindowFocused();
    pointTo(target, position);
    input.setModifiers(keyboard);
    const std::int64_t t = nextTime();
    input.press(target, position, t, rightButton);
    input.release(target, position, t + 1);
    // Cleared so that the next gesture does not inherit the keys held for this one.
    input.setModifiers({});
    dispatchPending();
}

void Session::drag(Component& target, Point<float> delta)
{
    ensureWindowFocused();
    const Point<float> start = target.getLocalBounds().toFloat().getCentre();
    pointTo(target, start);
    // A delta of (80, 0) with the press at t gives moves of 10 to 80 pixels at t + 20 to t + 160
    // and the release at t + 180. That last time is stored so the next gesture keeps its distance
    // from the release, not from the press.
    std::int64_t t = nextTime();
    input.press(target, start, t);
    for (int step = 1; step <= 8; ++step)
        input.drag(target, start + delta * (float(step) / 8.0f), t += 20);
    input.release(target, start + delta, t + 20);
    lastEventTime = t + 20;
    // The system pointer stays at the start during the drag and catches up here, so code that
    // polls it afterwards agrees with the events.
    pointTo(target, start + delta);
}

bool Session::key(const KeyPress& k)
{
    ensureWindowFocused();
    // Only the press decides the result; the release is sent whether or not the press was taken.
    const bool taken = input.key(*documentWindow, k);
    input.keyRelease(*documentWindow);
    ModifierKeys::currentModifiers = {};
    dispatchPending();
    return taken;
}

void Session::type(const String& text)
{
    for (const juce_wchar c : text)
    {
        const bool upper = CharacterFunctions::isUpperCase(c);
        // An 'A' becomes key code 'a' with shift and the text character 'A'. Other characters,
        // such as '!', are sent without shift. key() handles pending messages each time, so one
        // character is dealt with before the next.
        key(KeyPress(int(CharacterFunctions::toLowerCase(c)), upper ? ModifierKeys::shiftModifier : 0, c));
    }
}

// ---- menus

std::vector<Component*> Session::menuWindows()
{
    // Keeps the desktop's order; menuRows and findMenuItem treat the last entry as the newest
    // window.
    std::vector<Component*> windows;
    auto& desktop = Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (Component* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu" && c->isVisible())
            windows.push_back(c);
    return windows;
}

namespace
{
/// The item components of a menu window with their accessibility handlers (JUCE's own names for them).
std::vector<std::pair<Component*, AccessibilityHandler*>> itemsOf(Component& window)
{
    std::vector<std::pair<Component*, AccessibilityHandler*>> items;
    for (Component* child : window.getChildren())
        if (AccessibilityHandler* handler = child->getAccessibilityHandler(); handler != nullptr)
            items.emplace_back(child, handler);
    return items;
}
} // namespace

std::vector<MenuRow> Session::menuRows(Component* window)
{
    if (window == nullptr)
    {
        const auto windows = menuWindows();
        if (windows.empty())
            return {};
        window = windows.back();
    }
    std::vector<MenuRow> rows;
    for (const auto& [item, handler] : itemsOf(*window))
    {
        const String text = handler->getTitle();
        if (text.isEmpty())
            continue;
        const AccessibleState state = handler->getCurrentState();
        // An item counts as enabled when its accessibility handler offers a press action.
        rows.push_back({text, handler->getActions().contains(AccessibilityActionType::press), state.isChecked(),
                        state.isExpandable()});
    }
    return rows;
}

bool Session::waitForMenu()
{
    const bool open = pollUntil([] { return !menuWindows().empty(); });
    // Stamps the windows now, since chooseMenuItem measures its delay before the first click from
    // this time.
    for (Component* window : menuWindows())
        firstSeen(window);
    return open;
}

std::int64_t Session::firstSeen(Component* window)
{
    // Kept on the window itself: a new window may reuse a closed one's address.
    if (window == nullptr)
        return Time::currentTimeMillis();
    NamedValueSet& properties = window->getProperties();
    // The first call writes the stamp and later calls read it back, so looking a window up again
    // does not restart its delay.
    if (!properties.contains("firstSeen"))
        properties.set("firstSeen", Time::currentTimeMillis());
    return static_cast<juce::int64>(properties["firstSeen"]);
}

Component* Session::findMenuItem(const String& text)
{
    Component* found = nullptr;
    pollUntil([&] {
        const auto windows = menuWindows();
        // The test on found also covers pollUntil's final call: once an item is found, the search
        // is skipped and the same item stays the result.
        for (auto w = windows.rbegin(); w != windows.rend() && found == nullptr; ++w)
            for (const auto& [component, handler] : itemsOf(**w))
                if (text.isEmpty() || handler->getTitle() == text)
                {
                    found = component;
                    break;
                }
        return found != nullptr;
    });
    if (found != nullptr)
        firstSeen(found->getParentComponent());
    return found;
}

bool Session::openSubmenu(const StringArray& path)
{
    for (const String& text : path)
    {
        // The item is held through a SafePointer because the wait below runs the message loop,
        // which may delete it.
        Component::SafePointer<Component> item(findMenuItem(text));
        if (item == nullptr)
            return false;
        // Pointing at a submenu's item opens it after a moment (JUCE's menu timer).
        const size_t before = menuWindows().size();
        // Starting at 0 makes the first poll move the pointer at once; after that the move is
        // repeated when more than 200 ms have passed, until there is one more menu window than
        // before.
        std::int64_t lastMove = 0;
        const bool opened = pollUntil([&] {
            if (item != nullptr && Time::currentTimeMillis() - lastMove > 200)
            {
                lastMove = Time::currentTimeMillis();
                pointTo(*item, item->getLocalBounds().toFloat().getCentre());
                if (item != nullptr)
                    input.move(*item, item->getLocalBounds().toFloat().getCentre(), nextTime(0));
            }
            return menuWindows().size() > before;
        });
        if (!opened)
            return false;
    }
    return true;
}

bool Session::chooseMenuItem(const StringArray& path)
{
    if (path.isEmpty())
        return false;
    // For {"A", "B"} this leaves {"A"} to open and "B" to click. A path of one text opens nothing
    // and clicks in the menus already shown.
    StringArray submenus = path;
    submenus.removeRange(path.size() - 1, 1);
    if (!openSubmenu(submenus))
        return false;
    Component::SafePointer<Component> item(findMenuItem(path[path.size() - 1]));
    if (item == nullptr)
        return false;
    // The window closing, by deletion or by hiding, is the sign that the click was taken. An item
    // that leaves its menu open makes this return false after the 10 s poll, which has room for
    // about four clicks.
    Component::SafePointer<Component> window(item->getParentComponent());
    const Point<float> centre = item->getLocalBounds().toFloat().getCentre();
    // JUCE's menu takes a click only after it has been open for a quarter of a second: the first
    // click comes 300 ms after the window was first seen, and another one every 3 s until the menu
    // closes (a loaded machine may still have been too slow for the first; a custom item such as the
    // diagnostics panel closes its menu only 850 ms after its click).
    const std::int64_t seen = firstSeen(window.getComponent());
    std::int64_t lastTry = 0;
    const bool chosen = pollUntil([&] {
        if (window == nullptr || !window->isVisible())
            return true;
        const std::int64_t now = Time::currentTimeMillis();
        if (item != nullptr && now - seen >= 300 && now - lastTry >= 3000)
        {
            lastTry = now;
            pointTo(*item, centre);
            const std::int64_t t = nextTime(0);
            if (item != nullptr)
                input.move(*item, centre, t);
            // pointTo and each event can close the menu and delete the item, so the pointer is
            // checked before each step.
            if (item != nullptr)
                input.press(*item, centre, t + 2);
            if (item != nullptr)
                input.release(*item, centre, t + 3);
            lastEventTime = t + 3;
        }
        return window == nullptr || !window->isVisible();
    });
    dispatchPending();
    return chosen;
}

bool Session::dismissMenus()
{
    PopupMenu::dismissAllActiveMenus();
    // Menu windows may go only as messages are handled, so the answer comes from polling.
    return pollUntil([] { return menuWindows().empty(); });
}

// ---- screen

Image Session::screenshot()
{
    ComponentPeer* peer = documentWindow->getPeer();
    if (peer == nullptr)
        return {};
    std::string error;
    const auto window = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()));
    const Image whole = WindowCapture::capture(window, error);
    // Maps the editor into window coordinates, which leaves out the title bar JUCE draws. The copy
    // detaches the result from the full snapshot; a failed capture gives an invalid image.
    const Rectangle<int> area = documentWindow->getLocalArea(openEditor, openEditor->getLocalBounds());
    return whole.isValid() ? whole.getClippedImage(area.getIntersection(whole.getBounds())).createCopy() : Image();
}

Colour Session::meanColour(const Image& shot, Rectangle<int> area)
{
    double r = 0.0, g = 0.0, b = 0.0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (shot.getBounds().contains(x, y))
            {
                const Colour c = shot.getPixelAt(x, y);
                r += c.getRed();
                g += c.getGreen();
                b += c.getBlue();
                ++n;
            }
    // Pixels outside the image were not counted, so an area partly outside gives the mean of the
    // part inside, and one wholly outside gives the default transparent black. Means are cut to
    // whole numbers: 51.5 becomes 51.
    if (n == 0)
        return {};
    return Colour::fromRGB(uint8(r / n), uint8(g / n), uint8(b / n));
}

bool Session::waitForDrawnFrame()
{
    if (!pollUntil([&] { return editorParts(editor()).renderer.glStatus.load() == 2; }))
        return false;
    // The frame on the screen: the editor's middle no longer shows the clear colour (0.2 grey) or black.
    return pollUntil([&] {
        const Image shot = screenshot();
        if (!shot.isValid())
            return false;
        const Colour c = meanColour(shot, shot.getBounds().reduced(40));
        // 0.2 of 255 is 51, so a mean of (51, 51, 51) or (0, 0, 0) keeps waiting, while (51, 52,
        // 51) or (60, 60, 60) counts as drawn. An image too small for the 40-pixel margin averages
        // nothing, reads as black and also keeps waiting.
        return !(c.getRed() == c.getGreen() && c.getGreen() == c.getBlue() && (c.getRed() == 51 || c.getRed() == 0));
    });
}

} // namespace EditorE2E
