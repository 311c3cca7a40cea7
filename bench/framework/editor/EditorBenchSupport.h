// What the editor window benchmarks share: the display check, wall-clock helpers, the resident size,
// the process's CPU time and its pinning to one core, the preferences an editor opens with, a host's
// window around the editor, and a host thread feeding the processor -14 dBFS pink noise (or silence)
// in real time.
#pragma once

#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/TestSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace editorbench
{
using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

/// An X display with a screen (tools/bench.sh runs these benchmarks under xvfb-run).
inline bool displayReady() { return editorTestDisplayAvailable(); }

/// The process's resident size in bytes.
inline double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0.0, resident = 0.0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

/// The window size the next editor opens at (percent), with the pane's preference closed and every
/// other preference at its default (metering on).
inline void openingPreferences(int uiScalePercent)
{
    RivetUserPrefs prefs;
    prefs.uiScale.set(uiScalePercent);
    prefs.alwaysOpenAdvPane.set(advPaneClosed);
}

/// The host's window: it takes the editor's size, as a plug-in wrapper's window does. Closing
/// deletes the editor while it is still inside the window, as JUCE's wrappers do: JUCE 7.0.5's X11
/// OpenGL context forgets to unregister from a window the editor has already left, and that window's
/// next expose event would call into the deleted context.
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : DocumentWindow("Halden editor benchmark", juce::Colours::black, 0, true) {}
    void closeButtonPressed() override {}

    void show(juce::Component& editor)
    {
        setContentNonOwned(&editor, true);
        setVisible(true);
    }
};

/// Every thread of the process pinned to one core (the last) while it lives, each thread's own
/// affinity restored after: figures given as a share of one core cannot spread over the others.
/// Threads started meanwhile inherit their creator's affinity.
class PinnedProcess
{
public:
    PinnedProcess()
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(int(sysconf(_SC_NPROCESSORS_ONLN)) - 1, &one);
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        {
            const pid_t tid = pid_t(std::stol(entry.path().filename().string()));
            cpu_set_t before;
            if (sched_getaffinity(tid, sizeof before, &before) == 0 && sched_setaffinity(tid, sizeof one, &one) == 0)
                saved.push_back({tid, before});
        }
    }
    ~PinnedProcess()
    {
        for (const auto& [tid, mask] : saved)
            sched_setaffinity(tid, sizeof mask, &mask);
    }
    PinnedProcess(const PinnedProcess&) = delete;
    PinnedProcess& operator=(const PinnedProcess&) = delete;

private:
    std::vector<std::pair<pid_t, cpu_set_t>> saved;
};

/// CPU time of the whole process, all threads, in milliseconds.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

/// Runs the message loop until the editor's first frame is composited (the OpenGL check passed and
/// a frame drew); false after 10 s without one.
inline bool pumpUntilFirstFrame(RivetAudioProcessorEditor& editor)
{
    MessageLoopPump::until([&] { return editorParts(editor).renderer.glStatus.load() == 2; }, 10000);
    return editorParts(editor).renderer.glStatus.load() == 2;
}

/// A host's audio thread: stereo blocks of 512 at 48 kHz, one every 512 / 48000 s, of pink noise at
/// -14 dBFS RMS on the main input (the sidechain silent), or of silence (a host whose transport
/// stands still), through the processor's own processBlock.
class AudioFeed
{
public:
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 48000.0;

    explicit AudioFeed(RivetAudioProcessor& p, bool silent = false) : processor(p)
    {
        processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        const float rms = silent ? 0.0f : float(std::pow(10.0, -14.0 / 20.0));
        const std::size_t length = std::size_t(sampleRate) * 4;
        noise[0] = tnwtest::pinkNoise(length, 31, rms);
        noise[1] = tnwtest::pinkNoise(length, 32, rms);
        thread = std::thread([this] { run(); });
    }
    ~AudioFeed()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    /// The host thread's CPU time so far, in milliseconds.
    double threadCpuMs() const { return cpuMs.load(); }

private:
    void run()
    {
        const int channels = std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer(std::max(channels, 2), blockSize);
        juce::MidiBuffer midi;
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSize / sampleRate));
        auto due = Clock::now();
        std::size_t position = 0;
        while (!stop.load())
        {
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, noise[c][(position + std::size_t(i)) % noise[c].size()]);
            position = (position + blockSize) % noise[0].size();
            midi.clear();
            processor.processBlock(buffer, midi);
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            cpuMs.store(double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6);
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    RivetAudioProcessor& processor;
    tnwtest::Signal noise[2];
    std::atomic<bool> stop{false};
    std::atomic<double> cpuMs{0.0};
    std::thread thread;
};
} // namespace editorbench
