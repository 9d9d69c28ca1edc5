#!/usr/bin/env bash
# desktop_files.sh BUILD_DIR RUN_DIR
# Installs into a staging folder and puts the desktop entry, the AppStream
# data, the manual pages and the icons through the validators a
# distribution uses. Any warning fails.
set -euo pipefail
build=$1 run=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$run" && mkdir -p "$run"
DESTDIR=$run/stage cmake --install "$build" --prefix /usr >"$run/install.log"
root=$run/stage/usr
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for entry in "$root"/share/applications/*.desktop; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    grep -qx 'Exec=/usr/games/rahvik' "$entry" || fail "$entry does not run /usr/games/rahvik"
    grep -q '^Categories=Game;' "$entry" || fail "$entry is not in the Game category"
    for key in Name Comment; do
        grep -q "^$key=" "$entry" || fail "$entry has no English $key"
        grep -q "^$key\[fi\]=" "$entry" || fail "$entry has no Finnish $key"
    done
    icon=$(sed -n 's/^Icon=//p' "$entry")
done
for metainfo in "$root"/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net --strict "$metainfo" >"$run/appstream.log" 2>&1 ||
        fail "appstreamcli validate: $(cat "$run/appstream.log")"
    grep -q '<url type="homepage">https\?://' "$metainfo" || fail "$metainfo has no homepage"
    # The README's pictures, each by its URL.
    for picture in "$source"/docs/screens/*.png; do
        grep -q "<image type=\"source\"[^>]*>https\?://[^<]*/${picture##*/}</image>" "$metainfo" ||
            fail "$metainfo has no screenshot ${picture##*/}"
    done
done
for document in README.md docs/screens/1-title.png; do
    [ -f "$root/share/doc/kolikkari/$document" ] || fail "no $document in share/doc/kolikkari"
done

pages=("$root"/share/man/man6/rahvik.6.gz "$root"/share/man/man6/tauluri.6.gz
       "$root"/share/man/man1/kolikkari-drive.1.gz)
for page in "${pages[@]}"; do
    [ -f "$page" ] || { fail "no manual page ${page##*/}"; continue; }
    out=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc: $out"
    [ -z "$out" ] || fail "mandoc: $out"
    out=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff: $out"
    [ -z "$out" ] || fail "groff: $out"
    # man's own check, as lintian runs it.
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
        fail "man -l ${page##*/}: $out"
    [ -z "$out" ] || fail "man -l ${page##*/}: $out"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep "^NAME" >/dev/null ||
        fail "man -l ${page##*/} shows no NAME section"
done

for size in 16 24 32 48 64 128 256 512; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || { fail "no $size x $size icon"; continue; }
    geometry=$(identify -format '%w %h %[channels]' "$png")
    case "$geometry" in
    "$size $size srgba"*) ;;
    *) fail "${size}x${size} icon is $geometry" ;;
    esac
done
# The scalable icon is the same coin: drawn at 256 pixels it matches the
# painted one within a fraction of a per cent.
svg=$root/share/icons/hicolor/scalable/apps/$icon.svg
if [ ! -f "$svg" ]; then
    fail "no scalable icon"
else
    rsvg-convert -w 256 -h 256 "$svg" -o "$run/svg-256.png" || fail "rsvg-convert cannot draw $svg"
    # compare's exit code says only that the pictures differ at all.
    error=$(compare -metric RMSE "$run/svg-256.png" \
        "$root/share/icons/hicolor/256x256/apps/$icon.png" null: 2>&1 || true)
    error=$(sed 's/.*(\(.*\))/\1/' <<<"$error")
    awk -v e="$error" 'BEGIN { exit !(e < 0.01) }' ||
        fail "the scalable icon drawn at 256 pixels differs from the painted one (RMSE $error)"
fi
[ "$failures" -eq 0 ] || exit 1
echo "desktop entry, AppStream data, manual pages and icons pass"
