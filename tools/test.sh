#!/usr/bin/env bash
# Builds the tests (with AddressSanitizer and UndefinedBehaviorSanitizer) into
# BUILD_DIR (default build-test/) and runs every test with CTest. Tests that
# need a display run under xvfb-run. Extra arguments go to ctest (e.g. -L base).
# The test build is chosen for build time: no optimisation and line tables
# only (-O0 -g1) compile in less than half the time of -O1 -g, and the tests
# still run in about a minute with the sanitizers. The program labelled
# "peers" (ctest -L peers) runs the transport against squid, danted and a
# Node.js websocket server that it starts on loopback; tools/setup.sh installs
# them, and without them its tests are skipped with the reason.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$ROOT/tools/setup.sh"
BUILD_DIR="${QV_TEST_BUILD_DIR:-$ROOT/build-test}"
qv_configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DQV_SANITIZE=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" "$@"
