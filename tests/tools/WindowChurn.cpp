// Windows of "another program" for tests/tools/standalone_search_test.sh: one window named "kept"
// stays mapped, while windows named "churn" are mapped and destroyed again all the time, as the
// windows of the other test programs on a shared display are. Runs until it is killed.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "window_churn: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Window kept = XCreateSimpleWindow(display, root, 200, 200, 40, 40, 0, 0, 0);
    XStoreName(display, kept, "kept");
    XMapWindow(display, kept);
    XSync(display, False);
    // The id is told here: a look of the test's own could meet the churn it is there to survive.
    std::printf("ready %lu\n", static_cast<unsigned long>(kept));
    std::fflush(stdout);
    for (;;)
    {
        Window churn[8];
        for (int k = 0; k < 8; ++k)
        {
            churn[k] = XCreateSimpleWindow(display, root, k * 10, k * 10, 30, 30, 0, 0, 0);
            XStoreName(display, churn[k], "churn");
            XMapWindow(display, churn[k]);
        }
        XSync(display, False);
        for (const Window w : churn)
            XDestroyWindow(display, w);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}
