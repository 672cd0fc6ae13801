#!/usr/bin/env bash
# Instructions a frame, whole process, for the cases of bench_frame_cost, under
# callgrind with the software rasteriser on the calling thread (LP_NUM_THREADS=0),
# so that every instruction of a frame is counted and charged to its render pass.
#   bench/instructions.sh BUILD_DIR [FRAMES] [FILTER]
# Prints, per case: instructions a frame, then the passes' share of it.
set -eu
build=${1:-build}
frames=${2:-3}
filter=${3:-Floor|Heaviest|Autoplay|Busy|Menu}
command -v valgrind >/dev/null || { echo "instructions: valgrind is not installed"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg" \
  "$build/bench_frame_cost" --frames="$frames" --benchmark_filter="$filter" >"$out/log" 2>&1 \
  || { cat "$out/log"; exit 1; }
for f in "$out"/cg.*; do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  [ -n "$name" ] || continue
  total=$(sed -n 's/^totals: //p' "$f")
  awk -v t="$total" -v n="$frames" -v c="$name" 'BEGIN { printf "%-16s %7.1f M instructions a frame\n", c, t / n / 1e6 }'
  callgrind_annotate --inclusive=yes --threshold=100 "$f" 2>/dev/null |
    sed -n 's/^ *\([0-9,]*\) ([ 0-9.]*%) *[^ ]*GlRenderer::Pass::\([a-z]*\)() \[.*/\2 \1/p' |
    awk -v n="$frames" '!seen[$1]++ { gsub(",", "", $2); printf "    %-12s %7.1f M\n", $1, $2 / n / 1e6 }'
done
