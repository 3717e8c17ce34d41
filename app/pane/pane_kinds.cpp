#include "app/pane/pane_kinds.hpp"

#include "renderer/pane/placeholder_pane.hpp"

namespace qv::app {
namespace {

std::string_view label_of(ContentKind kind);

std::unique_ptr<renderer::PaneContent> build_placeholder(ContentKind kind, std::string title) {
  return std::make_unique<renderer::PlaceholderPane>(kind, std::string(label_of(kind)), std::move(title));
}

// A starter pane is drawn by a footprint chart body.
std::unique_ptr<renderer::PaneContent> build_footprint(ContentKind, std::string title) {
  return build_placeholder(ContentKind::FootprintChart, std::move(title));
}

constexpr std::array<PaneKindRow, domain::kContentKindCount> kRows{{
    {ContentKind::Starter, "空窗格", "", build_footprint},
    {ContentKind::HeatmapChart, "热力图（旧）", "heatmap", build_placeholder},
    {ContentKind::ShaderHeatmap, "订单流图", "order-flow", build_placeholder},
    {ContentKind::FootprintChart, "足迹图", "", build_footprint},
    {ContentKind::CandlestickChart, "K线", "", build_placeholder},
    {ContentKind::ComparisonChart, "对比", "", build_placeholder},
    {ContentKind::TimeAndSales, "分时成交", "tape", build_placeholder},
    {ContentKind::Ladder, "DOM 梯子", "ladder", build_placeholder},
    {ContentKind::OrderBook, "订单簿剖面", "order-book", build_placeholder},
    {ContentKind::OrderBookChanges, "挂单变化", "order-book-changes", build_placeholder},
    {ContentKind::TradeTicket, "交易", "trade-ticket", build_placeholder},
}};

constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "one row per kind, in kind order");

std::string_view label_of(ContentKind kind) { return kRows[static_cast<std::size_t>(kind)].label; }

// The kinds the pane menus offer, in menu order: a footprint chart is a
// candle chart switched to footprints; the older heatmap and the comparison
// placeholder are not offered.
constexpr std::array<ContentKind, 7> kCatalogue{ContentKind::CandlestickChart, ContentKind::ShaderHeatmap,
                                               ContentKind::TimeAndSales,     ContentKind::Ladder,
                                               ContentKind::OrderBook,        ContentKind::OrderBookChanges,
                                               ContentKind::TradeTicket};

}  // namespace

const std::array<PaneKindRow, domain::kContentKindCount>& pane_kind_rows() { return kRows; }

const PaneKindRow& pane_kind_row(ContentKind kind) { return kRows[static_cast<std::size_t>(kind)]; }

std::unique_ptr<renderer::PaneContent> make_pane_content(ContentKind kind, std::string title) {
  const PaneKindRow& row = pane_kind_row(kind);
  return row.build(kind, std::move(title));
}

std::span<const ContentKind> pane_catalogue() { return kCatalogue; }

}  // namespace qv::app
