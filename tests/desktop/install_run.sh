#!/usr/bin/env bash
# install_run.sh BUILD_DIR SOURCE_DIR RUN_DIR
# Installs into a fresh prefix, runs the installed commands headless from an
# unrelated empty folder with an empty home, and checks that nothing was
# written outside the prefix and nothing inside it changed.
set -euo pipefail
build=$1 source=$2 run=$3
rm -rf "$run" && mkdir -p "$run/empty" "$run/home" "$run/shots"
prefix=$run/prefix
cmake --install "$build" --prefix "$prefix" >"$run/install.log"

games=$prefix/games
for command in rahvik tauluri kolikkari-drive; do
    [ -x "$games/$command" ] || { echo "not installed: games/$command" >&2; exit 1; }
done
[ -L "$prefix/libexec/kolikkari/tauluri.exe" ] || { echo "no tauluri.exe beside the calculator" >&2; exit 1; }
[ -f "$prefix/share/games/kolikkari/rahvik.gif" ] || { echo "no title picture" >&2; exit 1; }

state() { (cd "$1" && find . -printf '%p %y %s %m %T@\n' | sort); }
state "$prefix" >"$run/prefix.before"

# Started as from a menu: another folder, a home of its own, none of the
# build tree on the path.
cd "$run/empty"
drive() {
    env -i HOME="$run/home" PATH=/usr/bin:/bin "$games/kolikkari-drive" --shots "$run/shots" \
        "$@" </dev/null
}
drive "$source/tests/scenarios/rahvik_whole_run.drive" "$games/rahvik"
drive "$source/tests/scenarios/tauluri_title.drive" "$games/tauluri"

failures=0
for folder in "$run/empty" "$run/home"; do
    if [ -n "$(ls -A "$folder")" ]; then
        echo "written into ${folder##*/}: $(ls -A "$folder")" >&2
        failures=1
    fi
done
state "$prefix" >"$run/prefix.after"
if ! diff "$run/prefix.before" "$run/prefix.after" >&2; then
    echo "the installed files changed" >&2
    failures=1
fi
[ -s "$run/shots/title.png" ] || { echo "no picture of the title screen" >&2; failures=1; }
exit "$failures"
