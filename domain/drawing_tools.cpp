#include "domain/drawing_tools.hpp"

#include <algorithm>
#include <utility>

namespace qv::domain {
namespace {

constexpr std::array<std::string_view, 21> kToolTexts{
    "",          "brush",     "path",        "trend_line",    "ray",           "horizontal_line", "horizontal_ray",
    "vertical_line", "fibonacci", "fib_extension", "fib_channel", "measure",   "rectangle",     "price_range",
    "text",      "position_long", "position_short", "anchored_vp", "range_tpo", "anchored_vwap", "circle"};

}  // namespace

std::string_view drawing_tool_text(DrawingTool tool) {
  const auto i = static_cast<std::size_t>(tool);
  return i < kToolTexts.size() ? kToolTexts[i] : std::string_view{};
}

DrawingTool drawing_tool_from_name(std::string_view name) {
  if (name.empty()) return DrawingTool::None;
  if (name == "position") return DrawingTool::PositionLong;
  for (std::size_t i = 1; i < kToolTexts.size(); ++i) {
    if (kToolTexts[i] == name) return static_cast<DrawingTool>(i);
  }
  return DrawingTool::None;
}

DrawingStyle default_drawing_style(DrawingTool tool) {
  DrawingStyle s;
  s.arrow_end = tool == DrawingTool::Brush;
  return s;
}

TpoPeriod session_period_from_minutes(std::uint32_t minutes) {
  switch (minutes) {
    case 5:
      return {TpoPeriodKind::M5, 0};
    case 15:
      return {TpoPeriodKind::M15, 0};
    case 30:
      return {TpoPeriodKind::M30, 0};
    case 60:
      return {TpoPeriodKind::H1, 0};
    case 240:
      return {TpoPeriodKind::H4, 0};
    default:
      return {TpoPeriodKind::Custom, std::max<std::uint32_t>(minutes, 1)};
  }
}

FibToolSettings default_fib_levels() {
  FibToolSettings s;
  s.levels = {
      {0.0f, true, {160, 160, 170, 255}},    {0.236f, true, {247, 147, 26, 255}},
      {0.382f, true, {80, 160, 255, 255}},   {0.5f, true, {190, 190, 200, 255}},
      {0.618f, true, {255, 196, 60, 255}},   {0.786f, true, {168, 85, 247, 255}},
      {1.0f, true, {160, 160, 170, 255}},    {1.272f, false, {0, 200, 140, 255}},
      {1.618f, false, {255, 80, 110, 255}},  {2.0f, false, {90, 200, 255, 255}},
      {-0.272f, false, {120, 140, 160, 255}}, {-0.618f, false, {120, 140, 160, 255}},
  };
  return s;
}

FibToolSettings default_fib_extension() {
  FibToolSettings s;
  s.levels = {
      {0.0f, true, {160, 160, 170, 255}},  {0.618f, true, {247, 147, 26, 255}}, {1.0f, true, {80, 160, 255, 255}},
      {1.618f, true, {255, 196, 60, 255}}, {2.618f, true, {168, 85, 247, 255}}, {4.236f, false, {255, 80, 110, 255}},
  };
  s.fill_opacity = 0.1f;
  s.extend_right = true;
  return s;
}

namespace {

std::array<Rgba*, 8> profile_colors(FrvpToolSettings& s) {
  return {&s.vp_up_color,  &s.vp_down_color,    &s.va_up_color,     &s.va_down_color,
          &s.sent_bull_color, &s.sent_bear_color, &s.supply_color, &s.demand_color};
}

// Every colour (the five single and the eight profile colours) to its default.
void reset_frvp_colors(FrvpToolSettings& s) {
  const FrvpToolSettings d;
  s.volume_color = d.volume_color;
  s.delta_positive_color = d.delta_positive_color;
  s.delta_negative_color = d.delta_negative_color;
  s.poc_color = d.poc_color;
  s.va_color = d.va_color;
  s.vp_up_color = d.vp_up_color;
  s.vp_down_color = d.vp_down_color;
  s.va_up_color = d.va_up_color;
  s.va_down_color = d.va_down_color;
  s.sent_bull_color = d.sent_bull_color;
  s.sent_bear_color = d.sent_bear_color;
  s.supply_color = d.supply_color;
  s.demand_color = d.demand_color;
}

bool is_dark_profile_color(const Rgba& c) {
  const std::uint32_t a = c[3];
  if (a >= 240) return false;
  std::uint32_t brightest = 0;
  for (int i = 0; i < 3; ++i) {
    std::uint32_t v = c[i];
    if (a != 0 && a != 255) v = std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
    brightest = std::max(brightest, v);
  }
  return brightest < 88;
}

}  // namespace

void migrate_frvp_palette(FrvpToolSettings& s) {
  static constexpr std::array<Rgba, 6> kEarlier{{{36, 79, 150, 155},
                                                 {149, 96, 7, 155},
                                                 {29, 178, 201, 215},
                                                 {212, 123, 51, 215},
                                                 {11, 127, 89, 175},
                                                 {167, 43, 65, 175}}};
  if (s.fill_mode != FrvpFillMode::SupplyDemand || s.display_mode != FrvpDisplayMode::Filled) return;
  const auto colors = profile_colors(s);
  for (std::size_t i = 0; i < kEarlier.size(); ++i) {
    if (*colors[i] != kEarlier[i]) return;
  }
  reset_frvp_colors(s);
  s.va_line_style = LineStyle::Dotted;
  s.show_sd_zones = false;
  s.show_va_background = false;
  s.show_price_labels = false;
  s.show_developing_poc = false;
}

void repair_dark_frvp_palette(FrvpToolSettings& s) {
  int dark = 0;
  for (const Rgba* c : profile_colors(s)) dark += is_dark_profile_color(*c) ? 1 : 0;
  if (dark >= 2) reset_frvp_colors(s);
}

void install_drawing_styles(DrawingToolState& state, std::map<DrawingTool, DrawingStyle> styles) {
  state.styles = std::move(styles);
  if (state.current == DrawingTool::None) return;
  auto it = state.styles.find(state.current);
  state.current_style = it != state.styles.end() ? it->second : default_drawing_style(state.current);
}

}  // namespace qv::domain
