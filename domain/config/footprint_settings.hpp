// Appearance and behaviour of a footprint chart: the closed sets of choices it
// is made of, the settings record with its fourteen sections, the chart kind
// of a kline pane that carries it, and the row-step rule.
//
//   FootprintSettings s;                                  // every section at its defaults
//   s.poc.line_style = FootprintLineStyle::Dashed;
//   std::string text = json::write(s, json::Style::Pretty);   // all fourteen keys, in order
//   auto back = json::read<FootprintSettings>(text);          // or read_value from a parsed value
//   to_string(FootprintLineStyle::Dashed);                // "Dashed"
//
// Reading, from text and from parsed values alike: every record of the family
// is an object (keys in any order, unknown keys skipped, a repeated key
// fails) or an array in declaration order (short arrays default the rest,
// long ones fail); every field has a default except the chart kind's
// `clusters` and `studies`, the studies' fields and the `Hybrid` weight.
// Nothing is clamped while reading. The `imbalance` section is the one whose
// default differs from what an empty object reads: an absent section carries
// the buy and sell colours, an object without them reads none.
//
// Floats: null reads as the field's default and a non-finite value is written
// as the default, so whatever is written reads back; a number that narrows to
// ±inf fails. Equality takes NaN as equal to NaN.
//
// Colours are straight (not premultiplied) RGB or RGBA bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/json/json.hpp"
#include "market/timeframe.hpp"

namespace qv::domain {

enum class FootprintDisplayKind : std::uint8_t { BidAsk, VolumeProfile, DeltaProfile, Table };
enum class ClusterKind : std::uint8_t { BidAsk, VolumeProfile, DeltaProfile, Table };
enum class FootprintCellStyle : std::uint8_t { Profile, Background, None };
enum class FootprintValueDisplay : std::uint8_t { Auto, Always, Hidden };
enum class FootprintTextMode : std::uint8_t { BidAsk, Delta, Volume };
enum class FootprintSizeFilterBy : std::uint8_t { Volume, Delta, Either };
enum class ProfileType : std::uint8_t { Volume, Delta, Both };
enum class FootprintPocType : std::uint8_t { Volume, Delta };
enum class FootprintLineStyle : std::uint8_t { Solid, Dashed, Dotted };
enum class FootprintRowSize : std::uint8_t { Auto, Tick, Custom, Atr };

// Horizontal scaling of the cell bars: against the visible range, a weighted
// mix, or per bar.
namespace scaling {
struct VisibleRange {
  bool operator==(const VisibleRange&) const = default;
};
struct Hybrid {
  float weight = 0.0f;
  bool operator==(const Hybrid& o) const noexcept;
};
struct Datapoint {
  bool operator==(const Datapoint&) const = default;
};
}  // namespace scaling
using FootprintScalingKind = std::variant<scaling::VisibleRange, scaling::Hybrid, scaling::Datapoint>;
// The chart kind's scaling has the same variants and the same JSON form.
using ClusterScaling = FootprintScalingKind;

namespace study {
struct NPoC {
  std::uint64_t lookback = 0;
  bool operator==(const NPoC&) const = default;
};
struct Imbalance {
  std::uint64_t threshold = 0;
  std::optional<std::uint64_t> color_scale;
  bool ignore_zeros = false;
  bool operator==(const Imbalance&) const = default;
};
}  // namespace study
using FootprintStudy = std::variant<study::NPoC, study::Imbalance>;

// Red, green, blue (JSON: an array of exactly three integers 0-255).
using Rgb8Color = std::array<std::uint8_t, 3>;
// Red, green, blue, alpha; alpha 0 is fully transparent.
using Rgba8Color = std::array<std::uint8_t, 4>;

struct FootprintPriceMarker {
  bool axis_label = true;
  bool inline_label = false;
  bool price_line = true;
  bool time_countdown = true;
  std::uint8_t line_width = 2;
  bool operator==(const FootprintPriceMarker&) const = default;
};

struct FootprintDisplay {
  FootprintDisplayKind display = FootprintDisplayKind::BidAsk;
  FootprintCellStyle cell_style = FootprintCellStyle::Profile;
  FootprintValueDisplay values = FootprintValueDisplay::Auto;
  FootprintTextMode mode = FootprintTextMode::Delta;
  FootprintTextMode text = FootprintTextMode::BidAsk;
  bool hide_text = false;
  bool round_values = true;
  bool gradient = false;
  bool quote_values = false;
  std::uint64_t size_filter = 0;
  bool skip_grade_filtered = false;
  bool hide_filtered = false;
  FootprintSizeFilterBy size_filter_by = FootprintSizeFilterBy::Either;
  bool size_filter_enabled = false;
  bool operator==(const FootprintDisplay&) const = default;
};

struct FootprintHeader {
  bool show_header = false;
  bool transparent = false;
  bool show_total = true;
  bool show_sell = false;
  bool show_buy = false;
  bool show_delta = true;
  bool operator==(const FootprintHeader&) const = default;
};

struct FootprintRowScaling {
  FootprintScalingKind scaling = FootprintScalingKind{};
  std::uint16_t custom_scale_bars = 20;
  FootprintRowSize row_size = FootprintRowSize::Auto;
  std::uint32_t ticks_per_row = 25;
  float price_percent = 0.0045f;
  std::uint16_t atr_length = 14;
  bool operator==(const FootprintRowScaling& o) const noexcept;
};

struct FootprintProfile {
  bool render_profile = false;
  ProfileType profile_type = ProfileType::Volume;
  Rgb8Color delta_positive_color = Rgb8Color{34, 197, 94};
  Rgb8Color delta_negative_color = Rgb8Color{239, 68, 68};
  Rgb8Color volume_color = Rgb8Color{22, 163, 170};
  float cell_padding_pct = 8.0f;
  float bar_width_pct = 60.0f;
  float bar_height_pct = 78.0f;
  float scale_power = 0.62f;
  bool operator==(const FootprintProfile& o) const noexcept;
};

struct FootprintPOC {
  bool show = true;
  Rgb8Color line_color = Rgb8Color{255, 193, 7};
  std::uint8_t line_width = 2;
  Rgb8Color label_color = Rgb8Color{255, 230, 150};
  bool show_label = true;
  bool extend = true;
  FootprintPocType poc_type = FootprintPocType::Volume;
  bool outline = true;
  FootprintLineStyle line_style = FootprintLineStyle::Solid;
  bool operator==(const FootprintPOC&) const = default;
};

struct FootprintValueArea {
  bool show = false;
  std::uint8_t percentage = 70;
  Rgba8Color fill_color = Rgba8Color{255, 193, 7, 25};
  Rgb8Color border_color = Rgb8Color{255, 193, 7};
  bool show_labels = false;
  bool operator==(const FootprintValueArea&) const = default;
};

struct FootprintImbalance {
  bool show = true;
  std::uint16_t threshold = 0;
  Rgba8Color highlight_color = Rgba8Color{183, 28, 28, 255};
  std::uint64_t min_volume = 1;
  bool ignore_zeros = true;
  Rgb8Color ratio_color = Rgb8Color{27, 94, 32};
  float ratio = 1.5f;
  std::uint8_t stacked = 1;
  std::optional<Rgb8Color> buy_color = Rgb8Color{27, 94, 32};
  std::optional<Rgb8Color> sell_color = Rgb8Color{183, 28, 28};
  bool outline = true;
  bool extend = true;
  FootprintLineStyle line_style = FootprintLineStyle::Solid;
  bool operator==(const FootprintImbalance& o) const noexcept;
};

struct FootprintZeroPrints {
  bool show = true;
  std::uint8_t min_stacked = 3;
  Rgb8Color sell_zero_color = Rgb8Color{255, 176, 32};
  Rgb8Color buy_zero_color = Rgb8Color{64, 180, 255};
  std::uint8_t opacity_pct = 70;
  std::uint8_t bubble_size = 16;
  bool operator==(const FootprintZeroPrints&) const = default;
};

struct FootprintAbsorption {
  bool show = false;
  std::uint8_t extreme_rows = 3;
  std::uint8_t min_share_pct = 15;
  Rgb8Color buy_color = Rgb8Color{16, 185, 129};
  Rgb8Color sell_color = Rgb8Color{234, 88, 12};
  std::uint8_t opacity_pct = 55;
  std::uint8_t bubble_size = 16;
  bool operator==(const FootprintAbsorption&) const = default;
};

struct FootprintBarSummaryCfg {
  bool show = false;
  bool show_volume = true;
  bool show_delta = true;
  bool show_poc_label = true;
  bool show_value_area = false;
  std::uint8_t font_size = 10;
  bool operator==(const FootprintBarSummaryCfg&) const = default;
};

struct FootprintColors {
  Rgb8Color bid_color = Rgb8Color{96, 220, 140};
  Rgb8Color ask_color = Rgb8Color{255, 110, 110};
  Rgb8Color delta_positive_color = Rgb8Color{34, 197, 94};
  Rgb8Color delta_negative_color = Rgb8Color{239, 68, 68};
  Rgb8Color bid_text_color = Rgb8Color{96, 220, 140};
  Rgb8Color ask_text_color = Rgb8Color{255, 110, 110};
  Rgb8Color candle_up_color = Rgb8Color{46, 230, 166};
  Rgb8Color candle_down_color = Rgb8Color{255, 79, 122};
  Rgb8Color candle_up_fill = Rgb8Color{46, 230, 166};
  Rgb8Color candle_down_fill = Rgb8Color{255, 79, 122};
  Rgb8Color grid_color = Rgb8Color{52, 52, 60};
  bool auto_text_color = true;
  Rgb8Color text_color = Rgb8Color{200, 200, 200};
  Rgba8Color background_color = Rgba8Color{0, 0, 0, 0};
  bool operator==(const FootprintColors&) const = default;
};

struct FootprintCandles {
  bool show = true;
  std::uint8_t body_opacity = 80;
  std::uint8_t wick_width = 1;
  std::uint8_t border_width = 1;
  bool hollow_up = false;
  bool hollow_down = false;
  bool hollow = false;
  bool operator==(const FootprintCandles&) const = default;
};

struct FootprintAggregate {
  FootprintDisplayKind aggregation_mode = FootprintDisplayKind::BidAsk;
  std::uint8_t combine_threshold = 0;
  bool merge_small_rows = true;
  std::uint16_t row_tick_pad = 0;
  bool skip_empty_rows = false;
  bool operator==(const FootprintAggregate&) const = default;
};

struct FootprintSettings {
  FootprintPriceMarker price_marker{};
  FootprintDisplay display{};
  FootprintHeader header{};
  FootprintRowScaling row_scaling{};
  FootprintProfile profile{};
  FootprintPOC poc{};
  FootprintValueArea value_area{};
  FootprintImbalance imbalance{};
  FootprintZeroPrints zero_prints{};
  FootprintAbsorption absorption{};
  FootprintBarSummaryCfg summary{};
  FootprintColors colors{};
  FootprintCandles candles{};
  FootprintAggregate aggregate{};
  bool operator==(const FootprintSettings&) const = default;
};

// The chart kind of a kline pane.
struct Candles {
  bool operator==(const Candles&) const = default;
};
struct FootprintKind {
  ClusterKind clusters = ClusterKind::BidAsk;
  ClusterScaling scaling{};
  std::vector<FootprintStudy> studies;
  FootprintSettings settings{};
  bool operator==(const FootprintKind&) const = default;
};
using KlineChartKind = std::variant<Candles, FootprintKind>;

namespace kline {
// The kline pane's visual configuration.
struct Config {
  bool data_labels_always_visible = false;
  bool show_footprint_summary = false;
  bool operator==(const Config&) const = default;
};
}  // namespace kline

// Ticks per price row, at least 1. `reference_price` is the latest close (0
// when unknown); `bitcoin` marks a Bitcoin dollar market.
std::uint32_t footprint_auto_row_step(const FootprintRowScaling& row_scaling, double reference_price,
                                      double tick_size, market::Timeframe timeframe, bool bitcoin);

}  // namespace qv::domain

namespace qv::domain {

namespace detail {
template <class... S>
consteval auto enum_names(S... s) {
  return std::array<std::string_view, sizeof...(S)>{std::string_view(s)...};
}
}  // namespace detail

// The footprint enumerations.
template <class E>
concept FootprintEnumeration =
    std::is_same_v<E, FootprintDisplayKind> || std::is_same_v<E, ClusterKind> ||
    std::is_same_v<E, FootprintCellStyle> || std::is_same_v<E, FootprintValueDisplay> ||
    std::is_same_v<E, FootprintTextMode> || std::is_same_v<E, FootprintSizeFilterBy> ||
    std::is_same_v<E, ProfileType> || std::is_same_v<E, FootprintPocType> || std::is_same_v<E, FootprintLineStyle> ||
    std::is_same_v<E, FootprintRowSize>;

}  // namespace qv::domain

// --- text forms: each variant's name, in declaration order --------------------------

#define QV_FOOTPRINT_ENUM(Type, ...)                                          \
  template <>                                                                 \
  struct qv::json::Enum<qv::domain::Type> {                                   \
    static constexpr std::string_view name = #Type;                           \
    static constexpr auto names = ::qv::domain::detail::enum_names(__VA_ARGS__); \
  };
QV_FOOTPRINT_ENUM(FootprintDisplayKind, "BidAsk", "VolumeProfile", "DeltaProfile", "Table")
QV_FOOTPRINT_ENUM(ClusterKind, "BidAsk", "VolumeProfile", "DeltaProfile", "Table")
QV_FOOTPRINT_ENUM(FootprintCellStyle, "Profile", "Background", "None")
QV_FOOTPRINT_ENUM(FootprintValueDisplay, "Auto", "Always", "Hidden")
QV_FOOTPRINT_ENUM(FootprintTextMode, "BidAsk", "Delta", "Volume")
QV_FOOTPRINT_ENUM(FootprintSizeFilterBy, "Volume", "Delta", "Either")
QV_FOOTPRINT_ENUM(ProfileType, "Volume", "Delta", "Both")
QV_FOOTPRINT_ENUM(FootprintPocType, "Volume", "Delta")
QV_FOOTPRINT_ENUM(FootprintLineStyle, "Solid", "Dashed", "Dotted")
QV_FOOTPRINT_ENUM(FootprintRowSize, "Auto", "Tick", "Custom", "Atr")
#undef QV_FOOTPRINT_ENUM

namespace qv::domain {
// The text of a footprint enumeration value ("Dashed", "DeltaProfile").
template <FootprintEnumeration E>
std::string_view to_string(E v) {
  return qv::json::EnumCodec<E>::text(v);
}
}  // namespace qv::domain

template <qv::domain::FootprintEnumeration E>
struct fmt::formatter<E> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(E v, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::domain::to_string(v), ctx);
  }
};

// --- JSON forms ---------------------------------------------------------------------
//
// The tables are compiled in footprint_settings.cpp (the root and the chart
// kind), footprint_display_records.cpp (display, header, summary, colours,
// candles, price marker) and footprint_study_records.cpp (profile, point of
// control, value area, imbalance, zero prints, absorption).

// The body of "Hybrid" may also be the array [weight]; its errors read
// "struct variant FootprintScalingKind::Hybrid ...".
template <>
struct qv::json::Record<qv::domain::scaling::Hybrid> {
  using T = qv::domain::scaling::Hybrid;
  static constexpr std::string_view name = "variant FootprintScalingKind::Hybrid";
  static constexpr auto fields = std::make_tuple(required("weight", &T::weight));
};
template <>
struct qv::json::Variant<qv::domain::FootprintScalingKind> {
  static constexpr std::string_view name = "FootprintScalingKind";
  static constexpr auto alternatives =
      std::make_tuple(unit("VisibleRange"), struct_variant("Hybrid").with_array_body(), unit("Datapoint"));
};
template <>
struct qv::json::Record<qv::domain::study::NPoC> {
  using T = qv::domain::study::NPoC;
  static constexpr std::string_view name = "NPoC";
  static constexpr auto fields = std::make_tuple(required("lookback", &T::lookback));
};
template <>
struct qv::json::Record<qv::domain::study::Imbalance> {
  using T = qv::domain::study::Imbalance;
  static constexpr std::string_view name = "Imbalance";
  static constexpr auto fields = std::make_tuple(required("threshold", &T::threshold),
                                                 optional("color_scale", &T::color_scale),
                                                 required("ignore_zeros", &T::ignore_zeros));
};
template <>
struct qv::json::Variant<qv::domain::FootprintStudy> {
  static constexpr std::string_view name = "FootprintStudy";
  static constexpr auto alternatives = std::make_tuple(struct_variant("NPoC"), struct_variant("Imbalance"));
};

template <>
struct qv::json::Record<qv::domain::FootprintPriceMarker> {
  using T = qv::domain::FootprintPriceMarker;
  static constexpr std::string_view name = "FootprintPriceMarker";
  static constexpr auto fields = std::make_tuple(
      defaulted("axis_label", &T::axis_label),
      defaulted("inline_label", &T::inline_label),
      defaulted("price_line", &T::price_line),
      defaulted("time_countdown", &T::time_countdown),
      defaulted("line_width", &T::line_width));
};

template <>
struct qv::json::Record<qv::domain::FootprintDisplay> {
  using T = qv::domain::FootprintDisplay;
  static constexpr std::string_view name = "FootprintDisplay";
  static constexpr auto fields = std::make_tuple(
      defaulted("display", &T::display),
      defaulted("cell_style", &T::cell_style),
      defaulted("values", &T::values),
      defaulted("mode", &T::mode),
      defaulted("text", &T::text),
      defaulted("hide_text", &T::hide_text),
      defaulted("round_values", &T::round_values),
      defaulted("gradient", &T::gradient),
      defaulted("quote_values", &T::quote_values),
      defaulted("size_filter", &T::size_filter),
      defaulted("skip_grade_filtered", &T::skip_grade_filtered),
      defaulted("hide_filtered", &T::hide_filtered),
      defaulted("size_filter_by", &T::size_filter_by),
      defaulted("size_filter_enabled", &T::size_filter_enabled));
};

template <>
struct qv::json::Record<qv::domain::FootprintHeader> {
  using T = qv::domain::FootprintHeader;
  static constexpr std::string_view name = "FootprintHeader";
  static constexpr auto fields = std::make_tuple(
      defaulted("show_header", &T::show_header),
      defaulted("transparent", &T::transparent),
      defaulted("show_total", &T::show_total),
      defaulted("show_sell", &T::show_sell),
      defaulted("show_buy", &T::show_buy),
      defaulted("show_delta", &T::show_delta));
};

template <>
struct qv::json::Record<qv::domain::FootprintRowScaling> {
  using T = qv::domain::FootprintRowScaling;
  static constexpr std::string_view name = "FootprintRowScaling";
  static constexpr auto fields = std::make_tuple(
      defaulted("scaling", &T::scaling),
      defaulted("custom_scale_bars", &T::custom_scale_bars),
      defaulted("row_size", &T::row_size),
      defaulted("ticks_per_row", &T::ticks_per_row),
      defaulted("price_percent", &T::price_percent),
      defaulted("atr_length", &T::atr_length));
};

template <>
struct qv::json::Record<qv::domain::FootprintProfile> {
  using T = qv::domain::FootprintProfile;
  static constexpr std::string_view name = "FootprintProfile";
  static constexpr auto fields = std::make_tuple(
      defaulted("render_profile", &T::render_profile),
      defaulted("profile_type", &T::profile_type),
      defaulted("delta_positive_color", &T::delta_positive_color),
      defaulted("delta_negative_color", &T::delta_negative_color),
      defaulted("volume_color", &T::volume_color),
      defaulted("cell_padding_pct", &T::cell_padding_pct),
      defaulted("bar_width_pct", &T::bar_width_pct),
      defaulted("bar_height_pct", &T::bar_height_pct),
      defaulted("scale_power", &T::scale_power));
};

template <>
struct qv::json::Record<qv::domain::FootprintPOC> {
  using T = qv::domain::FootprintPOC;
  static constexpr std::string_view name = "FootprintPOC";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("line_color", &T::line_color),
      defaulted("line_width", &T::line_width),
      defaulted("label_color", &T::label_color),
      defaulted("show_label", &T::show_label),
      defaulted("extend", &T::extend),
      defaulted("poc_type", &T::poc_type),
      defaulted("outline", &T::outline),
      defaulted("line_style", &T::line_style));
};

template <>
struct qv::json::Record<qv::domain::FootprintValueArea> {
  using T = qv::domain::FootprintValueArea;
  static constexpr std::string_view name = "FootprintValueArea";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("percentage", &T::percentage),
      defaulted("fill_color", &T::fill_color),
      defaulted("border_color", &T::border_color),
      defaulted("show_labels", &T::show_labels));
};

template <>
struct qv::json::Record<qv::domain::FootprintImbalance> {
  using T = qv::domain::FootprintImbalance;
  static constexpr std::string_view name = "FootprintImbalance";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("threshold", &T::threshold),
      defaulted("highlight_color", &T::highlight_color),
      defaulted("min_volume", &T::min_volume),
      defaulted("ignore_zeros", &T::ignore_zeros),
      defaulted("ratio_color", &T::ratio_color),
      defaulted("ratio", &T::ratio),
      defaulted("stacked", &T::stacked),
      optional("buy_color", &T::buy_color),
      optional("sell_color", &T::sell_color),
      defaulted("outline", &T::outline),
      defaulted("extend", &T::extend),
      defaulted("line_style", &T::line_style));
};

template <>
struct qv::json::Record<qv::domain::FootprintZeroPrints> {
  using T = qv::domain::FootprintZeroPrints;
  static constexpr std::string_view name = "FootprintZeroPrints";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("min_stacked", &T::min_stacked),
      defaulted("sell_zero_color", &T::sell_zero_color),
      defaulted("buy_zero_color", &T::buy_zero_color),
      defaulted("opacity_pct", &T::opacity_pct),
      defaulted("bubble_size", &T::bubble_size));
};

template <>
struct qv::json::Record<qv::domain::FootprintAbsorption> {
  using T = qv::domain::FootprintAbsorption;
  static constexpr std::string_view name = "FootprintAbsorption";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("extreme_rows", &T::extreme_rows),
      defaulted("min_share_pct", &T::min_share_pct),
      defaulted("buy_color", &T::buy_color),
      defaulted("sell_color", &T::sell_color),
      defaulted("opacity_pct", &T::opacity_pct),
      defaulted("bubble_size", &T::bubble_size));
};

template <>
struct qv::json::Record<qv::domain::FootprintBarSummaryCfg> {
  using T = qv::domain::FootprintBarSummaryCfg;
  static constexpr std::string_view name = "FootprintBarSummaryCfg";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("show_volume", &T::show_volume),
      defaulted("show_delta", &T::show_delta),
      defaulted("show_poc_label", &T::show_poc_label),
      defaulted("show_value_area", &T::show_value_area),
      defaulted("font_size", &T::font_size));
};

template <>
struct qv::json::Record<qv::domain::FootprintColors> {
  using T = qv::domain::FootprintColors;
  static constexpr std::string_view name = "FootprintColors";
  static constexpr auto fields = std::make_tuple(
      defaulted("bid_color", &T::bid_color),
      defaulted("ask_color", &T::ask_color),
      defaulted("delta_positive_color", &T::delta_positive_color),
      defaulted("delta_negative_color", &T::delta_negative_color),
      defaulted("bid_text_color", &T::bid_text_color),
      defaulted("ask_text_color", &T::ask_text_color),
      defaulted("candle_up_color", &T::candle_up_color),
      defaulted("candle_down_color", &T::candle_down_color),
      defaulted("candle_up_fill", &T::candle_up_fill),
      defaulted("candle_down_fill", &T::candle_down_fill),
      defaulted("grid_color", &T::grid_color),
      defaulted("auto_text_color", &T::auto_text_color),
      defaulted("text_color", &T::text_color),
      defaulted("background_color", &T::background_color));
};

template <>
struct qv::json::Record<qv::domain::FootprintCandles> {
  using T = qv::domain::FootprintCandles;
  static constexpr std::string_view name = "FootprintCandles";
  static constexpr auto fields = std::make_tuple(
      defaulted("show", &T::show),
      defaulted("body_opacity", &T::body_opacity),
      defaulted("wick_width", &T::wick_width),
      defaulted("border_width", &T::border_width),
      defaulted("hollow_up", &T::hollow_up),
      defaulted("hollow_down", &T::hollow_down),
      defaulted("hollow", &T::hollow));
};

template <>
struct qv::json::Record<qv::domain::FootprintAggregate> {
  using T = qv::domain::FootprintAggregate;
  static constexpr std::string_view name = "FootprintAggregate";
  static constexpr auto fields = std::make_tuple(
      defaulted("aggregation_mode", &T::aggregation_mode),
      defaulted("combine_threshold", &T::combine_threshold),
      defaulted("merge_small_rows", &T::merge_small_rows),
      defaulted("row_tick_pad", &T::row_tick_pad),
      defaulted("skip_empty_rows", &T::skip_empty_rows));
};

template <>
struct qv::json::Record<qv::domain::FootprintSettings> {
  using T = qv::domain::FootprintSettings;
  static constexpr std::string_view name = "FootprintSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("price_marker", &T::price_marker),
      defaulted("display", &T::display),
      defaulted("header", &T::header),
      defaulted("row_scaling", &T::row_scaling),
      defaulted("profile", &T::profile),
      defaulted("poc", &T::poc),
      defaulted("value_area", &T::value_area),
      defaulted("imbalance", &T::imbalance),
      defaulted("zero_prints", &T::zero_prints),
      defaulted("absorption", &T::absorption),
      defaulted("summary", &T::summary),
      defaulted("colors", &T::colors),
      defaulted("candles", &T::candles),
      defaulted("aggregate", &T::aggregate));
};
template <>
struct qv::json::Record<qv::domain::FootprintKind> {
  using T = qv::domain::FootprintKind;
  static constexpr std::string_view name = "Footprint";
  static constexpr auto fields =
      std::make_tuple(required("clusters", &T::clusters), defaulted("scaling", &T::scaling),
                      required("studies", &T::studies), defaulted("settings", &T::settings));
};
template <>
struct qv::json::Variant<qv::domain::KlineChartKind> {
  static constexpr std::string_view name = "KlineChartKind";
  static constexpr auto alternatives = std::make_tuple(unit("Candles"), struct_variant("Footprint"));
};
template <>
struct qv::json::Record<qv::domain::kline::Config> {
  using T = qv::domain::kline::Config;
  static constexpr std::string_view name = "Config";
  static constexpr auto fields =
      std::make_tuple(defaulted("data_labels_always_visible", &T::data_labels_always_visible),
                                                 defaulted("show_footprint_summary", &T::show_footprint_summary));
};
