// The status card a chart pane shows over its area while it has no data, has
// lost its live feed, is paused or failed, with the reload, reconnect or
// retry button where the status has one.
//
//   if (pane_status_overlay(rect, {PaneStatusKind::NoData, "当前标的与周期暂无数据"})) reload();
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "renderer/ui/notices.hpp"

namespace qv::app {

enum class PaneStatusKind : std::uint8_t {
  None = 0,
  Loading = 1,
  NoData = 2,
  Notice = 3,
  Paused = 4,
  FeedDegraded = 5,
  Unavailable = 6,
};

struct PaneStatus {
  PaneStatusKind kind = PaneStatusKind::None;
  std::string text;
};

// What a status kind looks like.
struct PaneStatusStyle {
  renderer::ToastKind palette = renderer::ToastKind::Info;
  bool backdrop = false;
  bool centred = false;
  std::string_view mark;    // empty for Loading
  std::string_view button;  // empty when the kind has none
};
PaneStatusStyle pane_status_style(PaneStatusKind kind);

// The message as drawn: "{mark}  {text}", or the text alone for Loading.
std::string pane_status_message(const PaneStatus& status);
// The wrap width of the message in a pane `pane_width` wide.
float pane_status_wrap_width(float pane_width);

// The card's rectangle for a message of `text_size` in `pane`.
struct PaneStatusCard {
  ImVec2 min{};
  ImVec2 max{};
};
PaneStatusCard pane_status_card(PaneStatusKind kind, ImVec2 text_size, ImVec2 pane_min, ImVec2 pane_max);

// Paints the card into the current window over `pane_min`–`pane_max`; true
// when its button was clicked this frame.
bool pane_status_overlay(ImVec2 pane_min, ImVec2 pane_max, const PaneStatus& status);

}  // namespace qv::app
