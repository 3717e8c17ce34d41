#include "app/state/state.hpp"
#include "base/json/record_table.hpp"

#include <algorithm>
#include <cmath>

#include "base/files.hpp"
#include "base/json/json.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "domain/saved_state.hpp"

template <>
struct qv::json::Record<qv::app::State> {
  using T = qv::app::State;
  static constexpr std::string_view name = "State";
  static constexpr auto fields = std::make_tuple(
      defaulted("selected_theme", &T::selected_theme), defaulted("scale_factor", &T::scale_factor),
      defaulted("ui_scale_auto", &T::ui_scale_auto), defaulted("network", &T::network),
      defaulted("favorite_drawing_tools", &T::favorite_drawing_tools),
      defaulted("favorite_drawing_bar_offset", &T::favorite_drawing_bar_offset),
      defaulted("favorite_drawing_bar_docked", &T::favorite_drawing_bar_docked),
      defaulted("last_drawing_settings", &T::last_drawing_settings), defaulted("open_tabs", &T::open_tabs),
      defaulted("active_tab", &T::active_tab), defaulted("show_perf_stats", &T::show_perf_stats),
      defaulted("status_bar_collapsed", &T::status_bar_collapsed));
};

namespace qv::app {
namespace {

// The keys of the typed members, as the record declares them.
bool is_typed_key(std::string_view key) { return json::RecordCodec<State>::lookup(key) >= 0; }

template <class J>
bool is_empty_free_form(const J& v) {
  return v.is_null() || ((v.is_array() || v.is_object()) && v.empty());
}

}  // namespace

const std::array<std::string_view, 41> kStateKeyOrder{
    "layout_manager",          "selected_theme",           "user_themes",
    "custom_theme",            "main_window",              "timezone",
    "sidebar",                 "scale_factor",             "ui_scale_auto",
    "audio_cfg",               "network",                  "size_in_quote_ccy",
    "cache_market_metadata",   "watchlist",                "quick_timeframes",
    "brand",                   "chart_appearance",         "favorite_indicators",
    "favorite_drawing_tools",  "favorite_drawing_bar_offset", "favorite_drawing_bar_docked",
    "last_indicator_settings", "last_subplot_settings",    "last_drawing_settings",
    "last_footprint_settings", "last_ladder_settings",     "open_tabs",
    "active_tab",              "price_alerts",             "order_flow_alerts",
    "show_perf_stats",         "status_bar_collapsed",     "trade_dock",
    "paper_account",           "paper_others",             "lighter_accounts",
    "lighter_trading_safety",  "lighter_pending_commands", "lighter_recovery_audit",
    "lighter_fill_history",    "lighter_transaction_history"};

const nlohmann::json* State::other(std::string_view key) const {
  for (const auto& [k, v] : other_keys) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::expected<State, std::string> read_state_text(std::string_view text) {
  auto typed = json::read<State>(text);
  if (!typed) return std::unexpected(typed.error().to_string());
  // The text is valid JSON now; an object form also keeps its other keys.
  auto tree = nlohmann::ordered_json::parse(text, nullptr, false);
  if (tree.is_object()) {
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      if (is_typed_key(it.key())) continue;
      auto kept = std::find_if(typed->other_keys.begin(), typed->other_keys.end(),
                               [&](const auto& entry) { return entry.first == it.key(); });
      nlohmann::json value(it.value());
      if (kept != typed->other_keys.end()) {
        kept->second = std::move(value);
      } else {
        typed->other_keys.emplace_back(it.key(), std::move(value));
      }
    }
  }
  return std::move(*typed);
}

std::string write_state_text(const State& state) {
  State clean_copy;
  const State* source = &state;
  if (!std::isfinite(state.scale_factor)) {
    QV_LOG_WARN(log_target::kAppState, "non-finite scale_factor written as 1.0");
    clean_copy = state;
    clean_copy.scale_factor = 1.0f;
    source = &clean_copy;
  }
  const auto typed = nlohmann::ordered_json::parse(json::write(*source));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (std::string_view key : kStateKeyOrder) {
    const std::string k(key);
    if (is_typed_key(key)) {
      const auto& v = typed.at(k);
      if (key == "last_drawing_settings" && is_empty_free_form(v)) continue;
      out[k] = v;
    } else if (const nlohmann::json* v = state.other(key)) {
      out[k] = nlohmann::ordered_json(*v);
    }
  }
  for (const auto& [k, v] : state.other_keys) {
    if (!out.contains(k)) out[k] = nlohmann::ordered_json(v);
  }
  return out.dump(2);
}

std::optional<State> load_saved_state_file(const std::filesystem::path& data_dir) {
  auto loaded = domain::load_saved_state<State>(data_dir, kSavedStateFile,
                                                [](std::string_view bytes) { return read_state_text(bytes); });
  if (!loaded) {
    if (!loaded.error().first_start()) {
      QV_LOG_WARN(log_target::kAppState, "saved state not used: {}", loaded.error().to_string());
    }
    return std::nullopt;
  }
  return std::move(*loaded);
}

std::expected<void, std::string> write_saved_state_file(const std::filesystem::path& data_dir, const State& state) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  auto written = atomic_replace(data_dir / kSavedStateFile, write_state_text(state));
  if (!written) return std::unexpected(written.error().to_string());
  return {};
}

}  // namespace qv::app
