#!/usr/bin/env bash
# launch_and_streams.sh BUILD_DIR RUN_DIR
# The calculator and the viewer driven with their standard streams closed or
# odd, with the viewer missing or not executable, and with every bad COMSPEC.
# Each case: the driver's exit code, what the screen shows, the picture byte
# for byte unchanged, and no process of the case left (see README.md).
set -euo pipefail
build=$1 run=$2
. "$(dirname "$0")/fault_helpers.sh"
rm -rf "$run" && mkdir -p "$run"

# drive CASE PROGRAM SCRIPT_TEXT REDIRECTIONS... : runs the driver in $run/CASE
# with the title picture, the redirections applied to the driver.
drive() {
    local name=$1 program=$2 script=$3
    shift 3
    mkdir -p "$run/$name" && cd "$run/$name"
    [ -e rahvik.gif ] || cp "$build/rahvik.gif" rahvik.gif
    cp rahvik.gif picture.before
    printf '%s\n' "$script" >case.drive
    local status=0
    eval "FAULT_CASE=$name $program_env \"$build/kolikkari-drive\" case.drive \"$program\" $*" ||
        status=$?
    expect_none_left "$name"
    cmp -s rahvik.gif picture.before || fail "$name: the picture changed"
    echo "$status"
}
program_env=env

# The title, then the warning after a key: the whole start works.
start_ok='mode 13h
pixel 62 25 47
type " "
row 5 " File allocation table overloaded."'

# ---------------------------------------------------------------- standard streams

# With standard output closed the machine's block once took descriptor 1 and
# the first text printed switched the session off: now the missing-picture
# warning and everything after it show as always.
missing_picture='mode 13h
row 5 " File allocation table overloaded."
color 5 2 15
key Enter
until "Tervetuloa"'
declare -A stream_cases=(
    [stdout-closed]='>&- </dev/null'
    [stdin-closed]='<&- >/dev/null'
    [all-closed]='<&- >&- 2>&-'
    [dev-null]='</dev/null >/dev/null 2>/dev/null'
    [dev-full]='</dev/null >/dev/full 2>/dev/full'
)
for case_name in stdout-closed stdin-closed all-closed dev-null dev-full; do
    streams=${stream_cases[$case_name]}
    name="streams-rahvik-$case_name"
    mkdir -p "$run/$name"
    rm -f "$run/$name/rahvik.gif"
    : >"$run/$name/rahvik.gif" # an empty picture: "Unknown extension type." is printed
    status=$(drive "$name" "$build/rahvik" "$missing_picture" "$streams")
    [ "$status" = 0 ] || fail "$name: the driver exited with $status"
    note "$name: rahvik runs on, nothing left"
done
for case_name in stdout-closed all-closed dev-full; do
    streams=${stream_cases[$case_name]}
    name="streams-tauluri-$case_name"
    status=$(drive "$name" "$build/tauluri" 'mode 13h
pixel 62 25 47
type "x"
mode text
exit 0' "$streams")
    [ "$status" = 0 ] || fail "$name: the driver exited with $status"
    note "$name: tauluri shows its picture, nothing left"
done

# ---------------------------------------------------------------- the viewer

# A calculator whose folder has no viewer, or one that cannot run: the
# interpreter says so and the calculator goes on to its warning.
for viewer in missing not-executable directory; do
    name="viewer-$viewer"
    mkdir -p "$run/$name/bin"
    cp "$build/rahvik" "$run/$name/bin/rahvik"
    case $viewer in
    not-executable) cp "$build/tauluri" "$run/$name/bin/tauluri.exe" && chmod a-x "$run/$name/bin/tauluri.exe" ;;
    directory) mkdir "$run/$name/bin/tauluri.exe" ;;
    esac
    # No tauluri.exe elsewhere on the search path either.
    program_env="env PATH=/usr/bin:/bin"
    status=$(drive "$name" "$run/$name/bin/rahvik" 'mode 13h
row 5 " File allocation table overloaded."' '</dev/null >out.txt 2>err.txt')
    program_env=env
    [ "$status" = 0 ] || fail "$name: the driver exited with $status"
    grep -q 'tauluri.exe' "$run/$name/err.txt" || fail "$name: the interpreter said nothing"
    note "$name: the warning follows, nothing left"
done

# ---------------------------------------------------------------- COMSPEC

# An interpreter that cannot run is the launch's run-time error.
touch "$run/plain-file" && chmod 644 "$run/plain-file"
for comspec in unset empty missing directory not-executable; do
    name="comspec-$comspec"
    case $comspec in
    unset) program_env="env -u COMSPEC" ;;
    empty) program_env="env COMSPEC=" ;;
    missing) program_env="env COMSPEC=$run/no-such-interpreter" ;;
    directory) program_env="env COMSPEC=$run" ;;
    not-executable) program_env="env COMSPEC=$run/plain-file" ;;
    esac
    if [ "$comspec" = unset ]; then
        status=$(drive "$name" "$build/rahvik" "$start_ok" '</dev/null >out.txt 2>err.txt')
    else
        status=$(drive "$name" "$build/rahvik" 'until "Illegal function call in module RAHVIK   at address "
shot report
mode text
exit 0' '</dev/null >out.txt 2>err.txt')
        # The address is the failing line's place, which moves with the
        # source: only its form is checked here (the services' tests check
        # the address itself).
        report='^Illegal function call in module RAHVIK   at address [0-9A-F]{4}:[0-9A-F]{4}$'
        sed -n 2p "$run/$name/report.txt" | grep -Eq "$report" ||
            fail "$name: row 2 is not the report: $(sed -n 2p "$run/$name/report.txt")"
        grep -Eq "$report" "$run/$name/err.txt" || fail "$name: no report on standard error"
    fi
    program_env=env
    [ "$status" = 0 ] || fail "$name: the driver exited with $status: $(cat "$run/$name/err.txt")"
    note "$name: as expected, nothing left"
done
