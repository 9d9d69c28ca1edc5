#!/usr/bin/env bash
# window_desktop.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# The window as a desktop program: on a 3840 x 2160 screen it opens at a whole
# multiple of 640 x 480, with the coin icon and a minimum size of 640 x 480;
# Print Screen saves the screen as the PC holds it and as the window shows it
# into the pictures folder that user-dirs.dirs names (else ~/Pictures); full
# screen at start and Alt-Enter cover the whole display even without a window
# manager, and Alt-Enter again brings the window back.
set -euo pipefail
build=$1 run=$2
rm -rf "$run" && mkdir -p "$run"
. "$(dirname "$0")/window_steps.sh"

fail() { echo "$*" >&2; exit 1; }

rahvik= server=
trap finish EXIT

# Starts rahvik in folder $1 (settings as further arguments) and waits for its window.
start_rahvik() {
    local folder=$1
    shift
    mkdir -p "$folder" && cd "$folder"
    env "$@" "$build/rahvik" >stdout.txt 2>stderr.txt </dev/null &
    rahvik=$!
    find_window "$rahvik" || fail "no window named Kolikkari appeared"
    sleep 0.5
}

stop_rahvik() {
    kill -TERM "$rahvik"
    local status=0
    wait "$rahvik" || status=$?
    rahvik=
    [ "$status" -eq 0 ] || fail "rahvik ended with $status"
}

# The window's size as "WIDTH HEIGHT".
window_size() {
    xwininfo -id "$window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}

# expect_size WIDTH HEIGHT WHAT: waits a second at most for the window to take that size.
expect_size() {
    for _ in $(seq 20); do
        [ "$(window_size)" = "$1 $2" ] && return 0
        sleep 0.05
    done
    fail "$3: the window is $(window_size), not $1 $2"
}

# ---------------------------------------------------------------- a 4K screen

start_display 3840x2160x24 "$run/big-display" ||
    fail "the 3840 x 2160 virtual X server did not start"
# The largest k with 640k and 480k within 90 % of the screen: 3456 / 640 gives
# 5, 1944 / 480 gives 4, so 2560 x 1920.
own_display=$DISPLAY
export DISPLAY=":$(head -n 1 "$run/big-display")"
start_rahvik "$run/big"
expect_size 2560 1920 "on a 3840 x 2160 screen"
hints=$(xprop -id "$window" WM_NORMAL_HINTS _NET_WM_ICON)
grep -q 'program specified minimum size: 640 by 480' <<<"$hints" ||
    fail "the window's minimum size is not 640 x 480: $hints"
grep -q 'Icon (64 x 64)' <<<"$hints" || fail "the window has no 64 x 64 icon"
stop_rahvik
kill "$server"
wait "$server" 2>/dev/null || true
server=
export DISPLAY=$own_display

# On the test's own 1280 x 1024 screen: 1152 / 640 and 921 / 480 give 1.
start_rahvik "$run/small"
expect_size 640 480 "on a 1280 x 1024 screen"
stop_rahvik

# ---------------------------------------------------------------- Print Screen

# shoot FOLDER: presses Print Screen on the warning (mode 13h) and checks the
# two files that appear in FOLDER and the line that names them.
shoot() {
    local folder=$1 pc seen
    xdotool windowfocus --sync "$window" key Print
    for _ in $(seq 50); do
        [ -n "$(ls "$folder" 2>/dev/null | grep -- '-window\.png$')" ] && break
        sleep 0.1
    done
    pc=$(ls "$folder"/*-pc.png 2>/dev/null | head -n 1)
    seen=$(ls "$folder"/*-window.png 2>/dev/null | head -n 1)
    [ -n "$pc" ] && [ -n "$seen" ] || fail "Print Screen wrote no pair of pictures into $folder"
    [ "$(identify -format '%w %h' "$pc")" = "320 200" ] ||
        fail "the PC's picture is $(identify -format '%w x %h' "$pc"), not 320 x 200"
    identify -verbose "$pc" | grep 'Type: Palette\|png:IHDR.color-type-orig: 3' >/dev/null ||
        fail "the PC's picture is not indexed"
    [ "$(identify -format '%w %h' "$seen")" = "640 480" ] ||
        fail "the window's picture is $(identify -format '%w x %h' "$seen"), not 640 x 480"
    grep -qF "$pc" stderr.txt && grep -qF "$seen" stderr.txt ||
        fail "standard error does not say where the pictures went: $(cat stderr.txt)"
}

home=$run/home
mkdir -p "$home/config"
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Kuvat"\n' \
    >"$home/config/user-dirs.dirs"
start_rahvik "$run/shot-xdg" HOME="$home" XDG_CONFIG_HOME="$home/config"
shoot "$home/Kuvat/Kolikkari"
stop_rahvik

start_rahvik "$run/shot-plain" HOME="$home" XDG_CONFIG_HOME="$home/nowhere"
shoot "$home/Pictures/Kolikkari"
stop_rahvik

# ---------------------------------------------------------------- full screen

start_rahvik "$run/fullscreen" KOLIKKARI_FULLSCREEN=1
expect_size 1280 1024 "KOLIKKARI_FULLSCREEN=1"
stop_rahvik

start_rahvik "$run/alt-enter"
xdotool windowfocus --sync "$window" key alt+Return
expect_size 1280 1024 "after Alt-Enter"
xdotool key alt+Return
expect_size 640 480 "after Alt-Enter twice"
stop_rahvik
[ ! -s stderr.txt ] || fail "rahvik wrote to standard error: $(cat stderr.txt)"

# ---------------------------------------------------------------- settings

# An unknown setting is named in one line and the default is used.
start_rahvik "$run/unknown-setting" KOLIKKARI_SCALE=blurry
stop_rahvik
[ "$(cat stderr.txt)" = "rahvik: KOLIKKARI_SCALE=blurry is not known (sharp or smooth); it is ignored" ] ||
    fail "an unknown scaling should be named in one line; rahvik wrote: $(cat stderr.txt)"
