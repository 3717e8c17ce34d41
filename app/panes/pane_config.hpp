// The configuration value a pane hands out and takes back (copying a pane's
// set-up to another pane of the same kind). The alternative names the pane
// kind; each pane applies only a value of its own kind.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

namespace qv::app {

// The trade ticket's four configuration fields, in this order.
struct TradeTicketConfig {
  std::uint8_t flag = 0;
  float amount = 0.0f;
  std::array<std::uint8_t, 16> value{};
  std::uint32_t extra = 0;

  friend bool operator==(const TradeTicketConfig&, const TradeTicketConfig&) = default;
};

// Kinds whose configuration content arrives with their panes.
struct OrderBookConfig {};
struct OrderBookChangesConfig {};
struct HeatmapConfig {};
struct ShaderHeatmapConfig {};
struct TimeAndSalesConfig {};
struct NoPaneConfig {};

// Numbered from 1 in this order: 1 order book, 2 order-book changes,
// 3 heatmap, 4 shader heatmap, 5 time and sales, 6 trade ticket, 7 none.
using PaneConfig = std::variant<OrderBookConfig, OrderBookChangesConfig, HeatmapConfig,
                                ShaderHeatmapConfig, TimeAndSalesConfig, TradeTicketConfig, NoPaneConfig>;

constexpr int pane_config_number(const PaneConfig& c) { return static_cast<int>(c.index()) + 1; }

}  // namespace qv::app
