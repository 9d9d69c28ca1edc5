#!/usr/bin/env bash
# window_power.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# Switching the machine off from the window: closing it while the viewer shows
# its picture and while the calculator runs ends every program with exit code
# 0 and leaves nothing running, with nothing on standard error (not even for
# beeps without a sound card); so do Ctrl-Alt-Q, SIGTERM, SIGINT and the X
# server going away. Without a display, rahvik says why in one line and exits with 1.
set -euo pipefail
build=$1 run=$2
tools=$build/tests/window
rm -rf "$run" && mkdir -p "$run"
. "$(dirname "$0")/window_steps.sh"

fail() { echo "$*" >&2; exit 1; }

# ---------------------------------------------------------------- no display

mkdir "$run/no-display" && cd "$run/no-display"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$build/rahvik" >stdout.txt 2>stderr.txt </dev/null || status=$?
[ "$status" -eq 1 ] || fail "without a display rahvik exited with $status, not 1"
[ "$(wc -l <stderr.txt)" -eq 1 ] && grep -q '^rahvik: .*display' stderr.txt ||
    fail "without a display rahvik should say so in one line; it wrote: $(cat stderr.txt)"

# ---------------------------------------------------------------- helpers

rahvik= server=
trap finish EXIT

# The command interpreter rahvik runs the viewer through: the shell, noting
# the exit code of what it ran.
cat >"$run/interpreter" <<'SHELL'
#!/bin/sh
/bin/sh "$@"
status=$?
echo "$status" >>"$INTERPRETER_LOG"
exit "$status"
SHELL
chmod +x "$run/interpreter"

# A 1 x 1 picture, so that the viewer shows it and waits for a key.
tiny_gif() {
    printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
    printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b'
}

# Every process below pid, one a line.
descendants() {
    local children
    children=$(ps -o pid= --ppid "$1" 2>/dev/null || true)
    for child in $children; do
        echo "$child"
        descendants "$child"
    done
}

# Starts rahvik in folder $1 and waits for its window.
start_rahvik() {
    mkdir -p "$1" && cd "$1"
    INTERPRETER_LOG=$PWD/interpreter.log COMSPEC=$run/interpreter \
        "$build/rahvik" >stdout.txt 2>stderr.txt </dev/null &
    rahvik=$!
    find_window "$rahvik" || fail "no window named Kolikkari appeared"
}

# Waits until a process named $1 runs under rahvik.
wait_for_program() {
    for _ in $(seq 100); do
        for p in $(descendants "$rahvik"); do
            [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ] && return 0
        done
        sleep 0.1
    done
    fail "$1 never ran under rahvik"
}

# Checks that rahvik ends with exit code 0 within two seconds and that none
# of the processes $2 (what ran under it) is left; $1 names the switch-off.
expect_all_ended() {
    local how=$1 left=$2
    ended_within "$rahvik" 40 0.05 ||
        fail "$how: rahvik still runs two seconds after the switch-off"
    status=0
    wait "$rahvik" || status=$?
    rahvik=
    [ "$status" -eq 0 ] || fail "$how: rahvik exited with $status"
    for p in $left; do
        [ -e "/proc/$p" ] && fail "$how: process $p ($(cat "/proc/$p/comm")) is left running"
    done
    return 0
}

# Switches off by $1 (close, TERM, INT, ctrl-alt-q or ctrl-break-twice, the window's own keys) and checks that rahvik ends with 0
# within two seconds, that what it ran ended with 0 (interpreter.log holds
# the interpreter's exit codes, $2 of them) and that nothing is left.
switch_off() {
    local how=$1 runs=$2 left
    left=$(descendants "$rahvik")
    case "$how" in
    close) "$tools/close_window_request" "$window" ;;
    ctrl-alt-q) xdotool windowfocus --sync "$window" key ctrl+alt+q ;;
    ctrl-break-twice) xdotool windowfocus --sync "$window" key ctrl+Pause ctrl+Pause ;;
    *) kill "-$how" "$rahvik" ;;
    esac
    expect_all_ended "$how" "$left"
    [ "$(cat interpreter.log 2>/dev/null | wc -l)" -eq "$runs" ] ||
        fail "$how: the interpreter should have ended $runs times, log: $(cat interpreter.log 2>/dev/null)"
    if grep -qv '^0$' interpreter.log 2>/dev/null; then
        fail "$how: what rahvik ran ended with $(cat interpreter.log)"
    fi
    [ -s stderr.txt ] && fail "$how: rahvik wrote to standard error: $(cat stderr.txt)"
    return 0
}

# ---------------------------------------------------------------- while the viewer runs

for how in close ctrl-alt-q; do mkdir -p "$run/viewer-$how" && tiny_gif >"$run/viewer-$how/rahvik.gif"; done
for how in close ctrl-alt-q; do
    start_rahvik "$run/viewer-$how"
    wait_for_program tauluri.exe
    sleep 0.5
    viewer_processes=$(descendants "$rahvik" | wc -l)
    [ "$viewer_processes" -ge 2 ] || fail "the interpreter and the viewer should both run"
    switch_off "$how" 1
done

# ---------------------------------------------------------------- while the calculator runs

# No picture: the viewer ends at once and the calculator shows its warning.
for how in close TERM INT ctrl-alt-q ctrl-break-twice; do
    start_rahvik "$run/calculator-$how"
    for _ in $(seq 100); do
        [ -s interpreter.log ] && break
        sleep 0.1
    done
    [ -s interpreter.log ] || fail "the viewer did not end"
    sleep 0.5
    if [ "$how" = close ]; then
        # Into the welcome, which reads no keys: the type-ahead buffer fills
        # and the keys that find it full beep, here without a sound card.
        xdotool windowfocus --sync "$window" key a
        sleep 0.3
        xdotool key x x x x x x x x x x x x x x x x x x x x
        sleep 0.5
    fi
    switch_off "$how" 1
done

# ---------------------------------------------------------------- the display goes away

# A virtual X server of this test's own; its display number goes to $1.
start_own_server() {
    start_display 640x480x24 "$1" || fail "the second virtual X server did not start"
}

# Stopped while the viewer shows its picture: the machine switches off as if
# the window had been closed.
start_own_server "$run/lost-display"
mkdir -p "$run/display-lost" && tiny_gif >"$run/display-lost/rahvik.gif"
DISPLAY=":$(head -n 1 "$run/lost-display")" start_rahvik "$run/display-lost"
wait_for_program tauluri.exe
left=$(descendants "$rahvik")
kill "$server"
wait "$server" 2>/dev/null || true
server=
expect_all_ended "display lost" "$left"
[ "$(cat interpreter.log)" = 0 ] || fail "the viewer ended with $(cat interpreter.log)"

# Stopped just as a signal switches the machine off: the window is being
# closed when its server goes away, and still nothing waits for ever.
start_own_server "$run/lost-while-closing"
mkdir -p "$run/lost-while-closing-run"
DISPLAY=":$(head -n 1 "$run/lost-while-closing")" start_rahvik "$run/lost-while-closing-run"
sleep 0.5
left=$(descendants "$rahvik")
kill -TERM "$rahvik"
kill "$server"
wait "$server" 2>/dev/null || true
server=
expect_all_ended "display lost while closing" "$left"
