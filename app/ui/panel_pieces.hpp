// Small drawing pieces that other features' panels and menus run inside
// their own rows and child areas: the "断开交易通道" menu entry, the chart
// arrangement picker, an icon row, the trade dock's title row, the saved
// templates heading, the bodies of the No-time options of the period picker
// and their footer note, and the two-column catalogue body.
//
// What belongs to the host feature (its option rows, cards, controls and
// columns) is handed in as a callable, so these pieces stay free of it.
//
//   if (disconnect_channel_button(state, busy, color)) disconnect();
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "market/ticker.hpp"

namespace qv::app {

// Drawn only for state byte 1 with the second flag clear; a click closes the
// enclosing menu and returns true.
bool disconnect_channel_button(std::uint8_t state, bool second_flag, std::uint32_t color);

// One row of arrangements: the chart count and the arrangement codes it
// offers; returns the code chosen in it.
using ArrangementRow = std::function<std::optional<std::uint8_t>(int chart_count, std::span<const std::uint8_t> codes)>;
// All three rows (1: code 0; 2: codes 1, 2; 4: codes 3, 4), separated by
// lines with 2 points of space around them.
std::optional<std::uint8_t> chart_arrangement_picker(const ArrangementRow& row);

// The glyph at 12 points in `color`, then the caller's control; its result.
template <class Control>
auto icon_label_row(std::string_view glyph, std::uint32_t color, Control&& control);

// "交易" (13 points), the followed ticker's text (10 points, weak), then the
// dock's controls in a child scope.
void trade_dock_title_row(const std::optional<market::Ticker>& ticker, const std::function<void()>& controls);

// The glyph U+E466 (11 points) and "已保存" (10.5 points) in `muted`.
void template_saved_heading(std::uint32_t muted);

// The body of one No-time option: the option row (an action it yields
// replaces the pending one and closes the menu), then the parameter card
// when the option is available, else the unavailability note.
template <class Action>
void no_time_option_body(bool available, const std::function<std::optional<Action>()>& option_row,
                         std::optional<Action>& pending, const std::function<void()>& card, std::uint32_t note_color);

// The note under the No-time list; with No-time bars available and the pane
// on another basis, the caller's "上次 {}" button follows.
void no_time_footer_note(std::string_view text, bool available, std::uint32_t highlight, bool basis_is_no_time,
                         const std::function<void()>& last_basis_button);

// Left column 148 points wide, a separator, then the right column in the
// rest of the width but never narrower than 200 points.
void catalogue_panel_columns(float height, const std::function<void()>& left, const std::function<void()>& right);
float catalogue_right_width(float available_after_separator);

// --- templates ---------------------------------------------------------------

void paint_row_glyph(std::string_view glyph, float size, std::uint32_t color);
void close_enclosing_menu();
void no_time_unavailable_note(std::uint32_t note_color);

template <class Control>
auto icon_label_row(std::string_view glyph, std::uint32_t color, Control&& control) {
  ImGui::BeginGroup();
  paint_row_glyph(glyph, 12, color);
  ImGui::SameLine();
  auto result = control();
  ImGui::EndGroup();
  return result;
}

template <class Action>
void no_time_option_body(bool available, const std::function<std::optional<Action>()>& option_row,
                         std::optional<Action>& pending, const std::function<void()>& card, std::uint32_t note_color) {
  if (std::optional<Action> picked = option_row ? option_row() : std::nullopt) {
    pending = std::move(picked);
    close_enclosing_menu();
  }
  if (available) {
    ImGui::Dummy(ImVec2(0, 7));
    if (card) card();
  } else {
    no_time_unavailable_note(note_color);
  }
}

}  // namespace qv::app
