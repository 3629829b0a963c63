#!/usr/bin/env bash
# Instructions of the slowest frames of the 28 layouts, counted by callgrind (this machine's
# kernel may offer no hardware counters: `perf stat -e instructions true` says "not supported").
#
#   bench/game/worst_frame_instructions.sh [BUILD_DIR] [CORE] [TOP]
#
# Plays the 28 stages three times natively, pinned to CORE (default 2), to find the TOP
# (default 5) slowest frames by their least time, then once more under callgrind counting only
# those frames (the game is deterministic, so they are the same frames), and prints each
# frame's instruction count with its three costliest functions.
set -euo pipefail
build=${1:-build/release}
core=${2:-2}
top=${3:-5}
bench="$build/bench/game/bench_stage_frames"
[ -x "$bench" ] || { echo "no $bench: build the bench_stage_frames target first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

taskset -c "$core" "$bench" --runs 3 --top "$top" | tee "$work/native.txt"
frames=$(sed -n 's/^slowest frames (stage:frame)://p' "$work/native.txt" |
         grep -o '[0-9]*:[0-9]*' | paste -sd, -)
[ -n "$frames" ] || { echo "no slowest frames found in the native run" >&2; exit 1; }

(cd "$work" && valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=cg.out \
    "$OLDPWD/$bench" --runs 1 --top "$top" --callgrind "$frames" >/dev/null 2>cg.log)

echo "instructions (callgrind) of the slowest frames:"
for f in "$work"/cg.out.*; do
    [ -s "$f" ] || continue
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    total=$(sed -n 's/^totals: //p;s/^summary: //p' "$f" | head -1)
    [ -n "$name" ] || continue
    printf '  %-22s %10s instructions; costliest:' "$name" "$total"
    # Exclusive costs, biggest first; the entries that stand for the whole run are skipped.
    callgrind_annotate --threshold=100 "$f" 2>/dev/null |
        awk '/^ *[0-9,]+ \( *[0-9.]+%\)  / && !/PROGRAM TOTALS/ {
                 pct = $2; gsub(/[(%]/, "", pct); if (pct + 0 >= 99) next;
                 fn = $0; sub(/^[^:]*:/, "", fn); sub(/\(.*/, "", fn); sub(/ \[.*/, "", fn);
                 printf " %s %s;", $1, fn; if (++n == 3) exit }' || true
    echo
done
