// Small helpers that several parts of the application share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "market/exchange.hpp"
#include "market/ticker.hpp"

namespace qv::app {

// True for the venues with an exchange adapter of their own (Bybit, Binance,
// Hyperliquid, Lighter, Okex); false for Mexc and BitgetTradFi.
bool venue_has_adapter(market::Venue venue);

// Only the ASCII letters, ASCII digits and colons of `text`, in order (the
// letter case is kept).
std::string keep_symbol_chars(std::string_view text);

// The prices written in `text`: texts between separators (Unicode white
// space, "," and "，") read as decimal numbers, kept in order (duplicates
// too) when finite and greater than 0; everything else is skipped.
std::vector<double> parse_price_list(std::string_view text);

// The form by which symbols of different venues and spellings are compared:
// ASCII letters in upper case, and "XBTUSDT" spelled "BTCUSDT".
std::string symbol_alias_normalize(std::string_view symbol);

// The ticker's symbol text in that form.
std::string normalized_symbol(const market::Ticker& ticker);

}  // namespace qv::app
