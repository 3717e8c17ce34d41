// Tickers: one instrument of one exchange, a fixed 58-byte value.
//
// Equality and hashing use the exchange and the 28 symbol bytes only; the
// display symbol rides along. Text form: "{compact id}:{symbol}" plus
// "|{display}" when a display symbol is set ("OKXLinear:BTC-USDT-SWAP|BTC-PERP").
//
// Two ways to build one: the constructor and with_display panic on a broken
// limit and are meant for literals in code; Ticker::create returns the limit
// as an error and is what every reader of outside text uses.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/enum.hpp"
#include "base/json/record.hpp"
#include "market/exchange.hpp"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qv::market {

inline constexpr std::size_t kTickerSymbolMax = 28;

enum class TickerError : std::uint8_t {
  TooLong,             // "Ticker too long"
  ContainsBar,         // "Ticker cannot contain '|'"
  DisplayTooLong,      // "Display symbol too long"
  DisplayNotAscii,     // "Display symbol must be ASCII"
  DisplayContainsBar,  // "Display symbol cannot contain '|'"
};
std::string_view to_string(TickerError e);

class Ticker {
 public:
  // A BinanceLinear ticker with an empty symbol.
  Ticker() = default;
  // Panics with the TickerError text on a broken limit.
  Ticker(std::string_view symbol, Exchange exchange);
  static Ticker with_display(std::string_view symbol, Exchange exchange, std::optional<std::string_view> display);
  // The same checks in the same order, as an error.
  static std::expected<Ticker, TickerError> create(std::string_view symbol, Exchange exchange,
                                                   std::optional<std::string_view> display = std::nullopt);

  // The symbol text (up to the first zero byte).
  std::string_view as_str() const noexcept { return text_of(symbol_); }
  // The display symbol when set, else the symbol.
  std::string_view display_str() const noexcept { return has_display_ ? text_of(display_) : as_str(); }
  bool has_display() const noexcept { return has_display_; }
  Exchange exchange() const noexcept { return exchange_; }

  // "{compact id}:{symbol}[|{display}]".
  std::string serialize() const;
  // The same text written into `buf` without allocating; its length.
  static constexpr std::size_t kTextMax = 96;
  std::size_t serialize_into(std::array<char, kTextMax>& buf) const noexcept;
  // "Ticker(BinanceLinear:BTCUSDT, LinearPerps)", or with a differing display
  // symbol "Ticker(OKXLinear:BTC-PERP[BTC-USDT-SWAP], LinearPerps)".
  std::string debug_string() const;

  // Reads the text form. Failures: `expected "Exchange:Symbol"`, the
  // exchange parser's text, or a TickerError text.
  static std::expected<Ticker, std::string> from_text(std::string_view text);
  // Free text from users and agents: "SYMBOL" or "Exchange:SYMBOL"; an
  // unknown or missing exchange is BinanceLinear; one exchange prefix left in
  // the symbol is stripped. Symbols over the limits are an error.
  static std::expected<Ticker, TickerError> parse(std::string_view text);
  // Removes one "prefix:" from the symbol when text follows the colon; a
  // prefix naming an exchange also replaces the exchange.
  Ticker strip_exchange_prefix() const;

  // The 28 symbol bytes (zero padded), for hashing and storage.
  const std::array<char, kTickerSymbolMax>& symbol_bytes() const noexcept { return symbol_; }

  friend bool operator==(const Ticker& a, const Ticker& b) noexcept {
    return a.exchange_ == b.exchange_ && a.symbol_ == b.symbol_;
  }

 private:
  static std::string_view text_of(const std::array<char, kTickerSymbolMax>& bytes) noexcept {
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    return {bytes.data(), zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data())
                               : bytes.size()};
  }

  bool has_display_ = false;
  Exchange exchange_ = Exchange::BinanceLinear;
  std::array<char, kTickerSymbolMax> symbol_{};
  std::array<char, kTickerSymbolMax> display_{};
};

static_assert(sizeof(Ticker) == 58);

// FNV-1a over the 28 symbol bytes, then the exchange byte.
std::size_t hash_value(const Ticker& t) noexcept;

// An exchange and a ticker of it, read from "Exchange:Ticker".
struct ExchangeTicker {
  Exchange exchange = Exchange::BinanceLinear;
  Ticker ticker;
  static std::expected<ExchangeTicker, std::string> from_text(std::string_view text);
  friend bool operator==(const ExchangeTicker&, const ExchangeTicker&) = default;
};

namespace detail {
// The older packed record of saved state: six bits a character.
struct OldTicker {
  std::array<std::uint64_t, 2> data{};
  std::uint8_t len = 0;
  std::string exchange;
};
using TickerDe = std::variant<std::string, OldTicker>;
std::expected<Ticker, std::string> ticker_from_de(const TickerDe& de);
}  // namespace detail

}  // namespace qv::market

template <>
struct std::hash<qv::market::Ticker> {
  std::size_t operator()(const qv::market::Ticker& t) const noexcept { return qv::market::hash_value(t); }
};

template <>
struct qv::json::Record<qv::market::detail::OldTicker> {
  using T = qv::market::detail::OldTicker;
  static constexpr std::string_view name = "Old";
  static constexpr auto fields =
      std::make_tuple(required("data", &T::data), required("len", &T::len), required("exchange", &T::exchange));
};

template <>
struct qv::json::Variant<qv::market::detail::TickerDe> {
  static constexpr std::string_view name = "TickerDe";
  static constexpr bool untagged = true;
  static constexpr auto alternatives = std::make_tuple(newtype("Text"), struct_variant("Old"));
};

// Written as the text form; read from the text form or the old record.
template <>
struct qv::json::Codec<qv::market::Ticker> {
  template <class Src>
  static bool read(Src& s, qv::market::Ticker& out) {
    auto at = s.here();
    qv::market::detail::TickerDe de;
    if (!read_with<Auto>(s, de)) return false;
    auto t = qv::market::detail::ticker_from_de(de);
    if (!t) return s.fail_at(at, std::move(t.error()));
    out = *t;
    return true;
  }
  template <class W>
  static void write(W& w, const qv::market::Ticker& t) {
    std::array<char, qv::market::Ticker::kTextMax> buf;
    w.string(std::string_view(buf.data(), t.serialize_into(buf)));
  }
};

// Read from a JSON string only.
template <>
struct qv::json::Codec<qv::market::ExchangeTicker> {
  template <class Src>
  static bool read(Src& s, qv::market::ExchangeTicker& out) {
    std::string_view text;
    if (!s.read_str(text)) return false;
    auto v = qv::market::ExchangeTicker::from_text(text);
    if (!v) return s.fail(std::move(v.error()));
    out = *v;
    return true;
  }
};

// The display form: the symbol alone.
template <>
struct fmt::formatter<qv::market::Ticker> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const qv::market::Ticker& t, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(t.as_str(), ctx);
  }
};
