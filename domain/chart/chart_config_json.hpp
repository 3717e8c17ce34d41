// The chart configuration document: one JSON object per chart pane holding
// every overlay-study setting (level lines, BOLL, VWAP, rolling VWAP, delta,
// CVD, VPVR, absorption, order-book profile and heatmap) and the per-instance
// TPO, range TPO and volume profile settings. It is the `indicator_settings`
// value of a saved chart presentation; remembered study defaults copy single
// study objects out of it and apply partial documents built from them.
//
//   nlohmann::json doc = chart_config_to_json(state);   // keys sorted at every depth
//   apply_chart_config_json(other, doc);                  // tolerant, never fails
//
// Writing: integers as non-negative JSON integers, f32 widened to double (null
// when not finite), colours as the four stored bytes, enumerations as text.
// Reading never fails: each key is taken when its value has the expected form,
// and otherwise the field is kept or reset as its study's rules say. Counts
// that do not fit their field saturate at the field's limit before any clamp
// (so 300 for a one-byte percentage reads as 255, then clamps), and a colour
// channel above 255 reads as 255.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/chart/chart_settings.hpp"

namespace qv::domain {

// --- text forms --------------------------------------------------------------

inline constexpr std::array<std::string_view, 4> kPriceSourceTexts{"close", "hlc3", "hl2", "ohlc4"};
inline constexpr std::array<std::string_view, 2> kMaBasisTexts{"sma", "ema"};
inline constexpr std::array<std::string_view, 3> kLineStyleTexts{"solid", "dashed", "dotted"};
inline constexpr std::array<std::string_view, 5> kVwapPeriodTexts{"day", "week", "month", "quarter", "year"};
inline constexpr std::array<std::string_view, 2> kVaExtendModeTexts{"session_close", "first_touch"};
inline constexpr std::array<std::string_view, 2> kDeltaDisplayModeTexts{"histogram", "candlestick"};
inline constexpr std::array<std::string_view, 2> kCvdDisplayModeTexts{"line", "candlestick"};
inline constexpr std::array<std::string_view, 2> kVolumeUnitTexts{"usdt", "coin"};
inline constexpr std::array<std::string_view, 2> kFlowSourceTexts{"kline", "tick"};
inline constexpr std::array<std::string_view, 6> kFlowVenueTexts{"binance-spot",   "bybit-spot",   "okex-spot",
                                                                 "binance-linear", "bybit-linear", "okex-linear"};
inline constexpr std::array<std::string_view, 3> kProfileVolumeModeTexts{"volume", "delta", "combined"};
inline constexpr std::array<std::string_view, 4> kVpvrDisplayModeTexts{"filled", "outline_volume", "outline_delta",
                                                                       "outline"};
inline constexpr std::array<std::string_view, 2> kProfilePlacementTexts{"left", "right"};
inline constexpr std::array<std::string_view, 2> kBookSizeUnitTexts{"base", "quote"};
inline constexpr std::array<std::string_view, 4> kProfilePeriodTexts{"day", "week", "month", "quarter"};
inline constexpr std::array<std::string_view, 2> kTpoLetterLayoutTexts{"stacked", "expanded"};
inline constexpr std::array<std::string_view, 3> kTpoBlockShapeTexts{"circle", "square", "letter"};
inline constexpr std::array<std::string_view, 5> kTpoSessionTemplateTexts{"full_day", "asia", "london", "new_york",
                                                                          "custom"};
inline constexpr std::array<std::string_view, 2> kVolumeProfileDataModeTexts{"kline", "footprint"};
inline constexpr std::array<std::string_view, 4> kHeatmapThemeTexts{"purple-fire", "turbo", "viridis", "ice-fire"};
inline constexpr std::array<std::string_view, 4> kHeatmapBucketTexts{"250ms", "500ms", "1s", "2s"};
inline constexpr std::array<std::string_view, 7> kHeatmapRetentionTexts{"5m", "15m", "1h", "6h", "24h", "3d", "7d"};

// The text of an enumeration value from its table.
template <class E, std::size_t N>
constexpr std::string_view enum_text(E value, const std::array<std::string_view, N>& texts) {
  return texts[static_cast<std::size_t>(value)];
}

// --- shared value forms ------------------------------------------------------

// The four stored bytes red, green, blue, alpha, unchanged.
nlohmann::json color_to_json_array(const Rgba& color);
// The f32 widened to double; null when not finite.
nlohmann::json json_value_from_f32(float value);
// The f64 itself; null when not finite.
nlohmann::json json_value_from_f64(double value);
// A six-flag venue set as an array of six booleans.
nlohmann::json venue_flags_to_array(const VenueFlags& flags);

// "solid", "dashed" or "dotted" (exact); nothing for anything else.
std::optional<LineStyle> parse_line_style(const nlohmann::json* value);

// The line object `key` of `parent` ({"color", "style", "width"}); each part
// that is missing or malformed keeps `current`'s. When `parent` has no `key`,
// the flat keys "border_color", "border_style" and "border_width" are read
// instead.
LineStyleSpec read_line_style_object(const nlohmann::json& parent, std::string_view key,
                                     const LineStyleSpec& current);

// The "levels" list of an SMA or EMA study object: every element must hold
// all five keys in form, else nothing (the caller keeps its list). An empty
// or missing list gives nothing too.
std::optional<std::vector<LevelLine>> read_level_lines(const nlohmann::json* study);
// {"levels": [...]} in list order.
nlohmann::json level_lines_object_to_json(std::span<const LevelLine> levels);

// One band or rolling-VWAP level: every key must be present and in form.
// Rolling-VWAP days clamp to 1..=3650 and widths to 1..=4; band widths and
// opacities are kept as read.
std::optional<BandLine> read_band_line(const nlohmann::json& value);
std::optional<RvwapLevel> read_rvwap_level(const nlohmann::json& value);
// The accepted elements of an array, in order (rejected ones skipped).
std::vector<BandLine> read_band_lines(const nlohmann::json& array);
std::vector<RvwapLevel> read_rvwap_levels(const nlohmann::json& array);

// --- labels, parsers and clamps ----------------------------------------------

// The on-screen label of a block size ("30m", "跟随图表", a custom "{n}m").
std::string tpo_period_label(const TpoBlockSize& size);
// Exact texts; the venue parser also takes the short forms "binance",
// "bybit", "okx", "okex" (linear) and "okx-spot".
std::optional<FlowVenue> parse_flow_venue(std::string_view text);
std::optional<HeatmapTheme> parse_heatmap_theme(std::string_view text);
std::optional<HeatmapBucket> parse_heatmap_bucket(std::string_view text);
std::optional<HeatmapRetention> parse_heatmap_retention(std::string_view text);

// Without an exchange: the bitget_cfd slot of both sets and the hyperliquid
// slot of the spot set are cleared; when `keep` is false and nothing is left
// on, bybit is turned on in the perpetual set.
void venue_support_flags(VenueFlags& spot, VenueFlags& perpetual, bool keep);
// Rows 1..=500, width 0.08..=0.35, venue sets made consistent.
void clamp_ob_profile_settings(ObProfileSettings& settings);
// top_n 1..=10, min_notional 0..=1e15 (non-finite 0), range_percent
// 0.01..=100 (non-finite 2), persistence at most a day, samples 1..=60.
void book_settings_sanitize(BookDisplaySettings& settings);
// The heatmap's noise filter 0..=0.8, opacity 0.05..=1, and the four scale
// thresholds finite and strictly increasing from a floor of at least 0.
void chart_config_sanitize(ObHeatmapSettings& settings);

// --- study objects -----------------------------------------------------------

nlohmann::json book_display_settings_to_json(const BookDisplaySettings& settings);
nlohmann::json ob_profile_to_json(const ObProfileSettings& settings);
nlohmann::json ob_heatmap_to_json(const ObHeatmapSettings& settings);
void apply_ob_profile_json(ObProfileSettings& settings, const nlohmann::json& value);
void apply_ob_heatmap_json(ObHeatmapSettings& settings, const nlohmann::json& value);

// The block size's JSON text ("30m", "ALL", a custom "{n}m") and its parse;
// anything not accepted reads as 30m.
std::string tpo_block_size_text(const TpoBlockSize& size);
TpoBlockSize parse_tpo_block_size(const nlohmann::json* value);

// All 58 keys.
nlohmann::json tpo_settings_to_json(const TpoSettings& settings);
// Callers start from the defaults: the five text fields are always set
// (their fallbacks are the defaults), every other field is kept unless its
// key holds a usable value.
void apply_tpo_settings_json(TpoSettings& settings, const nlohmann::json& value);
// All 52 keys.
nlohmann::json range_tpo_settings_to_json(const RangeTpoSettings& settings);
// The shared keys as for a TPO, plus `from_ms`, `to_ms`, `show_delta_text`.
void apply_range_tpo_settings_json(RangeTpoSettings& settings, const nlohmann::json& value);
// All 30 keys.
nlohmann::json volume_profile_settings_to_json(const VolumeProfileSettings& settings);
void apply_volume_profile_settings_json(VolumeProfileSettings& settings, const nlohmann::json& value);

// --- the document ------------------------------------------------------------

// The whole document of a chart pane. `range_tpos` holds the chart's range
// TPO instances, so they survive a restart.
nlohmann::json chart_config_to_json(const PlotAppearanceState& state);

// Applies a whole or partial document. A value that is not an object only
// derives the SMA and EMA levels from the chart's indicator entries. Study
// objects are read only when present; the TPO and volume profile instance
// lists are replaced only by a document carrying them, and the range TPO list
// only by a document carrying `range_tpos`, so applying a single study's
// remembered object never disturbs the chart's range TPO studies.
void apply_chart_config_json(PlotAppearanceState& state, const nlohmann::json& document);

// One level line per entry of `kind`, in order (period 0 taken as 1, width 2,
// solid); the default SMA or EMA levels when the chart has no such entry.
std::vector<LevelLine> level_lines_from_indicators(PresentationIndicatorKind kind,
                                                   std::span<const PresentationIndicator> indicators);

}  // namespace qv::domain
