#!/usr/bin/env bash
# same_page.sh BUILD_DIR WORK_DIR
# The page built from a second copy of the sources, in folders of other names
# and depths than this build's, from the same font tables and title picture:
# byte for byte the page of BUILD_DIR (and the driver's page), and no folder
# of either build in them.
set -euo pipefail
build=$(realpath -- "$1") work=$(realpath -m -- "$2")
source=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
copy=$work/another/clone/of-kolikkari native=$work/its-build
mkdir -p "$copy" "$native/console/machine"
# The files a clone holds: the tracked ones and new ones not ignored.
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} cp --parents -P -- {} "$copy" 2>/dev/null || true)
cp "$build/console/machine/font.cpp" "$native/console/machine/"
cp "$build/rahvik.gif" "$native/"
"$copy/tools/build_page.sh" "$native" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; echo "same_page.sh: the copy's page did not build" >&2; exit 1; }
status=0
for page in kolikkari.html kolikkari-drive.html; do
    cmp -- "$build/web/$page" "$native/web/$page" ||
        { echo "same_page.sh: $page differs between the two folders" >&2; status=1; }
done
# The WebAssembly and its script are gzipped inside the page: looked for as
# built.
for made in kolikkari.html kolikkari-drive.html console/web/kolikkari.wasm console/web/kolikkari.js; do
    for folder in "$source" "$build" "$copy" "$native"; do
        if grep -aqF -- "$folder" "$build/web/$made" "$native/web/$made"; then
            echo "same_page.sh: $made holds the folder $folder" >&2
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "same_page.sh: the same page from both folders, no folder in it"
exit $status
