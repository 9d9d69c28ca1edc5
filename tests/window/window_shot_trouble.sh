#!/usr/bin/env bash
# window_shot_trouble.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# Print Screen where the user's files are odd: a user-dirs.dirs that is a FIFO
# or a link to /dev/zero is not read, one of 4 GiB only in part (the shot goes
# to ~/Pictures), and none holds anything up, so that SIGTERM right after the key still ends rahvik within
# three seconds; a home folder that does not exist is not made, and the one
# line says there is no screenshot.
set -euo pipefail
build=$1 run=$2
rm -rf "$run" && mkdir -p "$run"
. "$(dirname "$0")/window_steps.sh"

fail() { echo "$*" >&2; exit 1; }

rahvik= server=
trap finish EXIT

# shot_then_term FOLDER HOME: in FOLDER, rahvik with that HOME gets Print
# Screen and then SIGTERM; it must end with 0 within three seconds.
shot_then_term() {
    mkdir -p "$1" && cd "$1"
    shoot_in_window "$build" "$2" || fail "no window named Kolikkari appeared"
    kill -TERM "$rahvik"
    ended_within "$rahvik" 60 0.05 || fail "$1: rahvik still runs three seconds after SIGTERM"
    local status=0
    wait "$rahvik" || status=$?
    rahvik=
    [ "$status" -eq 0 ] || fail "$1: rahvik ended with $status"
}

# expect_pair FOLDER: one pair of pictures there and one line naming them.
expect_pair() {
    local pc seen
    pc=$(ls "$1"/*-pc.png 2>/dev/null) || true
    seen=$(ls "$1"/*-window.png 2>/dev/null) || true
    [ "$(wc -w <<<"$pc $seen")" -eq 2 ] || fail "no pair of pictures in $1: $(ls -R "$1" 2>&1)"
    [ "$(wc -l <stderr.txt)" -eq 1 ] && grep -qF "$pc" stderr.txt && grep -qF "$seen" stderr.txt ||
        fail "standard error should name both pictures in one line: $(cat stderr.txt)"
}

# ---------------------------------------------------------------- user-dirs.dirs that is no file

home=$run/fifo-home
mkdir -p "$home/.config"
mkfifo "$home/.config/user-dirs.dirs"
shot_then_term "$run/fifo" "$home"
expect_pair "$home/Pictures/Kolikkari"

home=$run/zero-home
mkdir -p "$home/.config"
ln -s /dev/zero "$home/.config/user-dirs.dirs"
shot_then_term "$run/zero" "$home"
expect_pair "$home/Pictures/Kolikkari"

# A regular file of 4 GiB (sparse): only its start is read, so the shot still
# comes at once, to ~/Pictures (the start names no pictures folder).
home=$run/huge-home
mkdir -p "$home/.config"
truncate -s 4G "$home/.config/user-dirs.dirs"
shot_then_term "$run/huge" "$home"
expect_pair "$home/Pictures/Kolikkari"

# ---------------------------------------------------------------- no home folder

shot_then_term "$run/missing-home" "$run/missing/x"
[ ! -e "$run/missing" ] || fail "Print Screen made the home folder: $(ls -R "$run/missing")"
[ "$(cat stderr.txt)" = "rahvik: no screenshot: the folder $run/missing/x does not exist" ] ||
    fail "without a home folder rahvik should say there is no screenshot; it wrote: $(cat stderr.txt)"
