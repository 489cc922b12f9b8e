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
c++ -O2 -std=c++20 -Wall -Wextra -Werror "$here/synth/loopsynth.cpp" -o "$build/loopsynth" \
  $(pkg-config --cflags --libs fluidsynth vorbisenc vorbis ogg)
for d in Beats Characters DefaultGuy Sprites; do rm -rf "${out:?}/$d"; done
# Music/ and Sounds/ also hold authored templates: only their clips are made here.
rm -f "$out"/Music/*.wav "$out"/Music/*.ogg "$out"/Sounds/*.wav "$out"/Sounds/*.ogg
for f in "$here"/patterns/*.txt; do "$build/loopsynth" "$f" "$out"; done
python3 "$here/content/gen_content.py" "$out"
