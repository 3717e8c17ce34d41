// The overlay indicators and the indicator subplots of a chart, with the
// candle display mode. These are the saved forms; a chart keeps them in
// memory unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/chart/chart_plot_appearance.hpp"
#include "base/json/json.hpp"

namespace qv::app {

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

// One overlay indicator on the main plot; every key is required.
struct PresentationIndicator {
  PresentationIndicatorKind kind = PresentationIndicatorKind::Sma;
  std::uint64_t period = 0;
  Rgba color{0, 0, 0, 0};
  bool visible = false;
  bool operator==(const PresentationIndicator&) const = default;
};

// The measures of the trade-rate and price-rate subplots.
struct PresentationRateSettings {
  PresentationRateMetric rate_metric = PresentationRateMetric::VolumePerSecond;
  PresentationPxRateMetric px_rate_metric = PresentationPxRateMetric::PathTicksPerSecond;
  PresentationRateNormalization normalization = PresentationRateNormalization::Raw;
  std::uint64_t rolling_window = 100;
  bool compare_same_bar_type = true;
  double outlier_threshold = 2.0;
  bool operator==(const PresentationRateSettings&) const = default;
};

// Six venue switches in a fixed order. Read from an array of booleans of any
// length: the first six set the switches, missing ones are off, later ones
// are ignored. Written as six booleans.
struct VenueSwitches {
  std::array<bool, 6> on{true, true, true, true, false, false};
  bool operator==(const VenueSwitches&) const = default;
};

// The sources of the order-book depth subplot.
struct PresentationDepthSettings {
  PresentationDepthMarket market = PresentationDepthMarket::FollowChart;
  bool current_venue_only = true;
  VenueSwitches selected_venues;
  bool operator==(const PresentationDepthSettings&) const = default;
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
  bool operator==(const PresentationSubplot&) const = default;
};

namespace detail {
// One element of the venue switch array (a plain bool, kept apart from
// std::vector<bool>'s proxy references).
struct VenueFlag {
  bool on = false;
};
}  // namespace detail

}  // namespace qv::app

namespace qv::json {


template <>
struct Codec<qv::app::detail::VenueFlag> {
  template <class Src>
  static bool read(Src& s, qv::app::detail::VenueFlag& out) {
    return read_with(s, out.on);
  }
  template <class W>
  static void write(W& w, const qv::app::detail::VenueFlag& v) {
    write_with(w, v.on);
  }
};

template <>
struct Codec<qv::app::VenueSwitches> {
  template <class Src>
  static bool read(Src& s, qv::app::VenueSwitches& out) {
    std::vector<qv::app::detail::VenueFlag> items;
    if (!read_with(s, items)) return false;
    qv::app::VenueSwitches v;
    for (std::size_t i = 0; i < v.on.size(); ++i) v.on[i] = i < items.size() && items[i].on;
    out = v;
    return true;
  }
  template <class W>
  static void write(W& w, const qv::app::VenueSwitches& v) {
    write_with(w, v.on);
  }
};

#define QV_APP_CHART_ENUM(Type, ...)                    \
  template <>                                           \
  struct Enum<qv::app::Type> {                          \
    static constexpr std::string_view name = #Type;     \
    static constexpr std::array names{__VA_ARGS__};     \
  };

QV_APP_CHART_ENUM(ChartPresentationMode, std::string_view{"Candles"}, std::string_view{"HollowCandles"}, std::string_view{"HeikinAshi"}, std::string_view{"Line"},
                  std::string_view{"Area"})
QV_APP_CHART_ENUM(PresentationSubplotKind, std::string_view{"Volume"}, std::string_view{"Rate"}, std::string_view{"PxRate"}, std::string_view{"Delta"}, std::string_view{"Cvd"},
                  std::string_view{"Rsi"}, std::string_view{"Macd"}, std::string_view{"Script"}, std::string_view{"OpenInterest"}, std::string_view{"Funding"}, std::string_view{"Liquidations"},
                  std::string_view{"Depth"})
QV_APP_CHART_ENUM(PresentationSubplotPlacement, std::string_view{"subplot"}, std::string_view{"main"})
QV_APP_CHART_ENUM(PresentationMetricDisplay, std::string_view{"line"}, std::string_view{"histogram"}, std::string_view{"candlestick"})
QV_APP_CHART_ENUM(PresentationValueUnit, std::string_view{"usdt"}, std::string_view{"coin"})
QV_APP_CHART_ENUM(PresentationRateMetric, std::string_view{"volume_per_second"}, std::string_view{"delta_per_second"},
                  std::string_view{"trades_per_second"})
QV_APP_CHART_ENUM(PresentationPxRateMetric, std::string_view{"path_ticks_per_second"}, std::string_view{"net_ticks_per_second"})
QV_APP_CHART_ENUM(PresentationRateNormalization, std::string_view{"raw"}, std::string_view{"z_score"}, std::string_view{"percentile"})
QV_APP_CHART_ENUM(PresentationDepthMarket, std::string_view{"follow_chart"}, std::string_view{"perpetual"}, std::string_view{"spot"})
#undef QV_APP_CHART_ENUM

// "SessionVp" is an older name of RangeTpo, read only.
template <>
struct Enum<qv::app::PresentationIndicatorKind> {
  using K = qv::app::PresentationIndicatorKind;
  static constexpr std::string_view name = "PresentationIndicatorKind";
  static constexpr std::array names{std::string_view{"Sma"},      std::string_view{"Ema"}, std::string_view{"Vwap"},       std::string_view{"Rvwap"},     std::string_view{"Delta"},
                                    std::string_view{"Bb"},       std::string_view{"Vpvr"}, std::string_view{"Frvp"},      std::string_view{"Tpo"},       std::string_view{"RangeTpo"},
                                    std::string_view{"Vp"},       std::string_view{"Absorption"}, std::string_view{"ObProfile"}, std::string_view{"ObHeatmap"}};
  static constexpr std::array<Alias<K>, 1> aliases{Alias<K>{"SessionVp", K::RangeTpo}};
};

template <>
struct Record<qv::app::PresentationIndicator> {
  using T = qv::app::PresentationIndicator;
  static constexpr std::string_view name = "PresentationIndicator";
  static constexpr auto fields = std::make_tuple(required("kind", &T::kind), required("period", &T::period),
                                                 required("color", &T::color), required("visible", &T::visible));
};

template <>
struct Record<qv::app::PresentationRateSettings> {
  using T = qv::app::PresentationRateSettings;
  static constexpr std::string_view name = "PresentationRateSettings";
  static constexpr auto fields = std::make_tuple(
      defaulted("rate_metric", &T::rate_metric), defaulted("px_rate_metric", &T::px_rate_metric),
      defaulted("normalization", &T::normalization), defaulted("rolling_window", &T::rolling_window),
      defaulted("compare_same_bar_type", &T::compare_same_bar_type),
      defaulted("outlier_threshold", &T::outlier_threshold));
};

template <>
struct Record<qv::app::PresentationDepthSettings> {
  using T = qv::app::PresentationDepthSettings;
  static constexpr std::string_view name = "PresentationDepthSettings";
  static constexpr auto fields =
      std::make_tuple(defaulted("market", &T::market), defaulted("current_venue_only", &T::current_venue_only),
                      defaulted("selected_venues", &T::selected_venues));
};

template <>
struct Record<qv::app::PresentationSubplot> {
  using T = qv::app::PresentationSubplot;
  static constexpr std::string_view name = "PresentationSubplot";
  static constexpr auto fields = std::make_tuple(
      required("kind", &T::kind), defaulted("placement", &T::placement),
      defaulted("view_interaction_version", &T::view_interaction_version),
      omitted_at_default("script_instance_id", &T::script_instance_id), required("visible", &T::visible),
      required("minimized", &T::minimized), defaulted("maximized", &T::maximized),
      required("height_ratio", &T::height_ratio), defaulted("y_scale", &T::y_scale),
      defaulted("y_offset", &T::y_offset), defaulted("period", &T::period), defaulted("up_color", &T::up_color),
      defaulted("down_color", &T::down_color), defaulted("line_color", &T::line_color),
      defaulted("title", &T::title), defaulted("metric_display", &T::metric_display),
      defaulted("unit", &T::unit), defaulted("rate_settings", &T::rate_settings),
      defaulted("depth_settings", &T::depth_settings));
};

}  // namespace qv::json
