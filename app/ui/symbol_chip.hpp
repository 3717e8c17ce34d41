// How an instrument is presented in lists, pickers and panels: the round
// symbol chip (the asset's logo, or a coloured disc with letters), the icon
// key of a symbol's base asset, the base/quote split, the upper-case ticker
// text with its perpetual mark, a three-line hover description and the
// market-kind search test.
//
//   symbol_icon_key(" btc_perp ")   // "BTC"
//   ticker_chip_text(Ticker("btcusdt", Exchange::BinanceLinear))  // "BTCUSDT-P"
//   symbol_icon_chip("ETHUSDT", 20, resolve);  // in a frame
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "market/ticker.hpp"
#include "renderer/ui/widgets.hpp"

namespace qv::app {

// The icon key of a symbol's base asset, upper case; may be empty.
std::string symbol_icon_key(std::string_view symbol);

struct SymbolSplit {
  std::string base;                  // the icon key
  std::optional<std::string> quote;  // lower case
  bool operator==(const SymbolSplit&) const = default;
};
SymbolSplit split_symbol_quote(std::string_view symbol);

// The disc colour of a key (premultiplied RGBA8, opaque): a fixed colour for
// the well-known assets, else a hue hashed from the key's bytes.
std::uint32_t chip_base_color(std::string_view key);
// The disc's fill: the base colour's channels times 0.88 with alpha byte 224.
std::uint32_t chip_fill_color(std::string_view key);
// The letters on a disc: the key when it has at most 3 bytes, else its first
// three characters.
std::string chip_letters(std::string_view key);
// The letter size of a chip: max(size * 0.34, 8).
float chip_letter_size(float size);
// The image's corner radius: size * 0.5 rounded, clamped to 0..255.
float chip_corner_radius(float size);

// The label of a ticker and whether its market is perpetual (not spot).
std::pair<std::string, bool> ticker_display_label(const market::Ticker& ticker);
// The label upper-cased, with "-P" for perpetual markets.
std::string ticker_chip_text(const market::Ticker& ticker);
// "{key} · {label}\n{exchange} · {kind word}\n{exchange}:{symbol}".
std::string ticker_hover_text(const market::Ticker& ticker);
// "合约", "币本位", "现货" or "CFD".
std::string_view market_kind_word(market::Exchange exchange);
bool matches_market_kind_query(std::string_view query, const market::Ticker& ticker);

// The texture of an icon key, or none (the chip then draws letters).
using IconResolver = std::function<std::optional<ImTextureID>(std::string_view key)>;

// A size × size chip at the cursor; hover sense only.
renderer::Response symbol_icon_chip(std::string_view symbol, float size, const IconResolver& resolve);
void ticker_chip_label(const market::Ticker& ticker, std::uint32_t color, float size);

}  // namespace qv::app
