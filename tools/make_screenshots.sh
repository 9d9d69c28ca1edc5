#!/usr/bin/env bash
# make_screenshots.sh BUILD_DIR [OUT_DIR]
# Drives the built rahvik headless through every screen of one conversion
# (tools/screenshots.drive) and writes the pictures as the PC holds them
# (indexed PNG, the mode's own size) into OUT_DIR, by default docs/screens:
# the README's pictures. Run it again after a change to what a screen shows.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$source/docs/screens}
mkdir -p "$out"
out=$(cd "$out" && pwd)
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp "$build/rahvik.gif" "$run/"
(cd "$run" && "$build/kolikkari-drive" --shots "$run" "$source/tools/screenshots.drive" \
    "$build/rahvik" </dev/null)
for picture in "$run"/[0-9]-*.png; do
    cp "$picture" "$out/"
done
echo "pictures in $out"
