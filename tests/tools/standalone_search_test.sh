#!/usr/bin/env bash
# standalone_search (tools/standalone-window.sh), the window lookup of the Standalone's test and of
# the editor screenshot, on a display where another program's windows come and go all the time
# (window_churn): xdotool ends a look at the first X error, such as a window that went while it
# looked, with the status of finding nothing. Every look must find the window that stays, and none
# may report a window that does not exist.
#
# Usage: standalone_search_test.sh WINDOW_CHURN
set -uo pipefail
CHURN=$1
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/tools/standalone-window.sh"

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        if [ "${HALDEN_TEST_ENVIRONMENT:-}" = complete ]; then
            echo "FAILED: the test environment lacks $tool, which tools/test.sh provides"
            exit 1
        fi
        echo "skipped: $tool is missing (tools/setup.sh installs xvfb and xdotool)"
        exit 77
    fi
done

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/halden-search-XXXXXX")
XVFB_PID= CHURN_PID=
cleanup() {
    [ -n "$CHURN_PID" ] && kill "$CHURN_PID" 2>/dev/null && wait "$CHURN_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -noreset -nolisten tcp 3>"$SCRATCH/display" 2>/dev/null &
XVFB_PID=$!
standalone_poll 30 test -s "$SCRATCH/display" || { echo "FAILED: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$SCRATCH/display")"
"$CHURN" >"$SCRATCH/churn.log" 2>&1 &
CHURN_PID=$!
standalone_poll 10 grep -q ready "$SCRATCH/churn.log" || { echo "FAILED: window_churn did not start"; exit 1; }
kept=$(awk '/^ready/ { print $2; exit }' "$SCRATCH/churn.log")

missed=0 wrong=0 phantom=0
for _ in $(seq 40); do
    found=$(standalone_search --all --onlyvisible --name '^kept$')
    status=$?
    if [ "$status" -ne 0 ]; then
        missed=$(( missed + 1 ))
    elif [ "$found" != "$kept" ]; then
        wrong=$(( wrong + 1 ))
    fi
    standalone_search --all --onlyvisible --name '^nowhere$' >/dev/null
    [ $? -eq 1 ] || phantom=$(( phantom + 1 ))
done
echo "of 40 looks: the kept window missed $missed times, another id given $wrong times;" \
    "a window that does not exist not reported as missing $phantom times"
[ "$missed" -eq 0 ] && [ "$wrong" -eq 0 ] && [ "$phantom" -eq 0 ] || { echo "FAILED"; exit 1; }
