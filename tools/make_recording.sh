#!/usr/bin/env bash
# make_recording.sh BUILD_DIR [OUT_FILE]
# Drives the built rahvik headless through one whole conversion at a person's
# pace (docs/conversion.drive) and records it as an animated GIF, by default
# docs/conversion.gif: the picture at the top of the README. Run it again
# after a change to what a screen shows.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$source/docs/conversion.gif}
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp "$build/rahvik.gif" "$run/"
(cd "$run" && "$build/kolikkari-drive" --record "$run/conversion.gif" \
    "$source/docs/conversion.drive" "$build/rahvik" </dev/null)
cp "$run/conversion.gif" "$out"
echo "recording in $out ($(stat -c %s "$out") bytes)"
