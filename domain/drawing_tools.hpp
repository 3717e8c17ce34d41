// The drawing tools and the settings records of the tools that have options
// of their own, with their defaults. Colours are four stored bytes red,
// green, blue, alpha, the colour channels already multiplied by alpha.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace qv::domain {

using Rgba = std::array<std::uint8_t, 4>;

// One byte; 0 is the select tool (no text), 21 means no tool.
enum class DrawingTool : std::uint8_t {
  Select = 0,
  Brush = 1,
  Path,
  TrendLine,
  Ray,
  HorizontalLine,
  HorizontalRay,
  VerticalLine,
  Fibonacci,
  FibExtension,
  FibChannel,
  Measure,
  Rectangle,
  PriceRange,
  Text,
  PositionLong,
  PositionShort,
  AnchoredVp,
  RangeTpo,
  AnchoredVwap,
  Circle,
  None = 21,
};

// "brush" ... "circle"; empty for Select and None.
std::string_view drawing_tool_text(DrawingTool tool);
// The tool a text names ("position" also names PositionLong); None for any
// other text. Byte-exact.
DrawingTool drawing_tool_from_name(std::string_view name);

enum class LineStyle : std::uint8_t { Solid, Dashed, Dotted };

struct DrawingStyle {
  Rgba color{168, 85, 247, 255};
  float stroke_width = 1.5f;
  LineStyle line_style = LineStyle::Solid;
  bool locked = false;
  float text_size = 12.0f;
  bool magnet = false;
  bool extend = true;
  Rgba fill_color{168, 85, 247, 255};
  float fill_opacity = 0.12f;
  bool show_border = true;
  bool arrow_start = false;
  bool arrow_end = false;
  float arrow_size = 18.0f;
  bool operator==(const DrawingStyle&) const = default;
};

inline constexpr float kMinArrowSize = 10.0f;
inline constexpr float kMaxArrowSize = 40.0f;

// The style of a tool without a remembered one: the default, and for the
// brush with an arrow at its end.
DrawingStyle default_drawing_style(DrawingTool tool);

struct CircleToolSettings {
  float radius_px = 10.0f;
  bool filled = true;
  float fill_opacity = 0.85f;
  bool operator==(const CircleToolSettings&) const = default;
};

struct PositionToolSettings {
  float risk_reward = 2.0f;
  Rgba profit_color{25, 86, 85, 90};  // (71, 244, 241) at alpha 90
  Rgba loss_color{68, 13, 61, 94};    // (184, 35, 165) at alpha 94
  Rgba entry_color{200, 200, 210, 255};
  bool show_labels = true;
  bool operator==(const PositionToolSettings&) const = default;
};

// A TPO block size: five fixed sizes, the chart's own period, or a custom
// number of minutes (at least 1).
enum class TpoPeriodKind : std::uint8_t { M5, M15, M30, H1, H4, FollowChart, Custom };

struct TpoPeriod {
  TpoPeriodKind kind = TpoPeriodKind::M30;
  std::uint32_t minutes = 0;  // Custom only
  bool operator==(const TpoPeriod&) const = default;
};

// 0 counts as 1; 5, 15, 30, 60 and 240 give the fixed sizes, any other count
// a custom period.
TpoPeriod session_period_from_minutes(std::uint32_t minutes);

enum class TpoBlockShape : std::uint8_t { Circle, Square, Letter };

struct RangeTpoToolSettings {
  TpoPeriod block_size{};
  std::uint32_t ticks_per_row = 4;
  bool expanded = false;  // letter layout: expanded or stacked
  TpoBlockShape block_shape = TpoBlockShape::Circle;
  float va_percentage = 68.0f;
  std::uint32_t ib_range = 2;
  bool show_letters = true;
  bool show_delta_text = false;
  bool show_open_block = true;
  bool show_close_block = true;
  bool show_poc = true;
  bool show_vah = true;
  bool show_val = true;
  bool show_ib = true;
  bool show_singles = false;
  Rgba va_inside_color{41, 98, 255, 255};
  Rgba va_outside_color{120, 123, 134, 255};
  float va_inside_alpha = 0.55f;
  float va_outside_alpha = 0.28f;
  Rgba poc_color{0, 188, 212, 255};
  Rgba open_block_color{0, 230, 118, 255};
  Rgba close_block_color{255, 23, 68, 255};
  bool operator==(const RangeTpoToolSettings&) const = default;
};

inline constexpr std::uint32_t kMinTicksPerRow = 1;
inline constexpr std::uint32_t kMaxTicksPerRow = 10000;

struct LineSpec {
  Rgba color{};
  LineStyle style = LineStyle::Solid;
  std::uint32_t width = 1;
  bool operator==(const LineSpec&) const = default;
};

struct VwapBand {
  bool visible = true;
  float multiplier = 1.0f;
  Rgba line_color{154, 160, 166, 255};
  LineStyle line_style = LineStyle::Dashed;
  std::uint32_t line_width = 1;
  bool fill_enabled = true;
  Rgba fill_color{91, 156, 246, 255};
  float fill_opacity = 0.1f;
  bool operator==(const VwapBand&) const = default;
};

struct VaExtension {
  bool enabled = true;
  bool first_touch = false;  // extend mode: first touch or session close
  Rgba fill_color{91, 156, 246, 255};
  float fill_opacity = 0.08f;
  LineSpec vwap_line{{41, 98, 255, 255}, LineStyle::Solid, 2};
  LineSpec va_line{{154, 160, 166, 255}, LineStyle::Dashed, 1};
  bool operator==(const VaExtension&) const = default;
};

struct AnchoredVwapSettings {
  Rgba vwap_color{255, 152, 0, 255};
  std::uint32_t vwap_line_width = 2;
  LineStyle vwap_line_style = LineStyle::Solid;
  std::vector<VwapBand> bands{VwapBand{}};
  VaExtension va_extension{};
  bool operator==(const AnchoredVwapSettings&) const = default;
};

struct FibLevel {
  float ratio = 0;
  bool enabled = true;
  Rgba color{};
  bool operator==(const FibLevel&) const = default;
};

struct FibToolSettings {
  std::vector<FibLevel> levels;
  bool reverse = false;
  bool fill = true;
  float fill_opacity = 0.12f;
  bool extend_left = false;
  bool extend_right = false;
  bool show_percent = true;
  bool show_price = true;
  bool operator==(const FibToolSettings&) const = default;
};

// The retracement tool's defaults (twelve levels) and the extension tool's
// (six levels, fill opacity 0.1, extended to the right).
FibToolSettings default_fib_levels();
FibToolSettings default_fib_extension();

enum class FrvpFillMode : std::uint8_t { Heatmap, Volume, Delta, Combined, SupplyDemand };
enum class FrvpDisplayMode : std::uint8_t { Filled, OutlineVolume, OutlineDelta, Outline };
enum class FrvpPlacement : std::uint8_t { Left, Right };

// The fixed-range volume profile tool.
struct FrvpToolSettings {
  std::uint32_t ticks_per_row = 4;
  float value_area_pct = 68.0f;
  bool show_vah = true;
  bool show_val = true;
  bool show_poc = true;
  LineStyle va_line_style = LineStyle::Dotted;
  FrvpFillMode fill_mode = FrvpFillMode::SupplyDemand;
  FrvpDisplayMode display_mode = FrvpDisplayMode::Filled;
  // The single colours.
  Rgba volume_color{196, 199, 204, 255};
  Rgba delta_positive_color{143, 188, 126, 255};
  Rgba delta_negative_color{194, 113, 118, 255};
  Rgba poc_color{211, 184, 96, 255};
  Rgba va_color{145, 149, 156, 255};
  FrvpPlacement placement = FrvpPlacement::Left;
  float width_pct = 30.0f;
  bool show_volume_profile = true;
  bool show_sentiment = true;
  bool show_sd_zones = false;
  float sd_threshold_pct = 15.0f;
  bool show_va_background = false;
  bool show_price_labels = false;
  bool show_developing_poc = false;
  // The profile colours.
  Rgba vp_up_color{106, 109, 113, 180};      // (150, 154, 160) at 180
  Rgba vp_down_color{106, 109, 113, 180};
  Rgba va_up_color{192, 194, 198, 225};      // (218, 220, 224) at 225
  Rgba va_down_color{192, 194, 198, 225};
  Rgba sent_bull_color{121, 159, 106, 215};  // (143, 188, 126) at 215
  Rgba sent_bear_color{164, 95, 99, 215};    // (194, 113, 118) at 215
  Rgba supply_color{70, 41, 43, 92};         // (194, 113, 118) at 92
  Rgba demand_color{52, 68, 45, 92};         // (143, 188, 126) at 92
  bool operator==(const FrvpToolSettings&) const = default;
};

// Records saved with the earlier default palette (supply/demand, filled,
// and its six profile colours byte for byte) get every colour of the current
// defaults, a dotted value-area line and the four extra layers switched off.
void migrate_frvp_palette(FrvpToolSettings& s);
// When two or more of the eight profile colours are dark (alpha below 240
// and, with the alpha undone, the brightest channel below 88), every colour
// returns to its default.
void repair_dark_frvp_palette(FrvpToolSettings& s);

// The drawing toolbar's tool state: the current tool and its style, the
// remembered style per tool and the settings of the tools with options.
struct DrawingToolState {
  DrawingTool current = DrawingTool::None;
  bool keep_tool = false;
  std::map<DrawingTool, DrawingStyle> styles;
  DrawingStyle current_style{};
  FibToolSettings fib = default_fib_levels();
  FibToolSettings fib_ext = default_fib_extension();
  FrvpToolSettings frvp{};
  RangeTpoToolSettings range_tpo{};
  AnchoredVwapSettings avwap{};
  PositionToolSettings position{};
  CircleToolSettings circle{};
  bool operator==(const DrawingToolState&) const = default;
};

// Replaces the per-tool styles; a current tool then takes its entry, or the
// default style of that tool when the map has none.
void install_drawing_styles(DrawingToolState& state, std::map<DrawingTool, DrawingStyle> styles);

}  // namespace qv::domain
