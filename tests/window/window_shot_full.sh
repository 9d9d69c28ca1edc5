#!/usr/bin/env bash
# window_shot_full.sh BUILD_DIR RUN_DIR (on a display: see with_display.sh)
# Print Screen on a full file system (a small tmpfs, so root only: skipped
# with 77 otherwise): whether the PC's picture or the window's is the one that
# finds no room, no half of the pair stays, and one plain line says there is
# no screenshot (nothing from libpng).
set -euo pipefail
build=$1 run=$2
# A run killed before its trap ran may have left its tmpfs mounted.
umount "$run/disk" 2>/dev/null || true
rm -rf "$run" && mkdir -p "$run"
. "$(dirname "$0")/window_steps.sh"

fail() { echo "$*" >&2; exit 1; }

disk=$run/disk
mkdir -p "$disk"
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=1m,mode=0755 tmpfs "$disk" 2>/dev/null; then
    echo "skipped: mounting a small tmpfs needs root"
    exit 77
fi
rahvik= server=
# A rahvik just killed may still hold files there: wait, and detach if busy.
trap 'pid=${rahvik:-}; finish; [ -z "$pid" ] || wait "$pid" 2>/dev/null
umount "$disk" 2>/dev/null || umount -l "$disk" 2>/dev/null || true' EXIT

# shoot_with_room BYTES: fills the file system but for BYTES, presses Print
# Screen and checks what stays and what rahvik says.
shoot_with_room() {
    local home=$disk/home-$1
    local folder=$home/Pictures/Kolikkari
    mkdir -p "$folder" "$run/run-$1"
    rm -f "$disk/filler"
    dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
    truncate -s "-$1" "$disk/filler"
    cd "$run/run-$1"
    shoot_in_window "$build" "$home" || fail "no window named Kolikkari appeared"
    kill -TERM "$rahvik"
    wait "$rahvik" || fail "room for $1 bytes: rahvik ended with $?"
    rahvik=
    [ -z "$(ls -A "$folder")" ] || fail "room for $1 bytes: pictures stayed: $(ls "$folder")"
    grep -q '^rahvik: no screenshot: cannot write .*-'"$2"'\.png (No space left on device)$' stderr.txt &&
        [ "$(wc -l <stderr.txt)" -eq 1 ] ||
        fail "room for $1 bytes: rahvik should say in one line that $2.png found no room; it wrote: $(cat stderr.txt)"
}

# No room at all: the first picture fails. Room for the PC's small indexed
# picture but not the window's: the second fails and the first goes too.
shoot_with_room 0 pc
shoot_with_room 4096 window
