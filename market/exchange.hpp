// Exchanges: a venue together with one of its markets, in one byte.
//
// Three text forms: the variant name ("OkexLinear", the JSON form), the
// display text ("OKX Linear") and the compact id ("OKXLinear", the display
// text without spaces, which prefixes ticker texts). Lookups are constant
// tables; only the parsers and exchange_display_string allocate.
#pragma once

#include "base/json/enum.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qv::market {

enum class Venue : std::uint8_t { Bybit, Binance, Hyperliquid, Lighter, Okex, Mexc, BitgetTradFi };

enum class MarketKind : std::uint8_t { Spot, LinearPerps, InversePerps };

enum class Exchange : std::uint8_t {
  BinanceLinear,
  BinanceInverse,
  BinanceSpot,
  BybitLinear,
  BybitInverse,
  BybitSpot,
  HyperliquidLinear,
  HyperliquidSpot,
  LighterLinear,
  LighterSpot,
  OkexLinear,
  OkexInverse,
  OkexSpot,
  MexcLinear,
  MexcInverse,
  MexcSpot,
  BitgetTradFi,
};

inline constexpr std::size_t kExchangeCount = 17;

inline constexpr std::array<Exchange, kExchangeCount> kAllExchanges = [] {
  std::array<Exchange, kExchangeCount> all{};
  for (std::size_t i = 0; i < kExchangeCount; ++i) all[i] = static_cast<Exchange>(i);
  return all;
}();

namespace detail {
struct ExchangeRow {
  Venue venue;
  MarketKind kind;
  std::string_view name;
  std::string_view display;
  std::string_view compact;
};
inline constexpr std::array<ExchangeRow, kExchangeCount> kExchangeRows{{
    {Venue::Binance, MarketKind::LinearPerps, "BinanceLinear", "Binance Linear", "BinanceLinear"},
    {Venue::Binance, MarketKind::InversePerps, "BinanceInverse", "Binance Inverse", "BinanceInverse"},
    {Venue::Binance, MarketKind::Spot, "BinanceSpot", "Binance Spot", "BinanceSpot"},
    {Venue::Bybit, MarketKind::LinearPerps, "BybitLinear", "Bybit Linear", "BybitLinear"},
    {Venue::Bybit, MarketKind::InversePerps, "BybitInverse", "Bybit Inverse", "BybitInverse"},
    {Venue::Bybit, MarketKind::Spot, "BybitSpot", "Bybit Spot", "BybitSpot"},
    {Venue::Hyperliquid, MarketKind::LinearPerps, "HyperliquidLinear", "Hyperliquid Linear", "HyperliquidLinear"},
    {Venue::Hyperliquid, MarketKind::Spot, "HyperliquidSpot", "Hyperliquid Spot", "HyperliquidSpot"},
    {Venue::Lighter, MarketKind::LinearPerps, "LighterLinear", "Lighter Linear", "LighterLinear"},
    {Venue::Lighter, MarketKind::Spot, "LighterSpot", "Lighter Spot", "LighterSpot"},
    {Venue::Okex, MarketKind::LinearPerps, "OkexLinear", "OKX Linear", "OKXLinear"},
    {Venue::Okex, MarketKind::InversePerps, "OkexInverse", "OKX Inverse", "OKXInverse"},
    {Venue::Okex, MarketKind::Spot, "OkexSpot", "OKX Spot", "OKXSpot"},
    {Venue::Mexc, MarketKind::LinearPerps, "MexcLinear", "MEXC Linear", "MEXCLinear"},
    {Venue::Mexc, MarketKind::InversePerps, "MexcInverse", "MEXC Inverse", "MEXCInverse"},
    {Venue::Mexc, MarketKind::Spot, "MexcSpot", "MEXC Spot", "MEXCSpot"},
    {Venue::BitgetTradFi, MarketKind::Spot, "BitgetTradFi", "Bitget CFD Spot", "BitgetCFDSpot"},
}};
// An out-of-range byte is a broken invariant.
const ExchangeRow& exchange_row(Exchange e);
}  // namespace detail

inline Venue venue(Exchange e) { return detail::exchange_row(e).venue; }
inline MarketKind market_kind(Exchange e) { return detail::exchange_row(e).kind; }

// "Bybit", "Binance", "Hyperliquid", "Lighter", "OKX", "MEXC", "Bitget CFD".
std::string_view display_name(Venue v);
// "Spot", "Linear", "Inverse".
std::string_view display_name(MarketKind k);
// The variant name ("LinearPerps"): the debug form.
std::string_view debug_name(MarketKind k);
std::string_view debug_name(Venue v);
std::string_view debug_name(Exchange e);

// The display text: "OKX Linear".
inline std::string_view to_string(Exchange e) { return detail::exchange_row(e).display; }
// The compact id: "OKXLinear".
inline std::string_view compact_id(Exchange e) { return detail::exchange_row(e).compact; }
// The compact id as a new string.
std::string exchange_display_string(Exchange e);

// True for the exchanges served by adapters of our own (values below 13).
constexpr bool has_adapter(Exchange e) { return static_cast<std::uint8_t>(e) < 13; }

// Parsers; failures carry their English text.
std::expected<Venue, std::string> venue_from_str(std::string_view text);
std::expected<MarketKind, std::string> market_kind_from_str(std::string_view text);
// A display text ("okex   spot").
std::expected<Exchange, std::string> exchange_from_parts(std::string_view text);
// A display text or a compact id; the parser every other reader uses.
std::expected<Exchange, std::string> exchange_from_str(std::string_view text);

}  // namespace qv::market

template <>
struct qv::json::Enum<qv::market::Exchange> {
  static constexpr std::string_view name = "Exchange";
  static constexpr std::array<std::string_view, qv::market::kExchangeCount> names = [] {
    std::array<std::string_view, qv::market::kExchangeCount> n{};
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = qv::market::detail::kExchangeRows[i].name;
    return n;
  }();
};

template <>
struct qv::json::Enum<qv::market::MarketKind> {
  static constexpr std::string_view name = "MarketKind";
  static constexpr std::array<std::string_view, 3> names{"Spot", "LinearPerps", "InversePerps"};
};

template <>
struct qv::json::Enum<qv::market::Venue> {
  static constexpr std::string_view name = "Venue";
  static constexpr std::array<std::string_view, 7> names{"Bybit", "Binance", "Hyperliquid", "Lighter",
                                                         "Okex",  "Mexc",    "BitgetTradFi"};
};

template <>
struct fmt::formatter<qv::market::Exchange> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(qv::market::Exchange e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::market::to_string(e), ctx);
  }
};
