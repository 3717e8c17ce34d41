// The kind of a pane's live body: what a leaf of the pane tree is drawn as.
// A kline chart leaf splits into a footprint and a candlestick kind; a split
// has no kind of its own and counts as a starter pane.
//
//   ContentKind k = content_kind_of(leaf);        // KlineChart + Footprint -> FootprintChart
//   to_string(ContentKind::OrderBook);            // "OrderBook"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::domain {

struct PaneLeaf;
struct Pane;

// The values are stored and compared as bytes: 0 Starter … 10 TradeTicket.
// 11 is no kind at all (a stale path).
enum class ContentKind : std::uint8_t {
  Starter = 0,
  HeatmapChart = 1,
  ShaderHeatmap = 2,
  FootprintChart = 3,
  CandlestickChart = 4,
  ComparisonChart = 5,
  TimeAndSales = 6,
  Ladder = 7,
  OrderBook = 8,
  OrderBookChanges = 9,
  TradeTicket = 10,
};

inline constexpr std::size_t kContentKindCount = 11;
inline constexpr std::uint8_t kNoContentKind = 11;

inline constexpr std::array<std::string_view, kContentKindCount> kContentKindNames{
    "Starter",    "HeatmapChart", "ShaderHeatmap",  "FootprintChart",   "CandlestickChart", "ComparisonChart",
    "TimeAndSales", "Ladder",     "OrderBook",      "OrderBookChanges", "TradeTicket"};

constexpr std::string_view to_string(ContentKind k) { return kContentKindNames[static_cast<std::size_t>(k)]; }

// The body kind of a node: a split counts as a starter pane.
ContentKind content_kind_of(const Pane& node);
ContentKind content_kind_of(const PaneLeaf& leaf);

}  // namespace qv::domain
