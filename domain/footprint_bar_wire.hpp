// A footprint bar as the shared Core forwards it to isolated windows inside
// its market events: the bar's open time and its price levels, each the
// market server's `WireLevel`. Written compact, every key always present;
// the length of that text is known without writing it.
//
//   SharedFootprintBar bar{1'700'000'000'000, {{-125, 3, 0, 1, 0}}};
//   json::write(bar);            // {"open_ms":1700000000000,"levels":[{"price_units":-125,...}]}
//   json::written_length(bar);   // == json::write(bar).size(), saturating, no text built
#pragma once

#include <cstdint>
#include <vector>

#include "base/json/json.hpp"

namespace qv::domain {

// One price level of a bar: the price as a count of price units, the volume
// bought and sold there, and the number of buy and sell trades.
struct WireLevel {
  std::int64_t price_units = 0;
  std::uint64_t buy_vol = 0;
  std::uint64_t sell_vol = 0;
  std::uint32_t buy_count = 0;
  std::uint32_t sell_count = 0;

  friend bool operator==(const WireLevel&, const WireLevel&) = default;
};

struct SharedFootprintBar {
  std::uint64_t open_ms = 0;      // Unix ms
  std::vector<WireLevel> levels;  // in the bar's own order

  friend bool operator==(const SharedFootprintBar&, const SharedFootprintBar&) = default;
};

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::WireLevel> {
  using T = qv::domain::WireLevel;
  static constexpr std::string_view name = "WireLevel";
  static constexpr auto fields =
      std::make_tuple(required("price_units", &T::price_units), required("buy_vol", &T::buy_vol),
                      required("sell_vol", &T::sell_vol), required("buy_count", &T::buy_count),
                      required("sell_count", &T::sell_count));
};

template <>
struct qv::json::Record<qv::domain::SharedFootprintBar> {
  using T = qv::domain::SharedFootprintBar;
  static constexpr std::string_view name = "SharedFootprintBar";
  static constexpr auto fields = std::make_tuple(required("open_ms", &T::open_ms), required("levels", &T::levels));
};
