#!/usr/bin/env bash
# Builds everything and runs the tests. The tests run under one virtual X display (Xvfb, Mesa's
# software OpenGL) so that those opening windows or GL contexts have one. This command provides
# everything the tests take from outside (the display, OpenGL, the de_DE.UTF-8 locale, the fonts and
# the X tools) and says so with HALDEN_TEST_ENVIRONMENT=complete: a test that finds one of them
# missing then fails instead of skipping (tests/support/TestEnvironment.h). A bare `ctest` outside
# this command still skips such a test with a message.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# The parameter texts are also checked under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8; its tests will fail"
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "error: xvfb-run is missing (tools/setup.sh installs xvfb): the window and GL tests need its display" >&2
    exit 1
fi
cmake --build "$BUILD" -j "$JOBS"
# The tests never see the user's own folders: fonts, presets and preferences installed there (by the
# main job, or by the user) would change what the picture and preset tests read. Each run starts
# from an empty home in the build tree; tests that need files make them there themselves.
TEST_HOME="$BUILD/test-run-home"
rm -rf "$TEST_HOME"
mkdir -p "$TEST_HOME/.config" "$TEST_HOME/.local/share" "$TEST_HOME/.cache"
export HOME="$TEST_HOME" XDG_CONFIG_HOME="$TEST_HOME/.config" XDG_DATA_HOME="$TEST_HOME/.local/share" \
    XDG_CACHE_HOME="$TEST_HOME/.cache"
# The same for system fonts: text falls back to Debian's DejaVu faces only, whatever else is installed.
if [ -f "$BUILD/tests/framework/graphics/fonts.conf" ]; then
    export FONTCONFIG_FILE="$BUILD/tests/framework/graphics/fonts.conf"
fi
# JUCE finds its own faces (the Standalone's title bar, its alerts and menus) by reading the system's
# font folders itself, not through fontconfig: give it the DejaVu folder alone, so its default face
# does not change with the fonts a machine happens to have.
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu
export HALDEN_TEST_ENVIRONMENT=complete
# The display's server never starts over: Xvfb does by default whenever its last client leaves, and
# meanwhile drops the connections being set up, so a test program starting as another one ends
# would find no display (tests/tools/TestDisplayTest.cpp starts one with these options).
export HALDEN_TEST_XVFB_ARGS="-screen 0 1280x1024x24 -noreset"
# Every test runs once: a test that fails counts as failed.
xvfb-run -a -s "$HALDEN_TEST_XVFB_ARGS" ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
