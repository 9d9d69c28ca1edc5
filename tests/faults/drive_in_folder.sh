#!/usr/bin/env bash
# drive_in_folder.sh BUILD_DIR SCRIPT RUN_DIR
# Runs rahvik with the title picture under SCRIPT in a fresh RUN_DIR; the
# driver's exit code is the test's, and no process of the run may be left.
set -euo pipefail
build=$1 script=$2 run=$3
. "$(dirname "$0")/fault_helpers.sh"
rm -rf "$run" && mkdir -p "$run" && cd "$run"
cp "$build/rahvik.gif" rahvik.gif
name=drive-$(basename "$script" .drive)-$$
status=0
FAULT_CASE=$name "$build/kolikkari-drive" "$script" "$build/rahvik" </dev/null || status=$?
expect_none_left "$name"
cmp -s rahvik.gif "$build/rahvik.gif" || fail "the picture changed"
exit "$status"
