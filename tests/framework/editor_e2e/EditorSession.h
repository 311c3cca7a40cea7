// One editing session as a user and a host make it, in this process: the plug-in's processor with
// the stand-in DSP host that feeds the product's meters (tests/support/StubDSPHost.h) prepared at
// 48 kHz in blocks of 512, a host thread that calls processBlock
// every 10 ms with a generated signal and the MIDI a test queues, and the editor from createEditor()
// in a DocumentWindow on the X display. All input goes through the window's peer (and the menu
// windows' peers) as X11 events do; the clipboard and the URL launcher record what they get.
//
// Threads: the test runs on the message thread and pumps the message loop itself while it waits;
// the host thread only calls processBlock and reads its MIDI queue.
#pragma once

#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetUrlLauncher.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/EditorTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace EditorE2E
{
/// Runs the message loop until `done` (true) or 10 s have passed (false).
bool pollUntil(const std::function<bool()>& done, int timeoutMs = 10000);

/// The host: processBlock every 10 ms on its own thread, with two sines and quiet noise on the main
/// and the sidechain inputs and the MIDI queued since the previous block.
class HostThread
{
public:
    explicit HostThread(juce::AudioProcessor& processor);
    ~HostThread();

    void queue(const juce::MidiMessage& message);
    std::uint64_t blocks() const { return processed.load(); }
    /// Waits (pumping the message loop) until `count` more blocks ran; false after 10 s.
    bool waitBlocks(int count);

private:
    void run();

    juce::AudioProcessor& processor;
    std::mutex midiLock; ///< the host's own queue, never held while the processor runs
    juce::MidiBuffer pending;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> processed{0};
    std::thread thread;
};

/// A menu item as the menu window shows it.
struct MenuRow
{
    juce::String text;
    bool enabled = false, ticked = false, submenu = false;
};

class Session
{
public:
    /// Wipes the test home (HOME, XDG_CONFIG_HOME), then opens the session.
    Session();
    ~Session();

    /// Closes the editor and the processor and makes both anew (the preferences and preset files stay).
    void reopen();

    RivetAudioProcessor& processor() { return *plugin; }
    RivetAudioProcessorEditor& editor() { return *openEditor; }
    HostThread& host() { return *hostThread; }
    juce::DocumentWindow& window() { return *documentWindow; }
    juce::Component& control(int parameterIndex) { return *editorParts(editor()).controls.at(size_t(parameterIndex)); }
    juce::Component& toolbarButton(RvTaskButtonId id);
    float value(int parameterIndex) { return processor().parameters.at(size_t(parameterIndex))->getValue(); }

    // ---- input (positions in the component's coordinates; the centre when none is given)
    void click(juce::Component& target, juce::ModifierKeys keyboard = {}, bool rightButton = false);
    void clickAt(juce::Component& target, juce::Point<float> position, juce::ModifierKeys keyboard = {},
                 bool rightButton = false);
    void rightClick(juce::Component& target) { click(target, {}, true); }
    /// Presses at the centre, moves by `delta` in 8 steps, releases.
    void drag(juce::Component& target, juce::Point<float> delta);
    /// A key through the window's peer, then its release.
    bool key(const juce::KeyPress& key);
    /// Types each character as a key press.
    void type(const juce::String& text);

    // ---- menus
    /// The popup menu windows on the desktop, the oldest first.
    static std::vector<juce::Component*> menuWindows();
    /// The rows of the newest menu window (separators and headers without a text left out).
    static std::vector<MenuRow> menuRows(juce::Component* window = nullptr);
    /// Waits until a menu window is open.
    static bool waitForMenu();
    /// The item with `text` in the open menu windows, the newest first (an empty text: the newest
    /// window's first item); waits for it up to 10 s, null when it never shows.
    static juce::Component* findMenuItem(const juce::String& text);
    /// When a menu window was first seen by these helpers (now, when it is new to them).
    static std::int64_t firstSeen(juce::Component* window);
    /// Opens the submenus named by `path` in turn, by pointing at their items.
    bool openSubmenu(const juce::StringArray& path);
    /// Chooses an item by its texts: each but the last opens a submenu by pointing at it, the last
    /// is clicked. False when an item is missing or the menu would not take the click.
    bool chooseMenuItem(const juce::StringArray& path);
    /// Closes every menu with Escape; true when none is left.
    bool dismissMenus();

    // ---- screen
    /// What the X server shows of the editor (window snapshot, cut to the editor), in editor pixels.
    juce::Image screenshot();
    /// The mean colour of a rectangle of the screenshot, in editor coordinates.
    static juce::Colour meanColour(const juce::Image& shot, juce::Rectangle<int> area);
    /// Waits until the editor's OpenGL frame draws (glStatus 2) and one more frame came to the screen.
    bool waitForDrawnFrame();

    RivetClipboard::ScopedMemoryClipboard clipboard;
    std::vector<juce::String> launched;

private:
    void open();
    void close();
    std::int64_t nextTime(std::int64_t gapMs = 600);
    /// Moves the system's pointer to the point (JUCE's menus read it, not only the events).
    void pointTo(juce::Component& target, juce::Point<float> position);
    void ensureWindowFocused();

    RivetUrlLauncher::ScopedOverride launcher;
    std::unique_ptr<RivetAudioProcessor> plugin;
    std::unique_ptr<HostThread> hostThread;
    std::unique_ptr<juce::DocumentWindow> documentWindow;
    RivetAudioProcessorEditor* openEditor = nullptr;
    ControlHarness::PeerInput input;
    std::int64_t lastEventTime = 0;
};

/// The folder HOME names (the test's scratch home).
juce::File scratchHome();
/// The user preset file (parsed), or a null var when it does not exist.
juce::var readUserPresetFile();
} // namespace EditorE2E
