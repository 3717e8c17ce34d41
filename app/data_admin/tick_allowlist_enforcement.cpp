#include "app/data_admin/tick_allowlist_enforcement.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "domain/pane_paths.hpp"

namespace qv::app {
std::optional<std::string> tick_fallback_notice(const std::vector<TickFallbackEntry>& entries) {
  if (entries.empty()) return std::nullopt;
  std::vector<std::string> symbols;
  bool footprint = false;
  bool no_time = false;
  for (const TickFallbackEntry& e : entries) {
    symbols.emplace_back(e.ticker.as_str());
    footprint = footprint || e.footprint_fallback;
    no_time = no_time || e.no_time_fallback;
  }
  std::sort(symbols.begin(), symbols.end());
  symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
  const std::string list = fmt::format("{}", fmt::join(symbols, "、"));
  if (footprint && no_time) return list + " 不在 Tick 白名单，足迹图与 No-time 已切换为时间 K 线";
  if (footprint) return list + " 不在 Tick 白名单，足迹图已切换为 K 线";
  return list + " 已移出 Tick 白名单，No-time 已切回时间 K 线";
}

std::vector<TickFallbackEntry> enforce_tick_allowlist(TickAllowlistEnv& env) {
  std::vector<TickFallbackEntry> entries;
  if (!env.live_market_data()) return entries;
  const domain::Pane* root = env.pane_root();
  if (root == nullptr) return entries;
  std::deque<std::vector<std::uint8_t>> paths;
  for (auto& path : domain::collect_pane_paths(*root)) paths.push_back(std::move(path));
  const auto allowed = [&](const market::Ticker& t) { return env.tick_allowed_for(t); };
  const auto mode_of = [&](const domain::PaneLeaf& leaf) { return env.chart_mode(leaf); };
  while (auto entry = tick_allowlist_pane_check(paths, *root, allowed, mode_of)) entries.push_back(std::move(*entry));
  if (entries.empty()) return entries;
  for (const TickFallbackEntry& e : entries) {
    if (e.no_time_fallback) env.switch_to_time_basis(e.path, e.timeframe);
    if (e.footprint_fallback) env.switch_footprint_off(e.path);
  }
  env.panes_changed();
  env.warn(*tick_fallback_notice(entries));
  return entries;
}

}  // namespace qv::app
