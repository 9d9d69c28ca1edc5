#!/usr/bin/env bash
# readme_pictures.sh BUILD_DIR SOURCE_DIR RUN_DIR
# Makes the README's pictures afresh and compares them, pixel by pixel, with
# the committed ones in docs/screens.
set -euo pipefail
build=$1 source=$2 run=$3
rm -rf "$run" && mkdir -p "$run"
"$source/tools/make_screenshots.sh" "$build" "$run" >/dev/null
committed=$(cd "$source/docs/screens" && ls -- *.png)
fresh=$(cd "$run" && ls -- *.png)
if [ "$committed" != "$fresh" ]; then
    echo "docs/screens holds: $committed" >&2
    echo "the script makes:   $fresh" >&2
    exit 1
fi
failures=0
for name in $committed; do
    "$build/tests/desktop/same_picture" "$source/docs/screens/$name" "$run/$name" || failures=1
done
[ "$failures" -eq 0 ] || echo "remake them with tools/make_screenshots.sh BUILD_DIR" >&2
exit "$failures"
