#!/usr/bin/env bash
# run_fuzz.sh BUILD_DIR SECONDS
# Builds the numeric-entry fuzz target with clang in BUILD_DIR/entry-fuzz,
# seeds a fresh corpus with a few entries in each mode, and fuzzes for SECONDS.
# Any crash, failed check, sanitizer report, leak or hang is a failure.
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/entry-fuzz

cmake -S "$here" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFONT_SOURCE="$build/console/machine/font.cpp" >/dev/null
cmake --build "$work" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

# A seed is: mode (0 text, 1 13h, 2 12h), start row, start column, prompt
# length, colour, then the keys.
rm -rf "$work/corpus" "$work/findings" && mkdir -p "$work/corpus" "$work/findings"
seed() { printf '%b' "$2" >"$work/corpus/$1"; }
seed price '\x00\x05\x00\x06\x0f86\r'
seed fraction '\x01\x17\x00\x06\x0e-12.75\r'
seed blanks '\x02\x1c\x00\x06\x0c 8 6 . 5 \r'
seed long '\x00\x17\x4a\x30\x07123456789012345678901234567\r'
seed editing '\x01\x0a\x20\x06\x0f1234\x00\x4b\x00\x4b\x125\x00\x53\x08\x02\x06\x05\r'
seed redo '\x02\x1d\x46\x06\x0aabc\r5,5\r&HFF\r1e99\r.5%\r7\x1b9\t\r'
seed break '\x00\x18\x01\x06\x0712\x03'

cd "$work"
./fuzz_entry -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/entry.dict" -print_final_stats=1 -artifact_prefix="$work/findings/" corpus
