#!/usr/bin/env bash
# Builds everything and runs the main job: the benchmarks. It also installs the LV2 host library and
# the peer plug-ins that the product chain's CPU comparison runs (tools/bench-peer-packages.txt).
set -euo pipefail
HALDEN_EXTRA_PACKAGES="$(dirname "${BASH_SOURCE[0]}")/bench-peer-packages.txt"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cmake --build "$BUILD" -j "$JOBS"
for b in "$BUILD"/bench/*/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.05 "$@"
done
