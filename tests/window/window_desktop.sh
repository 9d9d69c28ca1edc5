#!/usr/bin/env bash
# window_desktop.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# The window as a desktop program: on a 3840 x 2160 screen it opens at a whole
# multiple of 640 x 480, with the coin icon and a minimum size of 640 x 480;
# Print Screen saves the screen as the PC holds it and as the window shows it
# into the pictures folder that user-dirs.dirs names (else ~/Pictures),
# Ctrl-F5 the first alone and Alt-F5 the second, and a note on the picture
# says where for two seconds (and is in no screenshot); Ctrl-F6 records the
# screen as a GIF into the same folder until Ctrl-F6 again; full screen at start
# and Alt-Enter cover the whole display even without a window manager, with
# the picture drawn at once, and Alt-Enter again brings the window back; the
# size and full-screen state are remembered for the next start.
set -euo pipefail
build=$1 run=$2
tools=$build/tests/window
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
# The icon may come a moment after the window, on a busy machine.
for _ in $(seq 40); do
    hints=$(xprop -id "$window" WM_NORMAL_HINTS _NET_WM_ICON)
    grep -q 'Icon (64 x 64)' <<<"$hints" && break
    sleep 0.05
done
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

# yellow_in FILE: the pixels of the note's yellow (the VGA's FFFF55) at the
# bottom left of a 640 x 480 picture, where the note goes.
yellow_in() {
    convert "$1" -crop 400x40+0+440 +repage -fill black +opaque '#FFFF55' -fill white \
        -opaque '#FFFF55' -format '%[fx:int(mean*w*h+0.5)]' info:
}

# lines_within COUNT: waits up to five seconds for COUNT lines on standard error.
lines_within() {
    for _ in $(seq 50); do
        [ "$(wc -l <stderr.txt)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "rahvik should have written $1 lines to standard error: $(cat stderr.txt)"
}

folder=$home/Pictures/Kolikkari
rm -rf "$folder"
start_rahvik "$run/shot-keys" HOME="$home" XDG_CONFIG_HOME="$home/nowhere"
import -window "$window" "$run/before-note.png"
[ "$(yellow_in "$run/before-note.png")" -eq 0 ] || fail "the warning has the note's yellow already"
xdotool windowfocus --sync "$window" key ctrl+F5
lines_within 1
# The note comes with the next frame after the line.
for _ in $(seq 20); do
    import -window "$window" "$run/note.png"
    [ "$(yellow_in "$run/note.png")" -gt 100 ] && break
    sleep 0.05
done
pc=$(ls "$folder"/*-pc.png 2>/dev/null) || true
[ -n "$pc" ] && [ -z "$(ls "$folder"/*-window.png 2>/dev/null)" ] ||
    fail "Ctrl-F5 should save the PC's picture alone: $(ls "$folder")"
[ "$(cat stderr.txt)" = "rahvik: screenshot saved as $pc (320 x 200)" ] ||
    fail "Ctrl-F5 should name its picture in one line: $(cat stderr.txt)"
[ "$(yellow_in "$run/note.png")" -gt 100 ] || fail "no note on the window after Ctrl-F5"
# Within the note's two seconds: the window's picture is saved without it.
xdotool key alt+F5
lines_within 2
seen=$(ls "$folder"/*-window.png 2>/dev/null) || true
[ -n "$seen" ] && [ "$(ls "$folder" | wc -l)" -eq 2 ] ||
    fail "Alt-F5 should save the window's picture alone: $(ls "$folder")"
grep -qxF "rahvik: screenshot saved as $seen (640 x 480)" stderr.txt ||
    fail "Alt-F5 should name its picture in one line: $(cat stderr.txt)"
[ "$(yellow_in "$seen")" -eq 0 ] || fail "the note went into the window's picture"
sleep 2.5
import -window "$window" "$run/after-note.png"
[ "$(yellow_in "$run/after-note.png")" -eq 0 ] || fail "the note stayed after two seconds"
stop_rahvik

# ---------------------------------------------------------------- recording

# Ctrl-F6 starts a recording, said on the note; Ctrl-F6 again saves it as one
# GIF in the screenshots' folder, named in one line: 640 x 480, the blinking
# warning in several frames, as long as it ran.
rm -rf "$folder"
start_rahvik "$run/record" HOME="$home" XDG_CONFIG_HOME="$home/nowhere"
xdotool windowfocus --sync "$window" key ctrl+F6
for _ in $(seq 20); do
    import -window "$window" "$run/record-note.png"
    [ "$(yellow_in "$run/record-note.png")" -gt 100 ] && break
    sleep 0.05
done
[ "$(yellow_in "$run/record-note.png")" -gt 100 ] || fail "no note on the window after Ctrl-F6"
sleep 2
xdotool key ctrl+F6
lines_within 1
gif=$(ls "$folder"/kolikkari-*.gif 2>/dev/null) || true
[ -n "$gif" ] && [ "$(ls "$folder" | wc -l)" -eq 1 ] ||
    fail "Ctrl-F6 twice should save one GIF: $(ls "$folder")"
grep -qE "^rahvik: recording saved as $gif \(640 x 480, [0-9]+ frames, 2\.[0-9] s\)$" stderr.txt ||
    fail "Ctrl-F6 should name its recording in one line: $(cat stderr.txt)"
[ "$(identify -format '%Wx%H\n' "$gif" | sort -u)" = 640x480 ] ||
    fail "the recording is not 640 x 480: $(identify "$gif")"
frames=$(identify "$gif" | wc -l)
hundredths=$(identify -format '%T\n' "$gif" | awk '{ s += $1 } END { print s }')
[ "$frames" -ge 4 ] || fail "the blinking warning should make several frames, not $frames"
[ "$hundredths" -ge 200 ] && [ "$hundredths" -le 300 ] ||
    fail "the recording lasts $hundredths hundredths, not about 2.3 s"
stop_rahvik

# Ten minutes at most: with the clocks a hundred times as fast (libfaketime,
# where installed), a recording left running ends by itself at 600.0 s. Not
# under the sanitizers: their thread interceptors and libfaketime's timed
# waits together sometimes hand the futex a time it refuses, and glibc aborts
# (the recorder's own limit is tested in both builds by front_end's tests).
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1) || true
if [ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
    echo "under the sanitizers: the 10-minute stop is tried in the normal build" >&2
elif [ -n "$faketime" ]; then
    rm -rf "$folder"
    start_rahvik "$run/record-long" HOME="$home" XDG_CONFIG_HOME="$home/nowhere" \
        LD_PRELOAD="$faketime" FAKETIME="+0 x100"
    xdotool windowfocus --sync "$window" key ctrl+F6
    for _ in $(seq 150); do
        [ -s stderr.txt ] && break
        sleep 0.1
    done
    grep -qE "^rahvik: recording saved as $folder/kolikkari-[-0-9]+\.gif \(640 x 480, [0-9]+ frames, 600\.0 s\)$" stderr.txt ||
        fail "a recording should stop by itself after 10 minutes: $(cat stderr.txt)"
    stop_rahvik
else
    echo "libfaketime is not installed: the 10-minute stop is not tried" >&2
fi

# ---------------------------------------------------------------- full screen

start_rahvik "$run/fullscreen" KOLIKKARI_FULLSCREEN=1
expect_size 1280 1024 "KOLIKKARI_FULLSCREEN=1"
stop_rahvik

# On the title, which does not change while it waits for a key: the picture
# must be drawn at once at the new size, with no change to bring it.
mkdir -p "$run/expected" "$run/title" "$run/alt-enter"
cp "$build/rahvik.gif" "$run/title/"
cp "$build/rahvik.gif" "$run/alt-enter/"
(cd "$run/title" && "$build/kolikkari-drive" --shots "$run/expected" \
    "$(dirname "$0")/../scenarios/tauluri_title.drive" "$build/tauluri" </dev/null >/dev/null)
start_rahvik "$run/alt-enter"
shows_screen "$run/expected/title.png" "$run/title-window.png" 10 ||
    fail "the window never showed the title: $verdict"
xdotool windowfocus --sync "$window" key alt+Return
expect_size 1280 1024 "after Alt-Enter"
shows_screen "$run/expected/title.png" "$run/title-full.png" "$at_once" ||
    fail "in full screen the title was not drawn within $at_once s: $verdict"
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

# ---------------------------------------------------------------- remembered

config=$run/remember-config
start_rahvik "$run/remember-1" XDG_CONFIG_HOME="$config"
xdotool windowsize --sync "$window" 800 600
expect_size 800 600 "after resizing"
stop_rahvik
[ "$(cat "$config/kolikkari/window.conf")" = $'width=800\nheight=600\nfullscreen=0' ] ||
    fail "the size was not remembered: $(cat "$config/kolikkari/window.conf" 2>&1)"
start_rahvik "$run/remember-2" XDG_CONFIG_HOME="$config"
expect_size 800 600 "at the next start"
xdotool windowfocus --sync "$window" key alt+Return
expect_size 1280 1024 "after Alt-Enter"
stop_rahvik
start_rahvik "$run/remember-3" XDG_CONFIG_HOME="$config"
expect_size 1280 1024 "at the start after leaving in full screen"
xdotool windowfocus --sync "$window" key alt+Return
expect_size 800 600 "after Alt-Enter from the remembered full screen"
stop_rahvik

# Not believed: a size no window has, and a file that is a FIFO (never waited on).
printf 'width=99999\nheight=600\nfullscreen=0\n' >"$config/kolikkari/window.conf"
start_rahvik "$run/remember-bad" XDG_CONFIG_HOME="$config"
expect_size 640 480 "with a remembered width of 99999"
stop_rahvik
rm "$config/kolikkari/window.conf"
mkfifo "$config/kolikkari/window.conf"
start_rahvik "$run/remember-fifo" XDG_CONFIG_HOME="$config"
expect_size 640 480 "with window.conf a FIFO"
stop_rahvik
