// The two list payloads of the shared market events that carry one element
// per instrument: "Metadata" (each instrument record with its catalog
// category) and "Stats" (each instrument's price, daily change and volume).
// Each has a compact writer and a length counter that gives the writer's
// byte count without building the text, so a frame can be sized before it is
// queued.
//
//   json::TextWriter w(json::StringSink{&frame}, json::Style::Compact);
//   instrument_list_to_json(w, entries);            // [[{"ticker":...},"category"],...]
//   std::uint64_t n = instrument_list_json_len(0, entries);   // == bytes appended
//
// Metadata element: [instrument object, category]; the object has all nine
// keys of TickerInfo, absent optionals as null. Stats element: [ticker,
// price, change, volume], price and volume as the shortest double text, the
// change as the shortest f32 text. A non-finite number is written as the
// writer's finite stand-in (NaN as 0.0), so the receiving window can always
// read the list. Totals saturate at the largest u64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "base/json/json.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"

namespace qv::market {

struct InstrumentListEntry {
  TickerInfo info;
  std::string category;
  friend bool operator==(const InstrumentListEntry&, const InstrumentListEntry&) = default;
};

struct MarketStatsEntry {
  Ticker ticker;
  double price = 0;   // Price units / 10^11
  float change = 0;   // daily change
  double volume = 0;  // Qty units / 10^8
  bool operator==(const MarketStatsEntry&) const;
};

void instrument_list_to_json(json::Writer& w, std::span<const InstrumentListEntry> list);
std::uint64_t instrument_list_json_len(std::uint64_t total, std::span<const InstrumentListEntry> list);
void market_stats_list_to_json(json::Writer& w, std::span<const MarketStatsEntry> list);
std::uint64_t market_stats_list_json_len(std::uint64_t total, std::span<const MarketStatsEntry> list);

}  // namespace qv::market

// Both elements are two- and four-element arrays.
template <>
struct qv::json::Codec<qv::market::InstrumentListEntry> {
  static bool read(Source& s, qv::market::InstrumentListEntry& out);
  static void write(Writer& w, const qv::market::InstrumentListEntry& v);
};
template <>
struct qv::json::Codec<qv::market::MarketStatsEntry> {
  static bool read(Source& s, qv::market::MarketStatsEntry& out);
  static void write(Writer& w, const qv::market::MarketStatsEntry& v);
};
