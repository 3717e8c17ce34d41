#!/usr/bin/env bash
# Builds, then starts the program with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$ROOT/tools/build.sh" "$ROOT/build" >&2
exec "$ROOT/build/bin/quorvane" "$@"
