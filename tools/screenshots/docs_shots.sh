#!/usr/bin/env bash
# Draws the pictures in docs/screenshots again with the release build of the app: the bot
# playing seeded runs from chosen stored progress, drawn offscreen at 540x960.
#
#   tools/screenshots/docs_shots.sh [APP]      (default: build/release/app/brovik)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${1:-$root/build/release/app/brovik}
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shoot NAME PROGRESS_JSON "APP OPTIONS" TIME [NAME TIME]...: one run, its pictures renamed.
shoot() {
    local progress=$1 options=$2
    shift 2
    local data="$work/data-$RANDOM" shots="$work/shots-$RANDOM" times=() names=()
    while (($#)); do
        names+=("$1")
        times+=("$2")
        shift 2
    done
    mkdir -p "$data"
    [[ -n $progress ]] && printf '{"format": 1, "values": %s}\n' "$progress" >"$data/settings.json"
    # shellcheck disable=SC2086
    "$app" --screenshot "$shots" --at "$(IFS=,; echo "${times[*]}")" --bot $options \
        --data-dir "$data" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
    for i in "${!names[@]}"; do
        cp "$shots/$(printf 'shot-%.2f.png' "${times[$i]}")" "$out/${names[$i]}.png"
        echo "docs/screenshots/${names[$i]}.png"
    done
}

# Stage 1 and on into stage 2, as the README's table shows it.
shoot "" "--seed 3" 1-title 4 2-level-1-followers 6 3-level-2-after-growth 11.5 \
    5-statue-stacking 27 6-clear 28.23 4-level-3-food-men 44
# A fever run (layout 4 has a fever ant early on).
shoot '{"StageLevel": 4, "FBStageLevel": 5}' "--seed 3" 7-fever-run 6
# A careless player felled by a food man at level 2 (layout 15).
shoot '{"StageLevel": 15, "FBStageLevel": 16}' "--seed 1 --player careless" 8-death 23.8
# Hammer men and a golfer on layout 13.
shoot '{"StageLevel": 13, "FBStageLevel": 14}' "--seed 3" 9-hammer-man 3.5 10-golfer 7
# The fifth statue finished by the clear of layout 13.
shoot '{"StageLevel": 13, "FBStageLevel": 14, "StatueNum": 4, "BrickNum": 80}' "--seed 3" \
    11-statue-5-complete 28.5

# Ten seconds of the bot's run through stage 1 (the growth included) at 10 frames a second,
# one animated PNG in 256 colours.
frames="$work/recording"
"$app" --screenshot "$frames" --at "$(seq -s, 4 0.1 13.9)" --bot --seed 3 --size 216x384 \
    --data-dir "$work/recording-data" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
mkdir -p "$root/docs/recording"
"$(dirname "$app")/../tools/apng/apng" --indexed --fps 10 --out "$root/docs/recording/bot-run.png" \
    $(ls "$frames"/shot-*.png | sort -t- -k2 -g)
