#!/bin/sh
# Regenerates every authored asset that is not hand-written text: clips, sprites, skeletons,
# character templates and the tables. Deterministic: the same sources give the same bytes.
#   tools/build_assets.sh [ASSET_ROOT]   (default: assets/ beside this folder)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
out=${1:-$repo/assets}
build=${LC_CONTENT_BUILD:-$repo/build-content}
mkdir -p "$build" "$out"
c++ -O2 -std=c++20 -Wall -Wextra -Werror "$here/synth/loopsynth.cpp" -o "$build/loopsynth"
for d in Beats Characters DefaultGuy Music Sounds Sprites; do rm -rf "${out:?}/$d"; done
for f in "$here"/patterns/*.txt; do "$build/loopsynth" "$f" "$out"; done
python3 "$here/content/gen_content.py" "$out"
