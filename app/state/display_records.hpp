// The saved records of the application's own panels: the trade dock, the
// symbol sidebar with its tickers table, the watchlist, and the trade sounds
// ("trade_dock", "sidebar", "watchlist" and "audio_cfg" in saved-state.json).
//
//   TradeDock dock = *json::read<TradeDock>(R"({"open": true})");   // 390 × 420, following the chart
//   std::string text = json::write(dock, json::Style::Pretty);
//
// Every record reads its object or array form with the usual key rules; the
// defaults below are the member initializers. Floats that are not finite are
// written as their field's default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state/app_enums.hpp"
#include "base/json/json.hpp"
#include "market/exchange.hpp"
#include "market/persist_stream.hpp"
#include "market/price.hpp"
#include "market/record_helpers.hpp"
#include "market/ticker.hpp"

namespace qv::app {

// A free-form value a panel remembers as it likes. Null, an empty array and
// an empty object all mean that nothing is remembered: they compare equal
// and such a value is not written.
struct RememberedValue {
  nlohmann::json value;
  bool empty() const { return value.is_null() || ((value.is_array() || value.is_object()) && value.empty()); }
  friend bool operator==(const RememberedValue& a, const RememberedValue& b);
};

struct TradeDock {
  bool open = false;
  bool follow_active_chart = true;
  float width = 390.0f;
  float height = 420.0f;
  RememberedValue panel_ui;  // the trade panel's view state
  friend bool operator==(const TradeDock&, const TradeDock&);
};

// The sidebar's instrument table ("Settings" in files and errors); every key
// is required.
struct TickersTableSettings {
  std::vector<market::Ticker> favorited_tickers;
  bool show_favorites = false;
  market::TickerSortOption selected_sort_option = market::TickerSortOption::VolumeDesc;
  std::vector<market::Venue> selected_exchanges;
  std::vector<market::MarketKind> selected_markets;
  friend bool operator==(const TickersTableSettings&, const TickersTableSettings&) = default;
};

struct Sidebar {
  SidebarPosition position = SidebarPosition::Left;
  std::optional<TickersTableSettings> tickers_table;
  friend bool operator==(const Sidebar&, const Sidebar&) = default;
};

// "crypto/spot", "tradfi/energy", "tradfi/forex", "tradfi/stocks",
// "tradfi/etf", "tradfi/other".
std::vector<std::string> default_picker_collapsed_nodes();

struct Watchlist {
  std::vector<market::WatchlistCategory> categories;
  std::vector<std::string> favorite_symbols;
  float panel_width = 300.0f;
  std::vector<std::string> picker_collapsed_nodes = default_picker_collapsed_nodes();
  std::uint32_t picker_instrument_tags = 0;
  bool picker_new_only = false;

  // No categories, no starred symbols, the defaults above.
  static Watchlist base_default() { return {}; }
  friend bool operator==(const Watchlist&, const Watchlist&);
};

// A trade-sound threshold: a trade count or a quantity.
struct Threshold {
  std::variant<std::uint64_t, market::Qty> value;
  friend bool operator==(const Threshold&, const Threshold&) = default;
};

struct StreamCfg {
  bool enabled = false;
  Threshold threshold;
  friend bool operator==(const StreamCfg&, const StreamCfg&) = default;
};

// The trade sounds. `streams` keeps the instruments in the order read; one
// instrument given twice keeps its last settings.
struct AudioStream {
  std::vector<std::pair<market::Ticker, StreamCfg>> streams;
  std::optional<float> volume;
  friend bool operator==(const AudioStream&, const AudioStream&);
};

namespace detail {
// The ticker-keyed map of StreamCfg: keys "Exchange:Symbol", written with
// the exchange's compact id.
struct StreamsCodec {
  static bool read(json::Source& s, std::vector<std::pair<market::Ticker, StreamCfg>>& out);
  static void write(json::Writer& w, const std::vector<std::pair<market::Ticker, StreamCfg>>& v);
};
// Any number as an f32; anything else is refused (the holder falls back).
struct VolumeCodec {
  static bool read(json::Source& s, std::optional<float>& out);
  static void write(json::Writer& w, const std::optional<float>& v);
};
}  // namespace detail

}  // namespace qv::app

template <>
struct qv::json::Codec<qv::app::RememberedValue> {
  static bool read(Source& s, qv::app::RememberedValue& out) { return read_free(s, out.value); }
  static void write(Writer& w, const qv::app::RememberedValue& v) { write_free(w, v.value); }
};

template <>
struct qv::json::Record<qv::app::TradeDock> {
  using T = qv::app::TradeDock;
  static constexpr std::string_view name = "TradeDock";
  static constexpr auto fields =
      std::make_tuple(defaulted("open", &T::open), defaulted("follow_active_chart", &T::follow_active_chart),
                      defaulted("width", &T::width), defaulted("height", &T::height),
                      omitted_at_default("panel_ui", &T::panel_ui));
};

template <>
struct qv::json::Record<qv::app::TickersTableSettings> {
  using T = qv::app::TickersTableSettings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(
      required("favorited_tickers", &T::favorited_tickers), required("show_favorites", &T::show_favorites),
      required("selected_sort_option", &T::selected_sort_option),
      required("selected_exchanges", &T::selected_exchanges), required("selected_markets", &T::selected_markets));
};

template <>
struct qv::json::Record<qv::app::Sidebar> {
  using T = qv::app::Sidebar;
  static constexpr std::string_view name = "Sidebar";
  static constexpr auto fields =
      std::make_tuple(defaulted("position", &T::position), optional("tickers_table", &T::tickers_table));
};

template <>
struct qv::json::Record<qv::market::WatchlistCategory> {
  using T = qv::market::WatchlistCategory;
  static constexpr std::string_view name = "WatchlistCategory";
  static constexpr auto fields = std::make_tuple(required("name", &T::name), defaulted("symbols", &T::symbols));
};

template <>
struct qv::json::Record<qv::app::Watchlist> {
  using T = qv::app::Watchlist;
  static constexpr std::string_view name = "Watchlist";
  static constexpr auto fields = std::make_tuple(
      defaulted("categories", &T::categories), defaulted("favorite_symbols", &T::favorite_symbols),
      defaulted("panel_width", &T::panel_width), defaulted("picker_collapsed_nodes", &T::picker_collapsed_nodes),
      defaulted("picker_instrument_tags", &T::picker_instrument_tags),
      defaulted("picker_new_only", &T::picker_new_only));
};

template <>
struct qv::json::Variant<std::variant<std::uint64_t, qv::market::Qty>> {
  static constexpr std::string_view name = "Threshold";
  static constexpr auto alternatives = std::make_tuple(newtype("Count"), newtype("Qty"));
};

template <>
struct qv::json::Codec<qv::app::Threshold> {
  static bool read(Source& s, qv::app::Threshold& out) { return read_with<Auto>(s, out.value); }
  static void write(Writer& w, const qv::app::Threshold& v) { write_with<Auto>(w, v.value); }
};

template <>
struct qv::json::Record<qv::app::StreamCfg> {
  using T = qv::app::StreamCfg;
  static constexpr std::string_view name = "StreamCfg";
  static constexpr auto fields = std::make_tuple(required("enabled", &T::enabled), required("threshold", &T::threshold));
};

// Both keys are read from the parsed value and fall back (logged) instead of
// failing: a bad `streams` is no streams, a `volume` that is not a number is
// none.
template <>
struct qv::json::Record<qv::app::AudioStream> {
  using T = qv::app::AudioStream;
  static constexpr std::string_view name = "AudioStream";
  static constexpr auto fields = std::make_tuple(
      tolerant_defaulted<qv::app::detail::StreamsCodec>(
          "streams", &T::streams, +[] { return std::vector<std::pair<qv::market::Ticker, qv::app::StreamCfg>>{}; }),
      tolerant_defaulted<qv::app::detail::VolumeCodec>("volume", &T::volume,
                                                       +[] { return std::optional<float>{}; }));
};
