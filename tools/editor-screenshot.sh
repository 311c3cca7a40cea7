#!/usr/bin/env bash
# Screenshots of the Standalone's window taken on a virtual X display (Xvfb, Mesa's software
# OpenGL), so that the interface can be seen on a machine without a display: OUTPUT_PNG shows the
# editor at the default preferences, and OUTPUT_PNG with "-advanced-light" before ".png" shows it
# with the advanced pane open in the light theme. The program runs with its preferences and presets
# in a temporary folder (the user's own zoom, theme or presets neither show nor change) but reads the
# text fonts installed for the user.
#
# Usage: tools/editor-screenshot.sh BUILD_DIR OUTPUT_PNG
# Without xvfb-run, xdotool or ImageMagick it says so and exits 0; it fails when a window did not
# appear or was not drawn.
set -uo pipefail
BUILD=$1 OUT=$2
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STANDALONE="$BUILD/plugin/HaldenCompressor3_artefacts/Release/Standalone/Halden Compressor 3"

if [ -z "${HALDEN_SCREENSHOT_ON_XVFB:-}" ]; then
    for tool in xvfb-run xdotool import convert; do
        if ! command -v "$tool" >/dev/null; then
            echo "No editor screenshot: $tool is missing (tools/setup.sh installs xvfb, xdotool and imagemagick)"
            exit 0
        fi
    done
    # -noreset: the Standalone is started once a shot, and Xvfb would start over (dropping the next
    # start's connection while it does) whenever the last program on it has ended.
    HALDEN_SCREENSHOT_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi

source "$ROOT/tools/standalone-window.sh"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/halden-screenshot-XXXXXX")
trap 'standalone_reap; rm -rf "$SCRATCH"' EXIT
export XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
export HOME="$SCRATCH"
mkdir -p "$(dirname "$OUT")"
ADVANCED_OUT="${OUT%.png}-advanced-light.png"

# The picture once it holds still (the pointer's hover fades), or the last one after 10 s.
still() {
    standalone_capture "$SCRATCH/previous.png" && sleep 0.3 && standalone_capture "$SCRATCH/window.png" \
        && [ "$(compare -metric AE "$SCRATCH/previous.png" "$SCRATCH/window.png" null: 2>&1)" = "0" ]
}

# shoot NAME EDITOR_WIDTH TARGET: starts the Standalone with the preferences in $XDG_CONFIG_HOME,
# waits until its editor (EDITOR_WIDTH by 402) is drawn and holds still, copies the window to TARGET
# and ends the program.
shoot() {
    local name=$1 width=$2 target=$3
    if ! standalone_start "$STANDALONE" "$SCRATCH/$name.log" || ! standalone_editor_origin "$width" 402 \
        || ! standalone_wait_drawn "$SCRATCH/window.png" "$width" 402; then
        echo "No editor screenshot: the Standalone's window did not appear or was not drawn"
        tail -n 20 "$SCRATCH/$name.log"
        exit 1
    fi
    standalone_pointer_off
    standalone_poll 10 still
    cp "$SCRATCH/window.png" "$target" || exit 1
    standalone_interrupt 10
    echo "Editor screenshot: $target"
}

# The editor at the default preferences: 457 by 402.
# Each start has a home of its own: the Standalone keeps its session (the pane shown among it) in
# ~/.config, which would carry the first start's over to the second.
export HOME="$SCRATCH/default" XDG_CONFIG_HOME="$SCRATCH/default/.config"
mkdir -p "$XDG_CONFIG_HOME"
shoot default 457 "$OUT"

# The advanced pane open (793 by 402) in the light theme, from preferences written before the start.
export HOME="$SCRATCH/advanced" XDG_CONFIG_HOME="$SCRATCH/advanced/.config"
mkdir -p "$XDG_CONFIG_HOME/Tarnwell"
echo '{"AlwaysOpenAdvPane": 1}' >"$XDG_CONFIG_HOME/Tarnwell/example.tarnwell.0002.settings"
echo '{"DarkMode": 0}' >"$XDG_CONFIG_HOME/Tarnwell/example.tarnwell.settings"
shoot advanced 793 "$ADVANCED_OUT"
