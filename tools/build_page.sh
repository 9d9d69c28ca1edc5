#!/usr/bin/env bash
# build_page.sh NATIVE_BUILD_DIR
# Builds the page with emscripten into NATIVE_BUILD_DIR/web/kolikkari.html,
# from the font tables and the title picture that the native build made.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
font=$native/console/machine/font.cpp
picture=$native/rahvik.gif
for made in "$font" "$picture"; do
    [ -f "$made" ] || { echo "build_page.sh: $made is missing: build the native part first" >&2; exit 1; }
done
# Debian's emscripten finds its optimizer's parser (acorn) through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The smallest code: the page is one file to fetch. The sources' and the
# build's folders are written as relative names (the error reports' file
# names): a published page says nothing of where it was built, and two clones
# of one commit build the same bytes.
prefixes="-ffile-prefix-map=$source/= -ffile-prefix-map=$native/=build/"
options=(-S "$source" -B "$native/web" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel
    -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG $prefixes" -DCMAKE_EXE_LINKER_FLAGS_MINSIZEREL=-Oz
    -DKOLIKKARI_TESTS=OFF -DKOLIKKARI_PREBUILT_FONT="$font" -DKOLIKKARI_TITLE_PICTURE="$picture")
# Configured once with these options: the build itself configures again when
# a CMake file changes (the test command's set-up runs this every time).
stamp=$native/web/configured-with
if [ ! -f "$native/web/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
    emcmake cmake "${options[@]}" >/dev/null
    printf '%s' "${options[*]}" > "$stamp"
fi
cmake --build "$native/web"
