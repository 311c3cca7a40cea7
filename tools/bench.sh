#!/usr/bin/env bash
# Builds everything and runs every benchmark program, passing its arguments to each. It also
# installs the peer plug-ins the CPU comparisons run (tools/bench-peer-packages.txt); the plug-in's
# own benchmark (bench_plugin, through our LV2 host) is pinned to one core.
set -euo pipefail
HALDEN_EXTRA_PACKAGES="$(dirname "${BASH_SOURCE[0]}")/bench-peer-packages.txt"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cmake --build "$BUILD" -j "$JOBS"
for b in "$BUILD"/bench/*/bench_* "$BUILD"/bench/*/*/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    pin=()
    if [ "$(basename "$b")" = bench_plugin ] && command -v taskset >/dev/null 2>&1; then
        pin=(taskset -c "$(($(nproc) - 1))")
    fi
    # The controls' editor frames and the editor window (with its OpenGL context, and the
    # Standalone it starts) need a shown window: an X display of their own (Mesa's llvmpipe).
    case "$(basename "$b")" in
        bench_controls | bench_editor_window)
            if command -v xvfb-run >/dev/null 2>&1; then
                pin=(xvfb-run -a -s "-screen 0 1280x1024x24")
            fi
            ;;
    esac
    "${pin[@]}" "$b" --benchmark_min_time=0.05 "$@"
done
