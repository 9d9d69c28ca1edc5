#!/usr/bin/env bash
# window_figures.sh BUILD_DIR (on a display: tests/window/with_display.sh)
# The figures of rahvik in its window: start-up time to the title and peak
# memory (window_startup), beside the same for a plain SDL window that fills
# its surface (plain_window), started in turn; then the key-to-frame latency at the price prompt
# (tests/window's key_latency), reached with xdotool as a person would: a key
# for the title, a key for the warning, the welcome's lines, a key.
set -euo pipefail
. "$(dirname "$0")/../tests/window/window_steps.sh"
build=$(cd "$1" && pwd)
cd "$build"
# rahvik against its floor, a plain SDL window that fills its surface, in turn.
"$build/bench/window_startup" "$build/rahvik" 21 "$build/bench/plain_window"

rahvik=
finish() { [ -n "$rahvik" ] && kill -TERM "$rahvik" 2>/dev/null || true; }
trap finish EXIT
"$build/rahvik" >/dev/null 2>&1 </dev/null &
rahvik=$!
find_window "$rahvik" 100 || { echo "window_figures.sh: no window named Kolikkari" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1
xdotool key space # the title
sleep 1
xdotool key space # the warning
sleep 31          # the welcome writes its lines 5 s apart, then waits for a key
xdotool key space
sleep 1
"$build/tests/window/key_latency" 20
