#!/usr/bin/env bash
# readme_recording.sh BUILD_DIR SOURCE_DIR RUN_DIR
# Records the README's conversion afresh and compares it, byte for byte (the
# driver's clock makes the same file every time), with docs/conversion.gif,
# which must stay within 500 KB to open quickly on the project's page.
set -euo pipefail
build=$1 source=$2 run=$3
rm -rf "$run" && mkdir -p "$run"
"$source/tools/make_recording.sh" "$build" "$run/conversion.gif" >/dev/null
committed=$source/docs/conversion.gif
size=$(stat -c %s "$committed")
if [ "$size" -gt 512000 ]; then
    echo "docs/conversion.gif is $size bytes, more than 500 KB" >&2
    exit 1
fi
if ! cmp -s "$committed" "$run/conversion.gif"; then
    echo "docs/conversion.gif is not what the programs draw now" >&2
    echo "remake it with tools/make_recording.sh BUILD_DIR" >&2
    exit 1
fi
