#include "app/state/data_admin_settings.hpp"
#include "base/json/record_table.hpp"

#include "base/files.hpp"
#include "base/json/json.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <system_error>

namespace qv::app {
namespace {

constexpr KlineRetentionDays kDefaultKlineRetention{.m1 = 30, .m5 = 60, .m15 = 90, .h1 = 180, .h4 = 365, .d1 = 730};

}  // namespace
}  // namespace qv::app

template <>
struct qv::json::Record<qv::storage::KlineRetentionDays> {
  using T = qv::storage::KlineRetentionDays;
  static constexpr std::string_view name = "KlineRetentionDays";
  // Each missing key takes the settings' own default for it.
  static constexpr auto fields = [](const T& d) {
    return std::make_tuple(defaulted("m1", &T::m1, d.m1), defaulted("m5", &T::m5, d.m5),
                           defaulted("m15", &T::m15, d.m15), defaulted("h1", &T::h1, d.h1),
                           defaulted("h4", &T::h4, d.h4), defaulted("d1", &T::d1, d.d1));
  }(qv::app::kDefaultKlineRetention);
};

template <>
struct qv::json::Record<qv::app::DataAdminSettings> {
  using T = qv::app::DataAdminSettings;
  static constexpr std::string_view name = "DataAdminSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("tick_retention_days", &T::tick_retention_days),
      defaulted("vision_poll_hour_utc", &T::vision_poll_hour_utc),
      defaulted("auto_vision_ingest", &T::auto_vision_ingest),
      defaulted("viewport_tick_max_hours", &T::viewport_tick_max_hours),
      defaulted("auto_kline_backfill", &T::auto_kline_backfill), defaulted("kline_retention", &T::kline_retention),
      defaulted("purge_derived_on_tick_delete", &T::purge_derived_on_tick_delete),
      defaulted("footprint_cache_enabled", &T::footprint_cache_enabled),
      defaulted("footprint_agg_max_hours", &T::footprint_agg_max_hours),
      defaulted("footprint_agg_max_bars", &T::footprint_agg_max_bars),
      defaulted("default_min_ticksize", &T::default_min_ticksize), defaulted("default_min_qty", &T::default_min_qty),
      defaulted("max_concurrent_tick_jobs", &T::max_concurrent_tick_jobs),
      defaulted("request_interval_ms", &T::request_interval_ms), defaulted("tick_allowlist", &T::tick_allowlist));
};

namespace qv::app {
namespace {

constexpr std::uint64_t kDayMs = 86'400'000;
constexpr std::size_t kMaxAllowlistEntries = 64;
constexpr std::size_t kMaxAllowlistEntryBytes = 40;
// data-admin.json is a small file; anything larger is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// 0 becomes 1; at most `max`.
std::uint32_t at_least_one(std::uint32_t v, std::uint32_t max) { return std::clamp<std::uint32_t>(v, 1, max); }

float positive_or(float v, float fallback) { return v > 0.0f ? v : fallback; }  // NaN fails the test

std::vector<std::string> clean_allowlist(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& raw : entries) {
    if (out.size() >= kMaxAllowlistEntries) break;
    std::string entry;
    for (char c : trim_white_space(raw)) {
      if (c == ' ') continue;
      entry.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (entry.empty() || entry.size() > kMaxAllowlistEntryBytes) continue;
    if (std::find(out.begin(), out.end(), entry) != out.end()) continue;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

KlineRetentionDays default_kline_retention() { return kDefaultKlineRetention; }

std::vector<std::string> default_tick_allowlist() { return {"BTCUSDT", "ETHUSDT"}; }

DataAdminSettings DataAdminSettings::normalized() const {
  DataAdminSettings out = *this;
  out.tick_retention_days = at_least_one(tick_retention_days, 365);
  out.vision_poll_hour_utc = std::min<std::uint32_t>(vision_poll_hour_utc, 23);
  out.viewport_tick_max_hours = at_least_one(viewport_tick_max_hours, 168);
  for (std::uint32_t KlineRetentionDays::*days :
       {&KlineRetentionDays::m1, &KlineRetentionDays::m5, &KlineRetentionDays::m15, &KlineRetentionDays::h1,
        &KlineRetentionDays::h4, &KlineRetentionDays::d1}) {
    out.kline_retention.*days = at_least_one(kline_retention.*days, 3650);
  }
  out.footprint_agg_max_hours = at_least_one(footprint_agg_max_hours, 168);
  out.footprint_agg_max_bars = std::clamp<std::uint32_t>(footprint_agg_max_bars, 10, 2000);
  out.default_min_ticksize = positive_or(default_min_ticksize, 0.0f);
  out.default_min_qty = positive_or(default_min_qty, 0.001f);
  out.max_concurrent_tick_jobs = at_least_one(max_concurrent_tick_jobs, 8);
  out.request_interval_ms = std::min<std::uint32_t>(request_interval_ms, 5000);
  out.tick_allowlist = clean_allowlist(tick_allowlist);
  return out;
}

std::optional<DataAdminSettings> parse_data_admin_settings(std::string_view text) {
  auto read = json::read<DataAdminSettings>(text);
  if (!read) return std::nullopt;
  return std::move(*read);
}

DataAdminSettings DataAdminSettings::load_from(const std::filesystem::path& path) {
  auto bytes = read_file(path, kMaxFileBytes);
  std::optional<DataAdminSettings> read = bytes ? parse_data_admin_settings(*bytes) : std::nullopt;
  return read.value_or(DataAdminSettings{}).normalized();
}

bool DataAdminSettings::tick_allowlisted(const market::Ticker& ticker) const {
  if (tick_allowlist.empty()) return false;
  const std::string symbol_key = normalize_symbol_key(ticker.as_str());
  const std::string exchange_key =
      normalize_symbol_key(fmt::format("{}:{}", market::to_string(ticker.exchange()), ticker.as_str()));
  for (const std::string& entry : tick_allowlist) {
    const bool by_exchange = entry.find(':') != std::string::npos;
    if (normalize_symbol_key(entry) == (by_exchange ? exchange_key : symbol_key)) return true;
  }
  return false;
}

std::string data_admin_settings_text(const DataAdminSettings& settings) {
  return json::write(settings.normalized(), json::Style::Pretty);
}

std::filesystem::path data_admin_settings_path(const std::filesystem::path& data_dir) {
  return data_dir / kDataAdminFileName;
}

DataAdminSettings load_data_admin_settings(const std::filesystem::path& data_dir) {
  return DataAdminSettings::load_from(data_admin_settings_path(data_dir));
}

std::expected<void, std::string> write_data_admin_settings(const DataAdminSettings& settings,
                                                           const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return std::unexpected(fmt::format("create {}: {}", data_dir.string(), ec.message()));
  auto written = atomic_replace(data_dir / kDataAdminFileName, data_admin_settings_text(settings));
  if (!written) return std::unexpected(written.error().to_string());
  return {};
}

std::string normalize_symbol_key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':') {
      out.push_back(c);
    }
  }
  return out;
}

std::uint64_t retention_days_to_ms(std::uint32_t days) { return std::uint64_t{std::max<std::uint32_t>(days, 1)} * kDayMs; }

std::uint64_t span_ms_for_bars(market::Timeframe timeframe, std::uint64_t bars) {
  return saturating_mul(std::max<std::uint64_t>(market::to_milliseconds(timeframe), 1), bars == 0 ? 0 : bars - 1);
}

std::uint64_t page_bar_budget(market::Timeframe timeframe, std::uint64_t footprint_agg_max_bars) {
  // Percent per timeframe, in declaration order: MS100..MS1000, M1, M3, M5,
  // M15, M30, H1, H2, H4, H12, D1, S5, S15, S30, H8.
  static constexpr std::array<std::uint64_t, market::kTimeframeCount> kPercent{
      400, 400, 400, 400, 400, 300, 200, 180, 120, 80, 60, 48, 40, 30, 30, 400, 300, 300, 40};
  const std::uint64_t percent = kPercent.at(static_cast<std::size_t>(timeframe));
  return std::clamp<std::uint64_t>(saturating_mul(std::max<std::uint64_t>(footprint_agg_max_bars, 1), percent) / 100, 10,
                                   2000);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> utc_day_bounds_ms(std::chrono::year_month_day date) {
  if (!date.ok()) return std::nullopt;
  const auto days = std::chrono::sys_days(date).time_since_epoch().count();
  if (days < 0) return std::nullopt;
  const std::uint64_t start = static_cast<std::uint64_t>(days) * kDayMs;
  return std::pair{start, start + kDayMs - 1};
}

}  // namespace qv::app
