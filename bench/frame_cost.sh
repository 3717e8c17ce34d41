#!/usr/bin/env bash
# End-to-end frame cost under Xvfb from the program's own performance CSV
# (QUORVANE_PERF_BASELINE): frame_work_p95_ms of the heatmap-demo and
# footprint-demo offline scenarios against the empty scenario as the baseline
# measured in the same run. Software rendering makes absolute times
# pessimistic: compare the ratios.
# Then a saved 4×4 grid of panes against a saved single pane (empty scenario).
#   bench/frame_cost.sh [seconds per scenario, default 22]
# QV_PROGRAM names an already built program and skips the build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_PER_RUN="${1:-22}"
if [[ -z "${QV_PROGRAM:-}" ]]; then
  "$ROOT/tools/build.sh" "$ROOT/build" >&2
fi
PROGRAM="${QV_PROGRAM:-$ROOT/build/bin/quorvane}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# The newest sample's value of a CSV column.
column() {
  awk -F, -v name="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i; next } { v = $c } END { print v }' "$1"
}

# A saved state whose one tab is an N × N grid of candle charts.
grid_state() {
  python3 - "$1" <<'PY'
import json, sys
n = int(sys.argv[1])
ids = iter(range(1, n * n + 1))
def chart():
    return {"KlineChart": {"stream_type": [{"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M15"}}],
            "settings": {"pane_id": next(ids), "tick_multiply": None, "visual_config": None,
                         "selected_basis": None, "presentation": None},
            "link_group": None, "layout": {"splits": [], "autoscale": None}, "kind": "Candles"}}
def split(axis, items):
    if len(items) == 1:
        return items[0]
    half = len(items) // 2
    return {"Split": {"axis": axis, "ratio": 0.5, "a": split(axis, items[:half]), "b": split(axis, items[half:])}}
columns = [split("Horizontal", [chart() for _ in range(n)]) for _ in range(n)]
tab = {"tab_id": "tab-grid", "template_name": None, "dirty": False, "layout_mode": "grid4",
       "sync_symbol": True, "sync_crosshair": True, "sync_time_range": False,
       "dashboard": {"pane": split("Vertical", columns), "popout": [], "parked": []}}
print(json.dumps({"open_tabs": [tab], "active_tab": 0}))
PY
}

run_scenario() {
  local scenario="$1" dir="$WORK/$1${2:+-grid$2}"
  mkdir -p "$dir/data" "$dir/cache"
  if [[ -n "${2:-}" ]]; then grid_state "$2" > "$dir/data/saved-state.json"; fi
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

one="$(run_scenario empty 1)"
grid="$(run_scenario empty 4)"
echo "one pane       frame_work_p95_ms=$one"
echo "4x4 grid       frame_work_p95_ms=$grid ratio=$(awk -v a="$grid" -v b="$one" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
