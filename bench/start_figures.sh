#!/usr/bin/env bash
# Hand-run: how fast the programs start, against their floors, in one run.
#   bench/start_figures.sh BUILD_DIR
# 1. tauluri --version against /bin/true (what loading the program costs);
# 2. the headless driver from its start to the title picture drawn and back
#    (machine made, rahvik started, the viewer run through the shell, the
#    picture decoded, everything ended).
set -euo pipefail
build=$(cd "${1:?usage: start_figures.sh BUILD_DIR}" && pwd)
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/rahvik.gif" "$work/"
printf 'mode 13h\npixel 238 108 225\n' >"$work/title.drive"
cd "$work"
hyperfine -N --warmup 30 --runs 400 "$build/tauluri --version" "/bin/true"
hyperfine -N --warmup 10 --runs 100 "$build/kolikkari-drive title.drive $build/rahvik"
