#include "storage/records.hpp"

#include "base/json/record_table.hpp"

#include <algorithm>
#include <limits>

namespace qv::storage {

std::string_view to_string(DeltaOhlcSource s) {
  switch (s) {
    case DeltaOhlcSource::LegacyUnknown: return "legacy_unknown";
    case DeltaOhlcSource::KlineFallback: return "kline_fallback";
    case DeltaOhlcSource::Tick: return "tick";
  }
  return "legacy_unknown";
}

namespace {
double units_to_qty(std::uint64_t units) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<double>(static_cast<std::int64_t>(std::min(units, kMax))) / 100000000.0;
}
}  // namespace

double StoredLevel::buy_volume() const { return units_to_qty(buy_vol); }
double StoredLevel::sell_volume() const { return units_to_qty(sell_vol); }

void encode(Writer& w, const StoredTick& t) {
  w.u64(t.time_ms);
  w.u64(t.agg_trade_id);
  w.i64(t.price_units);
  w.u64(t.qty_units);
  w.boolean(t.is_sell);
}

void decode(Reader& r, StoredTick& t) {
  t.time_ms = r.u64();
  t.agg_trade_id = r.u64();
  t.price_units = r.i64();
  t.qty_units = r.u64();
  t.is_sell = r.boolean();
}

void encode(Writer& w, const StoredBar& b) {
  w.u64(b.open_ms);
  w.i64(b.open);
  w.i64(b.high);
  w.i64(b.low);
  w.i64(b.close);
  w.u64(b.buy_vol);
  w.u64(b.sell_vol);
}

void decode(Reader& r, StoredBar& b) {
  b.open_ms = r.u64();
  b.open = r.i64();
  b.high = r.i64();
  b.low = r.i64();
  b.close = r.i64();
  b.buy_vol = r.u64();
  b.sell_vol = r.u64();
}

void encode(Writer& w, const StoredLiquidation& l) {
  w.u64(l.time_ms);
  w.i64(l.price_units);
  w.u64(l.qty_units);
  w.boolean(l.is_sell);
}

void decode(Reader& r, StoredLiquidation& l) {
  l.time_ms = r.u64();
  l.price_units = r.i64();
  l.qty_units = r.u64();
  l.is_sell = r.boolean();
}

void encode(Writer& w, const StoredMetricPoint& p) {
  w.u64(p.time_ms);
  w.f64(p.v0);
  w.f64(p.v1);
  w.f64(p.v2);
  w.boolean(p.delta_ohlc.has_value());
  if (const auto& d = p.delta_ohlc) {
    w.f64(d->open);
    w.f64(d->high);
    w.f64(d->low);
    w.f64(d->close);
    w.u64(d->trade_count);
    w.u64(d->first_agg_trade_id);
    w.u64(d->last_agg_trade_id);
    w.u32(static_cast<std::uint32_t>(d->source));
  }
}

void decode(Reader& r, StoredMetricPoint& p) {
  p.time_ms = r.u64();
  p.v0 = r.f64();
  p.v1 = r.f64();
  p.v2 = r.f64();
  if (r.tag()) {
    StoredDeltaOhlc d;
    d.open = r.f64();
    d.high = r.f64();
    d.low = r.f64();
    d.close = r.f64();
    d.trade_count = r.u64();
    d.first_agg_trade_id = r.u64();
    d.last_agg_trade_id = r.u64();
    d.source = static_cast<DeltaOhlcSource>(r.variant(3));
    p.delta_ohlc = d;
  } else {
    p.delta_ohlc.reset();
  }
}

void decode(Reader& r, LegacyMetricPoint& p) {
  p.time_ms = r.u64();
  p.v0 = r.f64();
  p.v1 = r.f64();
  p.v2 = r.f64();
}

void encode(Writer& w, const StoredObLevel& l) {
  w.f64(l.price);
  w.f64(l.qty);
}

void decode(Reader& r, StoredObLevel& l) {
  l.price = r.f64();
  l.qty = r.f64();
}

void encode(Writer& w, const StoredObdBand& b) {
  w.u16(b.depth_bps);
  w.f64(b.bid_base_qty);
  w.f64(b.ask_base_qty);
  w.f64(b.bid_quote_value);
  w.f64(b.ask_quote_value);
  w.boolean(b.bid_covered);
  w.boolean(b.ask_covered);
}

void decode(Reader& r, StoredObdBand& b) {
  b.depth_bps = r.u16();
  b.bid_base_qty = r.f64();
  b.ask_base_qty = r.f64();
  b.bid_quote_value = r.f64();
  b.ask_quote_value = r.f64();
  b.bid_covered = r.boolean();
  b.ask_covered = r.boolean();
}

void encode(Writer& w, const StoredObSample& s) {
  w.u64(s.time_ms);
  w.u64(s.source_time_ms);
  w.u64(s.last_update_id);
  w.f64(s.mid_price);
  w.f64(s.best_bid);
  w.f64(s.best_ask);
  encode_list(w, s.heatmap_bids);
  encode_list(w, s.heatmap_asks);
  for (const auto& b : s.obd_bands) encode(w, b);
}

void decode(Reader& r, StoredObSample& s) {
  s.time_ms = r.u64();
  s.source_time_ms = r.u64();
  s.last_update_id = r.u64();
  s.mid_price = r.f64();
  s.best_bid = r.f64();
  s.best_ask = r.f64();
  s.heatmap_bids = decode_list<StoredObLevel>(r);
  s.heatmap_asks = decode_list<StoredObLevel>(r);
  for (auto& b : s.obd_bands) decode(r, b);
}

void encode(Writer& w, const StoredLevel& l) {
  w.i64(l.price_units);
  w.u64(l.buy_vol);
  w.u64(l.sell_vol);
  w.u32(l.buy_count);
  w.u32(l.sell_count);
}

void decode(Reader& r, StoredLevel& l) {
  l.price_units = r.i64();
  l.buy_vol = r.u64();
  l.sell_vol = r.u64();
  l.buy_count = r.u32();
  l.sell_count = r.u32();
}

void encode(Writer& w, const StoredFootprintBar& b) {
  w.u64(b.open_ms);
  encode_list(w, b.levels);
}

void decode(Reader& r, StoredFootprintBar& b) {
  b.open_ms = r.u64();
  b.levels = decode_list<StoredLevel>(r);
}

}  // namespace qv::storage

QV_JSON_RECORD(::qv::storage::StoredObLevel);
