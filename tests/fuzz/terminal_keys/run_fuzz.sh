#!/usr/bin/env bash
# run_fuzz.sh BUILD_DIR SECONDS
# Builds the terminal key reader's fuzz target with clang in
# BUILD_DIR/terminal-keys-fuzz, seeds a fresh corpus with what terminals send,
# and fuzzes for SECONDS. Any crash, failed check, sanitizer report, leak or
# hang is a failure.
set -euo pipefail
build=$(cd "$1" && pwd) seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/terminal-keys-fuzz

cmake -S "$here" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DFONT_SOURCE="$build/console/machine/font.cpp" >/dev/null
cmake --build "$work" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

# A seed is chunks: a length byte and that many bytes; 00 the wait ran out,
# FF answers awaited or no longer.
rm -rf "$work/corpus" "$work/findings" && mkdir -p "$work/corpus" "$work/findings"
seed() { printf '%b' "$2" >"$work/corpus/$1"; }
seed typing '\x05ab\xc3\xa4c\x01\r\x02\x7f\t'
seed arrows '\x03\x1b[A\x02\x1b[\x01C\x06\x1b[1;5D'
seed escape '\x01\x1b\x00\x02\x1b\x1b\x00\x02\x1bO\x00'
seed answers '\xff\x0b\x1b[?62;4;22c\x0a\x1b[6;16;8t\x0c\x1b_Gi=31;OK\x1b\\'
seed slow '\xff\x01\x1b\x01[\x01?\x016\x012\x01c\x00\x01x'
seed quit '\x02\x1b\x11\x01\x91\x02\xc2\x91'
seed latin1 '\xfe\x04\xe4\xf6x\x91\x03\x1b[A'
seed reports '\x06\x1b[1;5R\x08\x1b[24;80R\x03\x1b[R\x05\x1b[;2R\x01\x1b\x04[12R'
seed function '\x04\x1b[[A\x05\x1b[15~\x03\x1bOP\x05\x1b[24~'
seed replies '\xff\x07\x1b[1;40R\x0c\x1b[>41;379;0c\x0a\x1b[6;-5;-5t\x0a\x1b[?64;1;2c\x06\x1b[1;5R'

cd "$work"
./fuzz_terminal_keys -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" corpus
