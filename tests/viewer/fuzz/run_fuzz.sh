#!/usr/bin/env bash
# run_fuzz.sh BUILD_DIR SECONDS
# Builds the fuzz target with clang in BUILD_DIR/viewer-fuzz, seeds a fresh
# corpus with the test pictures and the title picture, and fuzzes for SECONDS.
# Any crash, sanitizer report, leak or hang is a failure.
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/viewer-fuzz

cmake -S "$here" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFONT_SOURCE="$build/console/machine/font.cpp" >/dev/null
cmake --build "$work" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

rm -rf "$work/corpus" "$work/findings" && mkdir -p "$work/corpus" "$work/findings"
"$build/tests/viewer/write_fuzz_seeds" "$work/corpus"
cp "$build/rahvik.gif" "$work/corpus/title.gif"

cd "$work"
./fuzz_viewer -max_total_time="$seconds" -max_len=32768 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" corpus
