#!/usr/bin/env bash
# package_build.sh BUILD_DIR PACKAGE_DIR FRONT_END...
# Builds the Debian package into PACKAGE_DIR and checks it: its fields, the
# run-time dependencies found from the binaries, its exact file list (with a
# module for each FRONT_END, console/front_ends.txt's names), and lintian
# without errors.
set -euo pipefail
build=$1 out=$2
shift 2
front_ends=("$@")
[ ${#front_ends[@]} -gt 0 ] || { echo "usage: $0 BUILD_DIR PACKAGE_DIR FRONT_END..." >&2; exit 2; }
rm -rf "$out" && mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1
debs=("$out"/kolikkari_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no package in $out" >&2; exit 1; }
deb=${debs[0]}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kolikkari ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# Found by dpkg-shlibdeps from what the binaries link, with versions.
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
    [[ ", $depends," =~ ", $library (>= "[^\)]+")," ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" >"$out/contents"
awk '{ print $6 }' "$out/contents" | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$out/files"
{
for name in "${front_ends[@]}"; do echo "/usr/libexec/kolikkari/kolikkari-$name.so"; done
cat <<'EOF2'
/usr
/usr/games
/usr/games/kolikkari-drive
/usr/games/rahvik
/usr/games/tauluri
/usr/libexec
/usr/libexec/kolikkari
/usr/libexec/kolikkari/rahvik
/usr/libexec/kolikkari/tauluri
/usr/libexec/kolikkari/tauluri.exe
/usr/share
/usr/share/applications
/usr/share/applications/fi.kolikkari.Kolikkari.desktop
/usr/share/doc
/usr/share/doc/kolikkari
/usr/share/doc/kolikkari/changelog.Debian.gz
/usr/share/doc/kolikkari/copyright
/usr/share/doc/kolikkari/README.md
/usr/share/doc/kolikkari/docs
/usr/share/doc/kolikkari/docs/screens
/usr/share/doc/kolikkari/docs/screens/1-title.png
/usr/share/doc/kolikkari/docs/screens/2-warning.png
/usr/share/doc/kolikkari/docs/screens/3-welcome.png
/usr/share/doc/kolikkari/docs/screens/4-price.png
/usr/share/doc/kolikkari/docs/screens/5-rounding.png
/usr/share/doc/kolikkari/docs/screens/6-progress.png
/usr/share/doc/kolikkari/docs/screens/7-result.png
/usr/share/doc/kolikkari/docs/screens/8-again.png
/usr/share/games
/usr/share/games/kolikkari
/usr/share/games/kolikkari/rahvik.gif
/usr/share/icons
/usr/share/icons/hicolor
/usr/share/icons/hicolor/128x128
/usr/share/icons/hicolor/128x128/apps
/usr/share/icons/hicolor/128x128/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/16x16
/usr/share/icons/hicolor/16x16/apps
/usr/share/icons/hicolor/16x16/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/24x24
/usr/share/icons/hicolor/24x24/apps
/usr/share/icons/hicolor/24x24/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/256x256
/usr/share/icons/hicolor/256x256/apps
/usr/share/icons/hicolor/256x256/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/32x32
/usr/share/icons/hicolor/32x32/apps
/usr/share/icons/hicolor/32x32/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/48x48
/usr/share/icons/hicolor/48x48/apps
/usr/share/icons/hicolor/48x48/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/64x64
/usr/share/icons/hicolor/64x64/apps
/usr/share/icons/hicolor/64x64/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/512x512
/usr/share/icons/hicolor/512x512/apps
/usr/share/icons/hicolor/512x512/apps/fi.kolikkari.Kolikkari.png
/usr/share/icons/hicolor/scalable
/usr/share/icons/hicolor/scalable/apps
/usr/share/icons/hicolor/scalable/apps/fi.kolikkari.Kolikkari.svg
/usr/share/man
/usr/share/man/man1
/usr/share/man/man1/kolikkari-drive.1.gz
/usr/share/man/man6
/usr/share/man/man6/rahvik.6.gz
/usr/share/man/man6/tauluri.6.gz
/usr/share/metainfo
/usr/share/metainfo/fi.kolikkari.Kolikkari.metainfo.xml
EOF2
} | sort >"$out/expected"
diff "$out/expected" "$out/files" >&2 || fail "the package's files differ from the list (< expected, > found)"
grep -q ' ./usr/libexec/kolikkari/tauluri.exe -> tauluri$' "$out/contents" ||
    fail "tauluri.exe is not a link to tauluri"

# Errors fail; warnings and notes are shown.
status=0
lintian --fail-on error --display-info "$deb" >"$out/lintian.log" 2>&1 || status=$?
cat "$out/lintian.log"
[ "$status" -eq 0 ] || fail "lintian found errors"
! grep -q '^E:' "$out/lintian.log" || fail "lintian found errors"
[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $depends"
