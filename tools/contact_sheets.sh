#!/usr/bin/env bash
# Contact sheets of the cast: for each mode, its characters dancing on the stage, rendered by
# headless sessions and joined into one sheet, OUT/modeN.png (default docs/cast). The stage has
# fewer slots than a mode has beats, so a mode takes several sessions: the first fills every
# slot, the next ones show the rest in the top row, which the sheet puts below the full stage.
#
#   tools/contact_sheets.sh [OUT]        # BUILD=folder to use another build folder than build/
#
# Every session starts from a fresh data folder (the script closes the first-gameplay
# tutorial) whose services.ini lets no ad fill, so nothing covers the stage or the palette. The
# sessions read a copy of the assets in which no beat is locked, so every character can be
# dropped without a rewarded video.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
bin=$build/loopcrew
out=${1:-$repo/docs/cast}
slots=7
[ -x "$bin" ] || { echo "contact_sheets: no program at $bin (build it, or set BUILD to its build folder)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

write_services() {
  cat >"$1/services.ini" <<'INI'
# no ad may cover the stage
applovin.banner.fill = 0
applovin.interstitial.fill = 0
applovin.app_open.fill = 0
admob.banner.fill = 0
admob.collapsible.fill = 0
admob.interstitial.fill = 0
admob.app_open.fill = 0
applovin.rewarded.fill = 0
admob.rewarded.fill = 0
INI
}

assets=$work/assets
cp -r "$repo/assets" "$assets"
sed -i 's/,true,Mode/,false,Mode/' "$assets/dataBeats.csv"

# One session: mode $1, sheet number $2, then the beats to show; writes $work/mode$1_$2.png.
sheet() {
  local mode=$1 k=$2
  shift 2
  local dir=$work/mode${mode}_$k
  mkdir -p "$dir"
  write_services "$dir"
  local t=2.0 slot=0 beat
  {
    echo "0.8 mode $mode"
    echo "1.5 close"
    for beat in "$@"; do
      echo "$t drop $beat $slot"
      t=$(awk -v t="$t" 'BEGIN { printf "%.1f", t + 0.6 }')
      slot=$((slot + 1))
    done
  } >"$dir/script.txt"
  "$bin" --assets "$assets" --data-dir "$dir" play --script "$dir/script.txt" --seconds 3.3 \
    --screenshot "$work/mode${mode}_$k.png" >"$dir/log.txt" 2>&1 || {
    echo "contact_sheets: mode $mode sheet $k failed:" >&2
    cat "$dir/log.txt" >&2
    exit 1
  }
}

for mode in 1 2 3 4 5; do
  mapfile -t cast < <(awk -F, -v m="Mode$mode" 'NR > 1 && $NF == m { print $1 }' "$repo/assets/dataBeats.csv")
  [ ${#cast[@]} -gt 0 ] || { echo "contact_sheets: mode $mode has no beats" >&2; exit 1; }
  k=1
  sheets=()
  for ((i = 0; i < ${#cast[@]}; i += slots)); do
    sheet "$mode" "$k" "${cast[@]:i:slots}"
    sheets+=("$work/mode${mode}_$k.png")
    k=$((k + 1))
  done
  python3 "$repo/tools/content/join_sheets.py" "$out/mode$mode.png" "${sheets[@]}"
  echo "contact_sheets: $out/mode$mode.png: ${cast[*]}"
done
