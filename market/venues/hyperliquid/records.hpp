// Hyperliquid records, read from parsed values (json::read_value<T>) or from
// text (json::read<T>):
//   - the trade of the "trades" channel (json::read_value<std::vector<HyperliquidTrade>>
//     on the parsed message's data);
//   - the order-book snapshot (json::read<HyperliquidDepth>(body) for the info
//     reply; the same declaration reads the "l2Book" data from a parsed message);
//   - the info endpoint's metadata: HyperliquidAssetContext,
//     HyperliquidAssetInfo, HyperliquidSpotMeta with its HyperliquidSpotPair
//     entries;
//   - candles: HyperliquidKline (the ten keys of a candle snapshot row) and
//     HyperliquidStreamKline (the eight keys read from a "candle" message).
// Prices, sizes and volumes are decimal texts; a JSON number there fails.
#pragma once

#include "base/json/json.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::market::hyperliquid {

// Exactly "A" in `side` marks a sell.
struct HyperliquidTrade {
  std::string coin;
  std::string side;
  std::string tid;
  double px = 0;
  double sz = 0;
  std::uint64_t time = 0;
  friend bool operator==(const HyperliquidTrade&, const HyperliquidTrade&) = default;
};

struct HyperliquidLevel {
  double px = 0;
  double sz = 0;
  friend bool operator==(const HyperliquidLevel&, const HyperliquidLevel&) = default;
};

struct HyperliquidDepth {
  std::array<std::vector<HyperliquidLevel>, 2> levels;  // bids, then asks
  std::uint64_t time = 0;
  friend bool operator==(const HyperliquidDepth&, const HyperliquidDepth&) = default;
};

// The market statistics of one asset.
struct HyperliquidAssetContext {
  double day_ntl_vlm = 0;  // daily notional volume, quote currency
  double mark_px = 0;
  double mid_px = 0;
  double prev_day_px = 0;
  friend bool operator==(const HyperliquidAssetContext&, const HyperliquidAssetContext&) = default;
};

// One perpetual asset of the universe, or one spot token.
struct HyperliquidAssetInfo {
  std::string name;
  std::uint32_t sz_decimals = 0;
  std::uint32_t index = 0;
  friend bool operator==(const HyperliquidAssetInfo&, const HyperliquidAssetInfo&) = default;
};

// One spot market: its two token indexes in the order given.
struct HyperliquidSpotPair {
  std::string name;
  std::array<std::uint32_t, 2> tokens{};
  std::uint32_t index = 0;
  friend bool operator==(const HyperliquidSpotPair&, const HyperliquidSpotPair&) = default;
};

struct HyperliquidSpotMeta {
  std::vector<HyperliquidAssetInfo> tokens;
  std::vector<HyperliquidSpotPair> universe;
  friend bool operator==(const HyperliquidSpotMeta&, const HyperliquidSpotMeta&) = default;
};

// One candle of a candle snapshot (all ten keys required).
struct HyperliquidKline {
  std::uint64_t open_time = 0;   // "t", Unix ms
  std::uint64_t close_time = 0;  // "T"
  std::string coin;              // "s"
  std::string interval;          // "i"
  double open = 0;               // "o"
  double high = 0;               // "h"
  double low = 0;                // "l"
  double close = 0;              // "c"
  double volume = 0;             // "v", base units
  std::uint64_t trades = 0;      // "n"
  friend bool operator==(const HyperliquidKline&, const HyperliquidKline&) = default;
};

// The candle of a "candle" message: the eight keys "t", "s", "i", "o", "h",
// "l", "c", "v", all required ("T" and "n" are skipped).
struct HyperliquidStreamKline {
  std::uint64_t open_time = 0;
  std::string coin;
  std::string interval;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
  friend bool operator==(const HyperliquidStreamKline&, const HyperliquidStreamKline&) = default;
};

}  // namespace qv::market::hyperliquid

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidTrade> {
  using T = qv::market::hyperliquid::HyperliquidTrade;
  static constexpr std::string_view name = "HyperliquidTrade";
  static constexpr auto fields = std::make_tuple(required("coin", &T::coin), required("side", &T::side),
                                                 defaulted("tid", &T::tid), required<FloatText>("px", &T::px),
                                                 required<FloatText>("sz", &T::sz), required("time", &T::time));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidLevel> {
  using T = qv::market::hyperliquid::HyperliquidLevel;
  static constexpr std::string_view name = "HyperliquidLevel";
  static constexpr auto fields =
      std::make_tuple(required<FloatText>("px", &T::px), required<FloatText>("sz", &T::sz));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidDepth> {
  using T = qv::market::hyperliquid::HyperliquidDepth;
  static constexpr std::string_view name = "HyperliquidDepth";
  static constexpr auto fields = std::make_tuple(required("levels", &T::levels), required("time", &T::time));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidAssetContext> {
  using T = qv::market::hyperliquid::HyperliquidAssetContext;
  static constexpr std::string_view name = "HyperliquidAssetContext";
  static constexpr auto fields =
      std::make_tuple(required<FloatText>("dayNtlVlm", &T::day_ntl_vlm), required<FloatText>("markPx", &T::mark_px),
                      required<FloatText>("midPx", &T::mid_px), required<FloatText>("prevDayPx", &T::prev_day_px));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidAssetInfo> {
  using T = qv::market::hyperliquid::HyperliquidAssetInfo;
  static constexpr std::string_view name = "HyperliquidAssetInfo";
  static constexpr auto fields = std::make_tuple(required("name", &T::name), required("szDecimals", &T::sz_decimals),
                                                 defaulted("index", &T::index));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidSpotPair> {
  using T = qv::market::hyperliquid::HyperliquidSpotPair;
  static constexpr std::string_view name = "HyperliquidSpotPair";
  static constexpr auto fields =
      std::make_tuple(required("name", &T::name), required("tokens", &T::tokens), required("index", &T::index));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidSpotMeta> {
  using T = qv::market::hyperliquid::HyperliquidSpotMeta;
  static constexpr std::string_view name = "HyperliquidSpotMeta";
  static constexpr auto fields = std::make_tuple(required("tokens", &T::tokens), required("universe", &T::universe));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidKline> {
  using T = qv::market::hyperliquid::HyperliquidKline;
  static constexpr std::string_view name = "HyperliquidKline";
  static constexpr auto fields = std::make_tuple(
      required("t", &T::open_time), required("T", &T::close_time), required("s", &T::coin),
      required("i", &T::interval), required<FloatText>("o", &T::open), required<FloatText>("h", &T::high),
      required<FloatText>("l", &T::low), required<FloatText>("c", &T::close), required<FloatText>("v", &T::volume),
      required("n", &T::trades));
};

template <>
struct qv::json::Record<qv::market::hyperliquid::HyperliquidStreamKline> {
  using T = qv::market::hyperliquid::HyperliquidStreamKline;
  static constexpr std::string_view name = "HyperliquidKline";
  static constexpr auto fields = std::make_tuple(
      required("t", &T::open_time), required("s", &T::coin), required("i", &T::interval),
      required<FloatText>("o", &T::open), required<FloatText>("h", &T::high), required<FloatText>("l", &T::low),
      required<FloatText>("c", &T::close), required<FloatText>("v", &T::volume));
};
