#!/usr/bin/env bash
# both_ways.sh BUILD_DIR SCRIPT WORK_DIR
# Runs one scenario script through kolikkari-drive and through tools/web_drive
# (run_scenario.sh, in two folders) and expects the same result: the same exit
# code, the same standard output and error, and the same files in the folder
# (the pictures the same pixel for pixel, everything else byte for byte).
set -euo pipefail
build=$(realpath -- "$1") script=$(realpath -- "$2") work=$(realpath -m -- "$3")
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../scenarios/run_scenario.sh
rm -rf "$work" && mkdir -p "$work"
native=0 page=0
"$runner" "$build" "$script" "$work/native" >"$work/native.out" 2>"$work/native.err" || native=$?
KOLIKKARI_DRIVER=$here/../../tools/web_drive \
    "$runner" "$build" "$script" "$work/page" >"$work/page.out" 2>"$work/page.err" || page=$?
fail() {
    echo "both_ways.sh: $(basename "$script"): $*" >&2
    exit 1
}
[ "$native" -eq "$page" ] || fail "run_scenario.sh exits $native natively, $page in the page"
for stream in out err; do
    # The runs' folders differ by name only.
    sed "s#$work/native#$work/page#g" "$work/native.$stream" >"$work/native.$stream.as-page"
    diff -u "$work/native.$stream.as-page" "$work/page.$stream" >&2 ||
        fail "standard $stream differs (native above, page below)"
done
node "$here/same_folders.js" "$work/native" "$work/page" || fail "the folders differ"
echo "$(basename "$script"): the same both ways (exit $native)"
