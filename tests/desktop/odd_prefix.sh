#!/usr/bin/env bash
# odd_prefix.sh BUILD_DIR SOURCE_DIR RUN_DIR
# Installed under a prefix with a space, quotes, a dollar and a percent in it
# (a backslash cmake --install itself refuses),
# the launchers run with nothing on PATH (they were once shell scripts that
# needed readlink and dirname), and the desktop entry's Exec line, read back
# as the desktop entry rules say, names the launcher exactly.
set -euo pipefail
build=$1 source=$2 run=$3
rm -rf "$run" && mkdir -p "$run/empty" "$run/home" "$run/shots"
prefix="$run/my \"odd\" 'games' \$HOME 100%"
cmake --install "$build" --prefix "$prefix" >"$run/install.log"
games=$prefix/games
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cd "$run/empty"
drive() {
    env -i HOME="$run/home" PATH=/nonexistent "$games/kolikkari-drive" --shots "$run/shots" \
        "$@" </dev/null
}
drive "$source/tests/scenarios/tauluri_title.drive" "$games/tauluri" >"$run/tauluri.log" 2>&1 ||
    fail "tauluri's launcher with nothing on PATH: $(cat "$run/tauluri.log")"
drive "$source/tests/scenarios/rahvik_whole_run.drive" "$games/rahvik" >"$run/rahvik.log" 2>&1 ||
    fail "rahvik's launcher with nothing on PATH: $(cat "$run/rahvik.log")"
[ -s "$run/shots/title.png" ] || fail "no picture of the title screen"
for folder in "$run/empty" "$run/home"; do
    [ -z "$(ls -A "$folder")" ] || fail "the launchers wrote into ${folder##*/}: $(ls -A "$folder")"
done

entry=$(ls "$prefix"/share/applications/*.desktop)
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"

# Exec read back: first the string value's escapes (\\ is \), then the one
# argument's quoting (inside "...", \ takes the next character as it is),
# then %% as %.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
value= i=0
while [ "$i" -lt "${#exec_line}" ]; do
    c=${exec_line:i:1}
    if [ "$c" = '\' ]; then
        i=$((i + 1))
        case "${exec_line:i:1}" in
        s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; *) c=${exec_line:i:1} ;;
        esac
    fi
    value+=$c
    i=$((i + 1))
done
argument= i=0 quoted=0
if [ "${value:0:1}" = '"' ]; then
    [ "${value: -1}" = '"' ] || fail "Exec opens a quote it does not close: $exec_line"
    value=${value:1:${#value}-2} quoted=1
fi
while [ "$i" -lt "${#value}" ]; do
    c=${value:i:1}
    if [ "$quoted" -eq 1 ] && [ "$c" = '\' ]; then
        i=$((i + 1))
        c=${value:i:1}
    elif [ "$quoted" -eq 1 ] && [[ "$c" == [\"\`\$] ]]; then
        fail "Exec has $c unescaped inside its quotes: $exec_line"
    elif [ "$c" = '%' ]; then
        i=$((i + 1))
        [ "${value:i:1}" = '%' ] || fail "Exec has a field code: $exec_line"
    fi
    argument+=$c
    i=$((i + 1))
done
[ "$quoted" -eq 1 ] || fail "a prefix with spaces and quotes must be quoted in Exec: $exec_line"
[ "$argument" = "$games/rahvik" ] || fail "Exec names $argument, not $games/rahvik"
exit "$failures"
