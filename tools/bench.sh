#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$ROOT/tools/setup.sh"
BUILD_DIR="${QV_BENCH_BUILD_DIR:-$ROOT/build-bench}"
qv_configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
for b in "$BUILD_DIR"/bin/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
