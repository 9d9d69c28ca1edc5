#!/usr/bin/env bash
# run_scenario.sh BUILD_DIR SCRIPT RUN_DIR
# Runs one scenario script through kolikkari-drive in a fresh RUN_DIR. Header
# comments of the script choose what runs and what the folder holds:
#   # program: rahvik | tauluri          (default rahvik)
#   # picture: title | none | FIXTURE     (default title: the built rahvik.gif;
#                                          FIXTURE is a file in tests/fixtures)
#   # picture-mode: read-only             (the picture is not writable)
#   # expect-exit: N                      (kolikkari-drive's own exit code, default 0)
set -euo pipefail
build=$1 script=$2 run=$3
header() { sed -n "s/^# $1: *//p" "$script" | head -n 1; }
program=$(header program); program=${program:-rahvik}
picture=$(header picture); picture=${picture:-title}
expect=$(header expect-exit); expect=${expect:-0}

rm -rf "$run" && mkdir -p "$run" && cd "$run"
case "$picture" in
none) ;;
title) cp "$build/rahvik.gif" rahvik.gif ;;
*) cp "$(dirname "$script")/../fixtures/$picture" rahvik.gif ;;
esac
[ "$(header picture-mode)" = read-only ] && [ -e rahvik.gif ] && chmod a-w rahvik.gif

status=0
"$build/kolikkari-drive" --shots "$run" "$script" "$build/$program" </dev/null || status=$?
if [ "$status" -ne "$expect" ]; then
    echo "kolikkari-drive exited with $status, expected $expect" >&2
    exit 1
fi
