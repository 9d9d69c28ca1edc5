#!/usr/bin/env bash
# window_openbox.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# The window under a window manager with its stock settings (openbox, whose
# rc.xml takes Print and Alt-Print for scrot; skipped with 77 without it):
# Print Screen never reaches the window there, Ctrl-F5 and Alt-F5 do and save
# their picture; Alt-Enter asks the manager for full screen, which covers the
# display with the picture drawn at once, and again brings the window back.
set -euo pipefail
build=$1 run=$2
tools=$build/tests/window
rm -rf "$run" && mkdir -p "$run/expected" "$run/title" "$run/window" "$run/home"
. "$(dirname "$0")/window_steps.sh"

fail() { echo "$*" >&2; exit 1; }
command -v openbox >/dev/null || { echo "skipped: no openbox"; exit 77; }

rahvik= server= manager=
trap 'finish; [ -n "$manager" ] && kill "$manager" 2>/dev/null; true' EXIT

# openbox with its stock rc.xml and a home of the test's own.
HOME=$run/home XDG_CONFIG_HOME=$run/home/config openbox --config-file /etc/xdg/openbox/rc.xml \
    >"$run/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

cp "$build/rahvik.gif" "$run/title/" && cp "$build/rahvik.gif" "$run/window/"
(cd "$run/title" && "$build/kolikkari-drive" --shots "$run/expected" \
    "$(dirname "$0")/../scenarios/tauluri_title.drive" "$build/tauluri" </dev/null >/dev/null)

cd "$run/window"
HOME=$run/home XDG_CONFIG_HOME=$run/home/config "$build/rahvik" >stdout.txt 2>stderr.txt \
    </dev/null &
rahvik=$!
find_window "$rahvik" || fail "no window named Kolikkari appeared"
shows_screen "$run/expected/title.png" "$run/shot-title.png" 10 ||
    fail "the window never showed the title: $verdict"
folder=$run/home/Pictures/Kolikkari

xdotool windowactivate --sync "$window" key Print
sleep 1
[ ! -e "$folder" ] || fail "Print reached the window although openbox takes it: $(ls "$folder")"
# Without scrot openbox says so in a window of its own, which takes the focus.
xdotool windowactivate --sync "$window" key ctrl+F5
for _ in $(seq 50); do
    [ -n "$(ls "$folder" 2>/dev/null)" ] && break
    sleep 0.1
done
[ "$(ls "$folder" 2>/dev/null | grep -c -- '-pc\.png$')" -eq 1 ] ||
    fail "Ctrl-F5 saved no PC picture under openbox: $(ls "$folder" 2>&1)"
xdotool key alt+F5
for _ in $(seq 50); do
    [ -n "$(ls "$folder" | grep -- '-window\.png$')" ] && break
    sleep 0.1
done
[ "$(ls "$folder" | grep -c -- '-window\.png$')" -eq 1 ] ||
    fail "Alt-F5 saved no window picture under openbox: $(ls "$folder")"

window_size() {
    xwininfo -id "$window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}
expect_size() {
    for _ in $(seq 40); do
        [ "$(window_size)" = "$1 $2" ] && return 0
        sleep 0.05
    done
    fail "$3: the window is $(window_size), not $1 $2"
}
sleep 2.5 # the shots' note goes
xdotool key alt+Return
expect_size 1280 1024 "in full screen under openbox"
shows_screen "$run/expected/title.png" "$run/shot-full.png" "$at_once" ||
    fail "in full screen under openbox the title was not drawn within $at_once s: $verdict"
xdotool key alt+Return
expect_size 640 480 "back from full screen under openbox"

kill -TERM "$rahvik"
status=0
wait "$rahvik" || status=$?
rahvik=
[ "$status" -eq 0 ] || fail "rahvik ended with $status"
