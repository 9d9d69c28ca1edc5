#!/usr/bin/env bash
# Hand-run: the decode time of the viewer as it ships. BUILD_DIR is installed
# into a temporary prefix and the installed tauluri runs under the installed
# kolikkari-drive on each picture, a key already waiting, so that it ends as
# soon as the picture is shown.
#   bench/installed_decode.sh BUILD_DIR [RUNS] [GIF...]   (RUNS default 300)
# The pictures: the title, large (from the benchmark's build) and each GIF
# named. A decode's figure is the median wall time of a run less the median of
# a run on a 1 x 1 picture, whose decode is next to nothing and whose start,
# mode switches and end are the same; the runs go round the pictures in turn,
# so that every picture sees the same load on the machine. Compare it with the
# benchmark's kolikkari row of the picture less its one_pixel row.
set -euo pipefail
build=$(cd "${1:?usage: installed_decode.sh BUILD_DIR [RUNS] [GIF...]}" && pwd)
runs=${2:-300}
case $runs in '' | *[!0-9]* | 0) echo "RUNS must be a positive number" >&2; exit 2 ;; esac
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
drive=$work/prefix/games/kolikkari-drive
viewer=$work/prefix/libexec/kolikkari/tauluri
[ -x "$drive" ] && [ -x "$viewer" ] || { echo "the install has no viewer or driver" >&2; exit 1; }

# 1 x 1, two colours, LZW code size 2: clear, pixel 0, end.
printf 'GIF89a\1\0\1\0\200\0\0\0\0\0\377\377\377,\0\0\0\0\1\0\1\0\0\2\2D\1\0;' >"$work/one_pixel.gif"
names=(one_pixel title large)
files=("$work/one_pixel.gif" "$build/rahvik.gif" "$build/bench/large.gif")
for gif in "$@"; do
    [ -f "$gif" ] || { echo "not a file: $gif" >&2; exit 2; }
    stem=${gif##*/}
    names+=("file:${stem%.gif}")
    files+=("$(cd "$(dirname "$gif")" && pwd)/${gif##*/}")
done
printf 'key Enter\nexit 0\n' >"$work/key.drive"
cd "$work"

# One run's wall time in microseconds; a run that fails stops the script.
run_us() {
    local start=$EPOCHREALTIME end
    "$drive" key.drive "$viewer" "$1" </dev/null >/dev/null 2>&1 || {
        echo "the viewer failed on $1" >&2
        exit 1
    }
    end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

for ((r = 0; r < runs; r++)); do
    for i in "${!files[@]}"; do run_us "${files[$i]}" >>"times.$i"; done
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
base=$(median times.0)
printf '%-24s %12s %12s\n' input "run us" "decode us"
for i in "${!files[@]}"; do
    m=$(median "times.$i")
    printf '%-24s %12s %12s\n' "${names[$i]}" "$m" "$(awk -v m="$m" -v b="$base" 'BEGIN { print m - b }')"
done
