#!/usr/bin/env bash
# package_dpkg.sh PACKAGE_DIR SOURCE_DIR RUN_DIR
# Installs the package built by package_build.sh with dpkg, runs the installed
# calculator headless from an empty folder, purges the package and checks
# that none of its files or folders stayed behind. Needs root; exit 77 (skip)
# without it.
set -euo pipefail
packages=$1 source=$2 run=$3
if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null; then
    echo "needs root and dpkg" >&2
    exit 77
fi
debs=("$packages"/kolikkari_*.deb)
[ -f "${debs[0]}" ] || { echo "no package in $packages" >&2; exit 1; }
if dpkg-query -W -f='${Status}' kolikkari 2>/dev/null | grep -q 'ok installed'; then
    echo "kolikkari is installed already; this test would remove it (dpkg --purge kolikkari)" >&2
    exit 1
fi
rm -rf "$run" && mkdir -p "$run/empty" "$run/home"

# Another dpkg or apt on the machine holds the lock for a while: wait for it.
with_dpkg_lock() {
    local tries=0
    until "$@" >"$run/dpkg.log" 2>&1; do
        if ! grep -q 'lock' "$run/dpkg.log" || [ $((tries += 1)) -ge 60 ]; then
            cat "$run/dpkg.log" >&2
            return 1
        fi
        sleep 2
    done
}

# The paths the package owns that are not there yet must all be gone after the purge.
dpkg-deb -c "${debs[0]}" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$run/paths"
while read -r path; do [ -e "$path" ] || [ -L "$path" ] || echo "$path"; done <"$run/paths" >"$run/new"

trap 'dpkg --purge kolikkari >/dev/null 2>&1 || true' EXIT
with_dpkg_lock dpkg -i "${debs[0]}"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cd "$run/empty"
env -i HOME="$run/home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
    kolikkari-drive --shots "$run" "$source/tests/scenarios/rahvik_whole_run.drive" /usr/games/rahvik \
    </dev/null || fail "the installed rahvik did not run through"
[ -z "$(ls -A "$run/empty")" ] || fail "written into the folder: $(ls -A "$run/empty")"
[ -z "$(ls -A "$run/home")" ] || fail "written into the home: $(ls -A "$run/home")"
cd /

with_dpkg_lock dpkg --purge kolikkari
trap - EXIT
! dpkg-query -W -f='${Status}' kolikkari 2>/dev/null | grep -q 'installed' ||
    fail "dpkg still lists kolikkari"
while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then fail "left behind: $path"; fi
done <"$run/new"
[ "$failures" -eq 0 ] || exit 1
echo "installed, ran and purged; $(wc -l <"$run/new") new paths all gone"
