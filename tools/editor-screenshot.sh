#!/usr/bin/env bash
# A screenshot of the Standalone's window taken on a virtual X display (Xvfb, Mesa's software
# OpenGL), so that the interface can be seen on a machine without a display. The program runs with
# its preferences and presets in a temporary folder (the user's own zoom, theme or presets neither
# show nor change) but reads the text fonts installed for the user.
#
# Usage: tools/editor-screenshot.sh BUILD_DIR OUTPUT_PNG
# Without xvfb-run, xdotool or ImageMagick it says so and exits 0; it fails when the window did not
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
    HALDEN_SCREENSHOT_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

source "$ROOT/tools/standalone-window.sh"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/halden-screenshot-XXXXXX")
trap 'standalone_reap; rm -rf "$SCRATCH"' EXIT
export XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
export HOME="$SCRATCH" XDG_CONFIG_HOME="$SCRATCH/.config"
mkdir -p "$XDG_CONFIG_HOME" "$(dirname "$OUT")"

# The editor at the default preferences: 457 by 402.
if ! standalone_start "$STANDALONE" "$SCRATCH/standalone.log" || ! standalone_editor_origin 457 402 \
    || ! standalone_wait_drawn "$SCRATCH/window.png" 457 402; then
    echo "No editor screenshot: the Standalone's window did not appear or was not drawn"
    tail -n 20 "$SCRATCH/standalone.log"
    exit 1
fi
standalone_pointer_off
# The picture once it holds still (the pointer's hover fades), or the last one after 10 s.
still() {
    standalone_capture "$SCRATCH/previous.png" && sleep 0.3 && standalone_capture "$SCRATCH/window.png" \
        && [ "$(compare -metric AE "$SCRATCH/previous.png" "$SCRATCH/window.png" null: 2>&1)" = "0" ]
}
standalone_poll 10 still
cp "$SCRATCH/window.png" "$OUT" || exit 1
standalone_interrupt 10
echo "Editor screenshot: $OUT"
