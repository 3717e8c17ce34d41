// Small building blocks of the settings window and the study settings
// dialogs, drawn inside the caller's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "domain/drawing_tools.hpp"
#include "domain/theme.hpp"

namespace qv::app {

// What a theme card reports: apply its theme, or delete it.
enum class ThemeCardAction : std::uint8_t { Apply, Delete };

struct ThemeCardResult {
  ThemeCardAction action = ThemeCardAction::Apply;
  std::size_t index = 0;
  bool operator==(const ThemeCardResult&) const = default;
};

// Draws one card (index, theme, card width); returns its action, if any.
using ThemeCard = std::function<std::optional<ThemeCardAction>(std::size_t, const domain::UserTheme&, float)>;

// The card grid: cards in list order inside the caller's table of `columns`
// columns, a row ended after every `columns` cards. The last action of the
// frame (a later card's replaces an earlier one's) goes into `result`, which
// is left alone when no card reports one.
void user_theme_grid(std::span<const domain::UserTheme> themes, std::size_t columns, float card_width,
                     const ThemeCard& card, std::optional<ThemeCardResult>& result);

struct ThemeGridLayout {
  std::size_t columns = 1;
  float card_width = 1;
  bool operator==(const ThemeGridLayout&) const = default;
};

// One column below 280 points, two below 420, else three; the card width is
// the width less 6 points per gap, divided by the columns, within [1, 132].
ThemeGridLayout theme_grid_layout(float width);

// Two rows of a label and a colour button editing the colour in place:
// "价跌 Δ正 (看涨):" with the first colour, "价涨 Δ负 (看跌):" with the second.
void divergence_color_rows(domain::Rgba& bullish, domain::Rgba& bearish);

// The title (12 points, strong) over the subtitle (10 points, in `color`,
// premultiplied RGBA8).
void settings_caption(std::string_view title, std::string_view subtitle, std::uint32_t color);

// A drag field on the day count: [1, 3650], 1 per point, suffix " 天". True
// when the value changed.
bool retention_days_field(std::uint32_t& days);

// A button with its label at 11 points. True when clicked.
bool small_button(std::string_view label);

}  // namespace qv::app
