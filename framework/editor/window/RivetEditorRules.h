// Small rules of the editor window that need no component: the language in effect, the advanced
// pane's state at opening, the OpenGL version check, the render thread's GPU-load average, when the
// timer asks for a frame and what a frame that redraws only what changed draws.
// Kept apart from RivetAudioProcessorEditor so each is exercised on its own.
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "framework/processor/RivetAudioProcessor.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>

namespace juce
{
class Component;
class Image;
} // namespace juce

/// Paints `component` with all its children into `image`, both axes scaled by `scale` (the OpenGL
/// frame's cached background: the two layouts at the editor scale times the display scale).
void paintComponentIntoImage(juce::Component& component, juce::Image& image, float scale);

/// The language in effect for the Language preference `preference` and the processor's language
/// code `code`: a chosen language is taken as it is; 12 ("None") follows the code ("en" 0, "ko" 1,
/// "ja" 2, "pt" 3, "fr" 4, "it" 5, "es" 6, "ar" 7, "he" 11 on its first two characters; any "zh"
/// code, "zh-CN" included, 8; anything else 0). A language the interface does not offer gives 0
/// (English), so Hebrew, Asemic and None never take effect.
int languageIndexFor(int preference, const juce::String& code);

/// The advanced pane's state when an editor opens: "AdvancedPaneOpen" when the plug-in state has
/// it; else open when the older "AdvancedPaneIsOpen" is true; else the AlwaysOpenAdvPane
/// preference (1 opens).
bool initialAdvancedPaneOpen(const juce::XmlElement& pluginState, int alwaysOpenAdvPane);

/// True when a GL_VERSION text names OpenGL 3.2 or later. The text is read as major "." minor up to
/// its first blank, independent of the process locale (a decimal-comma locale must not turn "3.3"
/// into 3); a text that does not begin with digits "." digits fails.
bool glVersionSupported(const char* glVersion) noexcept;

/// The GPU-load record of the render thread, while the diagnostics panel asks for it: a frame's
/// start, and its end, which adds the frame's time to the record's busy time (the panel publishes
/// it as a share of the wall time, RivetDiagnostic::updateLoads).
void beginUsageFrame(RivetAudioProcessor::CPUUsage& usage, std::chrono::steady_clock::time_point now) noexcept;
void endUsageFrame(RivetAudioProcessor::CPUUsage& usage, std::chrono::steady_clock::time_point now) noexcept;

/// The host configuration the editor's timer last applied: the nine scalar fields of the processor's
/// record, and whether any record has been applied yet.
struct HostInfoCopy
{
    RivetAudioProcessor::AudioParamsForUI fields;
    bool applied = false;

    /// Takes `record` when none was applied yet (even one of all zeros) or any scalar field differs;
    /// true when taken, so the per-control work runs only then.
    bool take(const RivetAudioProcessor::AudioParamsForUI& record);
};

/// The configuration the sketch is built for while the host has published none: 256-sample
/// blocks, 48 kHz, stereo in and out, no latency.
RivetAudioProcessor::AudioParamsForUI defaultAudioConfiguration();

/// The timer asks the render thread for a frame only when 4 ms or more have passed since the last
/// frame began, so it never asks while one is still being drawn.
inline bool frameRequestDue(std::chrono::steady_clock::time_point lastFrameStart,
                            std::chrono::steady_clock::time_point now) noexcept
{
    return now - lastFrameStart >= std::chrono::nanoseconds(4'000'000);
}

/// What the timer weighs, at each tick, before it asks the render thread for a frame. Frames are drawn
/// on demand: an editor whose picture does not change draws none.
struct FrameDemand
{
    /// A view, the focus ring, the background, the scale or a sketch setting changed since the last
    /// frame was asked for.
    bool viewsChanged = false;
    /// The time the render thread asked to be woken at has come: its first frames, or something in
    /// the sketch still moving (or about to, such as a held gain reduction returning to rest).
    bool renderWakeDue = false;
    /// Meter records or render-thread jobs wait for a frame.
    bool inputWaiting = false;
    /// The render-thread ring is a quarter full: drained now, so that nothing the audio thread posts
    /// is dropped for want of a frame.
    bool inputUrgent = false;
    /// The last frame redrew a meter.
    bool metersMoved = false;
    /// Since the last frame began.
    std::chrono::steady_clock::duration sinceLastFrame{};
};

/// How often waiting input is looked at while the meters stand still: records that keep arriving
/// with nothing new in them (a host playing silence, a steady level) cost a frame about this often
/// instead of every tick, and a meter that starts to move does so at most this late; from its first
/// moving frame on it runs at the timer's rate again.
constexpr std::chrono::milliseconds inputWatchInterval{40};

/// True when a frame would have something to show: the views changed, the render thread's wake time
/// came, the render ring fills up, or input waits and the meters moved in the last frame or the
/// watch interval has passed. (frameRequestDue still guards a frame being drawn.)
bool frameWanted(const FrameDemand& demand) noexcept;

/// The scissor rectangles of a frame that redraws only what changed: the `changed` areas (device pixels
/// from the viewport's top-left corner) clipped to the viewport, overlapping ones merged into their
/// bounding box, in OpenGL's window coordinates (origin at the bottom left). Empty when nothing is left.
std::vector<juce::Rectangle<int>> scissorRectangles(std::vector<juce::Rectangle<int>> changed, int viewportWidth,
                                                    int viewportHeight);

/// The areas a frame that redrew `areas` (scissor rectangles) copies to the window: where two of them
/// lie so close that their bounding box holds at most `spare` pixels more than the two, the box. On
/// X11 each copied area is a request the window system answers before the next (Mesa waits for its
/// shared-memory image to be read), which costs more than a few thousand pixels copied again: a
/// ring's outline goes as one area, not its four sides, while meters far apart go as their own.
std::vector<juce::Rectangle<int>> presentedAreas(std::vector<juce::Rectangle<int>> areas, int64_t spare);

/// What a popup menu was opened on: the component, and the parameter and the sketch element under
/// the pointer when there is one. The context menu fills it; the menu actions take it.
struct PopupInfo
{
    juce::Component* component = nullptr;
    TNWChecked<int> parameterIndex;
    TNWChecked<int> elementId;
};
