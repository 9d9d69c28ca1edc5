# Sourced by the fault scripts. Every process a case starts carries the
# environment variable FAULT_CASE with the case's own value, which every
# program passes on to what it runs, so that the processes left of a case are
# found wherever they were reparented. FAULT_RUN, this script's own, tells its
# cases from those of the same name in another run of the suite beside it.
export FAULT_RUN=${FAULT_RUN:-$$}

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "ok: $*"; }

# The 1 x 1 picture of the window tests: the viewer shows it and waits for a key.
tiny_gif() {
    printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
    printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b'
}

# The process ids of case $1, one a line.
case_processes() {
    local f pid
    for f in $(grep -lsxzF "FAULT_CASE=$1" /proc/[0-9]*/environ); do
        grep -qsxzF "FAULT_RUN=$FAULT_RUN" "$f" || continue
        pid=${f#/proc/}
        echo "${pid%/environ}"
    done
    return 0
}

# Waits up to $2 seconds (default 2) until no process of case $1 is left; fails
# naming what is left, after killing it so that nothing outlives the test.
expect_none_left() {
    local left= i
    for i in $(seq $((${2:-2} * 20))); do
        left=$(case_processes "$1")
        [ -z "$left" ] && return 0
        sleep 0.05
    done
    local names=
    for p in $left; do names+=" $p:$(cat /proc/$p/comm 2>/dev/null)"; done
    for p in $left; do kill -KILL "$p" 2>/dev/null; done
    fail "$1: processes left after ${2:-2} s:$names"
}

# Waits up to 10 s for a process of case $1 whose name is $2 and prints its id
# (nothing if none came).
wait_for_process() {
    local i p
    for i in $(seq 500); do
        for p in $(case_processes "$1"); do
            [ "$(cat /proc/$p/comm 2>/dev/null)" = "$2" ] && echo "$p" && return 0
        done
        sleep 0.02
    done
    return 0
}

# How many bytes process $1 has read so far (nothing once it is gone).
bytes_read() {
    local key value
    while read -r key value; do
        [ "$key" = rchar: ] && echo "$value" && return 0
    done 2>/dev/null <"/proc/$1/io"
    return 0
}

# signal_while_decoding VIEWER PID SIGNAL: once the viewer VIEWER has read past
# the header's read-ahead of 64 KiB (it decodes the image data), sends SIGNAL
# to PID, follows the viewer's reads until it is gone and prints how many
# bytes it had read. Fails if the viewer ended before. The viewer is stopped
# while the signal goes out, so that a loaded machine, which may hold this
# loop back for longer than the decode takes, cannot let it read on meanwhile.
signal_while_decoding() {
    local got=0 last
    while [ "$got" -le 65536 ]; do
        got=$(bytes_read "$1")
        [ -n "$got" ] || return 1
    done
    kill -STOP "$1" 2>/dev/null || return 1
    got=$(bytes_read "$1")
    kill "-$3" "$2"
    kill -CONT "$1"
    last=$got
    while got=$(bytes_read "$1") && [ -n "$got" ]; do last=$got; done
    echo "$last"
}

# Waits up to $2 seconds for the child $1 to end (a zombie counts as ended);
# false if it still runs.
ended_within() {
    local i state
    for i in $(seq $(($2 * 50))); do
        state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 0
        [ "$state" = Z ] && return 0
        sleep 0.02
    done
    return 1
}

# Waits up to 10 s for file $1.
wait_for_file() {
    local i
    for i in $(seq 500); do
        [ -e "$1" ] && return 0
        sleep 0.02
    done
    return 1
}

# The command interpreter that records the exit code of what it ran in
# $INTERPRETER_LOG (as the window tests' one does).
make_interpreter() {
    cat >"$1" <<'SHELL'
#!/bin/sh
/bin/sh "$@"
status=$?
echo "$status" >>"$INTERPRETER_LOG"
exit "$status"
SHELL
    chmod +x "$1"
}
