// Display settings of the time-and-sales pane (its visual configuration):
// the trade-size filter, how long trades are kept, and the optional stacked
// bar. A filter that is not finite is written as 0 and null reads as 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

#include "base/json/finite.hpp"
#include "base/json/glue.hpp"
#include "base/json/json.hpp"
#include "base/numbers.hpp"

namespace qv::domain {

// Whole seconds and the nanoseconds below them; read and written as a
// `Duration` (json::DurationOf): other keys are refused, nanoseconds of 10^9
// or more carry into the seconds.
struct SecsNanos {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;
  bool operator==(const SecsNanos&) const = default;
};

enum class StackedBarRatio : std::uint8_t { Count, Volume, AverageSize };

namespace stacked_bar {
struct Compact {
  StackedBarRatio ratio = StackedBarRatio::Count;
  bool operator==(const Compact&) const = default;
};
struct Full {
  StackedBarRatio ratio = StackedBarRatio::Count;
  bool operator==(const Full&) const = default;
};
}  // namespace stacked_bar
using StackedBar = std::variant<stacked_bar::Compact, stacked_bar::Full>;

namespace time_and_sales {
struct Config {
  float trade_size_filter = 0.0f;
  SecsNanos trade_retention{120, 0};
  std::optional<StackedBar> stacked_bar;
  friend bool operator==(const Config& a, const Config& b) {
    return nan_equal(a.trade_size_filter, b.trade_size_filter) && a.trade_retention == b.trade_retention &&
           a.stacked_bar == b.stacked_bar;
  }
};
}  // namespace time_and_sales

namespace detail {
// One ratio as the payload of a layout.
template <class Layout>
struct RatioOf {
  template <class Src>
  static bool read(Src& s, Layout& out) {
    return json::read_with<json::Auto>(s, out.ratio);
  }
  template <class W>
  static void write(W& w, const Layout& v) {
    json::write_with<json::Auto>(w, v.ratio);
  }
};
}  // namespace detail

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::StackedBarRatio> {
  static constexpr std::string_view name = "StackedBarRatio";
  static constexpr std::array<std::string_view, 3> names{"Count", "Volume", "AverageSize"};
};
template <>
struct qv::json::Variant<qv::domain::StackedBar> {
  static constexpr std::string_view name = "StackedBar";
  static constexpr auto alternatives =
      std::make_tuple(newtype<qv::domain::detail::RatioOf<qv::domain::stacked_bar::Compact>>("Compact"),
                      newtype<qv::domain::detail::RatioOf<qv::domain::stacked_bar::Full>>("Full"));
};
template <>
struct qv::json::Record<qv::domain::time_and_sales::Config> {
  using T = qv::domain::time_and_sales::Config;
  static constexpr std::string_view name = "Config";
  static constexpr auto fields = std::make_tuple(
      required<qv::json::FiniteFloat<0.0f>>("trade_size_filter", &T::trade_size_filter),
      defaulted<qv::json::DurationOf>("trade_retention", &T::trade_retention),
      // A stacked bar that cannot be read (an unknown variant, a wrong type)
      // is none rather than a failure of the whole settings record.
      tolerant_defaulted<qv::json::OptionalOf<>>("stacked_bar", &T::stacked_bar,
                                                 std::optional<qv::domain::StackedBar>{}));
};

