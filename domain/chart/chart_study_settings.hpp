// The settings of a chart's built-in overlay studies (moving-average levels,
// Bollinger bands, VWAP, rolling VWAP, delta, CVD, volume profile by visible
// range, absorption bubbles, order-book profile and order-book heatmap), with
// their defaults.
//
// Colours are four stored bytes red, green, blue, alpha.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/drawing_tools.hpp"
#include "domain/liquidity_levels.hpp"

namespace qv::domain {

using StudyColor = Rgba;
// A line's colour, dash style and width (value-area extension lines).
using LineStyleSpec = LineSpec;
// One standard-deviation band of the Bollinger and VWAP studies.
using BandLine = VwapBand;

enum class PriceSource : std::uint8_t { Close, Hlc3, Hl2, Ohlc4 };
enum class MaBasis : std::uint8_t { Sma, Ema };
enum class VwapPeriod : std::uint8_t { Day, Week, Month, Quarter, Year };
enum class DeltaDisplayMode : std::uint8_t { Histogram, Candlestick };
enum class CvdDisplayMode : std::uint8_t { Line, Candlestick };
enum class VolumeUnit : std::uint8_t { Usdt, Coin };
enum class FlowSource : std::uint8_t { Kline, Tick };
enum class FlowVenue : std::uint8_t { BinanceSpot, BybitSpot, OkexSpot, BinanceLinear, BybitLinear, OkexLinear };
enum class ProfileVolumeMode : std::uint8_t { Volume, Delta, Combined };
enum class VpvrDisplayMode : std::uint8_t { Filled, OutlineVolume, OutlineDelta, Outline };
enum class ProfilePlacement : std::uint8_t { Left, Right };
enum class BookSizeUnit : std::uint8_t { Base, Quote };
enum class HeatmapRetention : std::uint8_t { M5, M15, H1, H6, H24, D3, D7 };
enum class HeatmapCandleMode : std::uint8_t { PriceLine, Candles, HollowCandles, HeikinAshi, CloseLine, Hidden };
enum class HeatmapBucket : std::uint8_t { Ms250, Ms500, S1, S2 };
enum class HeatmapTheme : std::uint8_t { PurpleFire, Turbo, Viridis, IceFire };

// Six venue switches in the slot order bybit, binance, hyperliquid, okx,
// lighter, bitget_cfd.
using VenueFlags = std::array<bool, 6>;
inline constexpr VenueFlags kDefaultVenueFlags{true, true, true, true, false, false};

// One moving-average line of the SMA or EMA study.
struct LevelLine {
  std::uint32_t period = 0;
  StudyColor color{};
  std::uint32_t line_width = 2;
  LineStyle line_style = LineStyle::Solid;
  bool visible = true;
  bool operator==(const LevelLine&) const = default;
};

// One line of the rolling VWAP study.
struct RvwapLevel {
  std::uint32_t days = 30;
  StudyColor color{41, 98, 255, 255};
  std::uint32_t line_width = 2;
  LineStyle line_style = LineStyle::Solid;
  bool visible = true;
  bool operator==(const RvwapLevel&) const = default;
};

struct BollMiddle {
  bool visible = true;
  StudyColor color{0, 188, 212, 255};
  LineStyle line_style = LineStyle::Solid;
  std::uint32_t line_width = 2;
  bool operator==(const BollMiddle&) const = default;
};

struct BollSettings {
  std::uint32_t period = 20;
  PriceSource source = PriceSource::Close;
  MaBasis basis_type = MaBasis::Sma;
  BollMiddle middle;
  std::vector<BandLine> bands;
  bool show_labels = true;
  bool operator==(const BollSettings&) const = default;
};

// The VWAP line, its bands and value-area extension (shared in form with
// the anchored VWAP drawing tool).
struct VwapCore {
  StudyColor vwap_color{41, 98, 255, 255};
  std::uint32_t vwap_line_width = 2;
  LineStyle vwap_line_style = LineStyle::Solid;
  std::vector<BandLine> bands;
  VaExtension va_extension;
  bool operator==(const VwapCore&) const = default;
};

struct VwapSettings {
  VwapPeriod period = VwapPeriod::Day;
  PriceSource source = PriceSource::Hlc3;
  std::uint32_t session_open_hour = 8;
  std::uint32_t session_open_minute = 0;
  std::uint64_t render_count = 30;
  VwapCore core;
  bool operator==(const VwapSettings&) const = default;
};

struct RvwapSettings {
  PriceSource source = PriceSource::Hlc3;
  std::vector<RvwapLevel> levels;
  bool operator==(const RvwapSettings&) const = default;
};

struct DeltaSettings {
  DeltaDisplayMode mode = DeltaDisplayMode::Candlestick;
  StudyColor positive_color{38, 166, 154, 255};
  StudyColor negative_color{239, 83, 80, 255};
  VolumeUnit unit = VolumeUnit::Usdt;
  FlowSource source = FlowSource::Tick;
  std::vector<FlowVenue> venues;
  bool show_divergence = true;
  StudyColor bullish_div_color{38, 166, 154, 255};
  StudyColor bearish_div_color{255, 167, 38, 255};
  bool smooth_enabled = false;
  MaBasis smooth_kind = MaBasis::Sma;
  std::uint32_t smooth_period = 5;
  bool operator==(const DeltaSettings&) const = default;
};

struct CvdSettings {
  CvdDisplayMode mode = CvdDisplayMode::Candlestick;
  StudyColor line_color{41, 182, 246, 255};
  StudyColor positive_color{38, 166, 154, 255};
  StudyColor negative_color{239, 83, 80, 255};
  VolumeUnit unit = VolumeUnit::Usdt;
  FlowSource source = FlowSource::Tick;
  std::vector<FlowVenue> venues;
  bool operator==(const CvdSettings&) const = default;
};

struct VpvrSettings {
  ProfileVolumeMode mode = ProfileVolumeMode::Combined;
  VolumeUnit unit = VolumeUnit::Usdt;
  VpvrDisplayMode display_mode = VpvrDisplayMode::Filled;
  ProfilePlacement placement = ProfilePlacement::Right;
  std::uint32_t ticks_per_row = 4;
  StudyColor volume_color{100, 140, 200, 255};
  StudyColor delta_positive_color{38, 166, 154, 255};
  StudyColor delta_negative_color{239, 83, 80, 255};
  StudyColor poc_color{255, 196, 72, 255};
  StudyColor va_color{176, 190, 197, 255};
  float value_area_pct = 70.0f;
  bool show_vah = true;
  bool show_val = true;
  bool show_poc = true;
  bool operator==(const VpvrSettings&) const = default;
};

struct AbsorptionSettings {
  std::uint32_t extreme_rows = 3;
  std::uint8_t min_share_pct = 15;
  StudyColor buy_color{16, 185, 129, 255};
  StudyColor sell_color{234, 88, 12, 255};
  std::uint8_t opacity_pct = 55;
  float bubble_size = 28.0f;
  bool operator==(const AbsorptionSettings&) const = default;
};

struct ObProfileSettings {
  std::uint32_t ticks_per_row = 1;
  float width = 0.16f;
  // The venue selection of older documents, present until replaced.
  std::optional<VenueFlags> legacy_venues = kDefaultVenueFlags;
  VenueFlags perpetual_venues{};
  VenueFlags spot_venues{};
  bool current_venue_only = true;
  BookSizeUnit unit = BookSizeUnit::Quote;
  ProfilePlacement placement = ProfilePlacement::Right;
  bool operator==(const ObProfileSettings&) const = default;
};

// The liquidity-levels options of the order-book heatmap study.
using BookDisplaySettings = liquidity::Settings;

// The heatmap settings as the order-book heatmap study starts them (they
// differ from a heatmap pane's own starting values).
struct ObHeatmapSettings {
  double min_order_qty = 0.0;
  double floor = 0.0;
  double min_bound = 27.0;
  double max_bound = 269.0;
  double ceiling = 539.0;
  BookDisplaySettings liquidity;
  std::uint32_t group_ticks = 1;
  float intensity = 1.05f;
  float opacity = 0.36f;
  float noise_filter = 0.0f;
  HeatmapRetention retention = HeatmapRetention::D7;
  HeatmapCandleMode candle_mode = HeatmapCandleMode::Hidden;
  HeatmapBucket bucket = HeatmapBucket::Ms500;
  HeatmapTheme theme = HeatmapTheme::Viridis;
  VenueFlags venues = kDefaultVenueFlags;
  bool show_heatmap = true;
  bool show_price_trace = false;
  bool show_trades = false;
  bool quote_values = false;
  bool auto_scale = true;
  bool fit_full_book = false;
  bool current_venue_only = true;
  bool operator==(const ObHeatmapSettings&) const = default;
};

struct ChartStudySettings {
  std::vector<LevelLine> sma;
  std::vector<LevelLine> ema;
  BollSettings boll;
  VwapSettings vwap;
  RvwapSettings rvwap;
  DeltaSettings delta;
  CvdSettings cvd;
  VpvrSettings vpvr;
  AbsorptionSettings absorption;
  ObProfileSettings ob_profile;
  ObHeatmapSettings ob_heatmap;
  bool operator==(const ChartStudySettings&) const = default;
};

// The default study settings of a new chart; the level and band lists are
// freshly built each call.
ChartStudySettings chart_study_settings_default();

// The default typed indicator configuration of a chart.
ChartStudySettings indicator_settings_default();

}  // namespace qv::domain
