#!/usr/bin/env bash
# Kolikkari's set-up commands on a Debian machine:
#   ./build.sh run    install what is missing, build, start rahvik
#   ./build.sh web    install what is missing, build the page (one HTML file)
#   ./build.sh test   install what is missing, build, run every test, then
#                     build and run them again with the sanitizers
#   ./build.sh test ARGS...   the quick loop: ARGS go to ctest (-L fast,
#                     -R NAME), without the sanitizer run unless
#                     KOLIKKARI_SANITIZERS=1
# KOLIKKARI_JOBS=N uses N processors (default: every one): builds N at a time,
# and the tests, which mostly wait on real clocks, 4 for each (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")"
jobs=${KOLIKKARI_JOBS:-$(nproc)}
case $jobs in
'' | *[!0-9]* | 0) echo "KOLIKKARI_JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
# At most 32 at once: past that a many-processor machine's real-clock tests
# (the window's screenshots with their deadlines) ran beside forty browsers
# and once missed a blinking cursor, while the suite ended no sooner.
test_jobs=$((jobs * 4 < 32 ? jobs * 4 : 32))

run_packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libgif-dev
              libchafa-dev zlib1g-dev console-data console-setup-linux)
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
               xvfb xauth xdotool x11-utils imagemagick libxtst-dev clang libclang-rt-14-dev
               libvterm-dev libfaketime tmux kbd golang-1.19-src
               dpkg-dev lintian desktop-file-utils appstream man-db groff mandoc librsvg2-bin
               openbox python3 chromium firefox-esr webkit2gtk-driver)
# The page: Debian's emscripten (3.1.6). Its browser tests drive the system's
# Chromium with puppeteer-core from the npm registry, installed by npm ci.
web_packages=(emscripten)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null ||
            { echo "Missing: ${missing[*]} (install them as root)" >&2; exit 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build build -j "$jobs"
}

# The native build's font tables and title picture go into the page.
build_page() {
    [ -f build/CMakeCache.txt ] ||
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLIKKARI_TESTS=OFF
    cmake --build build --target title_picture console_machine
    tools/build_page.sh build
}

case "${1:-}" in
web)
    install_missing "${run_packages[@]}" "${web_packages[@]}"
    build_page
    echo "The page: $PWD/build/web/kolikkari.html (open it, or put it on any static host)"
    ;;
run)
    install_missing "${run_packages[@]}"
    build -DKOLIKKARI_TESTS=OFF
    cd build && exec ./rahvik
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
    # A machine's own Node.js (which may not be Debian's) serves when there is one.
    command -v npm >/dev/null || install_missing nodejs npm
    build -DKOLIKKARI_TESTS=ON
    shift
    # The page and its browser driver come with the rest, before the tests,
    # when they all run; a chosen few get them only if they need them
    # (web.setup.page, web.setup.driver).
    if [ $# -eq 0 ]; then
        tools/build_page.sh build
        tests/web/install_driver.sh build/tests/web
    fi
    (cd build && ctest --output-on-failure -j "$test_jobs" "$@")
    [ $# -gt 0 ] && [ "${KOLIKKARI_SANITIZERS:-0}" != 1 ] && exit 0
    # The same suite again with AddressSanitizer, LeakSanitizer and
    # UndefinedBehaviorSanitizer, programs started by the tests included
    # (tests/SANITIZERS.md). A report from any process fails the run.
    # CI reads the closing lines: they are the sanitized run's verdict.
    echo "The suite again with the sanitizers (tests/SANITIZERS.md):"
    reports=build-asan/sanitizer-reports
    rm -rf "$reports"
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    status=0
    ctest --preset asan -j "$test_jobs" "$@" || status=$?
    if compgen -G "$reports/*" >/dev/null; then
        cat "$reports"/*
        count=$(find "$reports" -type f | wc -l)
        echo "FAILED: $count sanitizer reports (above, in $reports)"
        exit 1
    fi
    exit "$status"
    ;;
*)
    echo "usage: ./build.sh run | web | test" >&2
    exit 2
    ;;
esac
