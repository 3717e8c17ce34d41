#!/usr/bin/env bash
# Builds the tests (with AddressSanitizer and UndefinedBehaviorSanitizer) into
# BUILD_DIR (default build-test/) and runs every test with CTest. Tests that
# need a display run under xvfb-run. Extra arguments go to ctest (e.g. -L base).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$ROOT/tools/setup.sh"
BUILD_DIR="${QV_TEST_BUILD_DIR:-$ROOT/build-test}"
qv_configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQV_SANITIZE=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" "$@"
