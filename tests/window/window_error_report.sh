#!/usr/bin/env bash
# window_error_report.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# In the window the window is the console, whatever standard input and output
# are: tauluri on a truncated picture shows its run-time error report with
# "Hit any key to return to system" over the picture, and waits for that key
# (a launcher gives it no terminal, here /dev/null). The window must show the
# screen the driver draws with --console, still after two seconds; a key ends
# tauluri with exit code 0. tauluri on a PNG writes "Bad screen descriptor."
# and ends at once: the window stays, the line on it, until a key, a close or
# a signal.
set -euo pipefail
build=$1 run=$2
tools=$build/tests/window
rm -rf "$run" && mkdir -p "$run/headless" "$run/window" "$run/expected" "$run/shots"
. "$(dirname "$0")/window_steps.sh"

fail() { echo "$*" >&2; exit 1; }
tauluri=
finish() { [ -n "$tauluri" ] && kill -KILL "$tauluri" 2>/dev/null; true; }
trap finish EXIT

head -c 2000 "$build/rahvik.gif" >"$run/headless/rahvik.gif"
cp "$run/headless/rahvik.gif" "$run/window/rahvik.gif"
cat >"$run/report.drive" <<'SCRIPT'
until "Hit any key to return to system"
run 2
mode 13h
shot report
SCRIPT
(cd "$run/headless" && "$build/kolikkari-drive" --console --shots "$run/expected" \
    "$run/report.drive" "$build/tauluri" </dev/null)

# expect_report: screenshots until one matches the driver's picture.
expect_report() {
    shows_screen "$run/expected/report.png" "$run/shots/report.png" 10 ||
        fail "the window never showed the report: $verdict"
}

cd "$run/window"
"$build/tauluri" >stdout.txt 2>stderr.txt </dev/null &
tauluri=$!
find_window "$tauluri" || fail "no window named Kolikkari appeared"
xdotool windowfocus --sync "$window"

expect_report
sleep 2
kill -0 "$tauluri" 2>/dev/null || fail "tauluri ended without waiting for a key"
expect_report
xdotool key space
status=0
ended_within "$tauluri" 100 0.1 || fail "tauluri went on waiting after the key"
wait "$tauluri" || status=$?
tauluri=
[ "$status" -eq 0 ] || fail "tauluri ended with $status, not 0"
grep -q "^Illegal function call in module TAULURI  at address " stderr.txt ||
    fail "the report did not reach standard error: $(cat stderr.txt)"

# ---------------------------------------------------------------- last words

convert -size 4x4 xc:red "$run/window/picture.png"
for how in key close TERM; do
    "$build/tauluri" picture.png >stdout.txt 2>stderr.txt </dev/null &
    tauluri=$!
    find_window "$tauluri" || fail "no window named Kolikkari appeared for a PNG"
    sleep 3
    kill -0 "$tauluri" 2>/dev/null || fail "the window closed before its last line could be read"
    [ "$(cat stdout.txt)" = "Bad screen descriptor." ] ||
        fail "tauluri on a PNG wrote: $(cat stdout.txt)"
    import -window "$window" "$run/last-words.png"
    # The line is on the window's top text row.
    [ "$(convert "$run/last-words.png" -crop 200x16+0+0 -format '%[fx:maxima>0.5]' info:)" = 1 ] ||
        fail "the window does not show the last line"
    case "$how" in
    key) xdotool windowfocus --sync "$window" key space ;;
    close) "$tools/close_window_request" "$window" ;;
    TERM) kill -TERM "$tauluri" ;;
    esac
    ended_within "$tauluri" 40 0.05 || fail "after a $how the window still waits"
    status=0
    wait "$tauluri" || status=$?
    tauluri=
    [ "$status" -eq 0 ] || fail "tauluri on a PNG ended with $status after a $how, not 0"
done
