// The diagnostics report: a short text about the running plug-in, its host and the machine, for
// support requests. collect gathers the facts into a map of named texts, compose turns the map and
// the two live load measurements into styled runs (the popup panel's form or the longer clipboard
// form), and the popup menu shows the panel, which copies the full report on a click.
//
// The editor's part is a read-only record of what the report reads (EditorFacts), so everything here
// runs and is tested without an editor window.
//
// Threads: message thread; the usage percents are read as single atomics.
#pragma once

#include "platform/sysinfo/RivetSystemInfo.h"

#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/processor/RivetAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RivetPresetController;

namespace RivetDiagnostic
{
using Map = std::map<std::string, juce::String>;
using Usage = RivetAudioProcessor::CPUUsage;

/// One styled piece of the report.
struct TextRun
{
    juce::String text;
    juce::RivetTextStyle style;
};

/// How the self-test reaches the preferences store; empty functions use the store itself.
struct PreferenceSeam
{
    std::function<void(const std::string& domain, const std::string& key, const std::string& text)> setString;
    std::function<std::string(const std::string& domain, const std::string& key)> getString;
};

/// What the report reads of the editor.
struct EditorFacts
{
    /// The host wrapper type (juce::AudioProcessor::WrapperType as an int).
    int wrapperType = 0;
    /// The editor's latest copy of the processor's host information, if it received one.
    std::optional<RivetAudioProcessor::AudioParamsForUI> hostInfo;
    /// The scale factor the host last set (1 until it sets one).
    double scale = 1.0;
    std::shared_ptr<const RivetPresetController> presetController;
    const RivetUserPrefs* userPrefs = nullptr;
    /// For the preset URL of the current values.
    const RivetAudioProcessor* processor = nullptr;
    /// The machine's texts; null reads the running system.
    const RivetSystemInfo* systemInfo = nullptr;
    PreferenceSeam preferences;
};

/// The build's source revision: seven lower-case hexadecimal digits, "0000000" outside a checkout.
const char* buildId();

/// Replaces the build id for the lifetime of the object, so that reports and pictures of a test do
/// not change with every commit (tests only).
class ScopedBuildId
{
public:
    explicit ScopedBuildId(const char* id);
    ~ScopedBuildId();
    ScopedBuildId(const ScopedBuildId&) = delete;
    ScopedBuildId& operator=(const ScopedBuildId&) = delete;

private:
    const char* previous;
};

/// "Stereo", "Quad", "5.1", "7.0 SDDS", "Disabled" for -1: JUCE's description of the layout index's
/// channel set with "Quadraphonic" shortened and " Surround" removed.
juce::String layoutName(int layoutIndex);

/// Starts both load measurements afresh at `now`: measured while asked for, nothing published yet.
void restartLoads(const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                  std::chrono::steady_clock::time_point now);
/// What the loads say at `now`, half a second or more after their restart: the GPU load is the
/// share of the wall time the render thread's frames took since then (near 0 while nothing is
/// drawn), and a DSP record that has had no block for a second is idle (no audio is processed).
void updateLoads(const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                 std::chrono::steady_clock::time_point now);

/// The facts; with `quick` without the six costly full-form entries.
void collect(Map& map, const EditorFacts& facts, bool quick);
/// The runs of `map` and the two usage records (either may be null): the popup form or the
/// clipboard form. A missing key shows as "?"; a load not measured yet "Loading...", and an idle
/// DSP record "No audio".
void compose(std::vector<TextRun>& runs, Map map, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
             bool popup);
/// The heading run (text and "\n").
void addHeading(std::vector<TextRun>& runs, const juce::String& text);
/// Label, value and "\n".
void addField(std::vector<TextRun>& runs, const juce::String& label, const juce::String& value);

/// The report as it goes on the clipboard: the full collection in clipboard form, runs joined.
juce::String clipboardText(const EditorFacts& facts, const std::shared_ptr<Usage>& dsp,
                           const std::shared_ptr<Usage>& gpu);

/// The live panel of the diagnostics menu: the popup form, its loads re-composed on each paint.
/// Its size is fixed when the menu is built.
class TextCaches : public juce::Component
{
public:
    TextCaches(Map quickMap, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
               std::function<void()> onClick);
    ~TextCaches() override;

    /// Calls the callback, shows the confirmation and passes the press to the menu item.
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    /// Draws the panel (the paragraphs and separators, or the confirmation).
    void drawContent(SkCanvas* canvas);
    /// Paragraphs of the stored runs in `colour`, one per stretch of equal alignment.
    void buildParagraphs(std::vector<juce::RivetParagraph>& paragraphs, uint32_t colour) const;

    Map map;
    bool copied = false;
    float layoutWidth = 0;
    float contentHeight = 0;
    std::vector<TextRun> runs;
    std::weak_ptr<Usage> dspUsage;
    std::weak_ptr<Usage> gpuUsage;
    std::function<void()> callback;
    /// The clock each paint reads the loads at (tests hold it still).
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    /// The laid-out paragraphs of the latest paint and what they were built from.
    std::vector<juce::RivetParagraph> paragraphCache;
    juce::String paragraphKey;
};

/// The diagnostics menu: one custom item (id 351) holding the panel, which closes every menu 850 ms
/// after a click. Restarts both load measurements.
juce::PopupMenu getPopupMenu(Map quickMap, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                             juce::LookAndFeel& lookAndFeel, std::function<void()> onClick);

/// Result id of the panel's item.
constexpr int popupItemId = 351;
} // namespace RivetDiagnostic
