#!/usr/bin/env bash
# planted_faults.sh PROGRAM REPORTS
# Each sanitizer's fault in a child whose output and exit code nobody looks
# at: its report must reach REPORTS, the folder ./build.sh test looks in after
# the sanitizer run. Each report found is removed, so that the run stays green.
set -uo pipefail
program=$1 reports=$2
failed=0
while read -r fault expected; do
    "$program" "$fault" >/dev/null 2>&1
    found=
    for report in "$reports"/*; do
        [ -f "$report" ] || continue
        # A report of another test's process stays for build.sh to print.
        grep -q "planted_faults" "$report" && grep -q -- "$expected" "$report" || continue
        found=$report
        break
    done
    if [ -z "$found" ]; then
        echo "FAIL: $fault: no report with '$expected' in $reports"
        failed=1
        continue
    fi
    echo "ok: $fault: $(grep -m1 -- "$expected" "$found")"
    rm -f "$found"
done <<'CASES'
undefined runtime error: signed integer overflow
address ERROR: AddressSanitizer: heap-buffer-overflow
leak ERROR: LeakSanitizer: detected memory leaks
CASES
exit "$failed"
