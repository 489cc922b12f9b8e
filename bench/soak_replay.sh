#!/usr/bin/env bash
# One seed, two soak runs: the same session, frame for frame and command for command.
# Usage: soak_replay.sh BENCH_SOAK [HOURS] [SEED]
set -euo pipefail
SOAK=$1 HOURS=${2:-0.02} SEED=${3:-3}
# A run that found violations exits 1; the point is that the second finds the same ones.
run() { { "$SOAK" --hours "$HOURS" --seed "$SEED" --frame-times jitter:8-50,stall:300/60 || true; } | grep -E '^soak: (seed|replay digest|frame)'; }
first=$(run) second=$(run)
echo "$first"
[ "$first" = "$second" ] || { echo "soak_replay: the second run differs:"; echo "$second"; exit 1; }
echo "soak_replay: seed $SEED replays exactly"
