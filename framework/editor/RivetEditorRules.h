// Small rules of the editor window that need no component: the language in effect, the advanced
// pane's state at opening, the OpenGL version check and the render thread's GPU-load average.
// Kept apart from RivetAudioProcessorEditor so each is exercised on its own.
#pragma once

#include "RivetAudioProcessor.h"
#include "TNWChecked.h"

#include <juce_core/juce_core.h>

#include <chrono>

namespace juce
{
class Component;
class Image;
}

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

/// The GPU-load record of the render thread: a frame's start, and its end with the load
/// x = frame time in ms as a percentage of a 60 Hz frame, averaged with Welford's update. A
/// published -1 (the diagnostics panel's reset) restarts the average at the next frame.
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

/// What a popup menu was opened on: the component, and the parameter and the sketch element under
/// the pointer when there is one. The context menu fills it; the menu actions take it.
struct PopupInfo
{
    juce::Component* component = nullptr;
    TNWChecked<int> parameterIndex;
    TNWChecked<int> elementId;
};
