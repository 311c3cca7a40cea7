#!/usr/bin/env bash
# The Standalone as a user meets it, on an X display of the test's own: the window appears and its
# editor is drawn as the reference picture shows; a preset saved from the browser reaches the user
# file; the settings URL reaches the clipboard; the Manual button hands the manual's address to
# xdg-open, and the finished xdg-open is reaped; B of the A/B comparison is chosen and a control
# turned; zoom widens the window and is stored; dark mode and MIDI learn (its pink frame) show;
# SIGINT ends the program cleanly; started again it keeps the size, the theme and the plug-in's
# state (the preset, modified, B shown, the turned control); a control turned is written to the
# settings a few seconds later, so that after SIGKILL and a restart it is still turned; a damaged
# settings file is reported, kept aside and replaced; a named pipe in its place neither stalls the
# start nor is replaced; on a full disk (a tmpfs, as root) a change is reported and the file kept
# byte for byte. Started with a slow settings reader (a gsettings that answers after a second, in a
# mount namespace of its own, as root), it leaves no zombie child behind.
#
# Usage: standalone_flows.sh STANDALONE PROBE OUTPUT_DIR
# Click points come from the product's item table (standalone_probe layout), pictures are compared
# with tests/reference/standalone/ (standalone_probe compare). Menus are chosen with JUCE's menu
# keys. Exit 77 (skipped) without Xvfb or the X tools, except under tools/test.sh
# (HALDEN_TEST_ENVIRONMENT=complete), which provides them: there their lack fails the test.
set -uo pipefail
STANDALONE=$1 PROBE=$2 OUTPUT=$3
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/tools/standalone-window.sh"

lacks() {
    if [ "${HALDEN_TEST_ENVIRONMENT:-}" = complete ]; then
        echo "FAILED: the test environment lacks $1, which tools/test.sh provides"
        exit 1
    fi
    echo "skipped: $1 is missing ($2)"
    exit 77
}
for tool in Xvfb xdotool import convert compare xclip; do
    command -v "$tool" >/dev/null || lacks "$tool" "tools/setup.sh installs xvfb, xdotool, imagemagick, xclip"
done

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/halden-standalone-XXXXXX")
rm -rf "$OUTPUT"
mkdir -p "$OUTPUT" "$SCRATCH/home/.config" "$SCRATCH/bin"
SMALL_MOUNT=
XVFB_PID=
cleanup() {
    standalone_reap
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    [ -n "$SMALL_MOUNT" ] && umount -l "$SMALL_MOUNT"
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$(( failures + 1 ))
}
# The program's output and the last captures go to OUTPUT_DIR for a look.
keep_evidence() {
    cp "$SCRATCH"/*.png "$SCRATCH"/*.log "$OUTPUT/" 2>/dev/null
    echo "the program's output and the last captures are in $OUTPUT"
}
# Stops the test at once: what follows depends on this step.
fatal() {
    echo "FAILED: $*"
    keep_evidence
    exit 1
}
step() { echo "== $*"; }

# An X server of the test's own: the other test programs' windows neither come and go while xdotool
# looks through the windows, nor take the keyboard focus, the pointer or the clipboard from the
# program. It never starts over (Xvfb's default when its last client leaves).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$SCRATCH/display" 2>"$SCRATCH/xvfb.log" &
XVFB_PID=$!
standalone_poll 30 test -s "$SCRATCH/display" || fatal "Xvfb did not start: $(cat "$SCRATCH/xvfb.log")"
export DISPLAY=":$(head -n 1 "$SCRATCH/display")"

# Preferences, presets and support files (the text fonts) of the test's own.
export HOME="$SCRATCH/home" XDG_CONFIG_HOME="$SCRATCH/home/.config" XDG_DATA_HOME="$SCRATCH/home/.local/share"
bash "$ROOT/tools/install-text-fonts.sh" >/dev/null || fatal "the text fonts could not be installed"
# A recording xdg-open first on PATH: the Manual button launches it.
cat >"$SCRATCH/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$SCRATCH/xdg-open.log"
EOF
chmod +x "$SCRATCH/bin/xdg-open"
export PATH="$SCRATCH/bin:$PATH"
# JUCE asks gsettings for the theme and the display's scale, and waits 200 ms for the answer. The
# first start runs with a stand-in that answers after a second (bound over /usr/bin/gsettings in a
# mount namespace of the program's own, which takes root): a reader not finished in time must not
# end later as a zombie child of the program.
cat >"$SCRATCH/gsettings-slow" <<EOF
#!/bin/sh
echo started >>"$SCRATCH/gsettings.log"
sleep 1
echo "'Adwaita'"
EOF
chmod +x "$SCRATCH/gsettings-slow"
cat >"$SCRATCH/bin/standalone-slow-settings" <<EOF
#!/bin/sh
exec unshare --mount --propagation private sh -c 'mount --bind "\$1" /usr/bin/gsettings && exec "\$2"' sh "$SCRATCH/gsettings-slow" "$STANDALONE"
EOF
chmod +x "$SCRATCH/bin/standalone-slow-settings"
USER_PRESETS="$HOME/Music/Tarnwell/TnwUserPresets.json"
PRODUCT_PREFS="$XDG_CONFIG_HOME/Tarnwell/example.tarnwell.0002.settings"
MAKER_PREFS="$XDG_CONFIG_HOME/Tarnwell/example.tarnwell.settings"

SETTINGS="$HOME/.config/Halden Compressor 3.settings"

declare -a ITEM_X ITEM_Y
# The probe's layout at SCALE percent: EDITOR_W, EDITOR_H (at 100 %), MANUAL_URL, ITEM_X, ITEM_Y,
# BACKGROUND_X, BACKGROUND_Y, CONTROL_X, CONTROL_Y and LIVE_X, LIVE_Y, LIVE_W, LIVE_H.
load_layout() {
    local assignments
    assignments=$("$PROBE" layout "$1") || fatal "standalone_probe layout $1"
    eval "$assignments"
}

# Clicks (button $1) at editor point ($2, $3).
click_at() {
    xdotool mousemove --sync $(( SA_WIN_X + SA_EDITOR_X + $2 )) $(( SA_WIN_Y + SA_EDITOR_Y + $3 )) click "$1"
}
click_item() { click_at 1 "${ITEM_X[$1]}" "${ITEM_Y[$1]}"; }

# Menus are windows of the program named "menu"; closed only when a look found none.
menu_search() { standalone_search --all --onlyvisible --pid "$SA_PID" --name '^menu$' >/dev/null; }
menu_open() { menu_search; }
menu_closed() {
    menu_search
    [ $? -eq 1 ]
}
# Waits for the menu opened by the last click, then presses KEYS (JUCE's menu keys) and waits for it to go.
choose_in_menu() {
    standalone_poll 10 menu_open || { fail "no menu opened"; return 1; }
    xdotool key --delay 50 "$@"
    standalone_poll 10 menu_closed || { fail "the menu stayed open after $*"; return 1; }
}

# Pictures A and B are equal outside the live area.
same_outside_live() {
    local area="rectangle $(( SA_EDITOR_X + LIVE_X )),$(( SA_EDITOR_Y + LIVE_Y )) $(( SA_EDITOR_X + LIVE_X + LIVE_W - 1 )),$(( SA_EDITOR_Y + LIVE_Y + LIVE_H - 1 ))"
    convert "$1" -fill black -draw "$area" "$SCRATCH/masked-a.png" || return 1
    convert "$2" -fill black -draw "$area" "$SCRATCH/masked-b.png" || return 1
    [ "$(compare -metric AE "$SCRATCH/masked-a.png" "$SCRATCH/masked-b.png" null: 2>&1)" = "0" ]
}
# A fresh capture differs from BEFORE.
window_differs() {
    standalone_capture "$1" && ! same_outside_live "$1" "$2"
}
# Captures the window until it differs from BEFORE (at most 10 s).
wait_change() {
    standalone_poll 10 window_differs "$SCRATCH/change.png" "$1"
}

# Captures the window until it matches reference NAME (at most 15 s: a frame may still be on its
# way). With HALDEN_UPDATE_REFERENCES=1 the reference is written once two captures a second apart
# are equal outside the live area.
last_compare=""
matches_reference() {
    local name=$1 shot="$SCRATCH/$1.png"
    standalone_capture "$shot" || return 1
    last_compare=$("$PROBE" compare "$shot" "$name" "$SA_EDITOR_X" "$SA_EDITOR_Y" "$SCALE")
}
compare_with_reference() {
    local name=$1 shot="$SCRATCH/$1.png"
    if [ "${HALDEN_UPDATE_REFERENCES:-}" = "1" ]; then
        local settled=0 previous="$SCRATCH/previous-$1.png"
        for (( i = 0; i < 15 && !settled; ++i )); do
            standalone_capture "$previous"
            sleep 1
            standalone_capture "$shot"
            same_outside_live "$shot" "$previous" && settled=1
        done
        [ "$settled" = 1 ] || { fail "the window kept changing for 15 s; $name not written"; return 1; }
        "$PROBE" compare "$shot" "$name" "$SA_EDITOR_X" "$SA_EDITOR_Y" "$SCALE"
        return
    fi
    if ! standalone_poll 15 matches_reference "$name"; then
        fail "the window does not match reference $name: $last_compare"
        return 1
    fi
    # A capture taken while a frame was on its way may have left its pictures of a mismatch.
    rm -f "$OUTPUT/$name.actual.png" "$OUTPUT/$name.diff.png"
}

# Pink points on the editor's edges in a fresh capture.
frame_points() {
    standalone_capture "$SCRATCH/frame.png" || { echo 0; return; }
    "$PROBE" frame "$SCRATCH/frame.png" "$SA_EDITOR_X" "$SA_EDITOR_Y" "$EDITOR_EDGE_W" "$EDITOR_EDGE_H"
}

interrupt() {
    step "SIGINT"
    standalone_interrupt 10 || fatal "the Standalone did not end within 10 s of SIGINT"
    [ "$SA_STATUS" -eq 0 ] || fail "the Standalone ended with status $SA_STATUS after SIGINT"
}

# Starts the program (PROGRAM, the Standalone when not given); finds the editor's origin once from
# the window and the editor's size at SCALE.
start() {
    local round=$1 scale=$2 program=${3:-$STANDALONE}
    step "start ($round)"
    standalone_start "$program" "$SCRATCH/standalone-$round.log" || fatal "no window named Halden Compressor 3 appeared"
    load_layout 100
    EDITOR_EDGE_W=$(( EDITOR_W * scale / 100 )) EDITOR_EDGE_H=$(( EDITOR_H * scale / 100 ))
    standalone_editor_origin "$EDITOR_EDGE_W" "$EDITOR_EDGE_H" || fatal "the window is smaller than the editor"
    standalone_wait_drawn "$SCRATCH/drawn.png" "$EDITOR_EDGE_W" "$EDITOR_EDGE_H" \
        || fatal "the editor was not drawn within 20 s"
    standalone_pointer_off
    SCALE=$scale
    load_layout "$scale"
}

children() { ps -o pid=,stat=,etime=,args= --ppid "$SA_PID"; }
no_zombie() { ! ps -o stat= --ppid "$SA_PID" | grep -q '^Z'; }
no_reader_running() { ! ps -o stat=,comm= --ppid "$SA_PID" | grep -v '^Z' | grep -q gsettings; }

# ---------------------------------------------------------------------------------------------
# The stand-in reader is bound over gsettings in a mount namespace of the program's own, which takes
# root and a system that lets it make one (a container may not).
if [ "$(id -u)" -ne 0 ] || [ ! -f /usr/bin/gsettings ] || ! unshare --mount --propagation private true 2>/dev/null; then
    echo "note: not root, no /usr/bin/gsettings or no mount namespace: the start with a slow settings reader is left out"
    start 1 100
else
    start 1 100 "$SCRATCH/bin/standalone-slow-settings"
    step "slow settings readers leave no zombie"
    [ -s "$SCRATCH/gsettings.log" ] || fail "the program ran no settings reader (the stand-in was not called)"
    standalone_poll 10 no_reader_running || fail "a settings reader still runs 10 s after the start: $(children)"
    no_zombie || fail "a settings reader that did not answer in time is left as a zombie child: $(children)"
fi
step "window size"
[ "$SA_WIN_W" -eq $(( EDITOR_W + 2 )) ] || fail "window width $SA_WIN_W, the editor is $EDITOR_W wide"
compare_with_reference window-default
default_width=$SA_WIN_W

step "save a preset from the browser"
standalone_capture "$SCRATCH/before.png"
click_item 7
wait_change "$SCRATCH/before.png" || fail "the preset browser did not open"
standalone_capture "$SCRATCH/before.png"
xdotool key n
wait_change "$SCRATCH/before.png" || fail "the Save dialog did not open"
xdotool type --delay 30 "Standalone Preset"
xdotool key Return
standalone_poll 10 grep -Eq '"name": *"Standalone Preset"' "$USER_PRESETS" 2>/dev/null \
    || fail "the user file does not hold Standalone Preset"
standalone_capture "$SCRATCH/before.png"
xdotool key Escape
wait_change "$SCRATCH/before.png" || fail "Escape did not close the browser"

step "copy the settings URL"
click_at 3 "$BACKGROUND_X" "$BACKGROUND_Y"
choose_in_menu Down Return # "Copy as URL to Clipboard", the first item
url_copied() { timeout 5 xclip -o -selection clipboard 2>/dev/null | grep -q '^https://tarnwell.example/products/halden-comp/3.15.0'; }
standalone_poll 10 url_copied || fail "the clipboard holds '$(timeout 5 xclip -o -selection clipboard 2>&1)'"

step "manual"
click_item 14
standalone_poll 10 test -s "$SCRATCH/xdg-open.log" || fail "xdg-open was not called"
[ "$(cat "$SCRATCH/xdg-open.log" 2>/dev/null)" = "$MANUAL_URL" ] \
    || fail "xdg-open got '$(cat "$SCRATCH/xdg-open.log" 2>/dev/null)', not $MANUAL_URL"
standalone_poll 15 no_zombie || fail "a zombie child of the Standalone 15 s after xdg-open was called: $(children)"

step "B shown, a control turned"
standalone_capture "$SCRATCH/before.png"
click_item 11
wait_change "$SCRATCH/before.png" || fail "B of the A/B comparison was not shown"
standalone_capture "$SCRATCH/before.png"
xdotool mousemove --sync $(( SA_WIN_X + SA_EDITOR_X + CONTROL_X )) $(( SA_WIN_Y + SA_EDITOR_Y + CONTROL_Y ))
for _ in 1 2 3 4 5; do xdotool click 4; sleep 0.2; done
standalone_pointer_off
wait_change "$SCRATCH/before.png" || fail "the wheel did not turn the Compression Amount control"

step "zoom in"
click_item 17
wider() { standalone_geometry && [ "$SA_WIN_W" -eq $(( default_width + 91 )) ]; }
standalone_poll 10 wider || fail "the window is $SA_WIN_W wide after zooming in, not $(( default_width + 91 ))"
standalone_poll 10 grep -Eq '"UIScale": *120\b' "$PRODUCT_PREFS" 2>/dev/null \
    || fail "UIScale is not 120 in $PRODUCT_PREFS: $(cat "$PRODUCT_PREFS" 2>&1)"
SCALE=120
load_layout 120
EDITOR_EDGE_W=$(( EDITOR_W * 120 / 100 )) EDITOR_EDGE_H=$(( EDITOR_H * 120 / 100 ))
standalone_editor_origin "$EDITOR_EDGE_W" "$EDITOR_EDGE_H" || fatal "the window is smaller than the editor"

step "dark mode"
click_item 12
choose_in_menu Down Down Down Right Down Return # Advanced Pane, Control Granularity, Dark Mode: Off, On
standalone_poll 10 grep -Eq '"DarkMode": *1\b' "$MAKER_PREFS" 2>/dev/null || fail "DarkMode is not 1 in $MAKER_PREFS"

step "MIDI learn"
click_item 19
choose_in_menu Down Down Return # "Mapped (0) ", "MIDI Learn…"
standalone_pointer_off
frame_on() { [ "$(frame_points)" -eq 20 ]; }
standalone_poll 10 frame_on || fail "no pink frame on the editor's edges while learning ($(frame_points) of 20 points)"
click_item 19
choose_in_menu Down Down Return
standalone_pointer_off
frame_off() { [ "$(frame_points)" -eq 0 ]; }
standalone_poll 10 frame_off || fail "the pink frame stayed after learning ended ($(frame_points) of 20 points)"

interrupt

# ---------------------------------------------------------------------------------------------
start 2 120
step "size, theme and the plug-in's state kept"
[ "$SA_WIN_W" -eq $(( default_width + 91 )) ] || fail "the window is $SA_WIN_W wide after a restart"
# The picture shows the preset's name marked modified, B chosen and the turned control's value.
compare_with_reference window-dark-120

step "the browser lists the saved preset"
standalone_capture "$SCRATCH/before.png"
click_item 7
wait_change "$SCRATCH/before.png" || fail "the preset browser did not open"
# The saved preset sorts first, just above the default: Up recalls it and the browser shows its row.
xdotool key Up
standalone_pointer_off
compare_with_reference browser-dark-120

interrupt

# ---------------------------------------------------------------------------------------------
start 3 120
step "a change is written a few seconds later, without an exit"
saved_state() { grep -o 'name="filterState" val="[^"]*"' "$SETTINGS" 2>/dev/null; }
state_before=$(saved_state)
[ -n "$state_before" ] || fail "the settings hold no plug-in state after a clean exit"
standalone_capture "$SCRATCH/before.png"
xdotool mousemove --sync $(( SA_WIN_X + SA_EDITOR_X + CONTROL_X )) $(( SA_WIN_Y + SA_EDITOR_Y + CONTROL_Y ))
for _ in 1 2 3; do xdotool click 5; sleep 0.2; done
standalone_pointer_off
wait_change "$SCRATCH/before.png" || fail "the wheel did not turn the Compression Amount control"
state_written() { [ "$(saved_state)" != "$state_before" ]; }
standalone_poll 15 state_written || fail "the turned control was not written to the settings within 15 s"
step "SIGKILL"
kill -KILL "$SA_PID"
wait "$SA_PID" 2>/dev/null
SA_PID=
state_killed=$(saved_state)

# Started again, the program restores what was written before the kill: ended cleanly, it writes the
# same session (the turned control, the preset, B shown), not the one of the last clean exit.
start 4 120
step "the change written before the kill is kept"
interrupt
[ "$(saved_state)" = "$state_killed" ] || fail "after SIGKILL and a restart the session is not the one written before the kill"

# ---------------------------------------------------------------------------------------------
step "a damaged settings file"
damaged='<PROPERTIES><VALUE name="filterState" val="'
printf '%s' "$damaged" >"$SETTINGS"
standalone_start "$STANDALONE" "$SCRATCH/standalone-3.log" || fatal "no window named Halden Compressor 3 appeared"
standalone_poll 10 grep -q "could not be read" "$SCRATCH/standalone-3.log" \
    || fail "the damaged settings file was not reported: $(cat "$SCRATCH/standalone-3.log")"
[ "$(cat "$SETTINGS.damaged" 2>/dev/null)" = "$damaged" ] || fail "the damaged file was not kept as $SETTINGS.damaged"
interrupt
grep -q '<VALUE name="filterState"' "$SETTINGS" || fail "no fresh settings file replaced the damaged one"

step "a named pipe in the settings file's place"
rm -f "$SETTINGS"
mkfifo "$SETTINGS" || fatal "no named pipe could be made"
standalone_start "$STANDALONE" "$SCRATCH/standalone-pipe.log" \
    || fatal "no window appeared with a named pipe in the settings file's place (did it wait on the pipe?)"
standalone_poll 10 grep -q "is not a regular file" "$SCRATCH/standalone-pipe.log" \
    || fail "the named pipe was not reported: $(cat "$SCRATCH/standalone-pipe.log")"
interrupt
[ -p "$SETTINGS" ] || fail "the named pipe in the settings file's place was replaced"
rm -f "$SETTINGS"

# A full disk under the settings: a small tmpfs over ~/.config (root only, as tools/test.sh runs;
# plugin.StandaloneSettings.* covers the writer through its seam for any user).
if [ "$(id -u)" -ne 0 ]; then
    echo "note: not root, so no tmpfs: the full disk under the settings file is left to plugin.StandaloneSettings.*"
else
    step "a full disk under the settings file"
    cp -a "$HOME/.config" "$SCRATCH/config-copy"
    mount -t tmpfs -o size=1m tmpfs "$HOME/.config" || fatal "no tmpfs could be mounted over $HOME/.config"
    SMALL_MOUNT="$HOME/.config"
    cp -a "$SCRATCH/config-copy/." "$HOME/.config/"
    start 5 120
    # A turn written while there is room, then the disk filled and another turn.
    turn() {
        standalone_capture "$SCRATCH/before.png"
        xdotool mousemove --sync $(( SA_WIN_X + SA_EDITOR_X + CONTROL_X )) $(( SA_WIN_Y + SA_EDITOR_Y + CONTROL_Y ))
        for _ in 1 2 3; do xdotool click "$1"; sleep 0.2; done
        standalone_pointer_off
        wait_change "$SCRATCH/before.png" || fail "the wheel did not turn the Compression Amount control"
    }
    turn 4
    standalone_poll 15 test -s "$SETTINGS" || fail "the turned control was not written to the settings within 15 s"
    cp "$SETTINGS" "$SCRATCH/settings-before-full-disk"
    dd if=/dev/zero of="$HOME/.config/.filler" bs=4k >/dev/null 2>&1
    turn 5
    standalone_poll 20 grep -q "could not be written: The disk is full." "$SCRATCH/standalone-5.log" \
        || fail "the full disk was not reported: $(cat "$SCRATCH/standalone-5.log")"
    cmp -s "$SETTINGS" "$SCRATCH/settings-before-full-disk" || fail "the settings file changed on a full disk"
    interrupt
    cmp -s "$SETTINGS" "$SCRATCH/settings-before-full-disk" || fail "the settings file changed at the exit on a full disk"
    ls -a "$HOME/.config" | grep -q '\.tmp-' && fail "a temporary file was left: $(ls -a "$HOME/.config")"
    umount "$HOME/.config" && SMALL_MOUNT=
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    keep_evidence
    exit 1
fi
echo "all checks passed"
