#!/usr/bin/env bash
# run_fuzz.sh BUILD_DIR SECONDS [TARGET]
# Builds the fuzz targets with clang in BUILD_DIR/viewer-fuzz, seeds a fresh
# corpus for TARGET (fuzz_viewer, the default, or fuzz_differential) with the
# test pictures and the title picture, and fuzzes for SECONDS. Any crash,
# sanitizer report, leak, hang or (fuzz_differential) difference from the
# reference decoder is a failure.
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2 target=${3:-fuzz_viewer}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/viewer-fuzz
runs=$work/runs-$target

# Both targets' tests may start at once: one builds, the other waits.
mkdir -p "$work"
(
    flock 9
    cmake -S "$here" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DFONT_SOURCE="$build/console/machine/font.cpp" >/dev/null
    cmake --build "$work" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
) 9>"$work/build.lock"

rm -rf "$runs" && mkdir -p "$runs/corpus" "$runs/findings"
"$build/tests/viewer/write_fuzz_seeds" "$runs/corpus"
cp "$build/rahvik.gif" "$runs/corpus/title.gif"
if [ "$target" = fuzz_differential ]; then
    # Two pictures back to back, and a few streams the target writes itself.
    cat "$runs/corpus/code-size-0-full-table.gif" <(printf KXNF) "$runs/corpus/tall.gif" \
        >"$runs/corpus/back-to-back"
    # head reads the file to its end of the part, tail all that head gives:
    # no side of the pipe is cut off early (pipefail would take the SIGPIPE
    # of a cut-off writer for a failure).
    for i in 1 2 3 4; do
        { printf '\x0%d' "$i"; head -c $((i * 900 - 1)) "$build/rahvik.gif" | tail -c $((i * 400)); } \
            >"$runs/corpus/written-$i"
    done
fi

cd "$runs"
"$work/$target" -max_total_time="$seconds" -max_len=32768 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$runs/findings/" corpus
