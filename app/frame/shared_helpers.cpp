#include "app/frame/shared_helpers.hpp"

#include <cmath>

#include "base/numbers.hpp"
#include "base/text.hpp"

namespace qv::app {

bool venue_has_adapter(market::Venue venue) {
  switch (venue) {
    case market::Venue::Bybit:
    case market::Venue::Binance:
    case market::Venue::Hyperliquid:
    case market::Venue::Lighter:
    case market::Venue::Okex:
      return true;
    case market::Venue::Mexc:
    case market::Venue::BitgetTradFi:
      return false;
  }
  return false;
}

std::string keep_symbol_chars(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Bytes of multi-byte characters are all >= 0x80, so they never match.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':') out += ch;
  }
  return out;
}

std::vector<double> parse_price_list(std::string_view text) {
  std::vector<double> out;
  auto take = [&out](std::string_view token) {
    auto v = read_f64(token);
    if (v && std::isfinite(*v) && *v > 0) out.push_back(*v);
  };
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto ch = decode_utf8(text.substr(i));
    const std::size_t len = ch ? ch->length : 1;
    if (ch && (ch->code_point == U',' || ch->code_point == U'，' || is_white_space(ch->code_point))) {
      take(text.substr(start, i - start));
      start = i + len;
    }
    i += len;
  }
  take(text.substr(start));
  return out;
}

std::string symbol_alias_normalize(std::string_view symbol) {
  std::string out = ascii_upper(symbol);
  if (out == "XBTUSDT") out = "BTCUSDT";
  return out;
}

std::string normalized_symbol(const market::Ticker& ticker) { return symbol_alias_normalize(ticker.as_str()); }

}  // namespace qv::app
