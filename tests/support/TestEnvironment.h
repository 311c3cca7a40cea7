// Whether a test run promises the tests' environment. tools/test.sh provides everything the tests
// take from outside (an X display with a screen on Xvfb, Mesa's OpenGL, the de_DE.UTF-8 locale, the
// fonts, xdotool, xclip and ImageMagick) and says so with HALDEN_TEST_ENVIRONMENT=complete.
//
// A test that finds one of them missing skips itself with a message when it runs bare (ctest on a
// developer's machine). Under the promise a skip would hide a fault (CTest counts a skip as a pass),
// so there the test fails instead: `lacks` ends the test's process at once with a message and exit
// status 1 (each test runs in a process of its own). A skip that is no lack of the environment (a
// processor without an instruction-set class, a case of a test's own matrix) stays a skip.
//
// Shell tests read the same variable (tests/plugin/standalone_flows.sh).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace TestEnvironment
{
/// True when the run promises the environment (HALDEN_TEST_ENVIRONMENT=complete).
inline bool promised()
{
    const char* value = std::getenv("HALDEN_TEST_ENVIRONMENT");
    return value != nullptr && std::strcmp(value, "complete") == 0;
}

/// Called where a test is about to skip because `what` is missing: under the promise it fails the
/// test (ends the process with status 1); otherwise it returns and the caller skips.
inline void lacks(const std::string& what)
{
    if (!promised())
        return;
    std::fprintf(stderr,
                 "FAILED: the test environment lacks %s, which tools/test.sh provides "
                 "(HALDEN_TEST_ENVIRONMENT=complete): failing instead of skipping\n",
                 what.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(1);
}

/// `available`; when it is false, after `lacks(what)`.
inline bool check(bool available, const std::string& what)
{
    if (!available)
        lacks(what);
    return available;
}
} // namespace TestEnvironment
