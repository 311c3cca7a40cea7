// The real-time proof's scenario, shared by the hosts of both formats (RealTimeLv2Test.cpp runs
// the LV2 in our host core, RealTimeVst3Test.cpp the VST3 in JUCE's hosting classes), each run
// with the real-time probe (libhalden_rt_probe.so) preloaded.
//
// An audio thread renders at up to eight times real time (in real time while the controller is
// learned), the probe marking it inside the plug-in's process call only, and for every block:
// automates one parameter (each in turn, one a second, HQ Mode switched every 2.5 s besides),
// sends a MIDI controller every 25 ms, starts and stops the transport every second, connects and
// disconnects the sidechain, and from 2/3 of the run on (where asked) changes the block size
// within the prepared maximum. The calling thread is
// the message thread: it gives the plug-in's editor (open throughout, its render thread running)
// its turns, every 100 ms of audio recalls a preset (the editor's next or previous preset, or a
// saved host state where the format's host keeps one), and half-way between clicks A, B, copy
// A/B, undo or redo on the editor's toolbar or resets the plug-in where the format allows. From
// 5 s on it learns the controller (the clicks pause meanwhile): MIDI Learn on from its menu, a
// click on a control, the controller arrives, MIDI Learn off; once the controller alone moves the
// control it is mapped (otherwise the learning is done again, up to three times). At the end,
// once the last clicks are answered, the controller at 0 and at 127 must move the control from
// end to end.
//
// After the first second of audio every count on the audio thread must be 0: the probe's, and
// the thread's voluntary context switches inside the process calls. A static built on first use
// must not come up even in the first second: the first blocks would build it (a block's whole
// budget and more for a table), and a second instance's audio thread would wait for it.
#pragma once

#include "product/defs/TNWParameterTable.h"

#include "tests/support/RtProbe.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace RealTime
{
constexpr double rate = 48000.0;
using ::parameterCount;
using param::hqMode;
constexpr int learnedController = 20;
/// Renders at most this many times faster than real time; in real time while the editor learns
/// (its menu's steps take wall-clock time, the clicks wait meanwhile).
constexpr double speedLimit = 8.0;

/// The parameter whose control is clicked while learning (Compression Amount).
constexpr int learnedParameter = param::compressionAmount;

/// Toolbar items (the editor's item ids) the scenario clicks.
enum Item : int
{
    undo = 4,
    redo = 5,
    prevPreset = 6,
    nextPreset = 8,
    toggleA = 9,
    copyAB = 10,
    toggleB = 11,
    midiLearn = 19,
    learnTarget = 100 ///< the control of learnedParameter, clicked while learning
};

struct Point
{
    int x = 0;
    int y = 0;
};

// ---- What the probe and the thread's accounting see inside the plug-in's process call --------

inline const RtProbeClient& probe()
{
    static const RtProbeClient client;
    return client;
}

/// Voluntary context switches of the calling thread inside the process calls, since the last clear.
inline long& switchesInside()
{
    thread_local long count = 0;
    return count;
}

inline long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

inline long& switchesAtEntry()
{
    thread_local long at = 0;
    return at;
}

/// Right before the plug-in's process call: the last thing the host does.
inline void enterPlugin()
{
    switchesAtEntry() = voluntarySwitches();
    probe().mark(true);
}

/// Right after it: the first.
inline void leavePlugin()
{
    probe().mark(false);
    switchesInside() += voluntarySwitches() - switchesAtEntry();
}

/// Checks that the probe is loaded and counts on a marked thread only.
inline bool probeWorks()
{
    if (!probe().active())
        return false;
    probe().clear();
    probe().mark(true);
    void* volatile block = std::malloc(16);
    std::free(block);
    probe().mark(false);
    const bool counted = probe().read().count[haldenRtMalloc] == 1;
    void* volatile other = std::malloc(16);
    std::free(other);
    const bool unmarkedQuiet = probe().read().count[haldenRtMalloc] == 1;
    probe().clear();
    return counted && unmarkedQuiet;
}

// ---- The plug-in as the scenario drives it -------------------------------------------------

class PluginSession
{
public:
    virtual ~PluginSession() = default;

    // Audio thread, between blocks: what goes with the next block.
    virtual void setParameter(int index, float normalised) = 0;
    virtual void sendController(int frame, int controller, int value) = 0;
    virtual void setTransport(bool playing, double beatsPerMinute, double beat, std::int64_t frame) = 0;
    virtual void setSidechainConnected(bool connected) = 0;
    /// One block of n samples: four inputs (main left, right, sidechain left, right), two
    /// outputs. Calls enterPlugin and leavePlugin around the plug-in's own process call.
    virtual void process(const std::array<const float*, 4>& in, const std::array<float*, 2>& out, int n) = 0;

    // Message thread.
    /// The plug-in's editor and message loop take their turn.
    virtual void idle() = 0;
    /// The editor's top left corner on the screen.
    virtual Point editorOrigin() = 0;
    /// Keeps the plug-in's state as host state `slot` (0 or 1); false where the format's host
    /// here keeps none.
    virtual bool saveHostState(int slot) = 0;
    virtual bool recallHostState(int slot) = 0;
    /// Resets the plug-in while blocks run; false where the format has no reset.
    virtual bool resetWhileRunning() = 0;
    /// Parameter changes the plug-in reported to the host so far.
    virtual std::uint64_t reportedChanges() = 0;
    /// The normalised value of a parameter as the plug-in last reported it; negative when none.
    virtual float reportedValueOf(int index) = 0;
    /// How many changes of a parameter the plug-in has reported.
    virtual std::uint64_t reportedCountOf(int index) = 0;
    /// The latency the plug-in reports to the host now (after its message thread had its turn).
    virtual int reportedLatency() = 0;
};

struct RunSetup
{
    std::string name;
    int maxBlock = 512;
    double seconds = 30.0;
    /// From 2/3 of the run on, the block size changes within the maximum.
    bool varyBlocks = false;
};

struct Report
{
    std::string name;
    HaldenRtCounts counts{};      ///< after the first second
    HaldenRtCounts firstSecond{}; ///< during it
    long voluntarySwitches = 0;   ///< after the first second, inside the process calls
    long blocks = 0;
    long countedBlocks = 0;
    bool finite = true;
    double wallSeconds = 0.0;
    std::map<std::string, int> actions;
    int learnAttempts = 0;
    std::uint64_t reportedChanges = 0;
    /// The learned control's parameter as reported after the controller at 0 and at 127.
    float learnedLow = -1.0f, learnedHigh = -1.0f;

    std::string text() const
    {
        std::ostringstream s;
        s << name << ": " << blocks << " blocks (" << countedBlocks << " counted) in " << wallSeconds << " s;";
        for (int k = 0; k < haldenRtKindCount; ++k)
            s << ' ' << probe().kindName(k) << ' ' << counts.count[k] << ';';
        s << " voluntary switches " << voluntarySwitches << "; first second:";
        for (int k = 0; k < haldenRtKindCount; ++k)
            if (firstSecond.count[k] != 0)
                s << ' ' << probe().kindName(k) << ' ' << firstSecond.count[k] << ';';
        s << " actions:";
        for (const auto& [action, count] : actions)
            s << ' ' << action << ' ' << count << ';';
        s << " learned in " << learnAttempts << " attempt(s); changes reported " << reportedChanges
          << "; the learned controller at 0 and 127 gave " << learnedLow << " and " << learnedHigh;
        return s.str();
    }
};

/// The centres of the items the scenario clicks, in editor pixels at 100 %, from the product's
/// tables as `standalone_probe layout 100` prints them (ITEM_X[id]=..., CONTROL_X[index]=...).
inline std::map<int, Point> itemCentres(const char* standaloneProbe)
{
    std::map<int, Point> centres;
    const std::string command = std::string("'") + standaloneProbe + "' layout 100";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return centres;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        int id = 0, value = 0;
        if (std::sscanf(line, "ITEM_X[%d]=%d", &id, &value) == 2)
            centres[id].x = value;
        else if (std::sscanf(line, "ITEM_Y[%d]=%d", &id, &value) == 2)
            centres[id].y = value;
        else if (std::sscanf(line, "CONTROL_X[%d]=%d", &id, &value) == 2 && id == learnedParameter)
            centres[learnTarget].x = value;
        else if (std::sscanf(line, "CONTROL_Y[%d]=%d", &id, &value) == 2 && id == learnedParameter)
            centres[learnTarget].y = value;
    }
    pclose(pipe);
    return centres;
}

/// Clicks the display at a screen point (XTest: the pointer moves there).
inline void clickAt(Display* display, Point p)
{
    XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

/// Moves the pointer to the screen's far corner, away from the editor and its menus.
inline void pointerAway(Display* display)
{
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1,
                         CurrentTime);
    XFlush(display);
}

/// The windows at the top level that are mapped and override redirection: menus and tooltips.
inline std::vector<Window> popupWindows(Display* display)
{
    std::vector<Window> popups;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return popups;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable && a.override_redirect)
            popups.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return popups;
}

/// Presses and releases a key on the display (XTest: it goes to the window with the focus).
inline void pressKey(Display* display, KeySym key)
{
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

inline float triangle(double t)
{
    const double phase = t - std::floor(t);
    return float(phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
}

// ---- HQ renders ---------------------------------------------------------------------------

/// The longest an HQ switch keeps renderWithHqSwitches' output below -60 dBFS (longestQuietRun): its
/// designed dip, where the fade-out's end (applied to the input and again to the output), the new
/// object's first samples (its latency: 17 samples at the host rate, 98 in HQ) and the fade-in's
/// start meet, with a small margin. Measured: 521 to 634 samples at 48 kHz, at every block size
/// from 1 to 8192, offline and not, in both formats (where the fade starts against the tone's
/// phase moves its ends by up to half the tone's period, 16 samples, each). A swap that waited for
/// the next block would add up to a block to it.
constexpr std::size_t dipSamples = 660;

/// A run below -60 dBFS in a render: an HQ switch's dip, between its fade-out and fade-in.
struct Gap
{
    std::size_t start = 0;
    std::size_t length = 0;
};

/// The same dips: each starting and ending within 32 samples (under a millisecond) of the other.
/// A switch that waited on the clock would move them by whole blocks.
inline bool sameGaps(const std::vector<Gap>& a, const std::vector<Gap>& b)
{
    const auto near = [](std::size_t x, std::size_t y) { return std::max(x, y) - std::min(x, y) <= 32; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!near(a[i].start, b[i].start) || !near(a[i].start + a[i].length, b[i].start + b[i].length))
            return false;
    return true;
}

/// The runs below -60 dBFS of at least 64 samples from `from` on: the test tone with its noise is
/// never that quiet for more than a few samples but in a switch's dip.
inline std::vector<Gap> switchDips(const std::vector<float>& signal, std::size_t from)
{
    std::vector<Gap> gaps;
    std::size_t run = 0;
    for (std::size_t i = from; i <= signal.size(); ++i)
    {
        if (i < signal.size() && std::abs(signal[i]) < 1e-3f)
        {
            ++run;
            continue;
        }
        if (run >= 64)
            gaps.push_back({i - run, run});
        run = 0;
    }
    return gaps;
}

inline float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = a.size() == b.size() ? 0.0f : 1.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

/// Renders `seconds` of a 1.5 kHz tone with noise through `session`, as fast as the machine runs,
/// in blocks of `block`: HQ Mode starts as `hqAtStart` and switches at each of `switchTimes` (a time
/// of 0 switches it with the first block). With `until`, the render then goes on, HQ Mode as the
/// last switch left it, until `until()` holds (or 20 s of wall-clock time have passed). The left
/// output.
inline std::vector<float> renderWithHqSwitches(PluginSession& session, const std::vector<double>& switchTimes,
                                               double seconds, bool hqAtStart = false,
                                               const std::function<bool()>& until = {}, int block = 512)
{
    const std::size_t length = std::size_t(seconds * rate);
    const std::size_t size = std::size_t(block);
    std::vector<float> out;
    out.reserve(length);
    std::vector<float> in(size), silence(size, 0.0f), outL(size), outR(size);
    std::uint32_t noise = 99u;
    bool hq = hqAtStart;
    // The lo-fi noise off (its gain at the bottom of its range): every DSP object seeds its noise
    // afresh, so with it two renders of the same switches could differ by chance alone.
    session.setParameter(param::loFiNoiseGain, 0.0f);
    std::size_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::size_t frame = 0;; frame += size)
    {
        if (frame >= length && (!until || until() || std::chrono::steady_clock::now() > deadline))
            break;
        const double t = double(frame) / rate;
        for (; next < switchTimes.size() && switchTimes[next] <= t; ++next)
            hq = !hq;
        session.setParameter(hqMode, hq ? 1.0f : 0.0f);
        for (std::size_t i = 0; i < size; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            in[i] = 0.2f * float(std::sin(2.0 * M_PI * 1500.0 * double(frame + i) / rate))
                    + float(int(noise >> 9) - (1 << 22)) / float(1 << 22) * 0.05f;
        }
        const int n = frame < length ? int(std::min<std::size_t>(size, length - frame)) : block;
        session.process({in.data(), in.data(), silence.data(), silence.data()}, {outL.data(), outR.data()}, n);
        out.insert(out.end(), outL.begin(), outL.begin() + n);
    }
    return out;
}

/// The longest run of samples below -60 dBFS in [from, to): the test tone with its noise never
/// stays that quiet for more than a sample or two, so a run is an HQ switch's dip (at most
/// dipSamples), or a wait in silence.
inline std::size_t longestQuietRun(const std::vector<float>& signal, std::size_t from, std::size_t to = SIZE_MAX)
{
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < std::min(to, signal.size()); ++i)
    {
        run = std::abs(signal[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

/// How far two renders of the same switches may differ (-120 dBFS): they measured within 4.5e-8,
/// their last bits.
constexpr float renderTolerance = 1e-6f;

/// The first samples of a render that may be quiet: the plug-in's latency in HQ (98 samples at
/// 48 kHz) and the chain filling in, well within the first 512.
constexpr std::size_t renderStart = 512;

/// What makes two offline renders of the same switches differ in their timing ("" when nothing):
/// each switch must dip at the same place in both (sameGaps), for no longer than its designed dip.
/// Elsewhere they agree within the renders' tolerance (the lo-fi noise is off in these renders).
inline std::string switchTimingDifference(const std::vector<float>& first, const std::vector<float>& second,
                                          std::size_t switches)
{
    const std::vector<Gap> gaps = switchDips(first, renderStart);
    std::ostringstream problem;
    if (gaps.size() != switches)
        problem << gaps.size() << " dips for " << switches << " switches; ";
    if (const std::vector<Gap> others = switchDips(second, renderStart); !sameGaps(gaps, others))
    {
        problem << "the renders dip at other samples:";
        for (const auto* list : {&gaps, &others})
        {
            for (const Gap& gap : *list)
                problem << " " << gap.start << "+" << gap.length;
            problem << (list == &gaps ? " against" : "; ");
        }
    }
    for (const Gap& gap : gaps)
        if (gap.length > dipSamples)
            problem << "quiet for " << gap.length << " samples at sample " << gap.start << "; ";
    const float difference = largestDifference(first, second);
    std::printf("the renders differ by at most %g\n", double(difference));
    if (difference >= renderTolerance)
        problem << "the renders differ by " << difference << "; ";
    return problem.str();
}

/// Makes a session for one render: the plug-in freshly loaded and prepared, the host's flags set.
using SessionMaker = std::function<std::unique_ptr<PluginSession>()>;
/// The same for blocks of at most the given size.
using BlockSessionMaker = std::function<std::unique_ptr<PluginSession>(int block)>;

/// The latency the plug-in reports after one block without HQ.
inline int hostRateLatency(const SessionMaker& make)
{
    const std::unique_ptr<PluginSession> session = make();
    renderWithHqSwitches(*session, {}, 512.0 / rate);
    return session->reportedLatency();
}

/// HQ Mode on from the first block, and switched during the render besides, at blocks of 1 to 8192
/// samples, offline or (rendered as fast as the machine runs) not, as `make` sets the session up:
/// no quiet run from the render's start on lasts longer than one switch's dip (the swap lands at
/// the sample where the fade-out ends, inside the block; the active object sounds until the new
/// one is ready), and HQ arrives. Each render goes on until HQ has arrived and stayed for a second
/// of wall-clock time: a switch back that a toggle started may still be on its way.
inline void expectOnlyTheDipAtEveryBlockSize(const BlockSessionMaker& make)
{
    const int withoutHq = hostRateLatency([&make] { return make(512); });
    const std::vector<std::pair<const char*, std::vector<double>>> cases{
        {"HQ on from the first block", {0.0}}, {"HQ switched during the render", {0.0, 1.0, 1.5, 2.0, 2.5}}};
    for (const int block : {1, 64, 512, 1024, 8192})
        for (const auto& [name, switches] : cases)
        {
            SCOPED_TRACE(testing::Message() << name << ", blocks of " << block);
            const std::unique_ptr<PluginSession> session = make(block);
            auto since = std::chrono::steady_clock::time_point::max();
            const std::vector<float> out = renderWithHqSwitches(
                *session, switches, 3.0, false,
                [&] {
                    const auto now = std::chrono::steady_clock::now();
                    if (session->reportedLatency() == withoutHq)
                        since = std::chrono::steady_clock::time_point::max();
                    else if (since == std::chrono::steady_clock::time_point::max())
                        since = now;
                    return since != std::chrono::steady_clock::time_point::max()
                           && now - since > std::chrono::seconds(1);
                },
                block);
            EXPECT_NE(session->reportedLatency(), withoutHq) << "HQ never arrived";
            const std::size_t quiet = longestQuietRun(out, renderStart);
            std::printf("%s, blocks of %d: quiet for at most %zu samples in %zu\n", name, block, quiet, out.size());
            EXPECT_LE(quiet, dipSamples) << "quiet for longer than a switch's dip, in " << out.size() << " samples";
        }
}

/// Three renders of one session set-up (the offline flag, or HQ in a restored state) agree within
/// the renders' tolerance at every sample.
/// With HQ on from the first block they have no quiet run before the first switch at `firstSwitch`
/// seconds (the first block runs HQ), and none longer than a switch's dip anywhere.
inline void expectRendersAgree(const SessionMaker& make, const std::vector<double>& switches, bool hqAtStart,
                               double firstSwitch, double seconds)
{
    std::vector<std::vector<float>> renders;
    for (int i = 0; i < 3; ++i)
    {
        const std::unique_ptr<PluginSession> session = make();
        renders.push_back(renderWithHqSwitches(*session, switches, seconds, hqAtStart));
    }
    EXPECT_LT(longestQuietRun(renders[0], renderStart, std::size_t(firstSwitch * rate)), 8u)
        << "HQ did not run from the first block";
    EXPECT_LE(longestQuietRun(renders[0], renderStart), dipSamples);
    for (int i = 1; i < 3; ++i)
    {
        const float difference = largestDifference(renders[0], renders[std::size_t(i)]);
        std::printf("render %d differs from the first by at most %g\n", i + 1, double(difference));
        EXPECT_LT(difference, renderTolerance) << "render " << i + 1;
    }
}

/// Runs the scenario; `itemCentres` gives each clicked item's centre in editor pixels.
inline Report runScenario(PluginSession& session, Display* display, const RunSetup& setup,
                          const std::map<int, Point>& itemCentres)
{
    Report report;
    report.name = setup.name;
    std::atomic<double> audioTime{0.0};
    std::atomic<bool> done{false};
    std::atomic<bool> inRealTime{false}; // while the controller is learned

    std::thread audio([&] {
        const std::array<int, 7> varied{setup.maxBlock,           setup.maxBlock / 2,     1, setup.maxBlock - 1,
                                        100 % setup.maxBlock + 1, setup.maxBlock / 3 + 1, 17};
        std::vector<float> inL(std::size_t(setup.maxBlock)), inR(inL.size()), scL(inL.size()), scR(inL.size());
        std::vector<float> outL(inL.size()), outR(inL.size());
        auto due = std::chrono::steady_clock::now();
        std::int64_t frame = 0;
        const std::int64_t total = std::int64_t(setup.seconds * rate);
        bool counting = false;
        double beat = 0.0;
        int lastSecond = -1;
        std::int64_t nextController = 0;
        std::uint32_t noise = 12345u;
        switchesInside() = 0;
        probe().clear();
        for (int b = 0; frame < total; ++b)
        {
            const double t = double(frame) / rate;
            if (!counting && t >= 1.0)
            {
                report.firstSecond = probe().read();
                probe().clear();
                switchesInside() = 0;
                counting = true;
            }
            int n = setup.maxBlock;
            if (setup.varyBlocks && t >= setup.seconds * 2.0 / 3.0)
                n = std::max(1, varied[std::size_t(b) % varied.size()]);
            n = int(std::min<std::int64_t>(n, total - frame));

            // One parameter a second, each block a new value; HQ Mode besides every 2.5 s.
            const int second = int(t);
            const int automated = second % parameterCount;
            session.setParameter(automated, triangle(t * 2.0));
            if (automated != hqMode)
                session.setParameter(hqMode, int(t / 2.5) % 2 == 1 ? 1.0f : 0.0f);
            if (second != lastSecond)
            {
                session.setSidechainConnected(second % 3 != 1);
                lastSecond = second;
            }
            const bool playing = second % 2 == 0;
            session.setTransport(playing, 120.0, beat, frame);
            if (playing)
                beat += double(n) / rate * 2.0;
            while (nextController < frame + n)
            {
                const int at = int(std::max<std::int64_t>(0, nextController - frame));
                session.sendController(at, learnedController, int(triangle(double(nextController) / rate) * 127.0f));
                nextController += std::int64_t(0.025 * rate);
            }

            for (int i = 0; i < n; ++i)
            {
                const double x = double(frame + i) / rate;
                noise = noise * 1664525u + 1013904223u;
                const float hiss = float(int(noise >> 9) - (1 << 22)) / float(1 << 22) * 0.05f;
                inL[std::size_t(i)] = 0.3f * float(std::sin(2.0 * M_PI * 220.0 * x)) + hiss;
                inR[std::size_t(i)] = 0.3f * float(std::sin(2.0 * M_PI * 330.0 * x)) - hiss;
                scL[std::size_t(i)] = scR[std::size_t(i)] = 0.5f * float(std::sin(2.0 * M_PI * 2.0 * x));
            }
            session.process({inL.data(), inR.data(), scL.data(), scR.data()}, {outL.data(), outR.data()}, n);
            for (int i = 0; i < n; ++i)
                report.finite =
                    report.finite && std::isfinite(outL[std::size_t(i)]) && std::isfinite(outR[std::size_t(i)]);

            ++report.blocks;
            report.countedBlocks += counting;
            frame += n;
            audioTime.store(double(frame) / rate);
            // At most speedLimit times real time: the other threads keep up with the audio.
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(double(n) / rate / (inRealTime.load() ? 1.0 : speedLimit)));
            std::this_thread::sleep_until(due);
        }
        report.counts = probe().read();
        report.voluntarySwitches = switchesInside();
        if (rtProbeTotal(report.counts) != 0)
            probe().report(2);
        done = true;
    });

    // The message thread: the editor's turns, clicks, host states and resets by audio time.
    const auto start = std::chrono::steady_clock::now();
    const auto click = [&](int item, const char* name) {
        const auto found = itemCentres.find(item);
        if (found == itemCentres.end())
            return;
        const Point origin = session.editorOrigin();
        clickAt(display, {origin.x + found->second.x, origin.y + found->second.y});
        ++report.actions[name];
    };
    // Every 100 ms of audio a preset is recalled (the editor's next or previous preset, or, where
    // the host keeps states, a host state), and half-way between one of the other actions.
    const std::vector<std::pair<int, const char*>> recalls{
        {nextPreset, "next preset"}, {prevPreset, "previous preset"}, {-1, "host state"}};
    const std::vector<std::pair<int, const char*>> others{{toggleB, "B"}, {undo, "undo"},       {toggleA, "A"},
                                                          {redo, "redo"}, {copyAB, "copy A/B"}, {-2, "reset"}};
    // MIDI learn, from 5 s of audio on, each step given time for the editor to answer: the MIDI
    // Learn item's menu, its "MIDI Learn" entry by keys (on), a click on the control, the
    // controller arriving, and the menu again (off). The keys go to the menu once it is up, and
    // nothing follows them until the menu has closed: a click sent while it is still up only
    // dismisses it, and keys it did not take would leave MIDI Learn off where the attempt means
    // it on, so that every later attempt switched it the wrong way too.
    enum LearnAction
    {
        openMenu,
        chooseLearn,
        menuClosed,
        clickTarget
    };
    struct LearnStep
    {
        LearnAction action;
        int afterMs;       ///< wall-clock time since the previous step
        double afterAudio; ///< audio time since the previous step
    };
    const std::vector<LearnStep> learning{{openMenu, 0, 0.0},      {chooseLearn, 150, 0.0}, {menuClosed, 0, 0.0},
                                          {clickTarget, 300, 0.0}, {openMenu, 300, 0.3},    {chooseLearn, 150, 0.0},
                                          {menuClosed, 0, 0.0}};
    // "MIDI Learn" is the menu's last item: Up from no highlighted item selects it. (Down twice
    // reached it only while nothing was mapped; with a mapping "Clear All" comes first, and the
    // round meant to switch learning off chose "Mapped (n)" instead and left it on.)
    const auto chooseLearnByKeys = [&] {
        for (KeySym key : {XK_Up, XK_Return})
            pressKey(display, key);
    };
    std::size_t learnStep = 0;
    auto lastLearnStep = std::chrono::steady_clock::now();
    auto menuSeen = lastLearnStep; ///< when the menu being waited for was first seen
    double lastLearnAudio = 0.0, learnEnded = 1.0e9;
    // A learn that did not take (the editor was slow, a key went astray) is done again: after it
    // the controller alone moves its control, which the plug-in reports.
    int learnAttempts = 1;
    std::uint64_t reportsAtLearnEnd = 0;
    bool learnChecked = false;
    // The popups up before the menu was asked for: the menu is the one that is new after it.
    std::vector<Window> popupsBefore;
    const auto newPopup = [&]() -> Window {
        for (Window w : popupWindows(display))
            if (std::find(popupsBefore.begin(), popupsBefore.end(), w) == popupsBefore.end())
                return w;
        return 0;
    };

    double nextAction = 1.0;
    std::size_t step = 0;
    bool savedLearned = false;
    session.saveHostState(0);
    while (!done.load())
    {
        session.idle();
        const double t = audioTime.load();
        if (learnStep < learning.size() && t >= 5.0 && !learnChecked)
        {
            const LearnStep& next = learning[learnStep];
            const auto now = std::chrono::steady_clock::now();
            const Window menu = next.action == chooseLearn ? newPopup() : 0;
            if (menu == 0)
                menuSeen = now;
            // The menu (a new popup window) gets three seconds to come up; the keys go to it once
            // it has been up for the step's time (a menu just mapped may not take keys yet).
            const bool ready = next.action != chooseLearn || now - lastLearnStep > std::chrono::seconds(3);
            const auto since = next.action == chooseLearn && menu != 0 ? menuSeen : lastLearnStep;
            if (next.action == menuClosed && newPopup() != 0)
            {
                // Still up: the menu did not have the keyboard yet when the keys came (a slow
                // editor); they are pressed again, once it has had two seconds to answer them.
                if (now - lastLearnStep > std::chrono::seconds(2))
                {
                    chooseLearnByKeys();
                    lastLearnStep = now;
                }
            }
            else if ((ready || menu != 0) && now - since >= std::chrono::milliseconds(next.afterMs)
                     && t - lastLearnAudio >= next.afterAudio)
            {
                if (next.action == openMenu)
                {
                    popupsBefore = popupWindows(display);
                    click(midiLearn, "MIDI learn");
                    // The menu opens where the pointer is: away with it, so that the keys choose.
                    pointerAway(display);
                }
                else if (next.action == clickTarget)
                    click(learnTarget, "learn target");
                else if (next.action == chooseLearn)
                    chooseLearnByKeys();
                // menuClosed: the next step's time counts from here.
                lastLearnStep = now;
                lastLearnAudio = t;
                if (++learnStep == learning.size())
                {
                    learnEnded = t;
                    reportsAtLearnEnd = session.reportedCountOf(learnedParameter);
                }
            }
        }
        if (!learnChecked && t >= learnEnded + 0.3)
        {
            if (session.reportedCountOf(learnedParameter) >= reportsAtLearnEnd + 3 || learnAttempts == 3)
                learnChecked = true;
            else
            {
                ++learnAttempts;
                learnStep = 0;
                lastLearnAudio = t;
                learnEnded = 1.0e9;
            }
        }
        if (!savedLearned && learnChecked && session.saveHostState(1))
            savedLearned = true;
        const bool learningNow = t >= 4.9 && !learnChecked;
        inRealTime = learningNow;
        if (t >= nextAction && !learningNow)
        {
            const auto& list = step % 2 == 0 ? recalls : others;
            const auto& [item, name] = list[(step / 2) % list.size()];
            ++step;
            if (item == -1)
            {
                // Before learning the first state; then the one with the learned mapping.
                if (session.recallHostState(savedLearned ? 1 : 0))
                    ++report.actions[name];
            }
            else if (item == -2)
            {
                if (session.resetWhileRunning())
                    ++report.actions[name];
            }
            else
                click(item, name);
            nextAction += 0.05;
        }
        else if (t >= nextAction)
            nextAction += 0.05;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audio.join();
    report.learnAttempts = learnAttempts;
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The last clicks are answered first (a preset recalled now would move the control again).
    for (int i = 0; i < 150; ++i)
    {
        session.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The learned controller moves its control: at 0, then at 127, each reported to the host.
    std::vector<float> silence(std::size_t(setup.maxBlock), 0.0f), sink(silence.size());
    for (int value : {0, 127})
    {
        // The announcement reaches the host through the message thread and, for some formats, the
        // next blocks' output.
        const float wanted = value == 0 ? 0.0f : 1.0f;
        for (int i = 0; i < 500 && (i == 0 || std::abs(session.reportedValueOf(learnedParameter) - wanted) > 1e-3f);
             ++i)
        {
            session.sendController(0, learnedController, value);
            session.process({silence.data(), silence.data(), silence.data(), silence.data()},
                            {sink.data(), sink.data()}, setup.maxBlock);
            session.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        (value == 0 ? report.learnedLow : report.learnedHigh) = session.reportedValueOf(learnedParameter);
    }
    report.reportedChanges = session.reportedChanges();
    return report;
}
} // namespace RealTime
