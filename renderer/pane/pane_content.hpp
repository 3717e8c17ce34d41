// The one interface every pane body implements: footprint and kline charts,
// heatmaps, the tape, the ladder, the book views, the trade ticket and the
// comparison placeholder. The frame step pushes the workspace's tool
// settings in, feeds the body (update), lets it draw (show), then reads its
// view report and takes what it queued. Every operation but update and show
// has a default that does nothing, answers none, false or an empty list, so
// a body overrides only what it supports.
//
//   std::unique_ptr<PaneContent> body = make_pane_content(ContentKind::Ladder, "BTCUSDT");
//   body->update(feed);
//   body->show(rect);
//   while (auto a = body->take_pending_action()) actions.push_back(std::move(*a));
#pragma once

#include "domain/content_kind.hpp"
#include "domain/drawing_tools.hpp"
#include "renderer/pane/pane_action.hpp"
#include "renderer/pane/pane_feed.hpp"
#include "renderer/pane/pane_kind_settings.hpp"
#include "renderer/pane/pane_records.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::renderer {

using domain::ContentKind;

// Requests whose records belong to the charts that make them; a body
// appends its queued requests to the caller's list.
struct SubplotEdit;
struct AlertLineEdit;
struct LadderOrderRequest;
struct TicketOrder;
struct OrderLineEdit;
struct DataRepairRequest;
struct ChartCommand;
struct FootprintPaneConfig;
struct WeeklySession;
struct AppearanceChange;
struct TpoSettingsChange;
struct RangeTpoSettingsChange;

class PaneContent {
 public:
  virtual ~PaneContent() = default;

  // --- fed each frame, in this order (tool setters, then update, then show) ---
  virtual void set_footprint_settings(const FootprintPaneConfig&) {}
  virtual void set_drawing_tool(domain::DrawingTool) {}
  virtual void set_quick_entries(const ChartQuickEntries&) {}
  virtual void set_drawing_style(const domain::DrawingStyle&) {}
  virtual void set_keep_drawing_tool(bool) {}
  virtual void set_frvp_settings(const domain::FrvpToolSettings&) {}
  virtual void set_range_tpo_settings(const domain::RangeTpoToolSettings&) {}
  virtual void set_fib_levels(domain::FibToolSettings) {}
  virtual void set_fib_extension_levels(domain::FibToolSettings) {}
  virtual void set_avwap_settings(domain::AnchoredVwapSettings) {}
  virtual void set_position_tool_settings(const domain::PositionToolSettings&) {}
  virtual void set_circle_tool_settings(const domain::CircleToolSettings&) {}
  // Up colour in the low half, down colour in the high half.
  virtual void set_side_colors(std::uint64_t /*packed_up_down*/) {}
  virtual void set_book_changes_view(BookChangesView) {}
  virtual void update(const PaneFeed& feed) = 0;
  virtual PaneResponse show(const PaneRect& area) = 0;

  // --- read after drawing ---
  virtual PaneViewport viewport_report() const { return {}; }
  virtual bool take_clicked() { return false; }
  virtual bool take_tool_released() { return false; }
  virtual std::optional<PaneAction> take_pending_action() { return std::nullopt; }
  virtual void take_subplot_edits(std::vector<SubplotEdit>&) {}
  virtual bool take_footprint_settings_change(domain::FootprintSettings&) { return false; }
  virtual bool take_footprint_default_change(domain::FootprintSettings&) { return false; }
  virtual std::optional<std::uint64_t> take_candle_colors_change() { return std::nullopt; }
  virtual bool take_weekly_session_change(WeeklySession&) { return false; }
  virtual bool take_appearance_change(AppearanceChange&) { return false; }
  virtual bool take_tpo_settings_change(TpoSettingsChange&) { return false; }
  virtual bool take_range_tpo_settings_change(RangeTpoSettingsChange&) { return false; }
  virtual void take_alert_line_edits(std::vector<AlertLineEdit>&) {}
  virtual void take_ladder_orders(std::vector<LadderOrderRequest>&) {}
  virtual void take_ticket_orders(std::vector<TicketOrder>&) {}
  virtual void take_order_line_edits(std::vector<OrderLineEdit>&) {}
  virtual void take_data_repair_requests(std::vector<DataRepairRequest>&) {}
  virtual void take_chart_commands(std::vector<ChartCommand>&) {}
  virtual bool take_reload_request() { return false; }
  virtual std::optional<std::uint8_t> take_sound_preview() { return std::nullopt; }
  virtual bool take_settings_changed() { return false; }

  // --- drawings ---
  virtual DrawingsSnapshot drawings() const { return {}; }
  virtual void set_drawings(DrawingsSnapshot) {}
  virtual void clear_drawings() {}
  virtual bool has_drawings() const { return false; }
  virtual bool undo_drawing() { return false; }

  // --- commands from menus and other panes ---
  virtual bool apply_chart_price(const market::Ticker&, double) { return false; }
  virtual void focus_time_range(double /*a_ms*/, double /*b_ms*/) {}
  virtual void set_footprint_option_byte(std::uint8_t) {}
  virtual void set_footprint_row_scaling(std::uint32_t, float) {}
  virtual void open_footprint_settings() {}
  virtual void open_chart_settings() {}

  // --- kind settings ---
  virtual std::optional<PaneKindSettings> settings_snapshot() const { return std::nullopt; }
  virtual void apply_settings(const PaneKindSettings&) {}
};

}  // namespace qv::renderer
