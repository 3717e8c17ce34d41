// What a pane body is given each frame: its market, bar basis and title, the
// market data of its ticker as views into the frame's snapshot (never copies:
// a list here stays valid until the frame ends), and the frame's shared
// values (time zone, replay, cursor of linked panes). Built by the pane feed
// of the workspace view; bodies only read it.
#pragma once

#include "domain/pane_settings.hpp"
#include "domain/user_timezone.hpp"
#include "market/kline.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"
#include "renderer/pane/pane_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv::renderer {

// Where replay stands, when it runs.
struct ReplayFeed {
  std::optional<std::uint64_t> time_ms;
  bool active = false;
  bool follow = false;
  bool paused = false;
};

// The latest trade of the pane's market.
struct LatestTrade {
  std::uint64_t time_ms = 0;
  double price = 0.0;
};

struct PaneFeed {
  std::optional<market::Ticker> ticker;
  market::Timeframe timeframe = market::Timeframe::M15;
  std::optional<domain::Basis> basis;
  std::string_view title;

  // Views into the frame's snapshot, cut at the replay time when replay runs.
  std::span<const market::Kline> klines;
  std::span<const market::Trade> trades;
  std::uint64_t kline_revision = 0;
  std::uint64_t trades_revision = 0;
  std::uint64_t footprint_revision = 0;
  std::optional<LatestTrade> latest_trade;
  std::optional<double> tick_size;

  domain::UserTimezone time_zone;
  ReplayFeed replay;
  // The crosshair of a linked pane, drawn as this pane's external cursor.
  std::optional<TimePrice> crosshair;
  std::uint64_t tick_coverage_version = 0;
  bool anchor_free = false;

  bool has_data = false;
  bool history_pending = false;
  bool history_loading = false;
  bool history_exhausted = false;
  bool live_ticks_only = false;
  std::array<std::uint8_t, 7> stream_states{3, 3, 3, 3, 3, 3, 3};  // 3: none
  std::uint8_t connection_state = 0;
  double default_order_qty = 0.001;
};

}  // namespace qv::renderer
