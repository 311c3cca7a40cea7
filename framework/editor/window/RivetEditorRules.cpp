/*
 * Answers the editor window's small questions as free functions that keep no state between calls;
 * what must last from one call to the next sits in the record passed in, such as `HostInfoCopy` or
 * the usage record. Two pairs depend on order. beginUsageFrame sets the flag without which
 * endUsageFrame adds nothing, and scissorRectangles makes the clipped, bottom-left areas that
 * presentedAreas may then join into fewer copies. Anything unreadable or not offered falls back to
 * a fixed answer: English for a language, false for an OpenGL version.
 */
#include "framework/editor/window/RivetEditorRules.h"

#include "product/data/RivetLanguageLists.h"

#include "framework/graphics/language/RivetLanguage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

int languageIndexFor(int preference, const juce::String& code)
{
    int candidate = preference;
    if (preference == RivetLanguage::None)
    {
        static constexpr struct
        {
            const char* prefix;
            int language;
        } prefixes[] = {
            {"en", RivetLanguage::English},    {"ko", RivetLanguage::Korean}, {"ja", RivetLanguage::Japanese},
            {"pt", RivetLanguage::Portuguese}, {"fr", RivetLanguage::French}, {"it", RivetLanguage::Italian},
            {"es", RivetLanguage::Spanish},    {"ar", RivetLanguage::Arabic}, {"he", RivetLanguage::Hebrew}};
        candidate = RivetLanguage::English;
        bool matched = false;
        // The comparison is case-sensitive and looks only at the start, so "pt-BR" gives
        // Portuguese while "PT" matches nothing and stays English.
        for (const auto& p : prefixes)
            if (code.startsWith(p.prefix))
            {
                candidate = p.language;
                matched = true;
                break;
            }
        // Every Chinese code, "zh-CN" and "zh-CHS" included, is Simplified Chinese.
        if (!matched && code.startsWith("zh"))
            candidate = RivetLanguage::ChineseSimplified;
    }
    // Runs for a chosen preference as well as for one found from the code, so a stored number that
    // names no offered language also ends as English.
    const auto& offered = interfaceLanguages();
    return std::find(offered.begin(), offered.end(), candidate) != offered.end() ? candidate
                                                                                 : int(RivetLanguage::English);
}

bool initialAdvancedPaneOpen(const juce::XmlElement& pluginState, int alwaysOpenAdvPane)
{
    // Presence decides, not the value: a stored false here closes the pane even when the older
    // attribute says true.
    if (pluginState.hasAttribute("AdvancedPaneOpen"))
        return pluginState.getBoolAttribute("AdvancedPaneOpen");
    // A false older attribute does not close the pane; it only passes the choice on to the
    // preference.
    if (pluginState.getBoolAttribute("AdvancedPaneIsOpen"))
        return true;
    return alwaysOpenAdvPane == 1;
}

bool glVersionSupported(const char* glVersion) noexcept
{
    // glGetString gives null when no context is current.
    if (glVersion == nullptr)
        return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* p = glVersion;
    if (!isDigit(*p))
        return false;
    long major = 0;
    // The cap keeps a long run of digits from overflowing: the largest step is 100000 * 10 + 9,
    // which fits a 32-bit long.
    for (; isDigit(*p); ++p)
        major = std::min(major * 10 + (*p - '0'), 100000L);
    if (*p != '.' || !isDigit(p[1]))
        return false;
    ++p;
    long minor = 0;
    for (; isDigit(*p); ++p)
        minor = std::min(minor * 10 + (*p - '0'), 100000L);
    // Minor is compared as a whole number, so "3.10" passes as ten, "4.0" passes on its major
    // alone and "3.1" fails.
    return major > 3 || (major == 3 && minor >= 2);
}

void beginUsageFrame(RivetAudioProcessor::CPUUsage& usage, std::chrono::steady_clock::time_point now) noexcept
{
    // `enabled` is read only at the start of a frame; `measuring` carries the decision to the end,
    // so switching it on in mid-frame never adds a time counted from an old start.
    if (!usage.enabled.load(std::memory_order_relaxed))
        return;
    usage.startTime = now;
    usage.measuring = true;
}

void endUsageFrame(RivetAudioProcessor::CPUUsage& usage, std::chrono::steady_clock::time_point now) noexcept
{
    if (!usage.measuring)
        return;
    usage.measuring = false;
    // Frames come only when something changed: the load is their time's share of the wall time,
    // which the reader works out (a frame's cost alone would say nothing of how often it comes).
    usage.busyNanoseconds.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(now - usage.startTime).count(),
                                    std::memory_order_relaxed);
}

bool HostInfoCopy::take(const RivetAudioProcessor::AudioParamsForUI& r)
{
    const auto& f = fields;
    const bool same = f.dspBlockSize == r.dspBlockSize && f.hostBlockSize == r.hostBlockSize
                      && f.dspSampleRate == r.dspSampleRate && f.hostSampleRate == r.hostSampleRate
                      && f.numInputChannels == r.numInputChannels && f.numOutputChannels == r.numOutputChannels
                      && f.latencySamples == r.latencySamples && f.inputLayoutIndex == r.inputLayoutIndex
                      && f.outputLayoutIndex == r.outputLayoutIndex;
    if (applied && same)
        return false;
    // The fields copied must be those compared above: one that is compared but not copied would
    // keep differing, and every later call would return true.
    fields.dspBlockSize = r.dspBlockSize;
    fields.hostBlockSize = r.hostBlockSize;
    fields.dspSampleRate = r.dspSampleRate;
    fields.hostSampleRate = r.hostSampleRate;
    fields.numInputChannels = r.numInputChannels;
    fields.numOutputChannels = r.numOutputChannels;
    fields.latencySamples = r.latencySamples;
    fields.inputLayoutIndex = r.inputLayoutIndex;
    fields.outputLayoutIndex = r.outputLayoutIndex;
    applied = true;
    return true;
}

RivetAudioProcessor::AudioParamsForUI defaultAudioConfiguration()
{
    RivetAudioProcessor::AudioParamsForUI record;
    record.dspBlockSize = 256;
    record.hostBlockSize = 256;
    record.dspSampleRate = 48000.0;
    record.hostSampleRate = 48000.0;
    record.numInputChannels = 2;
    record.numOutputChannels = 2;
    record.latencySamples = 0;
    record.inputLayoutIndex = 1;
    record.outputLayoutIndex = 1;
    return record;
}

void paintComponentIntoImage(juce::Component& component, juce::Image& image, float scale)
{
    juce::Graphics g(image);
    g.saveState();
    // The component paints in its own unscaled coordinates, so the image must already have the
    // scaled size: 500 units at 1.5 need 750 pixels, and anything beyond the image is clipped.
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, false);
    g.restoreState();
}

bool frameWanted(const FrameDemand& d) noexcept
{
    if (d.viewsChanged || d.renderWakeDue || d.inputUrgent)
        return true;
    // With input waiting and still meters, 12 ms after the last frame gives false and 40 ms gives
    // true. Moving meters without waiting input ask for nothing.
    return d.inputWaiting && (d.metersMoved || d.sinceLastFrame >= inputWatchInterval);
}

std::vector<juce::Rectangle<int>> presentedAreas(std::vector<juce::Rectangle<int>> areas, int64_t spare)
{
    const auto pixels = [](const juce::Rectangle<int>& r) { return int64_t(r.getWidth()) * int64_t(r.getHeight()); };
    // Each merge starts the search again, because the larger box may now lie close to an area
    // already passed over. A merge shortens the list by one, so the loop ends.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i)
            for (size_t j = i + 1; j < areas.size() && !merged; ++j)
            {
                const juce::Rectangle<int> box = areas[i].getUnion(areas[j]);
                // With `spare` 100, two 10 by 10 areas at x 0 and x 20 have a 30 by 10 box: 300 <=
                // 100 + 100 + 100, so they merge. At x 21 the box holds 310 and they stay apart.
                if (pixels(box) <= pixels(areas[i]) + pixels(areas[j]) + spare)
                {
                    areas[i] = box;
                    areas.erase(areas.begin() + long(j));
                    merged = true;
                }
            }
    }
    return areas;
}

std::vector<juce::Rectangle<int>> scissorRectangles(std::vector<juce::Rectangle<int>> changed, int viewportWidth,
                                                    int viewportHeight)
{
    const juce::Rectangle<int> viewport(0, 0, viewportWidth, viewportHeight);
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& r : changed)
        if (const auto inside = r.getIntersection(viewport); !inside.isEmpty())
            areas.push_back(inside);
    // A bounding box can reach an area that neither of its parts touched, so the search restarts
    // until no two areas overlap. Areas that only share an edge stay separate.
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i)
            for (size_t j = i + 1; j < areas.size() && !merged; ++j)
                if (areas[i].intersects(areas[j]))
                {
                    areas[i] = areas[i].getUnion(areas[j]);
                    areas.erase(areas.begin() + long(j));
                    merged = true;
                }
    }
    // Turned over last, since clipping and merging work from the top-left corner: in a viewport
    // 600 high, an area at y 10 with height 20 has its bottom at 30 and moves to y 570.
    for (auto& r : areas)
        r.setY(viewportHeight - r.getBottom());
    return areas;
}
