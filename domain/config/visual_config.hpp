// The visual configuration of a pane: the options only one kind of pane has,
// kept in the pane's settings under "visual_config".
//
//   VisualConfig v = heatmap::Config{.trade_size_filter = 1, .order_size_filter = 5};
//   json::write(v);   // {"Heatmap":{"trade_size_filter":1.0,"order_size_filter":5.0,
//                     //   "trade_size_scale":null,"coalescing":null}}
//
// Five records, each named "Config" in read errors ("struct Config"):
//
//   variant        record                  keys (written order)
//   Heatmap        heatmap::Config         trade_size_filter, order_size_filter, trade_size_scale, coalescing
//   TimeAndSales   time_and_sales::Config  trade_size_filter, trade_retention, stacked_bar
//   Kline          kline::Config           data_labels_always_visible, show_footprint_summary
//   Ladder         ladder::Config          show_spread, show_chase_tracker, trade_retention
//   Comparison     comparison::Config      colors, names
//
// A VisualConfig is a one-key object whose value is the record (object or
// array form). `show_chase_tracker` reads any value that is not a boolean as
// false, and `stacked_bar` any unreadable value as none; every other field is
// strict. Floats that are not finite (the filters, the coalescing's number)
// are written as 0, and null there reads as 0.
#pragma once

#include "base/json/finite.hpp"
#include "base/json/json.hpp"
#include "base/numbers.hpp"
#include "domain/config/time_and_sales_config.hpp"
#include "domain/config/footprint_settings.hpp"
#include "domain/theme.hpp"
#include "market/ticker.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qv::domain {

// How neighbouring trades of the heatmap are merged, with the merge's
// parameter.
namespace coalesce {
struct First {
  float value = 0;
  friend bool operator==(First a, First b) { return nan_equal(a.value, b.value); }
};
struct Average {
  float value = 0;
  friend bool operator==(Average a, Average b) { return nan_equal(a.value, b.value); }
};
struct Max {
  float value = 0;
  friend bool operator==(Max a, Max b) { return nan_equal(a.value, b.value); }
};
}  // namespace coalesce
using CoalesceKind = std::variant<coalesce::First, coalesce::Average, coalesce::Max>;

namespace heatmap {
struct Config {
  float trade_size_filter = 0;
  float order_size_filter = 0;
  std::optional<std::int32_t> trade_size_scale;
  std::optional<CoalesceKind> coalescing;
  friend bool operator==(const Config& a, const Config& b) {
    return nan_equal(a.trade_size_filter, b.trade_size_filter) &&
           nan_equal(a.order_size_filter, b.order_size_filter) && a.trade_size_scale == b.trade_size_scale &&
           a.coalescing == b.coalescing;
  }
};
}  // namespace heatmap

namespace ladder {
struct Config {
  bool show_spread = false;
  bool show_chase_tracker = false;
  SecsNanos trade_retention{};
  friend bool operator==(const Config&, const Config&) = default;
};
}  // namespace ladder

namespace comparison {
struct Config {
  // Line colour and display name of each compared instrument, in the given
  // order (a ticker may appear twice).
  std::vector<std::pair<market::Ticker, Color>> colors;
  std::vector<std::pair<market::Ticker, std::string>> names;
  friend bool operator==(const Config&, const Config&) = default;
};
}  // namespace comparison

using VisualConfig =
    std::variant<heatmap::Config, time_and_sales::Config, kline::Config, ladder::Config, comparison::Config>;

namespace detail {
// The float of a coalescing variant (one that is not finite is written as 0).
template <class V>
struct CoalesceValue {
  template <class Src>
  static bool read(Src& s, V& out) {
    return json::read_with<json::FiniteFloat<0.0f>>(s, out.value);
  }
  template <class W>
  static void write(W& w, const V& v) {
    json::write_with<json::FiniteFloat<0.0f>>(w, v.value);
  }
};
// A ticker as its text "Exchange:Symbol" only (no older record form).
struct ExchangeTickerText {
  template <class Src>
  static bool read(Src& s, market::Ticker& out) {
    market::ExchangeTicker t;
    if (!json::read_with<json::Auto>(s, t)) return false;
    out = t.ticker;
    return true;
  }
  template <class W>
  static void write(W& w, const market::Ticker& t) {
    json::write_with<json::Auto>(w, t);
  }
};
}  // namespace detail

}  // namespace qv::domain

template <>
struct qv::json::Variant<qv::domain::CoalesceKind> {
  static constexpr std::string_view name = "CoalesceKind";
  static constexpr auto alternatives =
      std::make_tuple(newtype<qv::domain::detail::CoalesceValue<qv::domain::coalesce::First>>("First"),
                      newtype<qv::domain::detail::CoalesceValue<qv::domain::coalesce::Average>>("Average"),
                      newtype<qv::domain::detail::CoalesceValue<qv::domain::coalesce::Max>>("Max"));
};

template <>
struct qv::json::Record<qv::domain::heatmap::Config> {
  using T = qv::domain::heatmap::Config;
  static constexpr std::string_view name = "Config";
  static constexpr auto fields =
      std::make_tuple(required<FiniteFloat<0.0f>>("trade_size_filter", &T::trade_size_filter),
                      required<FiniteFloat<0.0f>>("order_size_filter", &T::order_size_filter),
                      nullable("trade_size_scale", &T::trade_size_scale),
                      nullable("coalescing", &T::coalescing));
};

template <>
struct qv::json::Record<qv::domain::ladder::Config> {
  using T = qv::domain::ladder::Config;
  static constexpr std::string_view name = "Config";
  static constexpr auto fields = std::make_tuple(
      required("show_spread", &T::show_spread),
      // Anything but a boolean (null, 1, "true") is false.
      tolerant_defaulted("show_chase_tracker", &T::show_chase_tracker, false),
      required<qv::json::DurationOf>("trade_retention", &T::trade_retention));
};

template <>
struct qv::json::Record<qv::domain::comparison::Config> {
  using T = qv::domain::comparison::Config;
  static constexpr std::string_view name = "Config";
  static constexpr auto fields = std::make_tuple(
      required<ListOf<TupleOf<qv::domain::detail::ExchangeTickerText, Auto>>>("colors", &T::colors),
      required<ListOf<TupleOf<qv::domain::detail::ExchangeTickerText, Auto>>>("names", &T::names));
};

template <>
struct qv::json::Variant<qv::domain::VisualConfig> {
  static constexpr std::string_view name = "VisualConfig";
  static constexpr auto alternatives = std::make_tuple(newtype("Heatmap"), newtype("TimeAndSales"), newtype("Kline"),
                                                       newtype("Ladder"), newtype("Comparison"));
};
