#!/usr/bin/env bash
# window_screens.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# Runs the real rahvik in its window, presses keys with a real X input tool
# and compares screenshots of the window with the driver's pictures of the
# same screens: the warning, the finished welcome, the price prompt, and the
# prompt after typing a with dots, o with dots, Left, F1, PgUp and Alt-A (only
# the letters show; Left moves the mark back one place). Then the same
# screen in a window of another shape, letterboxed.
set -euo pipefail
build=$1 run=$2
tools=$build/tests/window
rm -rf "$run" && mkdir -p "$run/headless" "$run/window" "$run/expected" "$run/shots"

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

rahvik=
finish() { [ -n "$rahvik" ] && kill -TERM "$rahvik" 2>/dev/null || true; }
trap finish EXIT
cd "$run/window"
"$build/rahvik" >stdout.txt 2>stderr.txt </dev/null &
rahvik=$!

window=
for _ in $(seq 100); do
    window=$(xdotool search --name '^Kolikkari$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window named Kolikkari appeared" >&2; exit 1; }
xdotool windowfocus --sync "$window"

# Screenshots until one shows the screen; the window runs on the real clock.
expect_screen() {
    local name=$1 seconds=$2 shot="$run/shots/$1.png" verdict=
    local deadline=$((SECONDS + seconds))
    while :; do
        if import -window "$window" "png:$shot" 2>/dev/null; then
            verdict=$("$tools/window_shot_check" "$run/expected/$name.png" "$shot") && return 0
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "the window never showed the $name screen: $verdict" >&2
            exit 1
        fi
        sleep 0.2
    done
}

expect_screen warning 10
xdotool key a
expect_screen welcome 45
xdotool key space
expect_screen price 5
xdotool key adiaeresis odiaeresis Left F1 Prior alt+a
expect_screen price_typed 5

xdotool windowsize --sync "$window" 1000 600
expect_screen price_typed 5
xdotool windowsize --sync "$window" 500 700
expect_screen price_typed 5

kill -TERM "$rahvik"
status=0
wait "$rahvik" || status=$?
rahvik=
[ "$status" -eq 0 ] || { echo "rahvik ended with $status" >&2; exit 1; }
if [ -s stderr.txt ]; then
    echo "rahvik wrote to standard error:" >&2
    cat stderr.txt >&2
    exit 1
fi
