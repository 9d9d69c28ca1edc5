#!/usr/bin/env bash
# window_faults.sh BUILD_DIR RUN_DIR (on a display: see tests/window/with_display.sh)
# rahvik in its window, ended on its title (the viewer up), its warning and
# the welcome's timed waits: by closing the window, by SIGINT, SIGTERM, SIGHUP,
# by SIGKILL, and by an X error (another client destroys the window, which
# aborts it inside SDL). Expected: after the first four rahvik ends with 0
# and the viewer's interpreter saw 0; after SIGKILL and the abort, the shell
# and the viewer see their owner gone and end within two seconds. Then and
# always: no process of the case left, nothing printed by the shell, the
# picture unchanged. Also: standard output closed in the window.
set -euo pipefail
build=$1 run=$2
. "$(dirname "$0")/fault_helpers.sh"
. "$(dirname "$0")/../window/window_steps.sh"
close_request=$build/tests/window/close_window_request
rm -rf "$run" && mkdir -p "$run"
make_interpreter "$run/interpreter"

rahvik=
trap finish EXIT

# start NAME [REDIRECTIONS]: rahvik in $run/NAME with the 1 x 1 picture.
start() {
    local name=$1
    mkdir -p "$run/$name" && cd "$run/$name"
    tiny_gif >rahvik.gif
    cp rahvik.gif "$run/$name.before"
    eval "FAULT_CASE=$name INTERPRETER_LOG=$run/$name/interpreter.log COMSPEC=$run/interpreter \
        \"$build/rahvik\" ${2:->stdout.txt} 2>stderr.txt </dev/null &"
    rahvik=$!
    find_window "$rahvik" 300 0.05 || fail "$name: no window"
}

viewer_running() {
    for p in $(case_processes "$1"); do
        [ "$(cat /proc/$p/comm 2>/dev/null)" = tauluri.exe ] && return 0
    done
    return 1
}

# reach NAME SCREEN: the title (the viewer shows its picture), the warning
# (a key ended the viewer), or the welcome (a second key; its waits run).
reach() {
    local i
    for i in $(seq 100); do viewer_running "$1" && break; sleep 0.05; done
    viewer_running "$1" || fail "$1: the viewer never ran"
    sleep 0.3
    [ "$2" = title ] && return 0
    # The window found first may be one SDL replaces while it opens.
    for i in $(seq 20); do
        window=$(xdotool search --all --pid "$rahvik" --name '^Kolikkari$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null && break
        sleep 0.1
    done
    xdotool key space
    for i in $(seq 100); do [ -s interpreter.log ] && break; sleep 0.05; done
    [ -s interpreter.log ] || fail "$1: the viewer did not end on a key"
    sleep 0.3
    [ "$2" = warning ] && return 0
    xdotool key Return
    sleep 1
}

for screen in title warning welcome; do
    for how in close INT TERM HUP KILL windowclose; do
        name=$screen-$how
        start "$name"
        reach "$name" "$screen"
        case $how in
        close) "$close_request" "$window" ;;
        windowclose) xdotool windowclose "$window" 2>/dev/null || true ;;
        *) kill "-$how" "$rahvik" ;;
        esac
        status=0
        wait "$rahvik" 2>/dev/null || status=$?
        rahvik=
        expect_none_left "$name" 2
        case $how in
        KILL) [ "$status" -eq 137 ] || fail "$name: rahvik ended with $status" ;;
        *) [ "$status" -eq 0 ] || fail "$name: rahvik ended with $status, not 0" ;;
        esac
        log=$(cat interpreter.log 2>/dev/null || true)
        [ "$log" = 0 ] || fail "$name: the viewer's interpreter saw '${log:-nothing}', not 0"
        grep -q Killed stderr.txt && fail "$name: the shell reported a killed viewer"
        cmp -s rahvik.gif "$run/$name.before" || fail "$name: the picture changed"
        note "$name: rahvik $status, the viewer 0, nothing left"
    done
done

# SIGKILL while the viewer decodes a picture that takes it long (60 MB of
# one-byte sub-blocks): the viewer once decoded to the end before it saw its
# owner gone. It must end with 0 before it has read the picture, and nothing
# may be left 2 s after the kill.
name=decoding-KILL
mkdir -p "$run/$name" && cd "$run/$name"
"$build/tests/faults/slow_picture" "$run/slow.gif" 60
slow_size=$(stat -c %s "$run/slow.gif")
ln -s "$run/slow.gif" rahvik.gif
FAULT_CASE=$name INTERPRETER_LOG=$run/$name/interpreter.log COMSPEC=$run/interpreter \
    "$build/rahvik" >stdout.txt 2>stderr.txt </dev/null &
rahvik=$!
viewer=$(wait_for_process "$name" tauluri.exe)
[ -n "$viewer" ] || fail "$name: the viewer never ran"
last=$(signal_while_decoding "$viewer" "$rahvik" KILL) ||
    fail "$name: the viewer ended before decoding"
wait "$rahvik" 2>/dev/null || true
rahvik=
expect_none_left "$name" 2
[ "$last" -lt "$slow_size" ] || fail "$name: the viewer read all $slow_size bytes before it ended"
log=$(cat interpreter.log 2>/dev/null || true)
[ "$log" = 0 ] || fail "$name: the viewer's interpreter saw '${log:-nothing}', not 0"
grep -q Killed stderr.txt && fail "$name: the shell reported a killed viewer"
rm -f "$run/slow.gif"
note "$name: the viewer 0 at byte $last of $slow_size, nothing left"

# Standard output closed, no picture: the viewer's message once went into the
# machine's block and switched the session off at once.
name=stdout-closed
start "$name" '>&-'
rm -f rahvik.gif
sleep 1.5
kill -0 "$rahvik" 2>/dev/null || fail "$name: rahvik ended by itself"
"$close_request" "$window"
status=0
wait "$rahvik" || status=$?
rahvik=
[ "$status" -eq 0 ] || fail "$name: rahvik ended with $status"
expect_none_left "$name"
note "$name: rahvik ran on until the window closed"
