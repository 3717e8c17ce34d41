// The overlay indicators and the indicator subplots of a chart presentation,
// with the candle display mode and the enumerations of their fields. These
// are the saved forms; a chart converts them when it restores (limits on
// windows, ratios and depth bands apply there, not here: every value of a
// field's type is read and written back unchanged).
//
// Colours are straight (unmultiplied) RGBA8, as in chart_appearance.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json/json.hpp"
#include "domain/config/chart_appearance.hpp"

namespace qv::domain {

// How the main series is drawn.
enum class ChartPresentationMode : std::uint8_t { Candles, HollowCandles, HeikinAshi, Line, Area };

enum class PresentationIndicatorKind : std::uint8_t {
  Sma, Ema, Vwap, Rvwap, Delta, Bb, Vpvr, Frvp, Tpo, RangeTpo, Vp, Absorption, ObProfile, ObHeatmap
};

enum class PresentationSubplotKind : std::uint8_t {
  Volume, Rate, PxRate, Delta, Cvd, Rsi, Macd, Script, OpenInterest, Funding, Liquidations, Depth
};

enum class PresentationSubplotPlacement : std::uint8_t { Subplot, Main };
enum class PresentationMetricDisplay : std::uint8_t { Line, Histogram, Candlestick };
enum class PresentationValueUnit : std::uint8_t { Usdt, Coin };
enum class PresentationRateMetric : std::uint8_t { VolumePerSecond, DeltaPerSecond, TradesPerSecond };
enum class PresentationPxRateMetric : std::uint8_t { PathTicksPerSecond, NetTicksPerSecond };
enum class PresentationRateNormalization : std::uint8_t { Raw, ZScore, Percentile };
enum class PresentationDepthMarket : std::uint8_t { FollowChart, Perpetual, Spot };

// One overlay indicator on the main plot; every key is required. Periods
// and windows are pointer-width counts ("usize" in errors).
struct PresentationIndicator {
  PresentationIndicatorKind kind = PresentationIndicatorKind::Sma;
  std::uint64_t period = 0;
  Rgba color{0, 0, 0, 0};
  bool visible = false;
  friend bool operator==(const PresentationIndicator&, const PresentationIndicator&);
};

// The measures of the trade-rate and price-rate subplots.
struct PresentationRateSettings {
  PresentationRateMetric rate_metric = PresentationRateMetric::VolumePerSecond;
  PresentationPxRateMetric px_rate_metric = PresentationPxRateMetric::PathTicksPerSecond;
  PresentationRateNormalization normalization = PresentationRateNormalization::Raw;
  std::uint64_t rolling_window = 100;
  bool compare_same_bar_type = true;
  double outlier_threshold = 2.0;
  friend bool operator==(const PresentationRateSettings&, const PresentationRateSettings&);
};

// Six venue switches in a fixed order: Bybit, Binance, Hyperliquid, OKX,
// Lighter and a sixth that no venue uses yet. Read from an array of booleans
// of any length: the first six set the switches, missing ones are off, later
// ones are ignored. Written as six booleans.
struct VenueSwitches {
  std::array<bool, 6> on{true, true, true, true, false, false};
  bool operator==(const VenueSwitches&) const = default;
};

// The sources of the order-book depth subplot.
struct PresentationDepthSettings {
  PresentationDepthMarket market = PresentationDepthMarket::FollowChart;
  bool current_venue_only = true;
  VenueSwitches selected_venues;
  friend bool operator==(const PresentationDepthSettings&, const PresentationDepthSettings&);
};

// One indicator subplot. `kind`, `visible`, `minimized` and `height_ratio`
// are required.
struct PresentationSubplot {
  PresentationSubplotKind kind = PresentationSubplotKind::Volume;
  PresentationSubplotPlacement placement = PresentationSubplotPlacement::Subplot;
  std::uint8_t view_interaction_version = 0;
  std::optional<std::string> script_instance_id;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  float height_ratio = 0.0f;
  float y_scale = 1.0f;
  float y_offset = 0.0f;
  std::uint64_t period = 14;
  Rgba up_color{46, 230, 166, 255};
  Rgba down_color{255, 79, 122, 255};
  Rgba line_color{90, 170, 255, 255};
  std::string title;
  PresentationMetricDisplay metric_display = PresentationMetricDisplay::Line;
  PresentationValueUnit unit = PresentationValueUnit::Usdt;
  PresentationRateSettings rate_settings;
  PresentationDepthSettings depth_settings;
  friend bool operator==(const PresentationSubplot&, const PresentationSubplot&);
};

}  // namespace qv::domain

namespace qv::json {

template <>
struct Codec<qv::domain::VenueSwitches> {
  static bool read(Source& s, qv::domain::VenueSwitches& out) {
    const Kind k = s.peek();
    if (k != Kind::Array) return s.fail_type(k, "a sequence");
    if (!s.begin_array()) return false;
    qv::domain::VenueSwitches v;
    v.on.fill(false);
    for (std::size_t i = 0;; ++i) {
      bool has = false;
      if (!s.next_element(has, i == 0)) return false;
      if (!has) break;
      bool on = false;
      if (!s.read_bool(on)) return false;
      if (i < v.on.size()) v.on[i] = on;
    }
    out = v;
    return true;
  }
  static void write(Writer& w, const qv::domain::VenueSwitches& v) { write_with(w, v.on); }
};

// The text forms, in declaration order (exact, case-sensitive).
#define QV_PRESENTATION_ENUM(Type, ...)                                            \
  template <>                                                                      \
  struct Enum<qv::domain::Type> {                                                  \
    static constexpr std::string_view name = #Type;                                \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
  };

QV_PRESENTATION_ENUM(ChartPresentationMode, "Candles", "HollowCandles", "HeikinAshi", "Line", "Area")
QV_PRESENTATION_ENUM(PresentationSubplotKind, "Volume", "Rate", "PxRate", "Delta", "Cvd", "Rsi", "Macd", "Script",
                     "OpenInterest", "Funding", "Liquidations", "Depth")
QV_PRESENTATION_ENUM(PresentationSubplotPlacement, "subplot", "main")
QV_PRESENTATION_ENUM(PresentationMetricDisplay, "line", "histogram", "candlestick")
QV_PRESENTATION_ENUM(PresentationValueUnit, "usdt", "coin")
QV_PRESENTATION_ENUM(PresentationRateMetric, "volume_per_second", "delta_per_second", "trades_per_second")
QV_PRESENTATION_ENUM(PresentationPxRateMetric, "path_ticks_per_second", "net_ticks_per_second")
QV_PRESENTATION_ENUM(PresentationRateNormalization, "raw", "z_score", "percentile")
QV_PRESENTATION_ENUM(PresentationDepthMarket, "follow_chart", "perpetual", "spot")
#undef QV_PRESENTATION_ENUM

// "SessionVp" is an older name of RangeTpo: read, never written.
template <>
struct Enum<qv::domain::PresentationIndicatorKind> {
  using K = qv::domain::PresentationIndicatorKind;
  static constexpr std::string_view name = "PresentationIndicatorKind";
  static constexpr auto names = std::to_array<std::string_view>({"Sma", "Ema", "Vwap", "Rvwap", "Delta", "Bb",
                                                                 "Vpvr", "Frvp", "Tpo", "RangeTpo", "Vp",
                                                                 "Absorption", "ObProfile", "ObHeatmap"});
  static constexpr std::array<Alias<K>, 1> aliases{Alias<K>{"SessionVp", K::RangeTpo}};
};

template <>
struct Record<qv::domain::PresentationIndicator> {
  using T = qv::domain::PresentationIndicator;
  static constexpr std::string_view name = "PresentationIndicator";
  static constexpr auto fields = std::make_tuple(required("kind", &T::kind), required<Usize>("period", &T::period),
                                                 required("color", &T::color), required("visible", &T::visible));
};

template <>
struct Record<qv::domain::PresentationRateSettings> {
  using T = qv::domain::PresentationRateSettings;
  static constexpr std::string_view name = "PresentationRateSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("rate_metric", &T::rate_metric), defaulted("px_rate_metric", &T::px_rate_metric),
      defaulted("normalization", &T::normalization), defaulted<Usize>("rolling_window", &T::rolling_window),
      defaulted("compare_same_bar_type", &T::compare_same_bar_type),
      defaulted("outlier_threshold", &T::outlier_threshold));
};

template <>
struct Record<qv::domain::PresentationDepthSettings> {
  using T = qv::domain::PresentationDepthSettings;
  static constexpr std::string_view name = "PresentationDepthSettings";
  static constexpr auto fields =
      std::make_tuple(defaulted("market", &T::market), defaulted("current_venue_only", &T::current_venue_only),
                      defaulted("selected_venues", &T::selected_venues));
};

template <>
struct Record<qv::domain::PresentationSubplot> {
  using T = qv::domain::PresentationSubplot;
  static constexpr std::string_view name = "PresentationSubplot";
  static constexpr auto fields = std::make_tuple(
      required("kind", &T::kind), defaulted("placement", &T::placement),
      defaulted("view_interaction_version", &T::view_interaction_version),
      omitted_at_default("script_instance_id", &T::script_instance_id), required("visible", &T::visible),
      required("minimized", &T::minimized), defaulted("maximized", &T::maximized),
      required("height_ratio", &T::height_ratio), defaulted("y_scale", &T::y_scale),
      defaulted("y_offset", &T::y_offset), defaulted<Usize>("period", &T::period), defaulted("up_color", &T::up_color),
      defaulted("down_color", &T::down_color), defaulted("line_color", &T::line_color),
      defaulted("title", &T::title), defaulted("metric_display", &T::metric_display),
      defaulted("unit", &T::unit), defaulted("rate_settings", &T::rate_settings),
      defaulted("depth_settings", &T::depth_settings));
};

}  // namespace qv::json
