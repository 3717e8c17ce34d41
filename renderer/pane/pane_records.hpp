// The small records that pass between the frame step and a pane body: the
// quick-entry lists of the chart menus, a body's drawings, the order-book
// changes view, the area a body draws into and what it reports back.
#pragma once

#include "domain/drawing_tools.hpp"
#include "market/timeframe.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::renderer {

// The three favourite lists the chart context menu offers.
struct ChartQuickEntries {
  std::vector<market::Timeframe> timeframes;
  std::vector<std::string> indicators;
  std::vector<domain::DrawingTool> drawing_tools;
  friend bool operator==(const ChartQuickEntries&, const ChartQuickEntries&) = default;
};

// A body's drawings as saved with the pane, and the next drawing id.
struct DrawingsSnapshot {
  nlohmann::json items = nlohmann::json::array();
  std::uint64_t next_id = 1;
  friend bool operator==(const DrawingsSnapshot&, const DrawingsSnapshot&) = default;
};

// The order-book changes result handed to its pane before it draws.
struct BookChangesView {
  std::shared_ptr<const void> view;  // the computed snapshot, shared
  std::string title;
  std::string detail;
  std::uint8_t state = 2;  // 2: waiting
};

// The screen rectangle a body draws into, in points.
struct PaneRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};

// What the pointer did in a body this frame.
struct PaneResponse {
  bool hovered = false;
  bool clicked = false;
};

struct TimePrice {
  double time_ms = 0.0;
  double price = 0.0;
  friend bool operator==(const TimePrice&, const TimePrice&) = default;
};

// What a body tells about its view after drawing. Every member is optional:
// each body fills what it knows, each reader takes only its own part.
struct PaneViewport {
  std::optional<double> price_pick;            // a price clicked in the plot
  std::optional<TimePrice> crosshair;          // the pointer's time and price
  std::optional<std::pair<std::uint64_t, std::uint64_t>> visible_window;  // ms
  std::uint32_t window_kind = 0;
  struct HistoryRequest {
    std::uint64_t before_ms = 0;
    std::uint8_t reason = 0;
  };
  std::optional<HistoryRequest> history_request;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> extra_range;
  float pan_dx = 0.0f;
  float scroll_dx = 0.0f;
  bool dragging = false;
  bool view_changed = false;
  bool clamped = false;
};

}  // namespace qv::renderer
