/*
 * Builds a text report from a map of facts and two load records. collect fills the map,
 * updateLoads refreshes the records, and compose turns both into styled runs, which clipboardText
 * joins into plain text and TextCaches groups into paragraphs and paints. getPopupMenu sizes a
 * panel once and restarts the loads; after that each paint updates, composes and draws again. The
 * map's text keys tie collect to compose, and a negative load, the idle flag and a restart time of
 * 0 carry a measurement's state between restartLoads, updateLoads and percentOf.
 */
#include "framework/editor/core/RivetDiagnostic.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkPaint.h"

#include "product/data/RivetProductInfo.h"

#include "framework/controls/RivetPopupMenu.h"
#include "framework/editor/core/RivetBuildId.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetSkiaJuceComponent.h"
#include "framework/processor/RivetPresetController.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace RivetDiagnostic
{
namespace
{
juce::String str(const std::string& s) { return juce::String::fromUTF8(s.c_str()); }

// std::to_chars ignores the locale and writes no terminating zero, so the string is cut at the
// returned end. 400 characters hold the largest double, 309 digits before the point, with the
// decimals used here.
juce::String fixed(double value, int decimals)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals).ptr;
    return juce::String(text, size_t(end - text));
}

struct Styles
{
    juce::RivetTextStyle base, heading, value, note, hint;
};

const Styles& styles()
{
    static const Styles s = [] {
        Styles r;
        r.base = juce::makeFont(0, 0xff000000u, 0, 0xff111111u, 0, 14.0f);
        r.heading = juce::makeFont(1, 0xff000000u, 1, 0xff111111u, 0, 14.0f);
        r.value = juce::makeFont(2, 0xff000000u, 0, 0xff111111u, 0, 14.0f);
        r.note = juce::makeFont(1, 0xff000000u, 0, 0xff111111u, 0, 14.0f);
        r.hint = juce::makeFont(1, 0xff000000u, 1, 0xff111111u, 0, 14.0f);
        return r;
    }();
    return s;
}

juce::String formatName(int wrapperType)
{
    static const char* names[] = {"Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2"};
    // As unsigned, -1 becomes a huge number, so one comparison sends both negative and too large
    // types to the empty name.
    return unsigned(wrapperType) < std::size(names) ? names[unsigned(wrapperType)] : "";
}

/// A usage percent, or none while the record is absent or has not measured.
std::optional<float> percentOf(const std::shared_ptr<Usage>& usage)
{
    if (usage == nullptr)
        return std::nullopt;
    const float p = usage->load.load();
    // restartLoads stores -1 for "not measured yet". NaN needs its own test because it compares
    // false with 0.
    if (std::isnan(p) || p < 0.0f)
        return std::nullopt;
    return p;
}

// The rate is in kHz, as collect stores it, so samples divided by it are milliseconds. From 1 ms
// up the result is rounded to a whole number: 64 samples at 48 kHz are 1.33, shown as 1. Below
// that it keeps just enough decimals for the first significant digit: 3 samples at 96 kHz are
// 0.03125, -log10 is about 1.5, rounded up to 2 decimals, giving 0.03. A latency of 0 takes the
// rounding path.
juce::String latencyMilliseconds(const juce::String& latency, const juce::String& sampleRate)
{
    const float m = float(latency.getDoubleValue()) / float(sampleRate.getDoubleValue());
    if (m > 0.0f && m < 1.0f)
        return fixed(double(m), int(std::ceil(-std::log10(m))));
    return fixed(std::round(double(m)), 0);
}

// Writes the current time in seconds and passes only if the same number comes back, so a value
// left by an earlier run does not count. Each half uses its seam function if one is set, so a test
// can replace just one. collect runs this in quick mode too, so gathering the facts writes to the
// preferences.
bool preferencesSelfTest(const PreferenceSeam& seam)
{
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const long long seconds = duration_cast<milliseconds>(sinceEpoch).count() / 1000;
    const std::string written = std::to_string(seconds);
    const std::string domain = makePreferenceDomain("");

    if (seam.setString)
        seam.setString(domain, "Diagnostic", written);
    else
    {
        PrefType record(domain, "Diagnostic");
        record.setString(written);
        synchronizePreferences(domain);
    }
    std::string readBack;
    if (seam.getString)
        readBack = seam.getString(makePreferenceDomain(""), "Diagnostic");
    else
    {
        // A second record does the reading, not the one that wrote the value.
        PrefType fresh(makePreferenceDomain(""), "Diagnostic");
        readBack = fresh.getString();
        // Read back from memory alone: the file that should keep it is not used, or could not
        // be written.
        if (!preferenceStoreProblem(domain).empty() || !preferenceWriteFailure(domain).written())
            return false;
    }
    // Text that is not a number converts to 0 and fails here.
    return std::atoll(readBack.c_str()) == seconds;
}
} // namespace

namespace
{
// Returns a reference so that ScopedBuildId can swap the pointer. The text itself is not copied
// and has to outlive its use as the id.
const char*& currentBuildId()
{
    static const char* id = rivetBuildIdText;
    return id;
}
} // namespace

const char* buildId() { return currentBuildId(); }

// previous is initialised before the body overwrites the pointer. Nested objects must end in
// reverse order for the first id to come back.
ScopedBuildId::ScopedBuildId(const char* id) : previous(currentBuildId()) { currentBuildId() = id; }

ScopedBuildId::~ScopedBuildId() { currentBuildId() = previous; }

juce::String layoutName(int layoutIndex)
{
    const juce::AudioChannelSet set = RivetAudioProcessor::layoutIndexToChannelSet(layoutIndex);
    // JUCE 7.0.5 tests for a discrete layout first, which an empty set passes: "Discrete #0".
    if (set.isDisabled())
        return "Disabled";
    return set.getDescription().replace("Quadraphonic", "Quad").replace(" Surround", "");
}

void collect(Map& map, const EditorFacts& facts, bool quick)
{
    // Several keys are set only when their facts exist, so an old map's entries would otherwise
    // survive.
    map.clear();
    map["architecture"] = "x86_64";
    map["version"] = str(productVersion());
    map["format"] = formatName(facts.wrapperType);
    // Without host information these keys stay out: compose then shows "?" for channels and buffer
    // size and drops the latency line.
    if (facts.hostInfo.has_value())
    {
        const auto& info = *facts.hostInfo;
        // Stored in kHz, 44100 Hz going in as 44.1. latencyMilliseconds and the "kHz" that compose
        // appends both depend on this unit.
        map["sampleRate"] = str(RivetPresetUrl::formatNumber(info.hostSampleRate / 1000.0));
        map["bufferSize"] = juce::String(info.hostBlockSize);
        map["channels"] = layoutName(info.inputLayoutIndex) + " -> " + layoutName(info.outputLayoutIndex);
        map["latency"] = juce::String(info.latencySamples);
    }
    map["scale"] = fixed(facts.scale, 2);
    int factory = 0, user = 0;
    if (facts.presetController != nullptr)
        for (const auto& record : facts.presetController->presets)
        {
            // A record of another source kind counts in neither total.
            factory += record.sourceKind == presetSourceFactory ? 1 : 0;
            user += record.sourceKind == presetSourceUser ? 1 : 0;
        }
    map["numFactoryPresets"] = juce::String(factory);
    map["numUserPresets"] = juce::String(user);
    map["prefsTest"] = preferencesSelfTest(facts.preferences) ? "Passed" : "Failed";
    // The popup form of compose reads none of the keys set below, so a quick map is enough for the
    // panel.
    if (quick)
        return;

    // Declared outside the choice below so that the reference stays valid to the end of the
    // function.
    const RivetSystemInfo runningSystem;
    const RivetSystemInfo& system = facts.systemInfo != nullptr ? *facts.systemInfo : runningSystem;
    map["daw"] = str(system.hostApplicationDescription());
    map["setting"] = facts.processor != nullptr ? RivetPresetUrl::getPresetUrl(*facts.processor) : juce::String();
    map["model"] = str(system.hardwareModel());
    map["os"] = str(system.operatingSystem());
    map["processor"] = str(system.processorBrand());
    map["cores"] = juce::String(system.physicalCores());

    std::string lines;
    if (facts.userPrefs != nullptr)
    {
        std::vector<const PrefBase*> prefs;
        // Looks up ids 0 to 10 and skips those without a registry entry. A preference with a
        // higher id appears only once this bound is raised.
        for (int id = 0; id <= 10; ++id)
            if (const auto it = facts.userPrefs->registry.find(Prefs(id)); it != facts.userPrefs->registry.end())
                prefs.push_back(it->second);
        std::sort(prefs.begin(), prefs.end(),
                  [](const PrefBase* a, const PrefBase* b) { return a->displayName() < b->displayName(); });
        for (const PrefBase* p : prefs)
            lines += p->displayName() + ": " + p->currentValueName() + "\n";
    }
    map["preferences"] = str(lines);

    // Files that are there but not used: the report says why, so nobody wonders where settings went.
    juce::String unread, unwritten;
    // One domain can add up to three lines: its problem and its damage go to unread, a failed
    // write to unwritten.
    for (const std::string& domain : {makePreferenceDomain(""), makePreferenceDomain("0002")})
    {
        if (const std::string problem = preferenceStoreProblem(domain); !problem.empty())
            unread += str(problem) + "\n";
        if (const std::string damage = preferenceStoreDamage(domain); !damage.empty())
            unread += str(damage) + "\n";
        if (const auto failure = preferenceWriteFailure(domain); !failure.written())
            unwritten += str(tnw::platform::prefFileForDomain(domain)) + ": " + str(failure.detail()) + "\n";
    }
    if (facts.presetController != nullptr)
        for (const juce::String& problem : facts.presetController->loadProblems)
            unread += problem + "\n";
    // These two keys exist only with text in them, because compose prints each section when its
    // key is present.
    if (unread.isNotEmpty())
        map["filesNotRead"] = unread;
    if (unwritten.isNotEmpty())
        map["filesNotWritten"] = unwritten;
}

/// The panel's runs in the interface language (a line's break kept): labels, headings, the hint and
/// the few values that are words. The report copied to the clipboard stays English, for support.
/// Read right to left, a label's colon is followed by a right-to-left mark: the colon then closes
/// the label even where the label ends and the value begins in Latin letters ("DSP: No audio"
/// would otherwise read as one left-to-right phrase).
void translatePanelRuns(std::vector<TextRun>& runs)
{
    const bool rightToLeft = RivetInterfaceText::rightToLeft();
    for (auto& run : runs)
    {
        const bool line = run.text.endsWith("\n");
        // The break comes off before the lookup, so a heading is translated by its bare text, and
        // goes back on afterwards. A run that is only a break is left as it is.
        const juce::String text = line ? run.text.dropLastCharacters(1) : run.text;
        if (text.isEmpty())
            continue;
        juce::String own = RivetInterfaceText::tr(text);
        // The trailing space is removed and added again after the mark, so that the mark directly
        // follows the colon.
        if (rightToLeft && own.endsWith(": "))
            own = own.dropLastCharacters(1) + juce::String(juce::CharPointer_UTF8("\xe2\x80\x8f ")); // U+200F
        run.text = own + (line ? "\n" : "");
    }
}

void addHeading(std::vector<TextRun>& runs, const juce::String& text)
{
    runs.push_back({text + "\n", styles().heading});
}

void addField(std::vector<TextRun>& runs, const juce::String& label, const juce::String& value)
{
    runs.push_back({label, styles().base});
    runs.push_back({value, styles().value});
    runs.push_back({"\n", styles().base});
}

// The map is taken by value: the operator[] lookups below need a mutable map, and the panel's own
// map stays as it was for the next paint.
void compose(std::vector<TextRun>& runs, Map map, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
             bool popup)
{
    runs.clear();
    auto get = [&map](const char* key) -> juce::String {
        const auto it = map.find(key);
        return it != map.end() ? it->second : juce::String("?");
    };
    // A measured load wins over the idle flag, which counts only while there is no percentage. A
    // null record keeps "Loading...".
    juce::String dspText = "Loading...", gpuText = "Loading...";
    if (const auto p = percentOf(dsp))
        dspText = fixed(double(*p), 1) + "%";
    else if (dsp != nullptr && dsp->idle.load())
        dspText = "No audio";
    if (const auto p = percentOf(gpu))
    {
        // Rounded down: 12.9 shows as 12%, and anything from 0 to just below 1 as "< 1%".
        const double f = std::floor(double(*p));
        gpuText = f < 1.0 ? juce::String("< 1%") : fixed(f, 0) + "%";
    }

    const juce::String heading = str(productName()) + " Info";
    addHeading(runs, popup ? heading : "# " + heading);
    addField(runs, "Architecture: ", get("architecture"));
    addField(runs, "Build: ", buildId());
    addField(runs, "Channels: ", get("channels"));
    addField(runs, "DSP Usage: ", dspText);
    addField(runs, "GPU Usage: ", gpuText);
    if (!popup)
        addField(runs, "DAW: ", get("daw"));
    addField(runs, "Format: ", get("format"));
    addField(runs, "HiDPI: ", get("scale") + "x");
    // The milliseconds need both numbers, so the line is left out when either is missing instead
    // of showing "?".
    if (map.count("sampleRate") != 0 && map.count("latency") != 0)
    {
        runs.push_back({"Latency: ", styles().base});
        runs.push_back({map["latency"], styles().value});
        runs.push_back({" (" + latencyMilliseconds(map["latency"], map["sampleRate"]) + " ms)", styles().note});
        runs.push_back({"\n", styles().base});
    }
    addField(runs, "Max Buffer Size: ", get("bufferSize"));
    if (!popup)
        addField(runs, "Presets: ", get("numFactoryPresets") + " (Factory), " + get("numUserPresets") + " (User)");
    addField(runs, "Version: ", get("version"));
    // The popup form ends here and is the only one translated. Several fields below need keys that
    // a quick collection does not set.
    if (popup)
    {
        runs.push_back({"Click to Copy to Clipboard", styles().hint});
        translatePanelRuns(runs);
        return;
    }
    addField(runs, "Sample Rate: ", get("sampleRate") + " kHz");
    addField(runs, "Settings: ", get("setting"));
    runs.push_back({"\n", styles().base});
    addHeading(runs, "### System Info");
    addField(runs, "Model: ", get("model"));
    addField(runs, "OS: ", get("os"));
    addField(runs, "Processor: ", get("processor"));
    addField(runs, "Processor Cores: ", get("cores"));
    runs.push_back({"\n", styles().base});
    addHeading(runs, "### Preferences");
    runs.push_back({get("preferences"), styles().base});
    runs.push_back({"\n", styles().base});
    if (map.count("filesNotRead") != 0)
    {
        addHeading(runs, "### Files Not Read (kept as they are)");
        runs.push_back({map["filesNotRead"], styles().base});
        runs.push_back({"\n", styles().base});
    }
    if (map.count("filesNotWritten") != 0)
    {
        addHeading(runs, "### Files Not Written (kept as they were)");
        runs.push_back({map["filesNotWritten"], styles().base});
        runs.push_back({"\n", styles().base});
    }
    addHeading(runs, "### Tests");
    addField(runs, "Prefs Test: ", get("prefsTest"));
}

// Collects the full map afresh, then updates the loads before composing, so that the GPU figure
// covers the time up to now. The measurements are not restarted.
juce::String clipboardText(const EditorFacts& facts, const std::shared_ptr<Usage>& dsp,
                           const std::shared_ptr<Usage>& gpu)
{
    Map map;
    collect(map, facts, false);
    updateLoads(dsp, gpu, std::chrono::steady_clock::now());
    std::vector<TextRun> runs;
    compose(runs, std::move(map), dsp, gpu, false);
    juce::String text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

// ---- the panel -----------------------------------------------------------------------------------

namespace
{
/// Appends `text` in `style` to the last paragraph, starting a new one when the alignment changes.
void appendStyledParagraph(std::vector<juce::RivetParagraph>& paragraphs, std::optional<int>& alignment,
                           const std::string& text, const juce::RivetTextStyle& style)
{
    // A last paragraph that is still empty is reused, as a blank one would get its own separator
    // in drawContent.
    if (!alignment.has_value() || *alignment != style.alignment)
        if (paragraphs.empty() || !paragraphs.back().empty)
        {
            paragraphs.emplace_back();
            paragraphs.back().reset(false);
        }
    // Leaves alignment untouched, so the next run is still compared with the last text really
    // added.
    if (text.empty())
        return;
    paragraphs.back().addText(text, style);
    alignment = style.alignment;
}

float heightOf(const juce::RivetParagraph& p)
{
    const auto h = p.height();
    return h.isValid() ? h.get() : 0.0f;
}
} // namespace

TextCaches::TextCaches(Map quickMap, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                       std::function<void()> onClick)
    : map(std::move(quickMap)),
      dspUsage(dsp),
      gpuUsage(gpu),
      callback(std::move(onClick))
{
}

TextCaches::~TextCaches() = default;

void TextCaches::buildParagraphs(std::vector<juce::RivetParagraph>& paragraphs, uint32_t colour) const
{
    std::optional<int> alignment;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        // Works on copies, so the stored runs keep their line ends and colours and can be built
        // again in another colour.
        std::string text = runs[i].text.toStdString();
        // The last run before an alignment change loses its final line end, so no paragraph ends
        // in an empty line.
        if (i + 1 == runs.size() || runs[i + 1].style.alignment != runs[i].style.alignment)
            if (const auto last = text.rfind('\n'); last != std::string::npos)
                text.erase(last);
        juce::RivetTextStyle style = runs[i].style;
        style.colour = colour;
        appendStyledParagraph(paragraphs, alignment, text, style);
    }
}

void TextCaches::mouseDown(const juce::MouseEvent& e)
{
    // Called unchecked, so the panel must be given a real function: an empty std::function would
    // throw. Painting does not clear copied, so the confirmation stays once it is shown.
    callback();
    copied = true;
    repaint();
    if (auto* parent = getParentComponent())
        parent->mouseDown(e.getEventRelativeTo(parent));
}

void TextCaches::paint(juce::Graphics& g)
{
    // The panel holds the records weakly, so they may go away while the menu is open. lock() then
    // gives null, which updateLoads skips and compose shows as "Loading...". The loads are updated
    // first so that the composed texts are current.
    updateLoads(dspUsage.lock(), gpuUsage.lock(), clock());
    compose(runs, map, dspUsage.lock(), gpuUsage.lock(), true);
    juce::paintSkiaIntoGraphics(
        g, [this](SkCanvas* canvas) { drawContent(canvas); },
        juce::Rectangle<float>(0, 0, float(getWidth()), float(getHeight())));
}

void TextCaches::drawContent(SkCanvas* canvas)
{
    const float W = float(getWidth()), H = float(getHeight());
    const uint32_t c = findColour(juce::PopupMenu::textColourId).getARGB();
    if (copied)
    {
        SkPaint fill;
        // Keeps the theme's red, green and blue and sets the alpha to 0xe6, 230 of 255 or about 90
        // %.
        fill.setColor((findColour(juce::PopupMenu::backgroundColourId).getARGB() & 0xffffffu) | 0xe6000000u);
        canvas->drawRect(SkRect::MakeXYWH(0, 0, W, H), fill);
        juce::RivetParagraph p;
        p.reset(false);
        p.addText(RivetInterfaceText::tr("Diagnostics copied to clipboard").toStdString(),
                  juce::makeFont(1, c, 1, 0xff111111u, 0, 18.0f));
        p.layout(W - 20);
        p.paintAligned(canvas, 1, 1, SkRect::MakeXYWH(0, 0, W, H));
        return;
    }
    // Once a second only the load texts change, and usually not even they: shaping and laying out
    // the paragraphs again is the expensive part, so they are kept while the texts and colour stay.
    juce::String key = juce::String::toHexString(int(c));
    for (const auto& run : runs)
        key << '|' << run.style.alignment << run.style.fontId << run.text;
    if (key != paragraphKey)
    {
        // Cleared first because buildParagraphs appends to the vector it is given.
        paragraphCache.clear();
        buildParagraphs(paragraphCache, c);
        for (auto& p : paragraphCache)
            p.layout(layoutWidth);
        paragraphKey = key;
    }
    auto& paragraphs = paragraphCache;
    if (paragraphs.empty())
        return;
    canvas->save();
    // The same spacing as in getPopupMenu, which must change together with it. With paragraphs 20,
    // 200 and 16 high, the separators fall at 24 and 232 and the paragraphs start at 0, 28 and
    // 236. The last ends at 252, and with the shift by 4 at 256, the panel's height.
    canvas->translate(4, 4);
    float y = heightOf(paragraphs[0]);
    paragraphs[0].paintAligned(canvas, 1, 1, SkRect::MakeLTRB(0, 0, W - 4, y));
    SkPaint line;
    line.setAntiAlias(true);
    line.setStyle(SkPaint::kStroke_Style);
    line.setStrokeWidth(1);
    // The text colour at alpha 0x26, 38 of 255 or about 15 %.
    line.setColor((c & 0xffffffu) | 0x26000000u);
    for (size_t i = 1; i < paragraphs.size(); ++i)
    {
        canvas->drawLine(0, y + 4, W - 8, y + 4, line);
        y += 8;
        const float h = heightOf(paragraphs[i]);
        paragraphs[i].paintAligned(canvas, 1, 1, SkRect::MakeLTRB(0, y, W - 4, y + h));
        y += h;
    }
    canvas->restore();
}

namespace
{
std::int64_t nanosecondsOf(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
} // namespace

void restartLoads(const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                  std::chrono::steady_clock::time_point now)
{
    for (const auto& usage : {dsp, gpu})
        if (usage != nullptr)
        {
            usage->enabled.store(true);
            // A negative load hides the previous percentage from percentOf and is also what lets
            // updateLoads set the idle flag.
            usage->load.store(-1.0f);
            usage->idle.store(false);
            usage->busyNanoseconds.store(0);
            // At least 1, because updateLoads takes a start of 0 as "never started".
            usage->restartedAt.store(std::max<std::int64_t>(nanosecondsOf(now), 1));
        }
}

void updateLoads(const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                 std::chrono::steady_clock::time_point now)
{
    constexpr std::int64_t settleNanoseconds = 500'000'000, idleNanoseconds = 1'000'000'000;
    const std::int64_t t = nanosecondsOf(now);
    // The load is an average since the restart: 50 ms of busy time after 2 s gives 100 * 50 / 2000
    // = 2.5. Until half a second has passed the stored value stays as it is, which also keeps a
    // zero or tiny elapsed time out of the division.
    if (gpu != nullptr && gpu->restartedAt.load() != 0)
    {
        const std::int64_t elapsed = t - gpu->restartedAt.load();
        if (elapsed >= settleNanoseconds)
            gpu->load.store(float(100.0 * double(gpu->busyNanoseconds.load()) / double(elapsed)));
    }
    // Idle is set only while no load has been published. It is not cleared here, but a percentage
    // that arrives later still takes precedence in compose.
    if (dsp != nullptr && dsp->restartedAt.load() != 0 && dsp->load.load() < 0.0f
        && t - dsp->restartedAt.load() >= idleNanoseconds)
        dsp->idle.store(true);
}

juce::PopupMenu getPopupMenu(Map quickMap, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu,
                             juce::LookAndFeel& lookAndFeel, std::function<void()> onClick)
{
    auto panel = std::make_unique<TextCaches>(std::move(quickMap), dsp, gpu, std::move(onClick));
    panel->setLookAndFeel(&lookAndFeel);
    // Filled before restartLoads discards the old percentages, so the panel is measured with those
    // texts if there were any.
    compose(panel->runs, panel->map, dsp, gpu, true);

    // Restart both measurements: the panel shows "Loading..." until a fresh value arrives.
    restartLoads(dsp, gpu, std::chrono::steady_clock::now());

    // The size is fixed now, from the texts as they read when the menu opens.
    std::vector<juce::RivetParagraph> paragraphs;
    panel->buildParagraphs(paragraphs, 0xff000000u);
    float w = 0, h = 0;
    for (auto& p : paragraphs)
    {
        // Wide enough that shorter lines do not wrap, so getLongestLine gives their natural width.
        p.layout(1000);
        if (h != 0)
            h += 8;
        // A paragraph without a laid-out object adds no width.
        w = std::max(w, p.paragraph != nullptr ? p.paragraph->getLongestLine() : 0.0f);
        h += heightOf(p);
    }
    // Leaves 20 beyond the longest line. The size adds the 4 by which drawContent shifts its
    // content: a longest line of 200.6 gives a layout width of 220.6 and a panel 224 wide.
    panel->layoutWidth = w + 20;
    panel->contentHeight = h;
    panel->setSize(int(w + 20) + 4, int(h) + 4);
    panel->setVisible(true);

    // The item takes over the panel, and the local pointer is empty from here on, so everything
    // set on the panel has to come before.
    auto item = std::make_unique<juce::RivetPopupMenu::CustomComponent>(std::move(panel), 850);
    juce::PopupMenu menu;
    menu.addCustomItem(popupItemId, std::move(item), nullptr, juce::String());
    return menu;
}
} // namespace RivetDiagnostic
