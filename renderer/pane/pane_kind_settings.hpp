// The settings value a pane body hands out and takes back, so that a pane's
// set-up can be saved, copied to another pane of the same kind, or restored.
// The alternative names the pane kind; a body applies only a value of its own
// kind. No value (an empty optional) is what chart bodies answer.
//
//   std::optional<PaneKindSettings> s = body.settings_snapshot();
//   pane_kind_settings_tag(s);   // 0 ladder … 6 trade ticket, 7 none
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace qv::renderer {

// The ladder's settings with its order quantity.
struct LadderPaneSettings {
  double order_qty = 0.001;
  friend bool operator==(const LadderPaneSettings&, const LadderPaneSettings&) = default;
};

// The trade ticket's four settings fields, in this order.
struct TradeTicketSettings {
  std::uint8_t flag = 0;
  float amount = 0.0f;
  std::array<std::uint8_t, 16> value{};
  std::uint32_t extra = 0;
  friend bool operator==(const TradeTicketSettings&, const TradeTicketSettings&) = default;
};

// Kinds whose settings content arrives with their bodies.
struct OrderBookPaneSettings {
  friend bool operator==(OrderBookPaneSettings, OrderBookPaneSettings) = default;
};
struct ObcPaneSettings {
  friend bool operator==(ObcPaneSettings, ObcPaneSettings) = default;
};
struct HeatmapPaneSettings {
  friend bool operator==(HeatmapPaneSettings, HeatmapPaneSettings) = default;
};
struct OrderFlowPaneSettings {
  friend bool operator==(OrderFlowPaneSettings, OrderFlowPaneSettings) = default;
};
struct TapePaneSettings {
  friend bool operator==(TapePaneSettings, TapePaneSettings) = default;
};

// Tags in this order: 0 ladder, 1 order book, 2 order-book changes,
// 3 heatmap, 4 shader heatmap (order flow), 5 time and sales, 6 trade ticket.
using PaneKindSettings = std::variant<LadderPaneSettings, OrderBookPaneSettings, ObcPaneSettings, HeatmapPaneSettings,
                                      OrderFlowPaneSettings, TapePaneSettings, TradeTicketSettings>;

inline constexpr int kNoPaneKindSettings = 7;

constexpr int pane_kind_settings_tag(const std::optional<PaneKindSettings>& s) {
  return s ? static_cast<int>(s->index()) : kNoPaneKindSettings;
}

}  // namespace qv::renderer
