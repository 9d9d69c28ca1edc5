#!/usr/bin/env bash
# page_size.sh PAGE LIMIT
# The page is one file to fetch: at most LIMIT bytes.
set -euo pipefail
size=$(stat -c %s -- "$1")
echo "page_size.sh: $1 is $size bytes (at most $2)"
[ "$size" -le "$2" ] || { echo "page_size.sh: the page is $((size - $2)) bytes too large" >&2; exit 1; }
