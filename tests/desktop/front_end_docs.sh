#!/usr/bin/env bash
# front_end_docs.sh SOURCE_DIR
# The README and the manual page name exactly the front ends of
# console/front_ends.txt, in its order: the modules installed, and the values
# KOLIKKARI_FRONT_END takes.
set -euo pipefail
source=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

listed=$(grep -E '^[a-z][a-z0-9_]*$' "$source/console/front_ends.txt" | paste -sd' ')
[ -n "$listed" ] || { echo "no front ends in console/front_ends.txt" >&2; exit 1; }

# The README's install table: `kolikkari-NAME.so` for each module.
modules=$(grep -F '`libexec/kolikkari/`' "$source/README.md" |
    grep -oE 'kolikkari-[a-z0-9_]+\.so' | sed 's/^kolikkari-//; s/\.so$//' | paste -sd' ')
[ "$modules" = "$listed" ] || fail "README.md's modules are '$modules', the list '$listed'"

# The README's environment table: `NAME` or `NAME`: before the colon.
values=$(grep -F '| `KOLIKKARI_FRONT_END` |' "$source/README.md" | cut -d'|' -f3 | cut -d: -f1 |
    grep -oE '`[a-z0-9_]+`' | tr -d '`' | paste -sd' ')
[ "$values" = "$listed" ] || fail "README.md's KOLIKKARI_FRONT_END takes '$values', the list '$listed'"

# The manual page: the paragraph after .B KOLIKKARI_FRONT_END, up to its colon.
for page in rahvik.6; do
    values=$(awk '/^\.B KOLIKKARI_FRONT_END$/ { on = 1; next }
                  on && /^\.(B|BR) / { print $2; if ($3 == ":") exit; next }
                  on && !/^or$/ { exit }' "$source/packaging/$page" | paste -sd' ')
    [ "$values" = "$listed" ] || fail "$page's KOLIKKARI_FRONT_END takes '$values', the list '$listed'"
done
[ "$failures" -eq 0 ]
