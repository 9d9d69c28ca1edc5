#!/usr/bin/env bash
# with_display.sh COMMAND [ARGUMENTS...]
# Runs COMMAND with DISPLAY set to a virtual X server of its own (1280 x 1024,
# 24-bit colour, no window manager), which Xvfb picks a free number for, and
# stops the server afterwards. The window remembers its size in the config
# folder: XDG_CONFIG_HOME is a fresh folder of the run's, so that no test
# reads or writes the user's. The exit code is COMMAND's.
set -euo pipefail
folder=$(mktemp -d)
server=
finish() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$folder/display" \
    >"$folder/server.log" 2>&1 &
server=$!
for _ in $(seq 200); do
    [ -s "$folder/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$folder/display" ]; then
    echo "with_display.sh: the virtual X server did not start" >&2
    cat "$folder/server.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$folder/display")"
unset WAYLAND_DISPLAY
mkdir "$folder/config"
export XDG_CONFIG_HOME=$folder/config
status=0
"$@" || status=$?
exit "$status"
