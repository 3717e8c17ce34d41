// The stored record types and their binary encoding (see encoding.hpp).
// Records are encoded field by field, never copied as memory.
#pragma once

#include "base/json/enum.hpp"
#include "base/json/record.hpp"
#include "storage/encoding.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::storage {

struct StoredTick {
  std::uint64_t time_ms = 0;
  std::uint64_t agg_trade_id = 0;  // 0: the trade has no exchange id
  std::int64_t price_units = 0;
  std::uint64_t qty_units = 0;
  bool is_sell = false;
  friend bool operator==(const StoredTick&, const StoredTick&) = default;
};
inline constexpr std::size_t kTickBytes = 33;

struct StoredBar {
  std::uint64_t open_ms = 0;
  std::int64_t open = 0;  // price x the chunk's price_scale
  std::int64_t high = 0;
  std::int64_t low = 0;
  std::int64_t close = 0;
  std::uint64_t buy_vol = 0;  // whole base units
  std::uint64_t sell_vol = 0;
  friend bool operator==(const StoredBar&, const StoredBar&) = default;
};
inline constexpr std::size_t kBarBytes = 56;

struct StoredLiquidation {
  std::uint64_t time_ms = 0;
  std::int64_t price_units = 0;
  std::uint64_t qty_units = 0;
  bool is_sell = false;
  friend bool operator==(const StoredLiquidation&, const StoredLiquidation&) = default;
};
inline constexpr std::size_t kLiquidationBytes = 25;

enum class DeltaOhlcSource : std::uint8_t { LegacyUnknown, KlineFallback, Tick };
std::string_view to_string(DeltaOhlcSource s);  // "legacy_unknown", "kline_fallback", "tick"

struct StoredDeltaOhlc {
  double open = 0, high = 0, low = 0, close = 0;
  std::uint64_t trade_count = 0;
  std::uint64_t first_agg_trade_id = 0;
  std::uint64_t last_agg_trade_id = 0;
  DeltaOhlcSource source = DeltaOhlcSource::LegacyUnknown;
  friend bool operator==(const StoredDeltaOhlc&, const StoredDeltaOhlc&) = default;
};

struct StoredMetricPoint {
  std::uint64_t time_ms = 0;
  double v0 = 0, v1 = 0, v2 = 0;
  std::optional<StoredDeltaOhlc> delta_ohlc;
  friend bool operator==(const StoredMetricPoint&, const StoredMetricPoint&) = default;
};

struct LegacyMetricPoint {
  std::uint64_t time_ms = 0;
  double v0 = 0, v1 = 0, v2 = 0;
};

struct StoredObLevel {
  double price = 0;
  double qty = 0;
  friend bool operator==(const StoredObLevel&, const StoredObLevel&) = default;
};

struct StoredObdBand {
  std::uint16_t depth_bps = 0;
  double bid_base_qty = 0, ask_base_qty = 0, bid_quote_value = 0, ask_quote_value = 0;
  bool bid_covered = false;
  bool ask_covered = false;
  friend bool operator==(const StoredObdBand&, const StoredObdBand&) = default;
};

struct StoredObSample {
  std::uint64_t time_ms = 0;
  std::uint64_t source_time_ms = 0;
  std::uint64_t last_update_id = 0;
  double mid_price = 0, best_bid = 0, best_ask = 0;
  std::vector<StoredObLevel> heatmap_bids;
  std::vector<StoredObLevel> heatmap_asks;
  std::array<StoredObdBand, 6> obd_bands{};
  friend bool operator==(const StoredObSample&, const StoredObSample&) = default;
};

struct StoredLevel {
  std::int64_t price_units = 0;
  std::uint64_t buy_vol = 0;
  std::uint64_t sell_vol = 0;
  std::uint32_t buy_count = 0;
  std::uint32_t sell_count = 0;
  // Decimal quantities: min(units, i64 max) / 1e8.
  double buy_volume() const;
  double sell_volume() const;
  friend bool operator==(const StoredLevel&, const StoredLevel&) = default;
};

struct StoredFootprintBar {
  std::uint64_t open_ms = 0;
  std::vector<StoredLevel> levels;
  friend bool operator==(const StoredFootprintBar&, const StoredFootprintBar&) = default;
};

// Encoded sizes.
inline std::size_t encoded_size(const StoredTick&) { return kTickBytes; }
inline std::size_t encoded_size(const StoredBar&) { return kBarBytes; }
inline std::size_t encoded_size(const StoredLiquidation&) { return kLiquidationBytes; }
inline std::size_t encoded_size(const StoredMetricPoint& p) { return p.delta_ohlc ? 93 : 33; }
inline std::size_t encoded_size(const StoredObLevel&) { return 16; }
inline std::size_t encoded_size(const StoredObdBand&) { return 36; }
inline std::size_t encoded_size(const StoredLevel&) { return 32; }
inline std::size_t encoded_size(const StoredObSample& s) {
  return 64 + 16 * (s.heatmap_bids.size() + s.heatmap_asks.size()) + 216;
}
inline std::size_t encoded_size(const StoredFootprintBar& b) { return 16 + 32 * b.levels.size(); }

void encode(Writer& w, const StoredTick& t);
void encode(Writer& w, const StoredBar& b);
void encode(Writer& w, const StoredLiquidation& l);
void encode(Writer& w, const StoredMetricPoint& p);
void encode(Writer& w, const StoredObLevel& l);
void encode(Writer& w, const StoredObdBand& b);
void encode(Writer& w, const StoredObSample& s);
void encode(Writer& w, const StoredLevel& l);
void encode(Writer& w, const StoredFootprintBar& b);

void decode(Reader& r, StoredTick& t);
void decode(Reader& r, StoredBar& b);
void decode(Reader& r, StoredLiquidation& l);
void decode(Reader& r, StoredMetricPoint& p);
void decode(Reader& r, LegacyMetricPoint& p);
void decode(Reader& r, StoredObLevel& l);
void decode(Reader& r, StoredObdBand& b);
void decode(Reader& r, StoredObSample& s);
void decode(Reader& r, StoredLevel& l);
void decode(Reader& r, StoredFootprintBar& b);


// A list: u64 count, then the elements. Reserves at most 1 MiB up front.
template <class T>
std::vector<T> decode_list(Reader& r) {
  std::uint64_t n = r.count();
  std::vector<T> out;
  if (!r.ok()) return out;
  out.reserve(Reader::reserve_for(n, sizeof(T)));
  for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
    T v{};
    decode(r, v);
    if (r.ok()) out.push_back(std::move(v));
  }
  return out;
}

template <class T>
void encode_list(Writer& w, const std::vector<T>& list) {
  w.u64(list.size());
  for (const auto& v : list) encode(w, v);
}

template <class T>
std::size_t encoded_list_size(const std::vector<T>& list) {
  std::size_t n = 8;
  for (const auto& v : list) n += encoded_size(v);
  return n;
}

}  // namespace qv::storage

template <>
struct qv::json::Enum<qv::storage::DeltaOhlcSource> {
  static constexpr std::string_view name = "DeltaOhlcSource";
  static constexpr std::array<std::string_view, 3> names{"legacy_unknown", "kline_fallback", "tick"};
};

// {"price": f64, "qty": f64} in the compact events that carry order-book samples.
template <>
struct qv::json::Record<qv::storage::StoredObLevel> {
  using T = qv::storage::StoredObLevel;
  static constexpr std::string_view name = "StoredObLevel";
  static constexpr auto fields = std::make_tuple(required("price", &T::price), required("qty", &T::qty));
};
