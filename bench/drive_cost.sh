#!/usr/bin/env bash
# Hand-run: what kolikkari-drive costs per tick of the PC clock, `until`
# against `run` on the same screens, and a script of whole conversions.
#   bench/drive_cost.sh BUILD_DIR [CONVERSIONS]   (default 1000)
# Each figure per tick is the wall time of a kolikkari-drive run less that of a
# script that only starts rahvik and checks the mode, over the ticks moved.
set -euo pipefail
build=$(cd "${1:?usage: drive_cost.sh BUILD_DIR [CONVERSIONS]}" && pwd)
conversions=${2:-1000}
case $conversions in '' | *[!0-9]*) echo "CONVERSIONS must be a number" >&2; exit 2 ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 600 seconds of the PC clock at 1193182 / 65536 ticks a second.
ticks=10923

# Wall time of a run in seconds, the least of five (the machine runs other
# work too); its exit code is the script's business.
seconds() {
    local start end best=
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$build/kolikkari-drive" "$1" "$build/rahvik" </dev/null >/dev/null 2>&1 || true
        end=$(date +%s%N)
        [ -z "$best" ] || [ $((end - start)) -lt "$best" ] && best=$((end - start))
    done
    echo "scale=6; $best / 1000000000" | bc
}

# The blinking warning (mode 13h, a change every half second), and the
# progress screen in mode 12h that ends on the result (a change on every
# step of the bar, then none).
printf 'mode 13h\n' >start.drive
printf 'run 600\n' >warning_run.drive
printf 'until "never shown"\n' >warning_until.drive
to_progress='key Enter\nuntil "Paina jotain nappia niin"\ntype " "\ntype "5\\r"\nrun 5.1\nkey Enter\n'
printf "${to_progress}mode 12h\n" >progress_start.drive
printf "${to_progress}run 600\n" >progress_run.drive
printf "${to_progress}until \"never shown\"\n" >progress_until.drive

# Whole conversions as the whole-run scenario does its second one, the again
# prompt answered with 1 each time.
{
    printf 'key Enter\nuntil "Paina jotain nappia niin"\ntype " "\n'
    printf 'row 1 "Nyt voit antaa hinnan markkoina."\n'
    for ((i = 0; i < conversions; i++)); do
        printf 'type "5\\r"\nrun 5.1\nkey Enter\nuntil "0.8 EUR"\n'
        printf 'row 7 "                0.8 EUR"\ntype "ab"\n'
        printf 'row 1 "Etk\xc3\xb6 laske en\xc3\xa4\xc3\xa4 vai kuinka?"\n'
        if ((i + 1 < conversions)); then
            printf 'type "1"\nrow 1 "Nyt voit antaa hinnan markkoina."\n'
        fi
    done
    printf 'type "2"\nmode text\nexit 0\n'
} >conversions.drive

per_tick() { # script, the start-up script
    local t s
    t=$(seconds "$1") s=$(seconds "$2")
    echo "scale=4; ($t - $s) * 1000 / $ticks" | bc
}

for screen in warning progress; do
    start=start.drive
    [ $screen = progress ] && start=progress_start.drive
    run=$(per_tick ${screen}_run.drive $start)
    until=$(per_tick ${screen}_until.drive $start)
    echo "$screen: run $run ms a tick, until $until ms a tick," \
        "until / run $(echo "scale=2; $until / $run" | bc)"
done
status=0
start=$(date +%s%N)
"$build/kolikkari-drive" conversions.drive "$build/rahvik" </dev/null >/dev/null || status=$?
end=$(date +%s%N)
echo "$conversions conversions: $(echo "scale=1; ($end - $start) / 1000000000" | bc) s" \
    "(exit code $status)"
