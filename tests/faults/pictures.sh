#!/usr/bin/env bash
# pictures.sh BUILD_DIR RUN_DIR [files | another-user | truncated]
# The viewer, driven headless, with every kind of rahvik.gif a user or the
# file system can leave: each case's expected screen, the viewer's end with
# exit code 0, the picture (where one existed) byte for byte unchanged, and no
# process left.
#   files          the cases any user can run
#   another-user   the cases that need root: files only another user (nobody)
#                  may not open, and a full file system mounted for the test;
#                  exit 77 (skipped) when not run as root
#   truncated      real GIFs cut short (see the end)
set -euo pipefail
build=$1 run=$2 part=${3:-files}
. "$(dirname "$0")/fault_helpers.sh"
# A mount left by an interrupted run goes first: rm must not empty it.
mountpoint -q "$run/full-mount" 2>/dev/null && umount "$run/full-mount"
rm -rf --one-file-system "$run" && mkdir -p "$run" && chmod 755 "$run"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
# Where the programs are run from: the build, or for nobody a copy it can reach.
bin=$build

access_error='until "Path/File access error in module TAULURI"
mode text
exit 0'
title_shown='mode 13h
pixel 62 25 47
type "x"
exit 0'

# view CASE SCRIPT [nobody]: runs tauluri on the folder $run/CASE as it was
# prepared, and checks the outcome.
view() {
    local name=$1 script=$2 who=${3:-}
    local dir=$run/$name
    cd "$dir"
    # What the picture was: its bytes, or for a large one its size, blocks
    # and modification time.
    local before= stamp=
    if [ -f rahvik.gif ] && [ ! -L rahvik.gif ] && [ -r rahvik.gif ]; then
        if [ "$(stat -c %s rahvik.gif)" -le 1048576 ]; then
            before=$run/$name.before
            cp rahvik.gif "$before"
        else
            stamp=$(stat -c '%s %b %Y' rahvik.gif)
        fi
    fi
    printf '%s\n' "$script" >"$run/$name.drive"
    local runner=()
    if [ "$who" = nobody ]; then
        runner=("${as_nobody[@]}")
        chown nobody "$dir"
    fi
    local status=0
    FAULT_CASE=$name timeout 20 "${runner[@]}" "$bin/kolikkari-drive" --shots "$run" \
        "$run/$name.drive" "$bin/tauluri" </dev/null >"$run/$name.out" 2>"$run/$name.err" ||
        status=$?
    expect_none_left "$name"
    [ "$status" -eq 0 ] || fail "$name: the driver exited with $status: $(head -c 2000 "$run/$name.err")"
    if [ -n "$before" ]; then cmp -s rahvik.gif "$before" || fail "$name: the picture changed"; fi
    if [ -n "$stamp" ]; then
        [ "$(stat -c '%s %b %Y' rahvik.gif)" = "$stamp" ] || fail "$name: the picture changed"
    fi
    cd "$run"
    note "$name"
}

new_case() { mkdir -p "$run/$1" && chmod 777 "$run/$1"; }

# ---------------------------------------------------------------- not a picture file

if [ "$part" = files ]; then

new_case directory && mkdir "$run/directory/rahvik.gif"
view directory "$access_error"

new_case fifo && mkfifo -m 666 "$run/fifo/rahvik.gif"
view fifo "$access_error"

new_case dev-zero && ln -s /dev/zero "$run/dev-zero/rahvik.gif"
view dev-zero "$access_error"
new_case dev-null && ln -s /dev/null "$run/dev-null/rahvik.gif"
view dev-null "$access_error"

# ---------------------------------------------------------------- odd files

# Missing: left behind empty, which is not a GIF.
new_case missing
view missing 'row 1 "Unknown extension type."
exit 0'
[ -f "$run/missing/rahvik.gif" ] && [ ! -s "$run/missing/rahvik.gif" ] ||
    fail "missing: no empty picture was left behind"

# 2 GiB of zeros without a block on disk: read as far as a zero header goes.
new_case sparse && truncate -s 2G "$run/sparse/rahvik.gif"
view sparse 'row 1 "Unknown extension type."
exit 0'

new_case symlink && cp "$build/rahvik.gif" "$run/symlink/target.gif" &&
    ln -s target.gif "$run/symlink/rahvik.gif"
view symlink "$title_shown"
cmp -s "$run/symlink/target.gif" "$build/rahvik.gif" || fail "symlink: the picture changed"

fi

# ---------------------------------------------------------------- as another user

if [ "$part" = another-user ]; then
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: these cases need root, to run as nobody and to mount a file system"
    exit 77
fi
# nobody must reach the programs, the scripts and the cases' folders; the
# build may lie under a folder only its owner can enter (a clone in a home
# of mode 700, or in mktemp -d). So they run from a copy in a folder of
# their own that everyone may enter.
run=$(mktemp -d /tmp/kolikkari-faults.XXXXXX)
chmod 755 "$run"
trap 'cd /; rm -rf --one-file-system "$run"' EXIT
bin=$run/bin
mkdir "$bin" && cp "$build/kolikkari-drive" "$build/tauluri" "$bin/" && chmod 755 "$bin"
"${as_nobody[@]}" test -x "$bin/tauluri" ||
    fail "nobody cannot run $bin/tauluri: a parent of $run is closed to others"

# A FIFO the user may only read (or only write): the open once blocked for ever.
new_case fifo-read-only && mkfifo -m 444 "$run/fifo-read-only/rahvik.gif"
view fifo-read-only "$access_error" nobody
new_case fifo-write-only && mkfifo -m 222 "$run/fifo-write-only/rahvik.gif"
view fifo-write-only "$access_error" nobody

new_case unreadable && cp "$build/rahvik.gif" "$run/unreadable/rahvik.gif"
chmod 000 "$run/unreadable/rahvik.gif"
view unreadable "$access_error" nobody

new_case read-only && cp "$build/rahvik.gif" "$run/read-only/rahvik.gif"
chmod 444 "$run/read-only/rahvik.gif"
view read-only "$title_shown" nobody

# ---------------------------------------------------------------- a full file system

# A tmpfs whose blocks and inodes are all taken: a missing picture cannot be
# made ("Too many files", the error of a full disk); an existing one is read
# and left as it was.
# In RUN_DIR, where the next run finds a mount this one left.
full=$2/full-mount
mkdir -p "$full"
if mount -t tmpfs -o size=64k,nr_inodes=5,mode=777 kolikkari-faults "$full" 2>/dev/null; then
    trap 'cd /; umount "$full" 2>/dev/null || true; rm -rf --one-file-system "$run"' EXIT
    mkdir "$full/existing" "$full/missing"
    chmod 777 "$full/existing" "$full/missing"
    cp "$build/rahvik.gif" "$full/existing/rahvik.gif"
    { head -c 1M /dev/zero >"$full/filler"; } 2>/dev/null || true
    ln -s "$full/missing" "$run/full-missing"
    view full-missing 'until "Too many files in module TAULURI"
exit 0'
    ln -s "$full/existing" "$run/full-existing"
    view full-existing "$title_shown"
    cd "$run"
    umount "$full"
    trap 'cd /; rm -rf --one-file-system "$run"' EXIT
else
    echo "skipped: a full file system (no permission to mount a tmpfs)"
fi
exit 0
fi

# ---------------------------------------------------------------- truncated

[ "$part" = truncated ] || exit 0

# A real GIF cut at every length of its header, colour table and first data
# blocks, then at every 97th length to the end: whatever is drawn, the viewer
# ends with 0 after a key (or at once after its report) and leaves nothing.
truncated() {
    local source=$1 stem=$2 first_every=$3
    local size length
    size=$(stat -c %s "$source")
    for ((length = 0; length < size; length += (length < first_every ? 1 : 97))); do
        local name=$stem-$length
        mkdir -p "$run/$name"
        head -c "$length" "$source" >"$run/$name/rahvik.gif"
        ( view "$name" 'run 0.2
type "x"
exit 0' >/dev/null ) &
        # Four at a time.
        while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n || fail "$name: see above"; done
    done
    while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || fail "$stem: see above"; done
    rm -rf "$run/$stem"-*
    note "$stem cut at $(( first_every + (size - first_every) / 97 )) lengths"
}
truncated "$build/rahvik.gif" title 900
go_picture=/usr/share/go-1.19/src/image/testdata/video-001.interlaced.gif
[ -f "$go_picture" ] && truncated "$go_picture" interlaced 300
exit 0
