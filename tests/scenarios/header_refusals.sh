#!/usr/bin/env bash
# header_refusals.sh BUILD_DIR WORK_DIR
# run_scenario.sh refuses a header it would otherwise misread, with exit code
# 2, a message naming the line, and before anything runs; a "# word:" comment
# below the first command is no header and runs.
set -uo pipefail
build=$1 work=$2
runner=$(dirname "$0")/run_scenario.sh
rm -rf "$work" && mkdir -p "$work"
failures=0

# expect NAME CODE MESSAGE SCRIPT: runs SCRIPT as a scenario, wants exit CODE
# and, if MESSAGE is not empty, MESSAGE in standard error.
expect() {
    local name=$1 code=$2 message=$3 script=$4 status=0
    printf '%b' "$script" >"$work/$name.drive"
    "$runner" "$build" "$work/$name.drive" "$work/run-$name" 2>"$work/$name.err" || status=$?
    if [ "$status" -ne "$code" ]; then
        echo "$name: exit $status, expected $code; stderr: $(cat "$work/$name.err")" >&2
        failures=$((failures + 1))
    elif [ -n "$message" ] && ! grep -qF -- "$message" "$work/$name.err"; then
        echo "$name: stderr lacks \"$message\": $(cat "$work/$name.err")" >&2
        failures=$((failures + 1))
    elif [ "$code" -eq 2 ] && [ -e "$work/run-$name" ]; then
        echo "$name: refused, yet its run folder was made" >&2
        failures=$((failures + 1))
    fi
}

expect misspelt_key 2 "$work/misspelt_key.drive:2: unknown header line 'pictur'" \
    '# program: rahvik\n# pictur: none\nmode 13h\n'
expect key_after_command 2 ":3: header line 'picture' after the first command" \
    '# program: rahvik\nmode 13h\n# picture: none\n'
expect key_twice 2 ":2: header line 'program' given twice" \
    '# program: rahvik\n# program: tauluri\nmode 13h\n'
expect unknown_program 2 "header line 'program' cannot be 'rahvk'" \
    '# program: rahvk\nmode 13h\n'
expect unknown_picture 2 "header line 'picture' cannot be 'other.gif'" \
    '# picture: other.gif\nmode 13h\n'
expect unknown_picture_mode 2 "header line 'picture-mode' cannot be 'readonly'" \
    '# picture-mode: readonly\nmode 13h\n'
expect exit_not_a_number 2 "expect-exit wants a number, not 'one'" \
    '# expect-exit: one\nmode 13h\n'
# Blank lines and indented comments belong to the header block too.
expect indented_key 2 ":3: unknown header line 'progam'" \
    '# A scenario.\n\n  # progam: tauluri\nmode 13h\n'
# Without a picture rahvik goes on to its warning in mode 13h.
expect comment_after_command 0 "" \
    '# picture: none\nmode 13h\n# Note: below the first command this is a comment.\nmode 13h\n'

[ "$failures" -eq 0 ]
