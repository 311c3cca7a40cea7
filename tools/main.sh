#!/usr/bin/env bash
# Builds everything and runs the main job: the vector benchmarks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cmake --build "$BUILD" -j "$JOBS"
for b in "$BUILD"/bench/*/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.05 "$@"
done
