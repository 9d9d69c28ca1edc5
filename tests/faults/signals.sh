#!/usr/bin/env bash
# signals.sh BUILD_DIR RUN_DIR
# SIGINT, SIGTERM, SIGHUP and SIGKILL on every screen of rahvik that waits
# for a key, and on tauluri's picture, sent to the driver or to the programs
# it drives. Expected (see README.md):
#   driver INT/TERM/HUP  the driver switches the machine off, waits for its
#                        programs and dies of the signal
#                        (also while the viewer decodes a slow picture,
#                        and while the driver still reads its script)
#   driver KILL          the programs see their owner gone and end
#   rahvik or tauluri INT/TERM/HUP   the machine switches off: every program
#                        ends with 0, the driver's "exit 0" holds
#   rahvik KILL          the driver's "exit 0" fails (1), then it switches off
#   tauluri KILL         the calculator goes on; "exit 0" fails (1)
# and after every case no process of it is left, and the viewer's interpreter
# (where it ran) saw exit code 0 unless the viewer itself was killed.
set -euo pipefail
build=$1 run=$2
. "$(dirname "$0")/fault_helpers.sh"
rm -rf "$run" && mkdir -p "$run"
make_interpreter "$run/interpreter"

# Each screen: how the script gets there (one command a line), the later ones
# from the screen before them.
declare -A reach
reach[title]='mode 13h'
reach[warning]='type " "
row 5 " File allocation table overloaded."'
reach[welcome]='type " "
key Enter
until "Paina jotain nappia niin"'
reach[price]="${reach[welcome]}"'
type " "
row 1 "Nyt voit antaa hinnan markkoina."'
reach[preparation]="${reach[welcome]}"'
type " "
type "50\r"
until "laskee, mit"'
reach[result]="${reach[preparation]}"'
key Enter
until "EUR"'
reach[again]="${reach[result]}"'
type "ab"
row 1 "Etkö laske enää vai kuinka?"'

# run_case PROGRAM SCREEN TARGET SIGNAL EXPECTED_DRIVER_EXIT
run_case() {
    local program=$1 screen=$2 target=$3 signal=$4 expected=$5
    local name="$program-$screen-$target-$signal"
    local dir="$run/$name"
    mkdir -p "$dir" && cd "$dir"
    tiny_gif >rahvik.gif
    cp rahvik.gif picture.before
    # Virtual time after the screen shows, so that the signal lands however
    # slowly this script gets to send it: a day, which switching off ends
    # early; after SIGKILL nothing switches off and what is left runs on, so an
    # hour (a second or more of real time even on the blinking warning).
    local after=86400
    [ "$signal" = KILL ] && after=3600
    { echo "${reach[$screen]}"; echo "shot ready"; echo "run $after"; echo "exit 0"; } >case.drive
    FAULT_CASE=$name INTERPRETER_LOG=$dir/interpreter.log COMSPEC=$run/interpreter \
        "$build/kolikkari-drive" case.drive "$build/$program" </dev/null >driver.out 2>driver.err &
    local driver=$!
    wait_for_file ready.txt || { kill -KILL $driver; fail "$name: the screen never showed"; }
    local pid=$driver
    if [ "$target" != driver ]; then
        pid=
        for p in $(case_processes "$name"); do
            [ "$(cat /proc/$p/comm 2>/dev/null)" = "$target" ] && pid=$p
        done
        [ -n "$pid" ] || fail "$name: no $target runs"
    fi
    kill "-$signal" "$pid"
    local status=0
    wait "$driver" || status=$?
    [ "$status" -eq "$expected" ] ||
        fail "$name: the driver exited with $status, not $expected: $(cat driver.err)"
    expect_none_left "$name"
    cmp -s rahvik.gif picture.before || fail "$name: the picture changed"
    if [ "$screen" = title ] && [ "$program" = rahvik ]; then
        local viewer_end
        viewer_end=$(cat interpreter.log 2>/dev/null || echo none)
        if [ "$target" = tauluri.exe ] && [ "$signal" = KILL ]; then
            [ "$viewer_end" = 137 ] || fail "$name: the interpreter saw $viewer_end"
        elif [ "$viewer_end" != 0 ]; then
            fail "$name: the viewer's interpreter saw $viewer_end, not 0"
        fi
    fi
    note "$name: driver $status, nothing left"
}

# decoding_case PROGRAM SIGNAL EXPECTED_DRIVER_EXIT: the signal to the driver
# while the viewer decodes a picture that takes it long (slow_picture: 60 MB,
# half a second or more). The viewer must end before it has read the picture
# (it once decoded to the end first, seconds after its owner had gone; and
# the driver once acted on SIGINT, SIGTERM and SIGHUP only after the decode),
# its interpreter seeing 0; the driver must end within 10 s, and nothing may
# be left 2 s after.
decoding_case() {
    local program=$1 signal=$2 expected=$3
    local name="$program-decoding-driver-$signal" viewer=tauluri
    [ "$program" = rahvik ] && viewer=tauluri.exe
    local dir="$run/$name"
    mkdir -p "$dir" && cd "$dir"
    ln -s "$slow_picture" rahvik.gif
    { echo "run 3600"; echo "exit 0"; } >case.drive
    FAULT_CASE=$name INTERPRETER_LOG=$dir/interpreter.log COMSPEC=$run/interpreter \
        "$build/kolikkari-drive" case.drive "$build/$program" </dev/null >driver.out 2>driver.err &
    local driver=$! pid last
    pid=$(wait_for_process "$name" "$viewer")
    [ -n "$pid" ] || { kill -KILL $driver; fail "$name: the viewer never ran"; }
    last=$(signal_while_decoding "$pid" "$driver" "$signal") ||
        { kill -KILL $driver; fail "$name: the viewer ended before decoding"; }
    ended_within "$driver" 10 || { kill -KILL $driver; fail "$name: the driver did not end"; }
    local status=0
    wait "$driver" 2>/dev/null || status=$?
    [ "$status" -eq "$expected" ] ||
        fail "$name: the driver exited with $status, not $expected: $(cat driver.err)"
    expect_none_left "$name" 2
    [ "$last" -lt "$slow_size" ] ||
        fail "$name: the viewer read all $slow_size bytes of the picture before it ended"
    if [ "$program" = rahvik ]; then
        local viewer_end
        viewer_end=$(cat interpreter.log 2>/dev/null || echo none)
        [ "$viewer_end" = 0 ] || fail "$name: the viewer's interpreter saw $viewer_end, not 0"
    fi
    note "$name: driver $status, the viewer ended at byte $last of $slow_size, nothing left"
}

# reading_case SIGNAL: the signal to the driver while it reads its script from
# a pipe that stays open: it dies of it within 2 s, having started nothing
# (it once read on, or said it could not read the script).
reading_case() {
    local signal=$1
    local name="reading-driver-$signal" dir="$run/reading-driver-$signal"
    mkdir -p "$dir" && cd "$dir"
    tiny_gif >rahvik.gif
    mkfifo script.fifo
    FAULT_CASE=$name "$build/kolikkari-drive" script.fifo "$build/rahvik" \
        </dev/null >driver.out 2>driver.err &
    local driver=$!
    # Opens once the driver has opened the pipe to read it.
    exec 3>script.fifo
    echo 'mode 13h' >&3
    kill "-$signal" "$driver"
    if ! ended_within "$driver" 2; then
        kill -KILL "$driver"
        exec 3>&-
        fail "$name: the driver read on"
    fi
    exec 3>&-
    local status=0 expected=$((128 + $(kill -l "$signal")))
    wait "$driver" 2>/dev/null || status=$?
    [ "$status" -eq "$expected" ] ||
        fail "$name: the driver exited with $status, not $expected: $(cat driver.err)"
    expect_none_left "$name"
    note "$name: driver $status, nothing started"
}

slow_picture=$run/slow.gif
"$build/tests/faults/slow_picture" "$slow_picture" 60
slow_size=$(stat -c %s "$slow_picture")
for signal in INT TERM HUP KILL; do
    for program in rahvik tauluri; do
        decoding_case "$program" "$signal" $((128 + $(kill -l "$signal")))
    done
done
rm -f "$slow_picture"
for signal in INT TERM HUP; do reading_case "$signal"; done

for screen in title warning welcome price preparation result again; do
    for signal in INT TERM HUP KILL; do
        run_case rahvik "$screen" driver "$signal" $((128 + $(kill -l "$signal")))
    done
    for signal in INT TERM HUP; do run_case rahvik "$screen" rahvik "$signal" 0; done
    run_case rahvik "$screen" rahvik KILL 1
done
for signal in INT TERM HUP; do run_case rahvik title tauluri.exe "$signal" 0; done
run_case rahvik title tauluri.exe KILL 1

# tauluri driven alone, showing its picture.
for signal in INT TERM HUP KILL; do
    run_case tauluri title driver "$signal" $((128 + $(kill -l "$signal")))
done
for signal in INT TERM HUP; do run_case tauluri title tauluri "$signal" 0; done
run_case tauluri title tauluri KILL 1
