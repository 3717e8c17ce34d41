#!/usr/bin/env bash
# Compile cost of a build, read from its log: the sum of compile seconds over
# every unit and the 15 slowest units.
#   tools/build_times.sh [BUILD_DIR]     (default build-test/)
# Reads BUILD_DIR/.ninja_log (objects and precompiled headers); when a unit was built more than once, its last
# build counts; units the build no longer has (files moved or split since)
# are left out. Units served from ccache count with the time the hit took, so
# measure a cold build (CCACHE_DISABLE=1) to compare compile cost.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build-test}"
LOG="$BUILD_DIR/.ninja_log"
[[ -r "$LOG" ]] || { echo "build_times: no build log at $LOG" >&2; exit 1; }
awk -F'\t' '
  FNR == NR { current[$1] = 1; next }
  /^#/ { next }
  !($4 in current) { next }
  $4 ~ /\.(o|obj|gch)$/ { ms[$4] = $2 - $1 }
  END {
    n = 0; total = 0
    for (o in ms) { n++; total += ms[o] }
    printf "units: %d\ncompile seconds: %.1f\nslowest units:\n", n, total / 1000
    for (o in ms) printf "%10.1f s  %s\n", ms[o] / 1000, o | "sort -rn | head -15"
  }' <(ninja -C "$BUILD_DIR" -t targets all | sed 's/: .*//') "$LOG"
