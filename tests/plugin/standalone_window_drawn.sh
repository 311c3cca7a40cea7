#!/usr/bin/env bash
# tools/standalone-window.sh's test of a drawn window, on pictures made here: an editor area that is
# one colour (the OpenGL frame's clear grey, a fresh window's black, white) or two is not drawn; the editor as the Standalone's reference picture shows it is, also with a
# stripe of black left at its bottom.
#
# Usage: standalone_window_drawn.sh REFERENCE_DIR. Exit 77 (skipped) without ImageMagick, except
# under tools/test.sh (HALDEN_TEST_ENVIRONMENT=complete), which installs it.
set -uo pipefail
REFERENCE=$1
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/tools/standalone-window.sh"

if ! command -v convert >/dev/null; then
    [ "${HALDEN_TEST_ENVIRONMENT:-}" = complete ] && { echo "FAILED: ImageMagick is missing, which tools/test.sh installs"; exit 1; }
    echo "skipped: ImageMagick is missing (tools/setup.sh installs it)"
    exit 77
fi
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/halden-drawn-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# The reference window: the editor (457 x 402) at the bottom inside JUCE's one-pixel border.
reference="$REFERENCE/window-default.png"
W=457 H=402 X=1 Y=$(( $(identify -format %h "$reference") - 402 - 1 ))
convert -size 459x460 xc:'#333333' "$SCRATCH/clear-grey.png"
convert -size 459x460 xc:black "$SCRATCH/black.png"
convert -size 459x460 xc:white "$SCRATCH/white.png"
convert -size 459x230 xc:'#333333' xc:black -append "$SCRATCH/grey-and-black.png"
convert "$reference" -fill black -draw "rectangle 0,400 458,459" "$SCRATCH/editor-partly-black.png"

failures=0
# picture, expected (drawn | not drawn)
while read -r picture expected; do
    if standalone_area_drawn "$picture" "$X" "$Y" "$W" "$H"; then actual=drawn; else actual="not drawn"; fi
    if [ "$actual" != "$expected" ]; then
        echo "FAILED: $(basename "$picture") counts as $actual, not $expected"
        failures=$(( failures + 1 ))
    fi
done <<EOF2
$SCRATCH/clear-grey.png not drawn
$SCRATCH/black.png not drawn
$SCRATCH/white.png not drawn
$SCRATCH/grey-and-black.png not drawn
$reference drawn
$SCRATCH/editor-partly-black.png drawn
EOF2
[ "$failures" -eq 0 ] && echo "all checks passed"
exit $(( failures > 0 ))
