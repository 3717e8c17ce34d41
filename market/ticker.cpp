#include "market/ticker.hpp"
#include "base/json/record_table.hpp"

#include "base/panic.hpp"

#include <algorithm>
#include <cstring>

namespace qv::market {

std::string_view to_string(TickerError e) {
  switch (e) {
    case TickerError::TooLong:
      return "Ticker too long";
    case TickerError::ContainsBar:
      return "Ticker cannot contain '|'";
    case TickerError::DisplayTooLong:
      return "Display symbol too long";
    case TickerError::DisplayNotAscii:
      return "Display symbol must be ASCII";
    case TickerError::DisplayContainsBar:
      return "Display symbol cannot contain '|'";
  }
  return "invalid ticker";
}

std::expected<Ticker, TickerError> Ticker::create(std::string_view symbol, Exchange exchange,
                                                  std::optional<std::string_view> display) {
  if (symbol.size() > kTickerSymbolMax) return std::unexpected(TickerError::TooLong);
  if (symbol.find('|') != std::string_view::npos) return std::unexpected(TickerError::ContainsBar);
  if (display) {
    if (display->size() > kTickerSymbolMax) return std::unexpected(TickerError::DisplayTooLong);
    if (std::any_of(display->begin(), display->end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; })) {
      return std::unexpected(TickerError::DisplayNotAscii);
    }
    if (display->find('|') != std::string_view::npos) return std::unexpected(TickerError::DisplayContainsBar);
  }
  Ticker t;
  t.exchange_ = exchange;
  std::copy(symbol.begin(), symbol.end(), t.symbol_.begin());
  if (display) {
    t.has_display_ = true;
    std::copy(display->begin(), display->end(), t.display_.begin());
  }
  return t;
}

Ticker::Ticker(std::string_view symbol, Exchange exchange) {
  auto t = create(symbol, exchange);
  if (!t) panic(std::string(to_string(t.error())));
  *this = *t;
}

Ticker Ticker::with_display(std::string_view symbol, Exchange exchange, std::optional<std::string_view> display) {
  auto t = create(symbol, exchange, display);
  if (!t) panic(std::string(to_string(t.error())));
  return *t;
}

std::string Ticker::serialize() const {
  std::array<char, kTextMax> buf;
  return std::string(buf.data(), serialize_into(buf));
}

static_assert(
    [] {
      for (const auto& row : detail::kExchangeRows) {
        if (row.compact.size() + 2 + 2 * kTickerSymbolMax > Ticker::kTextMax) return false;
      }
      return true;
    }(),
    "every ticker text fits the buffer");

std::size_t Ticker::serialize_into(std::array<char, kTextMax>& buf) const noexcept {
  std::size_t n = 0;
  auto put = [&](std::string_view part) {
    std::memcpy(buf.data() + n, part.data(), part.size());
    n += part.size();
  };
  put(compact_id(exchange_));
  put(":");
  put(as_str());
  if (has_display_) {
    put("|");
    put(text_of(display_));
  }
  return n;
}

std::string Ticker::debug_string() const {
  auto kind = debug_name(market_kind(exchange_));
  if (has_display_ && text_of(display_) != as_str()) {
    return fmt::format("Ticker({}:{}[{}], {})", compact_id(exchange_), text_of(display_), as_str(), kind);
  }
  return fmt::format("Ticker({}:{}, {})", compact_id(exchange_), display_str(), kind);
}

std::expected<Ticker, std::string> Ticker::from_text(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::unexpected(std::string("expected \"Exchange:Symbol\""));
  auto exchange = exchange_from_str(text.substr(0, colon));
  if (!exchange) return std::unexpected(std::move(exchange.error()));
  auto rest = text.substr(colon + 1);
  auto bar = rest.find('|');
  std::optional<std::string_view> display;
  if (bar != std::string_view::npos) {
    display = rest.substr(bar + 1);
    rest = rest.substr(0, bar);
  }
  auto t = create(rest, *exchange, display);
  if (!t) return std::unexpected(std::string(to_string(t.error())));
  return *t;
}

std::expected<Ticker, TickerError> Ticker::parse(std::string_view text) {
  Exchange exchange = Exchange::BinanceLinear;
  std::string_view symbol = text;
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    if (auto e = exchange_from_str(text.substr(0, colon))) exchange = *e;
    symbol = text.substr(colon + 1);
  }
  auto t = create(symbol, exchange);
  if (!t) return t;
  return t->strip_exchange_prefix();
}

Ticker Ticker::strip_exchange_prefix() const {
  auto symbol = as_str();
  auto colon = symbol.find(':');
  if (colon == std::string_view::npos || colon + 1 == symbol.size()) return *this;
  Exchange exchange = exchange_;
  if (auto e = exchange_from_str(symbol.substr(0, colon))) exchange = *e;
  std::optional<std::string_view> display;
  if (has_display_) display = text_of(display_);
  // A shorter part of a valid symbol, and the display symbol as it was: both
  // within the limits already.
  return *create(symbol.substr(colon + 1), exchange, display);
}

std::size_t hash_value(const Ticker& t) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](unsigned char b) {
    h ^= b;
    h *= 0x100000001b3ull;
  };
  for (char c : t.symbol_bytes()) mix(static_cast<unsigned char>(c));
  mix(static_cast<unsigned char>(t.exchange()));
  return static_cast<std::size_t>(h);
}

std::expected<ExchangeTicker, std::string> ExchangeTicker::from_text(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    return std::unexpected(fmt::format("Invalid ExchangeTicker format: expected 'Exchange:Ticker', got '{}'", text));
  }
  auto exchange = exchange_from_str(text.substr(0, colon));
  if (!exchange) return std::unexpected(std::move(exchange.error()));
  auto t = Ticker::create(text.substr(colon + 1), *exchange);
  if (!t) return std::unexpected(std::string(to_string(t.error())));
  return ExchangeTicker{*exchange, *t};
}

namespace detail {

std::expected<Ticker, std::string> ticker_from_de(const TickerDe& de) {
  if (const auto* text = std::get_if<std::string>(&de)) return Ticker::from_text(*text);
  const auto& old = std::get<OldTicker>(de);
  if (old.len > 20) return std::unexpected(std::string("old Ticker.len > 20"));
  char symbol[20];
  for (unsigned i = 0; i < old.len; ++i) {
    unsigned code = static_cast<unsigned>((old.data[i / 10] >> (6 * (i % 10))) & 0x3f);
    if (code < 10) {
      symbol[i] = static_cast<char>('0' + code);
    } else if (code < 36) {
      symbol[i] = static_cast<char>('A' + code - 10);
    } else if (code == 36) {
      symbol[i] = '_';
    } else {
      return std::unexpected(fmt::format("invalid old char code {}", code));
    }
  }
  auto exchange = exchange_from_str(old.exchange);
  if (!exchange) return std::unexpected(std::move(exchange.error()));
  return *Ticker::create(std::string_view(symbol, old.len), *exchange);
}

}  // namespace detail

}  // namespace qv::market

// Record tables.
QV_JSON_RECORD(::qv::market::detail::OldTicker);
