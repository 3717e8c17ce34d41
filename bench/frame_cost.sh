#!/usr/bin/env bash
# End-to-end frame cost under Xvfb from the program's own performance CSV
# (QUORVANE_PERF_BASELINE): frame_work_p95_ms of the heatmap-demo and
# footprint-demo offline scenarios against the empty scenario as the baseline
# measured in the same run. Software rendering makes absolute times
# pessimistic: compare the ratios.
#   bench/frame_cost.sh [seconds per scenario, default 22]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_PER_RUN="${1:-22}"
"$ROOT/tools/build.sh" "$ROOT/build" >&2
PROGRAM="$ROOT/build/bin/quorvane"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# The newest sample's value of a CSV column.
column() {
  awk -F, -v name="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i; next } { v = $c } END { print v }' "$1"
}

run_scenario() {
  local scenario="$1" dir="$WORK/$1"
  mkdir -p "$dir/data" "$dir/cache"
  LANTERNWICK_DATA_PATH="$dir/data" XDG_CACHE_HOME="$dir/cache" HOME="$dir" QUORVANE_ERROR_LOG=0 \
    QUORVANE_FIXTURE="$scenario" QUORVANE_PERF_BASELINE="$dir/perf.csv" QUORVANE_SERVER_URL=ws://127.0.0.1:9 \
    xvfb-run -a -s "-screen 0 1920x1080x24" timeout -s TERM "$SECONDS_PER_RUN" "$PROGRAM" >/dev/null 2>&1 || true
  column "$dir/perf.csv" frame_work_p95_ms
}

base="$(run_scenario empty)"
echo "empty          frame_work_p95_ms=$base"
for s in heatmap-demo footprint-demo; do
  v="$(run_scenario "$s")"
  echo "$(printf '%-14s' "$s") frame_work_p95_ms=$v ratio=$(awk -v a="$v" -v b="$base" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
done
