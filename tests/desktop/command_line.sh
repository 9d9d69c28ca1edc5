#!/usr/bin/env bash
# command_line.sh BUILD_DIR VERSION RUN_DIR
# The programs' options as a table of cases, and tauluri FILE driven headless.
set -euo pipefail
build=$1 version=$2 run=$3
rm -rf "$run" && mkdir -p "$run/folder" && cd "$run/folder"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# program | arguments | exit | first line of standard output | lines on standard error
cases=(
    "rahvik|--help|0|Usage: rahvik [OPTION]|0"
    "rahvik|--version|0|rahvik (Kolikkari) $version|0"
    "tauluri|--help|0|Usage: tauluri [OPTION] [FILE]|0"
    "tauluri|--version|0|tauluri (Kolikkari) $version|0"
    "rahvik|--bogus|2||1"
    "rahvik|-x|2||1"
    "rahvik|--help=yes|2||1"
    "rahvik|picture.gif|2||1"
    "tauluri|--bogus|2||1"
    "tauluri|a.gif b.gif|2||1"
    "tauluri|missing.gif|1||1"
    "tauluri|-- missing.gif|1||1"
    "tauluri|.|1||1"
    "rahvik|--bogus --help|2||1"
    "rahvik|--help --bogus|0|Usage: rahvik [OPTION]|0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r program arguments expect_status expect_first expect_errors <<<"$entry"
    status=0
    # No display and no inherited machine: a program that started anyway would
    # say so and exit 1 instead of answering.
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u KOLIKKARI_MACHINE KOLIKKARI_FRONT_END=window \
        "$build/$program" $arguments >out 2>err </dev/null || status=$?
    label="$program $arguments"
    [ "$status" -eq "$expect_status" ] || fail "$label: exit $status, expected $expect_status"
    [ -z "$expect_first" ] || [ "$(head -n 1 out)" = "$expect_first" ] ||
        fail "$label: first line '$(head -n 1 out)'"
    [ -n "$expect_first" ] || [ ! -s out ] || fail "$label: wrote to standard output"
    [ "$(wc -l <err)" -eq "$expect_errors" ] || fail "$label: $(wc -l <err) lines on standard error"
    [ "$expect_errors" -eq 0 ] || grep -q "^$program: " err || fail "$label: error not named"
    rm -f out err
    leftovers=$(ls -A)
    [ -z "$leftovers" ] || fail "$label: left $leftovers in the folder"
done

# Help that cannot be written is a failure.
status=0
"$build/rahvik" --help >/dev/full 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "rahvik --help >/dev/full: exit $status, expected 1"

# tauluri FILE shows that picture, read where the user is, and creates no rahvik.gif;
# the name after -- may start with a dash.
cp "$build/rahvik.gif" -- -title.gif
cat >viewer <<EOF2
#!/bin/sh
exec "$build/tauluri" -- -title.gif
EOF2
chmod +x viewer
cat >../named.drive <<'EOF2'
mode 13h
pixel 238 108 225
dac 225 56 42 10
type "x"
mode text
exit 0
EOF2
"$build/kolikkari-drive" ../named.drive ./viewer </dev/null || fail "tauluri -- -title.gif did not show it"
[ ! -e rahvik.gif ] || fail "tauluri FILE created rahvik.gif"

[ "$failures" -eq 0 ] || exit 1
echo "all cases held"
