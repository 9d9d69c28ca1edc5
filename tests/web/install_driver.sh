#!/usr/bin/env bash
# install_driver.sh FOLDER
# The browser driver (puppeteer-core, as package-lock.json pins it) into
# FOLDER/node_modules with npm ci; nothing to do when the same lock was
# installed there last. No browser is ever downloaded.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1" && cd "$1"
if cmp -s "$here/package-lock.json" node_modules/.installed-lock 2>/dev/null &&
    [ -d node_modules/puppeteer-core ]; then
    exit 0
fi
cp "$here/package.json" "$here/package-lock.json" .
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.installed-lock
