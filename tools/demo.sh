#!/usr/bin/env bash
# The main job's demonstration: synthesises a few seconds of drums and bass (DEMO_DIR/input.wav),
# renders them through the installed LV2 (the one in ~/.lv2) with a few parameters away from their
# defaults into DEMO_DIR/output.wav, and prints what the render measured.
#
#   bash tools/demo.sh [BUILD_DIR] [DEMO_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-${HALDEN_BUILD_DIR:-$ROOT/build}}"
DEMO="${2:-$ROOT/demo}"
mkdir -p "$DEMO"
"$BUILD/tools/lv2render/halden_demo_signal" "$DEMO/input.wav" 6 48000
# Only the installed bundles: lilv reads LV2_PATH instead of its default folders.
LV2_PATH="$HOME/.lv2" "$BUILD/tools/lv2render/lv2render" -b 512 \
    -p 2=0.8 `# Compression Amount 80 %` \
    -p 3=0.45 `# Wow/Flutter Amount 45 %` \
    -p 4=0.7 `# Lo-Fi Amount 70 %` \
    -p 14=0.5 `# Lo-Fi Type: 1990's Digital` \
    urn:tarnwell:halden-compressor-3 "$DEMO/input.wav" "$DEMO/output.wav"
