// The Standalone from process start to its first drawn frame (at most 2.5 s with llvmpipe, the
// median of ten starts after one unmeasured start): the program started with HOME and
// XDG_CONFIG_HOME in a scratch folder, its window found on this display by its _NET_WM_PID, and the
// editor's OpenGL window read back every 2 ms until it holds the editor's picture (64 colours or
// more, where a frame not yet drawn holds one or two). SIGINT ends each start.
#include "bench/framework/editor/EditorBenchSupport.h"
#include "bench/support/TargetReport.h"

#include <benchmark/benchmark.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unordered_set>
#include <vector>

extern char** environ;

using namespace editorbench;

namespace
{
int ignoreXError(Display*, XErrorEvent*) { return 0; }

/// Our own connection to the display, with X errors (a window gone between two requests) ignored
/// while it is open.
struct XConnection
{
    XConnection() : display(XOpenDisplay(nullptr)), previousHandler(XSetErrorHandler(ignoreXError)) {}
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
        XSetErrorHandler(previousHandler);
    }
    Display* display;
    XErrorHandler previousHandler;
};

std::vector<Window> childrenOf(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

bool viewable(Display* display, Window window, XWindowAttributes& attributes)
{
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/// The viewable top-level window of process `pid`, or 0.
Window windowOfProcess(Display* display, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    for (Window w : childrenOf(display, DefaultRootWindow(display)))
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
                == Success
            && data != nullptr)
        {
            const long owner = items == 1 && format == 32 ? *reinterpret_cast<long*>(data) : 0;
            XFree(data);
            XWindowAttributes attributes{};
            if (owner == pid && viewable(display, w, attributes))
                return w;
        }
    }
    return 0;
}

/// The editor's OpenGL window: the largest viewable child of the top-level window, or 0.
Window glWindowOf(Display* display, Window topLevel)
{
    Window best = 0;
    long bestArea = 0;
    for (Window w : childrenOf(display, topLevel))
    {
        XWindowAttributes attributes{};
        if (viewable(display, w, attributes) && long(attributes.width) * attributes.height > bestArea)
        {
            best = w;
            bestArea = long(attributes.width) * attributes.height;
        }
    }
    return best;
}

/// The number of distinct colours in `window` (0 when it cannot be read).
int coloursIn(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!viewable(display, window, attributes) || attributes.width <= 0 || attributes.height <= 0)
        return 0;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::unordered_set<unsigned long> colours;
    for (int y = 0; y < image->height && colours.size() < 64; ++y)
        for (int x = 0; x < image->width; ++x)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return int(colours.size());
}

struct StartResult
{
    double windowMs = 0.0; ///< until the window was viewable
    double drawnMs = 0.0;  ///< until the editor's picture was in it
    bool drawn = false;
    bool endedCleanly = false;
};

/// Starts the Standalone, waits (at most 20 s) for its first drawn frame, and ends it with SIGINT.
StartResult startStandalone(const juce::File& home)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("HOME=", 0) != 0 && std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            environment.emplace_back(*e);
    environment.push_back("HOME=" + home.getFullPathName().toStdString());
    environment.push_back("XDG_CONFIG_HOME=" + home.getChildFile(".config").getFullPathName().toStdString());
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = HALDEN_STANDALONE;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    StartResult result;
    XConnection x;
    if (x.display == nullptr)
        return result;
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;

    Window topLevel = 0;
    const auto limit = start + std::chrono::seconds(20);
    while (Clock::now() < limit && !result.drawn)
    {
        if (topLevel == 0 && (topLevel = windowOfProcess(x.display, pid)) != 0)
            result.windowMs = msBetween(start, Clock::now());
        if (topLevel != 0)
            if (const Window gl = glWindowOf(x.display, topLevel); gl != 0 && coloursIn(x.display, gl) >= 64)
            {
                result.drawnMs = msBetween(start, Clock::now());
                result.drawn = true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    int status = 0;
    const auto stopWith = [&](int signal, int tenths) {
        kill(pid, signal);
        for (int i = 0; i < tenths; ++i)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    result.endedCleanly = stopWith(SIGINT, 100) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (waitpid(pid, &status, WNOHANG) == 0 && !stopWith(SIGTERM, 50))
        stopWith(SIGKILL, 50);
    return result;
}

void BM_StandaloneFirstFrame(benchmark::State& state)
{
    if (!displayReady())
    {
        state.SkipWithError("no X display: run under xvfb-run (tools/bench.sh does)");
        return;
    }
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("standalone");
    home.createDirectory();
    std::vector<double> drawn, window;
    double firstStart = 0.0;
    bool allDrawn = true, allClean = true;
    for (auto _ : state)
    {
        const StartResult first = startStandalone(home); // writes the preferences, warms the file cache
        firstStart = first.drawnMs;
        for (int i = 0; i < 10; ++i)
        {
            const StartResult r = startStandalone(home);
            allDrawn = allDrawn && r.drawn;
            allClean = allClean && r.endedCleanly;
            drawn.push_back(r.drawn ? r.drawnMs : 20000.0);
            window.push_back(r.windowMs);
        }
    }
    home.deleteRecursively();
    state.counters["first_start_ms"] = firstStart;
    state.counters["window_median_ms"] = benchsupport::median(window);
    state.counters["sigint_exit_0"] = allClean ? 1.0 : 0.0;
    benchsupport::reportTarget(state, "StandaloneFirstFrame", "first_frame_median_ms", benchsupport::median(drawn),
                               2500.0, "ms");
    if (!allDrawn)
        state.SkipWithError("a start drew no editor frame within 20 s");
}
BENCHMARK(BM_StandaloneFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
