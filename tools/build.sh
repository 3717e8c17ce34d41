#!/usr/bin/env bash
# Builds everything into BUILD_DIR (default build/); the program lands at
# BUILD_DIR/bin/quorvane.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$ROOT/tools/setup.sh"
BUILD_DIR="${1:-$ROOT/build}"
qv_configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=OFF
cmake --build "$BUILD_DIR" -j "$JOBS"
