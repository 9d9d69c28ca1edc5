#!/usr/bin/env bash
# window_screens.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# Runs the real rahvik in its window, presses keys with a real X input tool
# and compares screenshots of the window with the driver's pictures of the
# same screens. First the blinking cursor of the text mode, while rahvik
# waits for a slow command interpreter. Then the warning, the finished
# welcome, the price prompt, and the prompt after typing a with dots, o with
# dots, Left, F1, PgUp and Alt-A: only the letters show, Left moves the mark
# back one place, PgUp beeps. Then the same screen in windows of other
# shapes, letterboxed, and the beep as it reached the sound device.
set -euo pipefail
build=$1 run=$2
tools=$build/tests/window
rm -rf "$run" && mkdir -p "$run/headless" "$run/window" "$run/expected" "$run/shots" \
    "$run/text-window"
. "$(dirname "$0")/window_steps.sh"

rahvik=
finish() { [ -n "$rahvik" ] && kill -TERM "$rahvik" 2>/dev/null || true; }
trap finish EXIT

# Starts rahvik in the window (environment settings as arguments) and waits for it.
start_rahvik() {
    env "$@" "$build/rahvik" >stdout.txt 2>stderr.txt </dev/null &
    rahvik=$!
    find_window "$rahvik" || { echo "no window named Kolikkari appeared" >&2; exit 1; }
    xdotool windowfocus --sync "$window"
}

# Switches off; checks the exit code and that nothing went to standard error.
stop_rahvik() {
    kill -TERM "$rahvik"
    local status=0
    wait "$rahvik" || status=$?
    rahvik=
    [ "$status" -eq 0 ] || { echo "rahvik ended with $status" >&2; exit 1; }
    # SDL's sound-to-file driver announces itself; anything else is a fault.
    if grep -v -e '^CRITICAL: You are using the SDL disk' -e '^CRITICAL:  Writing to file' \
        stderr.txt >&2; then
        echo "rahvik wrote that to standard error" >&2
        exit 1
    fi
}

# expect_screen NAME SECONDS [ROW COLUMN]: screenshots until one shows the
# screen NAME (with the cursor on that cell); the window runs on the real clock.
expect_screen() {
    local name=$1 expected=$run/expected/$1.png
    [ "$name" = blank-text ] && expected=blank-text
    shows_screen "$expected" "$run/shots/$1${3:+-cursor}.png" "$2" "${@:3}" && return 0
    echo "the window never showed the $name screen${3:+ with the cursor}: $verdict" >&2
    exit 1
}

# ---------------------------------------------------------------- the cursor

printf '#!/bin/sh\nsleep 5\n' >"$run/slow-interpreter"
chmod +x "$run/slow-interpreter"
cd "$run/text-window"
start_rahvik COMSPEC="$run/slow-interpreter"
expect_screen blank-text 3 1 1
expect_screen blank-text 3
expect_screen blank-text 3 1 1
stop_rahvik

# ---------------------------------------------------------------- the screens

cat >"$run/screens.drive" <<'SCRIPT'
mode 13h
row 5 " File allocation table overloaded."
shot warning
type "a"
run 30
row 11 "      Paina jotain nappia niin ohjelma käynnistyy."
shot welcome
type " "
mode 13h
row 2 " Anna hinta väliltä 5 - 86 markkaa."
shot price
type "äö"
key Left
key F1
key PgUp
key Alt-A
shot price_typed
SCRIPT
(cd "$run/headless" && "$build/kolikkari-drive" --shots "$run/expected" "$run/screens.drive" \
    "$build/rahvik" </dev/null)

cd "$run/window"
start_rahvik SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$run/window/beep.raw"
expect_screen warning 10
xdotool key a
expect_screen welcome 45
xdotool key space
expect_screen price 5
xdotool key adiaeresis odiaeresis Left F1 Prior alt+a
expect_screen price_typed 5

# At the corner, so that the larger shapes stay on the screen.
xdotool windowmove --sync "$window" 0 0
xdotool windowsize --sync "$window" 1000 600
expect_screen price_typed 5
xdotool windowsize --sync "$window" 500 700
expect_screen price_typed 5
# The sound device (a file here) plays in real time: wait for both beeps and a
# little of the silence after them.
for _ in $(seq 50); do
    [ "$(stat -c %s beep.raw 2>/dev/null || echo 0)" -gt 30000 ] && break
    sleep 0.1
done
stop_rahvik

# PgUp and Alt-A each beeped: a square wave of 896 Hz, 12 samples up and 12
# down at 22050 a second, for a quarter of a second (5512 samples).
read -r samples halves < <(od -An -v -td2 -w2 beep.raw | awk '
    $1 == 0 { next }
    { level = $1 > 0; if (n && level == last) run++; else { if (run) runs[run]++; run = 1 }
      last = level; n++ }
    END { printf "%d %d\n", n, runs[12] }')
if [ "$samples" -ne 11024 ] || [ "$halves" -lt 900 ]; then
    echo "two beeps should have reached the sound device; it got $samples samples of" \
        "sound with $halves half waves of 12" >&2
    exit 1
fi
