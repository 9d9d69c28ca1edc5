# Sourced by the scripts that drive a program in its window. Each step returns
# nonzero where it did not come about, so that the caller fails with its own
# message and exit code.

# What must show "at once" gets a second, under the sanitizers (several times
# slower on every frame) ten.
at_once=1
[ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ] && at_once=10

# start_display GEOMETRY FILE: a further virtual X server (GEOMETRY like
# 640x480x24), its pid in $server, its display number written to FILE; waits
# up to five seconds for the number.
start_display() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$2" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do
        [ -s "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

# shoot_in_window BUILD_DIR HOME: in the current folder, BUILD_DIR's rahvik
# with HOME as its home (and no XDG_CONFIG_HOME), its pid in $rahvik; once its
# window ($window) shows, Print Screen, then up to five seconds for the line
# that says how the shot went (stderr.txt). Nonzero when no window showed.
shoot_in_window() {
    env HOME="$2" XDG_CONFIG_HOME= "$1/rahvik" >stdout.txt 2>stderr.txt </dev/null &
    rahvik=$!
    find_window "$rahvik" || return 1
    sleep 0.5
    xdotool windowfocus --sync "$window" key Print
    for _ in $(seq 50); do
        [ -s stderr.txt ] && break
        sleep 0.1
    done
}

# find_window PID [TRIES [PAUSE]]: waits for a window named Kolikkari of
# process PID (300 tries, 0.1 s apart, by default), its id in $window.
find_window() {
    window=
    for _ in $(seq "${2:-300}"); do
        window=$(xdotool search --all --pid "$1" --name '^Kolikkari$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && return 0
        sleep "${3:-0.1}"
    done
    return 1
}

# shows_screen EXPECTED SHOT SECONDS [ROW COLUMN]: screenshots $window into
# SHOT until window_shot_check (in $tools) finds it shows EXPECTED (with the
# cursor on that cell) or SECONDS have passed; the check's last word is left
# in $verdict.
shows_screen() {
    local expected=$1 shot=$2 deadline=$((SECONDS + $3))
    verdict=
    while :; do
        if import -window "$window" "png:$shot" 2>/dev/null; then
            verdict=$("$tools/window_shot_check" "$expected" "$shot" "${@:4}") && return 0
        fi
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

# ended_within PID TRIES PAUSE: waits until process PID has ended.
ended_within() {
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep "$3"
    done
    ! kill -0 "$1" 2>/dev/null
}

# finish: the EXIT trap; after a failure nothing of the test may stay behind,
# even a rahvik ($rahvik) stuck while switching off, or a further server.
finish() {
    [ -n "${rahvik:-}" ] && kill -KILL "$rahvik" 2>/dev/null
    [ -n "${server:-}" ] && kill "$server" 2>/dev/null
    true
}
