#!/usr/bin/env bash
# Example mixes: one full stage per mode (seven characters dropped one after another in the
# first seconds), played by headless sessions of the real game and written as 20 s Ogg Vorbis
# files to OUT/modeN.ogg (default docs/mixes). Needs sox and oggenc (vorbis-tools).
#
#   tools/mixes.sh [OUT]        # BUILD=folder to use another build folder than build/
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
bin=$build/loopcrew
out=${1:-$repo/docs/mixes}
[ -x "$bin" ] || { echo "mixes: no program at $bin (build it, or set BUILD to its build folder)" >&2; exit 1; }
for tool in sox oggenc; do
  command -v $tool >/dev/null || { echo "mixes: $tool is missing (apt-get install sox vorbis-tools)" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seven free beats per mode: drums, hats, bass, keys, a melodic part, the voice and one more.
stages=(
  "1 beat_01 beat_02 beat_03 beat_04 beat_06 beat_07 beat_08"
  "2 beat_11 beat_12 beat_13 beat_14 beat_16 beat_17 beat_18"
  "3 beat_21 beat_22 beat_23 beat_24 beat_25 beat_27 beat_28"
  "4 beat_31 beat_32 beat_33 beat_34 beat_36 beat_37 beat_39"
  "5 beat_45 beat_41 beat_42 beat_43 beat_46 beat_44 beat_50"
)
start=2.0  # the first drop; the mix is the 20 s from here
for stage in "${stages[@]}"; do
  read -r mode beats <<<"$stage"
  dir=$work/mode$mode
  mkdir -p "$dir"
  # No ad may fill: nothing interrupts the session.
  printf '%s\n' "applovin.banner.fill = 0" "applovin.interstitial.fill = 0" "applovin.app_open.fill = 0" \
    "admob.banner.fill = 0" "admob.collapsible.fill = 0" "admob.interstitial.fill = 0" \
    "admob.app_open.fill = 0" >"$dir/services.ini"
  {
    echo "0.8 mode $mode"
    echo "1.5 close"
    t=$start slot=0
    for beat in $beats; do
      echo "$t drop $beat $slot"
      t=$(awk -v t="$t" 'BEGIN { printf "%.2f", t + 0.45 }')
      slot=$((slot + 1))
    done
  } >"$dir/script.txt"
  "$bin" --data-dir "$dir" play --script "$dir/script.txt" --seconds 22.5 --record "$dir/mix.wav" >"$dir/log.txt" 2>&1 || {
    echo "mixes: mode $mode failed:" >&2
    cat "$dir/log.txt" >&2
    exit 1
  }
  sox "$dir/mix.wav" -b 16 "$dir/cut.wav" trim "$start" 20 fade t 0 20 1.5
  oggenc -Q -q 6 --serial "$mode" -o "$out/mode$mode.ogg" "$dir/cut.wav"
  echo "mixes: $out/mode$mode.ogg: $beats"
done
