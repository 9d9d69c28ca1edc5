#!/usr/bin/env bash
# record_cost.sh BUILD_DIR (on a display: tests/window/with_display.sh)
# The CPU that Ctrl-F6's recording costs the window: rahvik taken through a
# whole conversion twice with the same keys at the same moments, once plain
# and once recording from the title on, and on each screen the CPU of all of
# rahvik's threads (its program, the display thread, the recording's writer:
# /proc/PID/task/*/schedstat) over the same span, as % of one core. The
# viewer, a process of its own under the title, is the same in both runs and
# left out.
set -euo pipefail
. "$(dirname "$0")/../tests/window/window_steps.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
rahvik=
finish() {
    [ -n "$rahvik" ] && kill -TERM "$rahvik" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# Nanoseconds of CPU of every thread of rahvik.
cpu_ns() {
    cat /proc/"$rahvik"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s }'
}

# measure NAME SECONDS: the CPU over that span, into the run's column.
measure() {
    local before after
    before=$(cpu_ns)
    sleep "$2"
    after=$(cpu_ns)
    awk -v n="$1" -v c=$((after - before)) -v s="$2" 'BEGIN { printf "%s %.2f\n", n, c / (s * 1e7) }' \
        >>"$work/$pass.txt"
}

for pass in plain recording; do
    mkdir -p "$work/$pass/home" && cd "$work/$pass"
    cp "$build/rahvik.gif" .
    HOME=$work/$pass/home XDG_CONFIG_HOME=$work/$pass/home "$build/rahvik" >/dev/null \
        2>stderr.txt </dev/null &
    rahvik=$!
    find_window "$rahvik" 100 || { echo "record_cost.sh: no window named Kolikkari" >&2; exit 1; }
    xdotool windowfocus --sync "$window"
    sleep 1
    [ "$pass" = recording ] && xdotool key ctrl+F6
    sleep 1
    measure title 5
    xdotool key space
    sleep 0.5
    measure warning 5
    xdotool key space
    measure welcome 25 # its lines come 5 s apart
    sleep 7
    xdotool key space
    sleep 0.5
    xdotool type --delay 300 55.5
    measure price 4
    xdotool key Return
    measure rounding 5 # the notice stays 10 s, the preparation 5 s before its key
    sleep 11
    xdotool key Return
    measure progress 15
    sleep 6
    measure result 5
    [ "$pass" = recording ] && xdotool key ctrl+F6
    sleep 1
    kill -TERM "$rahvik"
    wait "$rahvik" || true
    rahvik=
    [ "$pass" = recording ] && cat stderr.txt >&2
done
echo "screen plain recording difference (% of one core)"
join "$work/plain.txt" "$work/recording.txt" | awk '{ printf "%s %.2f %.2f %.2f\n", $1, $2, $3, $3 - $2 }'
