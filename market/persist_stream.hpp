// The live streams a chart pane remembers, so that a restored workspace
// subscribes to the same data; and the small saved records read beside them
// (main window geometry, ticker-list sort order, market kinds).
#pragma once

#include "base/json/enum.hpp"
#include "base/json/finite.hpp"
#include "base/json/record.hpp"
#include "base/numbers.hpp"
#include "market/exchange.hpp"
#include "market/ticker.hpp"
#include "market/timeframe.hpp"
#include "market/variant_member.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace qv::market {

struct PersistDepth {
  Ticker ticker;
  StreamTicksize depth_aggr;
  PushFrequency push_freq;
  friend bool operator==(const PersistDepth&, const PersistDepth&) = default;
};

struct PersistKline {
  Ticker ticker;
  Timeframe timeframe = Timeframe::M1;
  friend bool operator==(const PersistKline&, const PersistKline&) = default;
};

struct PersistTrades {
  Ticker ticker;
  friend bool operator==(const PersistTrades&, const PersistTrades&) = default;
};

// Depth and trades of one instrument, with the depth settings (written as
// the same object as a PersistDepth).
struct PersistDepthAndTrades {
  PersistDepth value;
  friend bool operator==(const PersistDepthAndTrades&, const PersistDepthAndTrades&) = default;
};

// {"Kline": {...}}, {"Depth": {...}}, {"Trades": {...}}, {"DepthAndTrades": {...}}.
struct PersistStreamKind {
  std::variant<PersistKline, PersistDepth, PersistTrades, PersistDepthAndTrades> value;
  const Ticker& ticker() const;
  friend bool operator==(const PersistStreamKind&, const PersistStreamKind&) = default;
};

// A window's saved geometry (the main window, a popped-out pane). A value
// that is not finite is written as 0, and null reads as 0.
struct Window {
  float width = 0;
  float height = 0;
  float pos_x = 0;
  float pos_y = 0;
  friend bool operator==(const Window& a, const Window& b) {
    return nan_equal(a.width, b.width) && nan_equal(a.height, b.height) && nan_equal(a.pos_x, b.pos_x) &&
           nan_equal(a.pos_y, b.pos_y);
  }
};

enum class TickerSortOption : std::uint8_t { VolumeAsc, VolumeDesc, ChangeAsc, ChangeDesc };

}  // namespace qv::market

template <>
struct qv::json::Record<qv::market::PersistDepth> {
  using T = qv::market::PersistDepth;
  static constexpr std::string_view name = "PersistDepth";
  // An absent aggregation is Client, an absent push frequency ServerDefault;
  // the array form takes one to three elements.
  static constexpr auto fields = std::make_tuple(required("ticker", &T::ticker), defaulted("depth_aggr", &T::depth_aggr),
                                                 defaulted("push_freq", &T::push_freq));
};

template <>
struct qv::json::Record<qv::market::PersistKline> {
  using T = qv::market::PersistKline;
  static constexpr std::string_view name = "Kline";
  static constexpr auto fields = std::make_tuple(required("ticker", &T::ticker), required("timeframe", &T::timeframe));
};

template <>
struct qv::json::Record<qv::market::PersistTrades> {
  using T = qv::market::PersistTrades;
  static constexpr std::string_view name = "Trades";
  static constexpr auto fields = std::make_tuple(required("ticker", &T::ticker));
};

template <>
struct qv::json::Codec<qv::market::PersistDepthAndTrades> : VariantMember {};

template <>
struct qv::json::Variant<std::variant<qv::market::PersistKline, qv::market::PersistDepth, qv::market::PersistTrades,
                                      qv::market::PersistDepthAndTrades>> {
  static constexpr std::string_view name = "PersistStreamKind";
  static constexpr auto alternatives = std::make_tuple(struct_variant("Kline"), newtype("Depth"),
                                                       struct_variant("Trades"), newtype("DepthAndTrades"));
};

template <>
struct qv::json::Codec<qv::market::PersistStreamKind> : VariantMember {};

template <>
struct qv::json::Record<qv::market::Window> {
  using T = qv::market::Window;
  static constexpr std::string_view name = "Window";
  static constexpr auto fields = std::make_tuple(
      required<FiniteFloat<0.0f>>("width", &T::width), required<FiniteFloat<0.0f>>("height", &T::height),
      required<FiniteFloat<0.0f>>("pos_x", &T::pos_x), required<FiniteFloat<0.0f>>("pos_y", &T::pos_y));
};

template <>
struct qv::json::Enum<qv::market::TickerSortOption> {
  static constexpr std::string_view name = "TickerSortOption";
  static constexpr std::array<std::string_view, 4> names{"VolumeAsc", "VolumeDesc", "ChangeAsc", "ChangeDesc"};
};

