// Instrument information: tick and size exponents, the instrument class,
// category tags from the built-in taxonomy, and the trading rules of a
// Lighter perpetual.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/enum.hpp"
#include "base/json/record.hpp"
#include "market/decimal.hpp"
#include "market/price.hpp"
#include "market/ticker.hpp"
#include "market/variant_member.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace qv::market {

enum class TradFiKind : std::uint8_t { Metals, Energy, Forex, Stocks, Etf, Other };

// Crypto, or a traditional instrument of some kind. One byte: the kind's
// value for TradFi, 6 for Crypto.
struct InstrumentClass {
  struct Crypto {
    friend constexpr bool operator==(const Crypto&, const Crypto&) = default;
  };
  std::variant<Crypto, TradFiKind> value{Crypto{}};

  static InstrumentClass crypto() { return InstrumentClass{Crypto{}}; }
  static InstrumentClass tradfi(TradFiKind k) { return InstrumentClass{k}; }
  std::optional<TradFiKind> tradfi_kind() const {
    if (auto* k = std::get_if<TradFiKind>(&value)) return *k;
    return std::nullopt;
  }
  std::uint8_t to_byte() const;
  static std::optional<InstrumentClass> from_byte(std::uint8_t b);
  // "Crypto" or "TradFi(Metals)".
  std::string debug_string() const;
  friend bool operator==(const InstrumentClass&, const InstrumentClass&) = default;
};

// Category bits.
struct InstrumentTags {
  static constexpr std::uint32_t kMajor = 0x1, kDefi = 0x2, kStocks = 0x4, kEtfIndex = 0x8, kForex = 0x10,
                                 kCommodities = 0x20, kKrw = 0x40, kPreIpo = 0x80, kCompute = 0x100,
                                 kLayer1 = 0x200, kLayer2 = 0x400, kMeme = 0x800, kAi = 0x1000, kBonds = 0x2000,
                                 kDefault = 0x4000;
  std::uint32_t bits = 0;

  // The class's base tags plus the taxonomy's tags of the symbol's base
  // asset; kDefault when that leaves nothing.
  static InstrumentTags derive(std::string_view symbol, const InstrumentClass& cls);
  // The bit of a taxonomy tag word; 0 for an unknown word.
  static std::uint32_t bit_of_word(std::string_view word);
  // "InstrumentTags(513)".
  std::string debug_string() const;
  friend bool operator==(const InstrumentTags&, const InstrumentTags&) = default;
};

struct LighterPerpetualRules {
  std::uint8_t supported_size_decimals = 0;
  std::uint8_t supported_price_decimals = 0;
  ScaledDecimal min_base_amount;
  ScaledDecimal maker_fee;
  ScaledDecimal taker_fee;
  std::uint32_t default_initial_margin_fraction = 0;
  std::uint32_t min_initial_margin_fraction = 0;
  std::uint32_t maintenance_margin_fraction = 0;
  std::uint32_t closeout_margin_fraction = 0;
  std::int64_t fetched_at_ms = 0;
  std::int64_t version = 0;
  friend bool operator==(const LighterPerpetualRules&, const LighterPerpetualRules&) = default;
};

struct TickerInfo {
  Ticker ticker;
  Power10 min_ticksize;
  Power10 min_qty;
  std::optional<Power10> contract_size;
  InstrumentClass instrument_class;
  InstrumentTags instrument_tags;
  std::optional<std::int64_t> listed_at_ms;
  std::optional<std::uint32_t> venue_market_id;
  std::optional<LighterPerpetualRules> lighter_perpetual_rules;

  // Sizes are converted to exponents within their bounds; class Crypto, tags
  // derived from the symbol.
  static TickerInfo make(const Ticker& ticker, float min_ticksize, float min_qty,
                         std::optional<float> contract_size);
  // "TickerInfo { ticker: ..., min_ticksize: Power10 { power: -2 }, ... }".
  std::string debug_string() const;
  friend bool operator==(const TickerInfo&, const TickerInfo&) = default;
};

// The record used for an instrument the catalog does not know: minimum tick
// 0.01 for BinanceLinear ETHUSDT and 0.1 otherwise, minimum quantity 0.001,
// no contract size.
TickerInfo default_ticker_info(const Ticker& ticker);

// The tick size of each ticker as a number: the known record's min_ticksize,
// or the default record's (0.01 for BinanceLinear ETHUSDT, 0.1 otherwise).
std::unordered_map<Ticker, double> tick_sizes_for_tickers(const std::unordered_set<Ticker>& tickers,
                                                          const std::unordered_map<Ticker, TickerInfo>& known);

}  // namespace qv::market

namespace qv::json {

template <>
struct Enum<qv::market::TradFiKind> {
  static constexpr std::string_view name = "TradFiKind";
  static constexpr std::array<std::string_view, 6> names{"Metals", "Energy", "Forex", "Stocks", "Etf", "Other"};
};

template <>
struct Variant<std::variant<qv::market::InstrumentClass::Crypto, qv::market::TradFiKind>> {
  static constexpr std::string_view name = "InstrumentClass";
  static constexpr auto alternatives = std::make_tuple(unit("Crypto"), newtype("TradFi"));
};

// "Crypto" or {"TradFi": "Metals"}.
template <>
struct Codec<qv::market::InstrumentClass> : VariantMember {};

// The 32-bit value as a number.
template <>
struct Codec<qv::market::InstrumentTags> {
  template <class Src>
  static bool read(Src& s, qv::market::InstrumentTags& out) {
    return read_with<Auto>(s, out.bits);
  }
  template <class W>
  static void write(W& w, qv::market::InstrumentTags v) {
    w.u64(v.bits);
  }
};

template <>
struct Record<qv::market::LighterPerpetualRules> {
  using T = qv::market::LighterPerpetualRules;
  static constexpr std::string_view name = "LighterPerpetualRules";
  static constexpr auto fields = std::make_tuple(
      required("supported_size_decimals", &T::supported_size_decimals),
      required("supported_price_decimals", &T::supported_price_decimals),
      required("min_base_amount", &T::min_base_amount), required("maker_fee", &T::maker_fee),
      required("taker_fee", &T::taker_fee),
      required("default_initial_margin_fraction", &T::default_initial_margin_fraction),
      required("min_initial_margin_fraction", &T::min_initial_margin_fraction),
      required("maintenance_margin_fraction", &T::maintenance_margin_fraction),
      required("closeout_margin_fraction", &T::closeout_margin_fraction),
      required("fetched_at_ms", &T::fetched_at_ms), required("version", &T::version));
};

template <>
struct Record<qv::market::TickerInfo> {
  using T = qv::market::TickerInfo;
  using TickCodec = Power10Within<qv::market::kMinTickPowerMin, qv::market::kMinTickPowerMax>;
  using QtyCodec = Power10Within<qv::market::kMinQtyPowerMin, qv::market::kMinQtyPowerMax>;
  using ContractCodec = Power10Within<qv::market::kContractSizePowerMin, qv::market::kContractSizePowerMax>;
  static constexpr std::string_view name = "TickerInfo";
  static constexpr auto fields = std::make_tuple(
      required("ticker", &T::ticker), required<TickCodec>("min_ticksize", &T::min_ticksize),
      required<QtyCodec>("min_qty", &T::min_qty), optional<ContractCodec>("contract_size", &T::contract_size),
      required("instrument_class", &T::instrument_class), required("instrument_tags", &T::instrument_tags),
      optional("listed_at_ms", &T::listed_at_ms), optional("venue_market_id", &T::venue_market_id),
      optional("lighter_perpetual_rules", &T::lighter_perpetual_rules));
};

}  // namespace qv::json
