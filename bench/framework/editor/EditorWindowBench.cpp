// The editor window on a processor, on the X display (xvfb-run: Mesa's llvmpipe), in wall-clock
// time, each figure against its target (medians of ten unless said otherwise):
// - BM_EditorOpenAndClose: construction at most 120 ms; from the start of construction to the first
//   composited frame at most 500 ms; close at most 80 ms. Argument 0 opens the editor ten times on
//   one processor (a window closed and opened again), 1 on a new processor each time (the first
//   editor of a plug-in instance, which also reads the drawing description).
// - BM_EditorFrames: 60 frames per second for 10 s with the real DSP host fed -14 dBFS pink noise by a
//   host thread, the advanced pane open: renderOpenGL's median at most 6 ms and its 99th percentile
//   at most 14 ms at 100 % (argument 100), its median at most 12 ms at 200 % (argument 200); the
//   message-thread tick's median at most 1 ms and its 99th percentile at most 3 ms. Beside the
//   wall-clock figures: the render and message threads' own CPU time, the editor's CPU time per
//   frame over the whole process (Mesa's rasteriser threads do most of the drawing) and the DSP's
//   share of a core, which move far less with other work on the machine.
// - BM_EditorCost: the editor at rest and moving as a share of one core, the whole process pinned to
//   one core, the median of five rounds of 2 s after 3 s of settling: open and left alone with no
//   audio, at most 3 % for the whole process (argument 0); with a host playing silence, for information (1); with the meters
//   moving on pink noise at 100 %, at most 30 % for everything but the host's audio thread, with a
//   frame at every tick of the timer but at most 5 % of them (2); the same at 200 %, for
//   information (3); open and left alone at 200 %, for information (4). BM_EmptyWindowCost: for comparison, the same window with an empty component
//   whose 16 ms timer does nothing (JUCE's own floor beneath the idle editor), for information.
// - BM_EditorScreenCost: the whole process's share of one core, its threads on every core, the
//   median of five rounds of 2 s after 3 s of settling: a control focused (its ring marching) with
//   no audio at most 3 % at 100 % and at 200 % (arguments 0, 1); the meters moving on pink noise at
//   most 8 % at 100 % (2) and 12 % at 200 % (3), the host's audio thread included.
// - BM_EditorResidentGrowth: the resident size after twenty opens and closes at most 4 MB above the
//   size after the first.
// - BM_ContextMenuBuild: building the context menu for a control (argument 0, Input Gain) and for
//   the background (1) at most 2 ms each (the right-click with JUCE's menu window is given beside it).
// - BM_DiagnosticsMenuBuild: the diagnostics menu (the quick collection with its preferences write
//   and read, and the panel) at most 25 ms.
// - BM_ModalSwitchBrowserToSave: from the preset browser to the Save dialog (the values, the URL, the
//   dialog and its layout) at most 10 ms.
// Other work on the machine inflates wall-clock figures: run them on a quiet machine, more than once.
//
// The preferences and preset files go to a scratch folder: main points HOME and XDG_CONFIG_HOME
// there before anything reads them; the factory presets lie beside the program, where a plug-in
// bundle keeps them.
#include "product/defs/TNWParameterTable.h"

#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/presets/RivetPresetView.h"

#include "plugin/RivetPublicDSPHost.h"
#include "plugin/view/TNW0002RivetSketch.h"

#include "bench/framework/editor/EditorBenchSupport.h"
#include "bench/support/TargetReport.h"
#include "tests/support/EditorTestAccess.h"

#include <juce_opengl/juce_opengl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace juce;
using namespace editorbench;
using benchsupport::median;
using benchsupport::quantile;
using benchsupport::reportFigure;
using benchsupport::reportTarget;

namespace
{
constexpr int repetitions = 10;

bool requireDisplay(benchmark::State& state)
{
    if (displayReady())
        return true;
    state.SkipWithError("no X display: run under xvfb-run (tools/bench.sh does)");
    return false;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void BM_EditorOpenAndClose(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    const bool newProcessorEachTime = state.range(0) != 0;
    const std::string run =
        newProcessorEachTime ? "EditorOpenAndClose/new processor" : "EditorOpenAndClose/same processor";
    openingPreferences(100);
    HostWindow window;
    std::unique_ptr<RivetAudioProcessor> processor;
    std::vector<double> construction, firstFrame, close;
    bool drew = true;
    for (auto _ : state)
    {
        for (int i = 0; i < repetitions; ++i)
        {
            if (processor == nullptr || newProcessorEachTime)
            {
                processor.reset();
                processor = std::make_unique<RivetAudioProcessor>(makePublicDSPHost);
            }
            const auto start = Clock::now();
            auto editor = std::make_unique<RivetAudioProcessorEditor>(*processor);
            const auto constructed = Clock::now();
            window.show(*editor);
            drew = pumpUntilFirstFrame(*editor) && drew;
            const auto drawn = Clock::now();
            MessageLoopPump::runFor(200); // a few frames: the window as a user leaves it
            const auto closing = Clock::now();
            editor.reset(); // as the plug-in wrappers close it: deleted inside the host's window
            const auto closed = Clock::now();
            MessageLoopPump::runFor(50);
            construction.push_back(msBetween(start, constructed));
            firstFrame.push_back(msBetween(start, drawn));
            close.push_back(msBetween(closing, closed));
        }
    }
    state.counters["first_construction_ms"] = construction.front();
    state.counters["first_frame_first_ms"] = firstFrame.front();
    reportTarget(state, run, "construction_ms", median(construction), 120.0, "ms");
    reportTarget(state, run, "first_frame_ms", median(firstFrame), 500.0, "ms");
    reportTarget(state, run, "close_ms", median(close), 80.0, "ms");
    if (!drew)
        state.SkipWithError("an editor drew no frame within 10 s");
}
BENCHMARK(BM_EditorOpenAndClose)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Frames

/// CPU time of the calling thread (its own work, without waits and preemption).
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

/// The editor's own frame routine timed on the render thread: the benchmark puts itself between the
/// context and the editor's renderer.
class TimedRenderer : public OpenGLRenderer
{
public:
    explicit TimedRenderer(RivetAudioProcessorEditor& e) : editorRenderer(editorParts(e).renderer)
    {
        wallMs.resize(capacity);
        cpuMs.resize(capacity);
    }

    void newOpenGLContextCreated() override { editorRenderer.newOpenGLContextCreated(); }
    void openGLContextClosing() override { editorRenderer.openGLContextClosing(); }
    void renderOpenGL() override
    {
        const double cpu0 = threadCpuMs();
        const auto t0 = Clock::now();
        editorRenderer.renderOpenGL();
        const double wall = msBetween(t0, Clock::now());
        const double cpu = threadCpuMs() - cpu0;
        if (recording.load())
            if (const size_t n = count.load(); n < capacity)
            {
                wallMs[n] = wall;
                cpuMs[n] = cpu;
                count.store(n + 1);
            }
    }

    std::vector<double> wallFrames() const { return {wallMs.begin(), wallMs.begin() + long(count.load())}; }
    std::vector<double> cpuFrames() const { return {cpuMs.begin(), cpuMs.begin() + long(count.load())}; }

    std::atomic<bool> recording{false};

private:
    static constexpr size_t capacity = 4096;
    OpenGLRenderer& editorRenderer;
    std::vector<double> wallMs, cpuMs;
    std::atomic<size_t> count{0};
};

/// The editor's 16 ms tick driven and timed here instead of by its own timer (same thread, same
/// period), for the same private-base reason.
class TimedTick : public Timer
{
public:
    explicit TimedTick(RivetAudioProcessorEditor& e) : editorTimer(*(Timer*)(&e)) // NOLINT
    {
        editorTimer.stopTimer();
        ticks.reserve(4096);
        startTimer(16);
    }
    ~TimedTick() override { stopTimer(); }

    void timerCallback() override
    {
        const double cpu0 = threadCpuMs();
        const auto t0 = Clock::now();
        editorTimer.timerCallback();
        if (recording)
        {
            ticks.push_back(msBetween(t0, Clock::now()));
            cpuTicks.push_back(threadCpuMs() - cpu0);
        }
    }

    bool recording = false;
    std::vector<double> ticks, cpuTicks;

private:
    Timer& editorTimer;
};

/// How far the input meter stands above its floor (0 without a product sketch yet).
float inputMeterRise(RivetAudioProcessorEditor& editor)
{
    const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
    auto* view = dynamic_cast<TNW0002RivetSketch*>(editorParts(editor).sketch.sketch.get());
    return view != nullptr ? view->inputMeter->targetLevel - view->inputMeter->levelMin : 0.0f;
}

void BM_EditorFrames(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    const int percent = int(state.range(0));
    const std::string run = "EditorFrames/" + std::to_string(percent) + " %";
    openingPreferences(percent);
    RivetAudioProcessor processor{makePublicDSPHost};
    processor.pluginState.element.setAttribute("AdvancedPaneOpen", "1");
    AudioFeed feed(processor);
    HostWindow window;
    auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
    TimedRenderer renderer(*editor);
    editorParts(*editor).openGLContext.detach();
    editorParts(*editor).openGLContext.setRenderer(&renderer);
    editorParts(*editor).openGLContext.attachTo(*editor);
    TimedTick tick(*editor);
    window.show(*editor);
    if (!pumpUntilFirstFrame(*editor))
    {
        state.SkipWithError("the editor drew no frame within 10 s");
        return;
    }
    double seconds = 0.0, processCpu = 0.0, audioCpu = 0.0;
    for (auto _ : state)
    {
        MessageLoopPump::runFor(1500); // the sketch built, the background drawn, the meters running
        renderer.recording = true;
        tick.recording = true;
        const auto start = Clock::now();
        const double cpuStart = processCpuMs(), audioStart = feed.threadCpuMs();
        MessageLoopPump::runFor(10000);
        seconds = msBetween(start, Clock::now()) * 1e-3;
        processCpu = processCpuMs() - cpuStart;
        audioCpu = feed.threadCpuMs() - audioStart;
        renderer.recording = false;
        tick.recording = false;
    }
    const std::vector<double> frames = renderer.wallFrames();
    state.counters["fps"] = double(frames.size()) / seconds;
    // The process's CPU time per frame without the host thread's: Mesa's rasteriser threads and the
    // render and message threads. Unlike the wall-clock figures it hardly moves with other work on
    // the machine. The host thread's DSP is given as its share of one core.
    state.counters["editor_cpu_ms_per_frame"] = frames.empty() ? 0.0 : (processCpu - audioCpu) / double(frames.size());
    state.counters["dsp_core_share"] = audioCpu / (seconds * 1e3);
    state.counters["render_cpu_median_ms"] = median(renderer.cpuFrames());
    state.counters["render_cpu_p99_ms"] = quantile(renderer.cpuFrames(), 0.99);
    state.counters["tick_cpu_p99_ms"] = quantile(tick.cpuTicks, 0.99);
    state.counters["meters_moving"] = inputMeterRise(*editor) > 0.0f ? 1.0 : 0.0;
    state.counters["width"] = editor->getWidth();
    reportTarget(state, run, "render_median_ms", median(frames), percent >= 200 ? 12.0 : 6.0, "ms");
    if (percent < 200)
        reportTarget(state, run, "render_p99_ms", quantile(frames, 0.99), 14.0, "ms");
    reportTarget(state, run, "tick_median_ms", median(tick.ticks), 1.0, "ms");
    reportTarget(state, run, "tick_p99_ms", quantile(tick.ticks, 0.99), 3.0, "ms");
    editor.reset();
    openingPreferences(100);
}
BENCHMARK(BM_EditorFrames)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// Idle and moving editors as a share of one core

/// What the host does while the editor is open.
enum class HostLoad
{
    none,    ///< prepared, no audio: a host that stopped processing
    silence, ///< blocks of silence: a host whose transport stands still
    noise    ///< pink noise at -14 dBFS: the meters move
};

/// The processor as the host leaves it: prepared with no audio, or fed blocks from a thread.
std::unique_ptr<AudioFeed> startHost(RivetAudioProcessor& processor, HostLoad load)
{
    if (load != HostLoad::none)
        return std::make_unique<AudioFeed>(processor, load == HostLoad::silence);
    processor.setPlayConfigDetails(2, 2, AudioFeed::sampleRate, AudioFeed::blockSize);
    processor.prepareToPlay(AudioFeed::sampleRate, AudioFeed::blockSize);
    return nullptr;
}

struct IdleCase
{
    const char* name;
    int percent;
    HostLoad load;
};

/// The process's share of one core (percent) in rounds of 2 s, and the same without the host's
/// audio thread (`feed`, when there is one): a burst of other work on the machine inflates one
/// round, not the figure, which is the median round (the least one is printed beside it).
struct ShareRounds
{
    static constexpr int rounds = 5;
    std::vector<double> process, editor;
    double seconds = 0.0;
};

ShareRounds measureShareRounds(const AudioFeed* feed)
{
    ShareRounds shares;
    for (int round = 0; round < ShareRounds::rounds; ++round)
    {
        const double cpu0 = processCpuMs(), audio0 = feed != nullptr ? feed->threadCpuMs() : 0.0;
        const auto start = Clock::now();
        MessageLoopPump::runBlockingFor(2000);
        const double seconds = msBetween(start, Clock::now()) * 1e-3;
        const double cpu = processCpuMs() - cpu0;
        const double audio = feed != nullptr ? feed->threadCpuMs() - audio0 : 0.0;
        shares.process.push_back(cpu / (seconds * 10.0));
        shares.editor.push_back((cpu - audio) / (seconds * 10.0));
        shares.seconds += seconds;
    }
    return shares;
}

std::string leastOf(const std::vector<double>& shares)
{
    char text[64];
    std::snprintf(text, sizeof text, "median of %d rounds; the least %.3f %%", ShareRounds::rounds,
                  *std::min_element(shares.begin(), shares.end()));
    return text;
}

constexpr IdleCase idleCases[] = {
    {"EditorCost/idle, no audio, 100 %", 100, HostLoad::none},
    {"EditorCost/silence playing, 100 %", 100, HostLoad::silence},
    {"EditorCost/meters moving, 100 %", 100, HostLoad::noise},
    {"EditorCost/meters moving, 200 %", 200, HostLoad::noise},
    {"EditorCost/idle, no audio, 200 %", 200, HostLoad::none},
};

void BM_EditorCost(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    const IdleCase& c = idleCases[state.range(0)];
    openingPreferences(c.percent);
    RivetAudioProcessor processor{makePublicDSPHost};
    const std::unique_ptr<AudioFeed> feed = startHost(processor, c.load);
    HostWindow window;
    auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
    window.show(*editor);
    if (!pumpUntilFirstFrame(*editor))
    {
        state.SkipWithError("the editor drew no frame within 10 s");
        return;
    }
    ShareRounds shares;
    double audioCpu = 0.0;
    int frames = 0, ticks = 0, partial = 0, unchanged = 0;
    for (auto _ : state)
    {
        // The first frames, the gain-reduction trace grown in, the meters at rest or running; the
        // message loop sleeps between events, as a host's does.
        MessageLoopPump::runBlockingFor(3000);
        const PinnedProcess pinned;
        const int frames0 = editorParts(*editor).counts.framesDrawn.load(),
                  ticks0 = editorParts(*editor).counts.snapshotsPublished.load();
        const int partial0 = editorParts(*editor).counts.partialFrames.load(),
                  unchanged0 = editorParts(*editor).counts.unchangedFrames.load();
        const double audio0 = feed != nullptr ? feed->threadCpuMs() : 0.0;
        shares = measureShareRounds(feed.get());
        audioCpu = feed != nullptr ? feed->threadCpuMs() - audio0 : 0.0;
        frames = editorParts(*editor).counts.framesDrawn.load() - frames0;
        ticks = editorParts(*editor).counts.snapshotsPublished.load() - ticks0;
        partial = editorParts(*editor).counts.partialFrames.load() - partial0;
        unchanged = editorParts(*editor).counts.unchangedFrames.load() - unchanged0;
    }
    const double processShare = median(shares.process), editorShare = median(shares.editor);
    const double seconds = shares.seconds;
    state.counters["fps"] = double(frames) / seconds;
    state.counters["ticks_per_s"] = double(ticks) / seconds;
    // Of the frames: those that redrew only the changed elements, and those that found nothing new.
    state.counters["partial_frames_pct"] = frames > 0 ? 100.0 * partial / frames : 0.0;
    state.counters["unchanged_frames_pct"] = frames > 0 ? 100.0 * unchanged / frames : 0.0;
    state.counters["dsp_core_pct"] = audioCpu / (seconds * 10.0);
    state.counters["meters_moving"] = inputMeterRise(*editor) > 0.0f ? 1.0 : 0.0;
    switch (c.load)
    {
    case HostLoad::none:
        if (c.percent == 100)
            reportTarget(state, c.name, "process_core_pct", processShare, 3.0, "%", leastOf(shares.process));
        else
            reportFigure(state, c.name, "process_core_pct", processShare, "%");
        break;
    case HostLoad::silence:
        reportFigure(state, c.name, "process_core_pct", processShare, "%");
        reportFigure(state, c.name, "fps", double(frames) / seconds, "fps");
        break;
    case HostLoad::noise:
        // The editor's share: the whole process but the host's audio thread (the DSP's own cost).
        if (c.percent == 100)
        {
            reportTarget(state, c.name, "editor_core_pct", editorShare, 30.0, "%", leastOf(shares.editor));
            // As smooth as before: a frame at every tick of the timer while the meters move.
            reportTarget(state, c.name, "ticks_without_frame_pct",
                         ticks > 0 ? 100.0 * double(std::max(ticks - frames, 0)) / double(ticks) : 100.0, 5.0, "%");
        }
        else
            reportFigure(state, c.name, "editor_core_pct", editorShare, "%");
        reportFigure(state, c.name, "process_core_pct", processShare, "%");
        reportFigure(state, c.name, "fps", double(frames) / seconds, "fps");
        break;
    }
    editor.reset();
    openingPreferences(100);
}
BENCHMARK(BM_EditorCost)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond);

/// What BM_EditorScreenCost measures.
struct ScreenCase
{
    const char* name;
    int percent;
    bool meters;   ///< pink noise moves the meters; else no audio and a control focused (its ring marching)
    double target; ///< the whole process's share of one core, percent
};

constexpr ScreenCase screenCases[] = {
    {"EditorScreenCost/focus ring at rest, 100 %", 100, false, 3.0},
    {"EditorScreenCost/focus ring at rest, 200 %", 200, false, 3.0},
    {"EditorScreenCost/meters moving, 100 %", 100, true, 8.0},
    {"EditorScreenCost/meters moving, 200 %", 200, true, 12.0},
};

/// The editor as a user leaves it after a click, and with the meters moving: the whole process's CPU
/// time (every thread: the host's audio thread, the message and render threads, Mesa's rasteriser
/// threads) as a share of one core, the threads free to run on every core as in a host, the median
/// of five rounds of 2 s after 3 s of settling. A focused control's ring marches at every frame, so
/// both cases draw at every tick of the timer: what a frame draws and copies to the screen is what
/// they cost.
void BM_EditorScreenCost(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    const ScreenCase& c = screenCases[state.range(0)];
    openingPreferences(c.percent);
    RivetAudioProcessor processor{makePublicDSPHost};
    const std::unique_ptr<AudioFeed> feed = startHost(processor, c.meters ? HostLoad::noise : HostLoad::none);
    HostWindow window;
    auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
    window.show(*editor);
    if (!pumpUntilFirstFrame(*editor))
    {
        state.SkipWithError("the editor drew no frame within 10 s");
        return;
    }
    if (!c.meters)
    {
        // Input Gain focused, as a click on it leaves it (the window manager hands the focus over in
        // its own time: asked again until it came).
        editor->toFront(true);
        RivetControl& input = *editorParts(*editor).controls.at(param::inputGain);
        MessageLoopPump::until(
            [&] {
                if (!input.hasKeyboardFocus(false))
                    input.grabKeyboardFocus();
                return editorParts(*editor).focusRing->currentRecord() != nullptr;
            },
            10000);
    }
    ShareRounds shares;
    int frames = 0, partial = 0;
    for (auto _ : state)
    {
        MessageLoopPump::runBlockingFor(3000);
        const int frames0 = editorParts(*editor).counts.framesDrawn.load(),
                  partial0 = editorParts(*editor).counts.partialFrames.load();
        shares = measureShareRounds(feed.get());
        frames = editorParts(*editor).counts.framesDrawn.load() - frames0;
        partial = editorParts(*editor).counts.partialFrames.load() - partial0;
    }
    state.counters["fps"] = double(frames) / shares.seconds;
    state.counters["partial_frames_pct"] = frames > 0 ? 100.0 * partial / frames : 0.0;
    state.counters["ring_shown"] = editorParts(*editor).focusRing->currentRecord() != nullptr ? 1.0 : 0.0;
    state.counters["meters_moving"] = inputMeterRise(*editor) > 0.0f ? 1.0 : 0.0;
    reportTarget(state, c.name, "process_core_pct", median(shares.process), c.target, "%", leastOf(shares.process));
    if (c.meters)
        reportFigure(state, c.name, "without_host_audio_thread_core_pct", median(shares.editor), "%");
    reportFigure(state, c.name, "fps", double(frames) / shares.seconds, "fps");
    editor.reset();
    openingPreferences(100);
}
BENCHMARK(BM_EditorScreenCost)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

/// The floor beneath the idle editor, for comparison: the same host window holding an empty component
/// whose 16 ms timer does nothing, that is what JUCE's timer and message machinery and the window's
/// own refresh timer cost any editor with the editor's timer.
void BM_EmptyWindowCost(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    struct Ticking : Component, Timer
    {
        Ticking()
        {
            setSize(457, 402);
            startTimer(16);
        }
        void timerCallback() override {}
    } content;
    HostWindow window;
    window.show(content);
    ShareRounds shares;
    for (auto _ : state)
    {
        MessageLoopPump::runBlockingFor(3000);
        const PinnedProcess pinned;
        shares = measureShareRounds(nullptr);
    }
    reportFigure(state, "EmptyWindowCost/a 16 ms timer, nothing drawn", "process_core_pct", median(shares.process),
                 "%");
}
BENCHMARK(BM_EmptyWindowCost)->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// Memory

void BM_EditorResidentGrowth(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    openingPreferences(100);
    RivetAudioProcessor processor{makePublicDSPHost};
    AudioFeed feed(processor);
    HostWindow window;
    const auto openAndClose = [&] {
        auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
        window.show(*editor);
        pumpUntilFirstFrame(*editor);
        MessageLoopPump::runFor(300); // the sketch and its meters running
        editor.reset();
        MessageLoopPump::runFor(50);
    };
    double afterFirst = 0.0, afterTwenty = 0.0;
    for (auto _ : state)
    {
        openAndClose();
        afterFirst = residentBytes();
        for (int i = 1; i < 20; ++i)
            openAndClose();
        afterTwenty = residentBytes();
    }
    state.counters["resident_after_first_MB"] = afterFirst / 1048576.0;
    reportTarget(state, "EditorResidentGrowth", "growth_MB", (afterTwenty - afterFirst) / 1048576.0, 4.0, "MB");
}
BENCHMARK(BM_EditorResidentGrowth)->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// Menus and modal states

/// An editor on the display at 100 %, pane closed, its first frame drawn.
struct OpenEditor
{
    OpenEditor()
    {
        openingPreferences(100);
        editor = std::make_unique<RivetAudioProcessorEditor>(processor);
        window.show(*editor);
        drawn = pumpUntilFirstFrame(*editor);
        MessageLoopPump::runFor(200);
    }
    ~OpenEditor() { editor.reset(); }

    RivetAudioProcessor processor{makePublicDSPHost};
    HostWindow window;
    std::unique_ptr<RivetAudioProcessorEditor> editor;
    bool drawn = false;
};

/// A point of the content with no control under it.
Point<int> backgroundPoint(RivetAudioProcessorEditor& editor)
{
    for (int y = 10; y < 350; y += 5)
        for (int x = 10; x < 390; x += 5)
        {
            bool free = true;
            for (const auto& c : editorParts(editor).controls)
                if (c != nullptr && c->isShowing()
                    && editorParts(editor).content.getLocalArea(c.get(), c->getLocalBounds()).contains(x, y))
                    free = false;
            if (free)
                return {x, y};
        }
    return {5, 5};
}

void BM_ContextMenuBuild(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    const bool background = state.range(0) != 0;
    OpenEditor open;
    auto& editor = *open.editor;
    const Point<int> where =
        background ? backgroundPoint(editor) : parameterDescriptions().at(1).bounds.getCentre().toInt(); // Input Gain
    std::vector<double> times, shown;
    for (auto _ : state)
        for (int i = 0; i < repetitions; ++i)
        {
            PopupInfo info;
            const auto t0 = Clock::now();
            PopupMenu menu = RivetEditorMenus::buildContextMenu(
                editorParts(editor).menuDispatcher.contextMenuInputs(where, &editorParts(editor).content, info));
            times.push_back(msBetween(t0, Clock::now()));
            benchmark::DoNotOptimize(menu.getNumItems());
            // The whole right-click for comparison: building, and JUCE's menu window on the display.
            const auto t1 = Clock::now();
            editorParts(editor).menuDispatcher.showContextMenu(where, &editorParts(editor).content);
            shown.push_back(msBetween(t1, Clock::now()));
            PopupMenu::dismissAllActiveMenus();
            MessageLoopPump::until([&] { return !editor.popupMenuShowing; }, 1000);
            MessageLoopPump::runFor(20);
        }
    state.counters["max_ms"] = quantile(times, 1.0);
    state.counters["built_and_shown_median_ms"] = median(shown);
    reportTarget(state, background ? "ContextMenuBuild/background" : "ContextMenuBuild/Input Gain", "median_ms",
                 median(times), 2.0, "ms");
}
BENCHMARK(BM_ContextMenuBuild)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DiagnosticsMenuBuild(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    OpenEditor open;
    auto& editor = *open.editor;
    std::vector<double> times;
    for (auto _ : state)
        for (int i = 0; i < repetitions; ++i)
        {
            const auto t0 = Clock::now();
            PopupMenu menu = editorParts(editor).menuDispatcher.buildDiagnosticsMenu();
            times.push_back(msBetween(t0, Clock::now()));
            benchmark::DoNotOptimize(menu.getNumItems());
        }
    state.counters["max_ms"] = quantile(times, 1.0);
    reportTarget(state, "DiagnosticsMenuBuild", "median_ms", median(times), 25.0, "ms");
}
BENCHMARK(BM_DiagnosticsMenuBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ModalSwitchBrowserToSave(benchmark::State& state)
{
    if (!requireDisplay(state))
        return;
    OpenEditor open;
    auto& editor = *open.editor;
    if (editorParts(editor).presetView == nullptr)
    {
        state.SkipWithError("the editor has no preset browser");
        return;
    }
    editorParts(editor).modalSurfaces.setState(RivetModalState::PresetBrowser, true, {});
    std::vector<double> times;
    bool switched = true;
    for (auto _ : state)
        for (int i = 0; i < repetitions; ++i)
        {
            const auto t0 = Clock::now();
            editorParts(editor).presetView->openDialog.emit(makeModalSettings(0)); // "Save" in the browser
            times.push_back(msBetween(t0, Clock::now()));
            switched = switched && editor.modalState() == RivetModalState::PresetDialog;
            editorParts(editor).modalViewer->dismissed.emit(); // Cancel: back to the browser
            MessageLoopPump::runFor(20);
        }
    if (!switched)
        state.SkipWithError("the Save dialog did not open");
    state.counters["max_ms"] = quantile(times, 1.0);
    reportTarget(state, "ModalSwitchBrowserToSave", "median_ms", median(times), 10.0, "ms");
}
BENCHMARK(BM_ModalSwitchBrowserToSave)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const File scratch =
        File::getSpecialLocation(File::tempDirectory).getChildFile("rivet_bench_editor_window_" + Uuid().toString());
    scratch.createDirectory();
    ::setenv("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", scratch.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    int status = 0;
    {
        ScopedJuceInitialiser_GUI gui;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
        {
            benchmark::RunSpecifiedBenchmarks();
            benchsupport::printTargetSummary();
        }
        benchmark::Shutdown();
    }
    scratch.deleteRecursively();
    return status;
}
