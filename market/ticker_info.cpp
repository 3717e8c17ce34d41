#include "market/ticker_info.hpp"
#include "base/json/record_table.hpp"

#include "base/json/json.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"

#include <map>
#include <mutex>
#include <vector>

namespace qv::market {

namespace {

// The built-in instrument taxonomy: base asset -> tag words.
constexpr std::string_view kTaxonomyDocument = R"({
  "version": 1,
  "symbols": {
    "BTC": ["major", "layer_1"], "ETH": ["major", "layer_1"], "BNB": ["major", "layer_1"],
    "SOL": ["major", "layer_1"], "XRP": ["major", "layer_1"],
    "ADA": ["layer_1"], "AVAX": ["layer_1"], "DOT": ["layer_1"], "SUI": ["layer_1"], "APT": ["layer_1"],
    "TON": ["layer_1"], "HYPE": ["layer_1"],
    "NEAR": ["layer_1", "ai"],
    "ARB": ["layer_2"], "OP": ["layer_2"], "POL": ["layer_2"], "MATIC": ["layer_2"], "STRK": ["layer_2"],
    "ZK": ["layer_2"], "LIT": ["layer_2"],
    "UNI": ["defi"], "AAVE": ["defi"], "MKR": ["defi"], "CRV": ["defi"], "LINK": ["defi"], "SUSHI": ["defi"],
    "COMP": ["defi"], "DYDX": ["defi"], "GMX": ["defi"], "RAY": ["defi"],
    "DOGE": ["meme"], "SHIB": ["meme"], "PEPE": ["meme"], "WIF": ["meme"], "BONK": ["meme"], "FLOKI": ["meme"],
    "TRUMP": ["meme"],
    "FET": ["ai"], "WLD": ["ai"], "VIRTUAL": ["ai"], "AI16Z": ["ai"],
    "TAO": ["ai", "compute"], "RENDER": ["ai", "compute"], "RNDR": ["ai", "compute"],
    "AKT": ["compute"], "IO": ["compute"],
    "SKHYNIX": ["stocks", "krw"], "SAMSUNG": ["stocks", "krw"],
    "OPENAI": ["pre_ipo", "ai"], "ANTHROPIC": ["pre_ipo", "ai"],
    "SPACEX": ["pre_ipo"],
    "SPY": ["etf_index"], "QQQ": ["etf_index"], "DIA": ["etf_index"], "IWM": ["etf_index"],
    "RHSPY": ["etf_index"], "RHQQQ": ["etf_index"],
    "US2Y": ["bonds"], "US5Y": ["bonds"], "US10Y": ["bonds"], "US30Y": ["bonds"]
  }
})";

struct TaxonomyDocument {
  std::uint32_t version = 0;
  std::map<std::string, std::vector<std::string>> symbols;
};

struct TaxonomyEntry {
  std::string symbol;
  std::uint32_t bits;
};

}  // namespace
}  // namespace qv::market

template <>
struct qv::json::Record<qv::market::TaxonomyDocument> {
  using T = qv::market::TaxonomyDocument;
  static constexpr std::string_view name = "Taxonomy";
  static constexpr auto fields = std::make_tuple(required("version", &T::version), required("symbols", &T::symbols));
};

namespace qv::market {

namespace {

const std::vector<TaxonomyEntry>& taxonomy() {
  static std::once_flag once;
  static std::vector<TaxonomyEntry> entries;
  std::call_once(once, [] {
    auto doc = json::read<TaxonomyDocument>(kTaxonomyDocument);
    if (!doc) panic("embedded instrument taxonomy must be valid JSON");
    for (const auto& [symbol, words] : doc->symbols) {
      std::uint32_t bits = 0;
      for (const auto& w : words) bits |= InstrumentTags::bit_of_word(w);
      entries.push_back({ascii_upper(symbol), bits});
    }
  });
  return entries;
}

std::uint32_t class_base_tags(const InstrumentClass& cls) {
  auto kind = cls.tradfi_kind();
  if (!kind) return 0;
  switch (*kind) {
    case TradFiKind::Metals:
    case TradFiKind::Energy:
      return InstrumentTags::kCommodities;
    case TradFiKind::Forex:
      return InstrumentTags::kForex;
    case TradFiKind::Stocks:
      return InstrumentTags::kStocks;
    case TradFiKind::Etf:
      return InstrumentTags::kEtfIndex;
    case TradFiKind::Other:
      return InstrumentTags::kDefault;
  }
  return 0;
}

std::string optional_debug(const auto& v, auto&& show) {
  if (!v) return "None";
  return fmt::format("Some({})", show(*v));
}

std::string scaled_debug(const ScaledDecimal& d) {
  return fmt::format("ScaledDecimal {{ units: {}, scale: {} }}", d.units, d.scale);
}

}  // namespace

std::uint8_t InstrumentClass::to_byte() const {
  if (auto k = tradfi_kind()) return static_cast<std::uint8_t>(*k);
  return 6;
}

std::optional<InstrumentClass> InstrumentClass::from_byte(std::uint8_t b) {
  if (b < 6) return tradfi(static_cast<TradFiKind>(b));
  if (b == 6) return crypto();
  return std::nullopt;
}

std::string InstrumentClass::debug_string() const {
  if (auto k = tradfi_kind()) return fmt::format("TradFi({})", json::EnumCodec<TradFiKind>::text(*k));
  return "Crypto";
}

std::uint32_t InstrumentTags::bit_of_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {"major",   "defi",     "stocks",  "etf_index", "forex",
                                                "commodities", "krw", "pre_ipo", "compute",   "layer_1",
                                                "layer_2", "meme",     "ai",      "bonds"};
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    if (kWords[i] == word) return std::uint32_t{1} << i;
  }
  return 0;
}

InstrumentTags InstrumentTags::derive(std::string_view symbol, const InstrumentClass& cls) {
  std::uint32_t bits = class_base_tags(cls);
  std::string base = ascii_upper(symbol.substr(0, symbol.find('/')));
  std::string_view b = base;
  if (b.size() >= 10 && b.ends_with("-USDT-SWAP")) {
    b.remove_suffix(10);
  } else if (b.ends_with("USDT") || b.ends_with("USDC")) {
    b.remove_suffix(4);
  } else if (b.ends_with("USD")) {
    b.remove_suffix(3);
  }
  for (const auto& e : taxonomy()) {
    if (e.symbol == b) {
      bits |= e.bits;
      break;
    }
  }
  return InstrumentTags{bits == 0 ? kDefault : bits};
}

std::string InstrumentTags::debug_string() const { return fmt::format("InstrumentTags({})", bits); }

TickerInfo TickerInfo::make(const Ticker& ticker, float min_ticksize, float min_qty,
                            std::optional<float> contract_size) {
  TickerInfo info;
  info.ticker = ticker;
  info.min_ticksize = Power10::from_decimal(min_ticksize, kMinTickPowerMin, kMinTickPowerMax);
  info.min_qty = Power10::from_decimal(min_qty, kMinQtyPowerMin, kMinQtyPowerMax);
  if (contract_size) {
    info.contract_size = Power10::from_decimal(*contract_size, kContractSizePowerMin, kContractSizePowerMax);
  }
  info.instrument_class = InstrumentClass::crypto();
  info.instrument_tags = InstrumentTags::derive(ticker.as_str(), info.instrument_class);
  return info;
}

std::string TickerInfo::debug_string() const {
  auto power = [](Power10 p) { return fmt::format("{}", p); };
  auto rules = [](const LighterPerpetualRules& r) {
    return fmt::format(
        "LighterPerpetualRules {{ supported_size_decimals: {}, supported_price_decimals: {}, min_base_amount: {}, "
        "maker_fee: {}, taker_fee: {}, default_initial_margin_fraction: {}, min_initial_margin_fraction: {}, "
        "maintenance_margin_fraction: {}, closeout_margin_fraction: {}, fetched_at_ms: {}, version: {} }}",
        r.supported_size_decimals, r.supported_price_decimals, scaled_debug(r.min_base_amount),
        scaled_debug(r.maker_fee), scaled_debug(r.taker_fee), r.default_initial_margin_fraction,
        r.min_initial_margin_fraction, r.maintenance_margin_fraction, r.closeout_margin_fraction, r.fetched_at_ms,
        r.version);
  };
  auto number = [](auto v) { return fmt::format("{}", v); };
  return fmt::format(
      "TickerInfo {{ ticker: {}, min_ticksize: {}, min_qty: {}, contract_size: {}, instrument_class: {}, "
      "instrument_tags: {}, listed_at_ms: {}, venue_market_id: {}, lighter_perpetual_rules: {} }}",
      ticker.debug_string(), min_ticksize, min_qty, optional_debug(contract_size, power),
      instrument_class.debug_string(), instrument_tags.debug_string(), optional_debug(listed_at_ms, number),
      optional_debug(venue_market_id, number), optional_debug(lighter_perpetual_rules, rules));
}

TickerInfo default_ticker_info(const Ticker& ticker) {
  static const Ticker kEth("ETHUSDT", Exchange::BinanceLinear);
  return TickerInfo::make(ticker, ticker == kEth ? 0.01f : 0.1f, 0.001f, std::nullopt);
}

std::unordered_map<Ticker, double> tick_sizes_for_tickers(const std::unordered_set<Ticker>& tickers,
                                                          const std::unordered_map<Ticker, TickerInfo>& known) {
  std::unordered_map<Ticker, double> out;
  out.reserve(tickers.size());
  for (const auto& t : tickers) {
    Power10 tick;
    if (auto it = known.find(t); it != known.end()) {
      tick = it->second.min_ticksize;
    } else {
      tick = default_ticker_info(t).min_ticksize;
    }
    out[t] = static_cast<double>(tick.to_price_step().units) / static_cast<double>(kPriceUnitsPerOne);
  }
  return out;
}

}  // namespace qv::market

// Record tables.
QV_JSON_RECORD(::qv::market::LighterPerpetualRules);
QV_JSON_RECORD(::qv::market::TickerInfo);
