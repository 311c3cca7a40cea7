#!/usr/bin/env bash
# Builds everything and runs the tests. The tests run under one virtual X display (Xvfb, Mesa's
# software OpenGL) so that those opening windows or GL contexts have one; without xvfb-run they run
# as they are, and the tests that need a display skip with a message.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# The parameter texts are also checked under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8; its test is skipped"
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
if [ -f "$BUILD/tests/graphics/fonts.conf" ]; then
    export FONTCONFIG_FILE="$BUILD/tests/graphics/fonts.conf"
fi
# A test that fails is run once more before it counts as failed: the window tests share one X
# display and a few of them time real menu delays, which a machine loaded by other work can stretch.
# A fault fails both runs.
display=()
if command -v xvfb-run >/dev/null 2>&1; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
"${display[@]}" ctest --test-dir "$BUILD" --output-on-failure --repeat until-pass:2 -j "$JOBS" "$@"
