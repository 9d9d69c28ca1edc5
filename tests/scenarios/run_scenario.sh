#!/usr/bin/env bash
# run_scenario.sh BUILD_DIR SCRIPT RUN_DIR
# Runs one scenario script through kolikkari-drive in a fresh RUN_DIR. The
# script's header, its leading block of comments, chooses what runs and what
# the folder holds:
#   # program: rahvik | tauluri          (default rahvik)
#   # picture: title | none               (default title: the built rahvik.gif)
#   # picture-mode: read-only             (the picture is not writable)
#   # expect-exit: N                      (kolikkari-drive's own exit code, default 0)
# KOLIKKARI_DRIVER, when set, runs in place of the build's kolikkari-drive
# (tools/web_drive: the same script in the page).
# Any other "# word:" in the header, a key given twice, a value not listed
# above, or one of these keys after the first command is refused with exit
# code 2: a mistyped header must not run a different scenario unseen.
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: run_scenario.sh BUILD_DIR SCRIPT RUN_DIR" >&2
    exit 2
fi
# Absolute, as the runner works from inside RUN_DIR.
build=$(realpath -- "$1") script=$(realpath -- "$2") run=$(realpath -m -- "$3")

refuse() {
    echo "run_scenario.sh: $script:$1: $2" >&2
    exit 2
}

known=(program picture picture-mode expect-exit)
declare -A header=()
in_header=1 number=0
while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*([A-Za-z][A-Za-z0-9_-]*):[[:space:]]*(.*)$ ]]; then
        key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]%"${BASH_REMATCH[2]##*[![:space:]]}"}
        is_known=0
        for k in "${known[@]}"; do [ "$k" = "$key" ] && is_known=1; done
        if [ $in_header -eq 0 ]; then
            # Below the first command "# word:" is an ordinary comment, unless
            # it is a header key that would silently not count there.
            [ $is_known -eq 0 ] ||
                refuse "$number" "header line '$key' after the first command (headers come first)"
            continue
        fi
        [ $is_known -eq 1 ] ||
            refuse "$number" "unknown header line '$key' (known: ${known[*]})"
        [ -z "${header[$key]+set}" ] || refuse "$number" "header line '$key' given twice"
        case "$key:$value" in
        program:rahvik | program:tauluri | picture:title | picture:none | picture-mode:read-only) ;;
        expect-exit:*) [[ $value =~ ^[0-9]+$ ]] || refuse "$number" "expect-exit wants a number, not '$value'" ;;
        *) refuse "$number" "header line '$key' cannot be '$value'" ;;
        esac
        header[$key]=$value
    elif [[ ! $line =~ ^[[:space:]]*(#|$) ]]; then
        in_header=0
    fi
done <"$script"
program=${header[program]:-rahvik}
picture=${header[picture]:-title}
expect=${header[expect-exit]:-0}

rm -rf "$run" && mkdir -p "$run" && cd "$run"
[ "$picture" = title ] && cp "$build/rahvik.gif" rahvik.gif
[ "${header[picture-mode]:-}" = read-only ] && [ -e rahvik.gif ] && chmod a-w rahvik.gif

status=0
"${KOLIKKARI_DRIVER:-$build/kolikkari-drive}" --shots "$run" "$script" "$build/$program" </dev/null ||
    status=$?
if [ "$status" -ne "$expect" ]; then
    echo "kolikkari-drive exited with $status, expected $expect" >&2
    exit 1
fi
