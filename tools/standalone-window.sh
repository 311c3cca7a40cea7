# shellcheck shell=bash
# Shell functions that start the Standalone on an X display and look at its window: sourced by the
# Standalone's test (tests/plugin/standalone_flows.sh) and by the main job's screenshot
# (tools/editor-screenshot.sh). They need xdotool and ImageMagick; every wait polls with a limit, so
# a loaded machine only makes them slower.
#
# The window holds JUCE's title bar and notification banner above the editor, which sits at the
# bottom with JUCE's one-pixel border around it.

# Runs "$@" until it succeeds, every tenth of a second, for at most $1 seconds of wall time (and
# the command always runs at least once).
standalone_poll() {
    local deadline=$(( $(date +%s%N) + $1 * 1000000000 ))
    shift
    while :; do
        "$@" && return 0
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# `xdotool search` with the given arguments: prints the ids of the windows found, one a line, and
# succeeds when it found one; status 1 when it found none, 2 when it could not look. xdotool walks
# every window of the display and ends at the first X error, with the status of finding nothing: a
# window that goes while it looks (a menu closing, a window of another program) is such an error. A
# look ended so is made again, at most 100 times.
standalone_search() {
    local output
    for _ in $(seq 100); do
        output=$(xdotool search "$@" 2>&1)
        if ! grep -q "X Error" <<<"$output"; then
            output=$(grep -E '^[0-9]+$' <<<"$output")
            [ -n "$output" ] || return 1
            echo "$output"
            return 0
        fi
    done
    return 2
}

# Sets SA_WIN to the program's window named "Halden Compressor 3"; fails while there is none.
standalone_window_found() {
    SA_WIN=$(standalone_search --all --onlyvisible --pid "$SA_PID" --name "Halden Compressor 3" | head -n 1)
    [ -n "$SA_WIN" ]
}

# Starts PROGRAM with its output in LOG; sets SA_PID and SA_WIN (the window's id, found by its name
# among the program's own windows). Fails when no window appears within 60 s.
standalone_start() {
    local program=$1 log=$2
    "$program" >"$log" 2>&1 &
    SA_PID=$!
    standalone_poll 60 standalone_window_found
}

# Sets SA_WIN_X, SA_WIN_Y, SA_WIN_W, SA_WIN_H from the window's geometry.
standalone_geometry() {
    # shellcheck disable=SC2034 # SCREEN: set by xdotool's output, not read
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$SA_WIN")" || return 1
    SA_WIN_X=$X SA_WIN_Y=$Y SA_WIN_W=$WIDTH SA_WIN_H=$HEIGHT
}

# The editor's origin in the window for an editor of EDITOR_W by EDITOR_H: SA_EDITOR_X, SA_EDITOR_Y.
standalone_editor_origin() {
    standalone_geometry || return 1
    SA_EDITOR_X=$(( SA_WIN_W - $1 - 1 ))
    SA_EDITOR_Y=$(( SA_WIN_H - $2 - 1 ))
    [ "$SA_EDITOR_X" -ge 0 ] && [ "$SA_EDITOR_Y" -ge 0 ]
}

# Captures the whole window into FILE.
standalone_capture() {
    import -window "$SA_WIN" "$1" 2>/dev/null
}

# True when the area W x H at (X, Y) of FILE shows the editor's own pixels: at least 64 colours
# (its text, meters and controls are drawn smoothed) and none of them covering more than four fifths
# of it. A window not drawn yet is one colour, whichever: the grey the editor's OpenGL frame is
# cleared to, the black of a fresh X window, or what the window's background shows.
standalone_area_drawn() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 histogram
    histogram=$(convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -format %c histogram:info:- 2>/dev/null) || return 1
    # Each line: "  COUNT: (r,g,b) #RRGGBB name".
    awk -v n=$(( w * h )) -F: '{ colours++; if ($1 + 0 > top) top = $1 + 0 }
        END { exit !(n > 0 && colours >= 64 && top <= 0.8 * n) }' <<<"$histogram"
}

# Waits at most 20 s until the editor area (W x H at the origin found before) is drawn, capturing
# into FILE.
standalone_wait_drawn() {
    standalone_poll 20 standalone_capture_drawn "$@"
}
standalone_capture_drawn() {
    standalone_capture "$1" && standalone_area_drawn "$1" "$SA_EDITOR_X" "$SA_EDITOR_Y" "$2" "$3"
}

# Moves the pointer to a corner of the screen the window does not cover, so that nothing shows a hover.
standalone_pointer_off() {
    local WIDTH HEIGHT
    eval "$(xdotool getdisplaygeometry --shell)"
    standalone_geometry || return 1
    if [ "$SA_WIN_X" -gt 0 ] || [ "$SA_WIN_Y" -gt 0 ]; then
        xdotool mousemove --sync 0 0
    else
        xdotool mousemove --sync $(( WIDTH - 1 )) $(( HEIGHT - 1 ))
    fi
}

standalone_exited() {
    ! kill -0 "$SA_PID" 2>/dev/null
}

# Ends the program with SIGINT (JUCE leaves its message loop) and waits at most $1 seconds; the
# program's exit status in SA_STATUS. Fails when it is still running.
standalone_interrupt() {
    local limit=$1
    kill -INT "$SA_PID" 2>/dev/null
    if standalone_poll "$limit" standalone_exited; then
        wait "$SA_PID"
        # shellcheck disable=SC2034 # read by the caller
        SA_STATUS=$?
        SA_PID=
        return 0
    fi
    return 1
}

# Whatever happened, the program does not outlive its caller: SIGTERM, then SIGKILL.
standalone_reap() {
    [ -n "${SA_PID:-}" ] || return 0
    kill -TERM "$SA_PID" 2>/dev/null
    standalone_poll 5 standalone_exited || kill -KILL "$SA_PID" 2>/dev/null
    wait "$SA_PID" 2>/dev/null
    SA_PID=
}
