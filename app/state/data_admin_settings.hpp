// The data-administration settings: how long the local store keeps ticks and
// klines, the daily authoritative tick synchronisation, footprint page sizes,
// fallback instrument precision, tick job pacing and the tick allowlist (the
// instruments offered tick-based chart surfaces). They live in
// "data-admin.json" in the data directory.
//
// Every copy that leaves this file, loaded or about to be written, has been
// through DataAdminSettings::normalized, so its bounds hold.
#pragma once

#include "market/ticker.hpp"
#include "market/timeframe.hpp"
#include "storage/kline_store.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::app {

using storage::KlineRetentionDays;

inline constexpr std::string_view kDataAdminFileName = "data-admin.json";

// The settings' kline retention: m1 30, m5 60, m15 90, h1 180, h4 365, d1 730
// days (the store itself starts with no limits until it is given these).
KlineRetentionDays default_kline_retention();
// "BTCUSDT", "ETHUSDT".
std::vector<std::string> default_tick_allowlist();

struct DataAdminSettings {
  std::uint32_t tick_retention_days = 30;
  std::uint32_t vision_poll_hour_utc = 7;
  bool auto_vision_ingest = true;
  std::uint32_t viewport_tick_max_hours = 24;
  bool auto_kline_backfill = false;
  KlineRetentionDays kline_retention = default_kline_retention();
  bool purge_derived_on_tick_delete = true;
  bool footprint_cache_enabled = true;
  std::uint32_t footprint_agg_max_hours = 6;
  std::uint32_t footprint_agg_max_bars = 100;
  float default_min_ticksize = 0.0f;
  float default_min_qty = 0.001f;
  std::uint32_t max_concurrent_tick_jobs = 2;
  std::uint32_t request_interval_ms = 0;
  std::vector<std::string> tick_allowlist = default_tick_allowlist();

  // A copy with every bound applied and the allowlist cleaned: trimmed,
  // ASCII spaces removed, ASCII upper-cased, [1, 40] bytes, first occurrence
  // kept, at most 64 entries.
  DataAdminSettings normalized() const;

  // Reads the whole file; a missing, unreadable or invalid file gives the
  // defaults. Always normalised; never logs, never fails.
  static DataAdminSettings load_from(const std::filesystem::path& path);

  // Whether tick-based surfaces are offered for `ticker`: an entry with ':'
  // is compared with the exchange key ("Binance Linear:BTCUSDT"), others with
  // the symbol, both in their normalize_symbol_key form. An empty allowlist
  // allows nothing.
  bool tick_allowlisted(const market::Ticker& ticker) const;

  // Field by field; floats by value, the allowlist element by element.
  friend bool operator==(const DataAdminSettings&, const DataAdminSettings&) = default;
};

// The settings read from one JSON text (object or array form), not yet
// normalised; nothing when the text is invalid as a whole.
std::optional<DataAdminSettings> parse_data_admin_settings(std::string_view text);

// The file's text: normalised, two-space indentation, keys in field order,
// no final line break.
std::string data_admin_settings_text(const DataAdminSettings& settings);

// "data-admin.json" under the data directory `data_dir`.
std::filesystem::path data_admin_settings_path(const std::filesystem::path& data_dir);
DataAdminSettings load_data_admin_settings(const std::filesystem::path& data_dir);
// Writes the normalised record to "data-admin.json" in `data_dir`, replacing
// the file atomically; the error's text on failure.
std::expected<void, std::string> write_data_admin_settings(const DataAdminSettings& settings,
                                                           const std::filesystem::path& data_dir);

// Keeps ASCII letters (upper-cased), ASCII digits and ':'.
std::string normalize_symbol_key(std::string_view text);

// days (0 counted as 1) × 86,400,000.
std::uint64_t retention_days_to_ms(std::uint32_t days);

// The time covered by `bars` consecutive bar openings: bar length (at least
// 1) × (bars − 1, not below 0), saturating.
std::uint64_t span_ms_for_bars(market::Timeframe timeframe, std::uint64_t bars);

// The bar budget of one footprint aggregation page: the configured count (0
// counted as 1) × the timeframe's percentage / 100 (saturating), clamped to
// [10, 2000].
std::uint64_t page_bar_budget(market::Timeframe timeframe, std::uint64_t footprint_agg_max_bars);

// The first and last millisecond of the UTC day; nothing before 1970-01-01.
std::optional<std::pair<std::uint64_t, std::uint64_t>> utc_day_bounds_ms(std::chrono::year_month_day date);

}  // namespace qv::app
