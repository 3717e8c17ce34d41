// Field names of six serialised records, in field order, with the matcher
// that maps a key to its field's position, and the instrument price
// snapshot of the exchange connection code.
//
//   field_position(kStoredObSampleFields, "time_ms")  // 0
//   field_position(kStoredObSampleFields, "Time_ms")  // 9: not a field, skipped
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "market/ticker.hpp"

namespace qv::app {

inline constexpr std::array<std::string_view, 7> kStoredObdBandFields{
    "depth_bps", "bid_base_qty", "ask_base_qty", "bid_quote_value", "ask_quote_value", "bid_covered", "ask_covered"};
inline constexpr std::array<std::string_view, 9> kStoredObSampleFields{
    "time_ms",  "source_time_ms", "last_update_id", "mid_price", "best_bid",
    "best_ask", "heatmap_bids",   "heatmap_asks",   "obd_bands"};
inline constexpr std::array<std::string_view, 8> kStoredDeltaOhlcFields{
    "open", "high", "low", "close", "trade_count", "first_agg_trade_id", "last_agg_trade_id", "source"};
inline constexpr std::array<std::string_view, 8> kArchivePolicyFields{"format_version",
                                                                      "sealed_only",
                                                                      "server_current_source",
                                                                      "direct_current_source",
                                                                      "order_book_retention_days",
                                                                      "tick_retention_days",
                                                                      "liquidation_retention_days",
                                                                      "metric_retention_days"};
inline constexpr std::array<std::string_view, 7> kFeedCatalogKindFields{
    "klines", "ticks", "open_interest", "funding", "liquidations", "order_book", "order_book_history"};
inline constexpr std::array<std::string_view, 9> kTickAnomalyResponseFields{"accepted",
                                                                            "server_verified",
                                                                            "server_content_sha256",
                                                                            "server_tick_count",
                                                                            "server_first_agg_trade_id",
                                                                            "server_last_agg_trade_id",
                                                                            "action",
                                                                            "repair_job_id",
                                                                            "message"};

// The position of the field named exactly `key`; fields.size() (a key to
// skip) for any other key.
std::size_t field_position(std::span<const std::string_view> fields, std::string_view key);

enum class TickAnomalyAction : std::uint8_t {
  None,
  ClientRedownload,
  ServerRepairQueued,
  RepairAlreadyQueued,
  R2Republished,
};
inline constexpr std::array<std::string_view, 5> kTickAnomalyActionNames{
    "none", "client_redownload", "server_repair_queued", "repair_already_queued", "r2_republished"};
// Any other text: "unknown variant `{}`, expected one of `none`, …".
std::expected<TickAnomalyAction, std::string> tick_anomaly_action_from_text(std::string_view text);

// A price of the shared table and where it came from.
template <class Source>
struct SourcedPrice {
  Source source{};
  double price = 0;
};

// The instruments of `instruments` (in order) that `table` prices from
// `source` with a positive finite price; a later duplicate replaces an
// earlier one. Instrument is anything with `std::optional<Ticker> ticker`.
// The caller holds the table's lock for the whole pass.
template <class Instrument, class Source, class Hash>
std::unordered_map<market::Ticker, double, Hash> instrument_price_snapshot(
    std::span<const Instrument> instruments,
    const std::unordered_map<market::Ticker, SourcedPrice<Source>, Hash>& table, Source source) {
  std::unordered_map<market::Ticker, double, Hash> out;
  if (table.empty()) return out;
  for (const Instrument& instrument : instruments) {
    if (!instrument.ticker) continue;
    auto it = table.find(*instrument.ticker);
    if (it == table.end() || it->second.source != source) continue;
    const double price = it->second.price;
    if (!(std::isfinite(price) && price > 0)) continue;
    out.insert_or_assign(*instrument.ticker, price);
  }
  return out;
}

}  // namespace qv::app
