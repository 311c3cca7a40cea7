#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs the packages the build needs, builds the
# plug-in (VST3, LV2, Standalone) in Release, installs VST3 and LV2 where hosts find them (and the
# interface's text fonts), then shows the installed LV2 at work, headlessly: our LV2 host renders a
# synthesised drum loop through it with a few parameters away from their defaults into
# demo/output.wav and prints what it measured, and takes screenshots of the Standalone's window on a
# virtual display (demo/editor.png, and demo/editor-advanced-light.png with the advanced pane open in
# the light theme).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cmake --build "$BUILD" -j "$JOBS" --target HaldenCompressor3_All lv2render halden_demo_signal

echo "== Installing"
bash "$ROOT/tools/install-plugin.sh" "$BUILD"
bash "$ROOT/tools/install-text-fonts.sh"

echo "== Rendering the demo through the installed LV2"
bash "$ROOT/tools/demo.sh" "$BUILD" "$ROOT/demo"

echo "== The editor, on a virtual display"
bash "$ROOT/tools/editor-screenshot.sh" "$BUILD" "$ROOT/demo/editor.png" \
    || echo "warning: no editor screenshot (the plug-in is installed and the demo rendered)"

echo "== Where the plug-in is"
echo "VST3:       $HOME/.vst3/Halden Compressor 3.vst3"
echo "LV2:        $HOME/.lv2/Halden Compressor 3.lv2"
echo "Standalone: $BUILD/plugin/HaldenCompressor3_artefacts/Release/Standalone/Halden Compressor 3"
