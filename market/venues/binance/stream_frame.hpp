// The frames of Binance combined streams ({"stream": "btcusdt@aggTrade",
// "data": {...}}): the stream name gives the event kind and the ticker, and
// "data" is read as the record of that kind.
//
//   auto message = decode_binance_stream_message(payload, MarketKind::LinearPerps);
//   if (!message) return;                        // AdapterError of kind Parsing
//   if (auto* t = std::get_if<TradeFrame>(&*message)) ...
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>

#include "market/adapter_error.hpp"
#include "market/exchange.hpp"
#include "market/ticker.hpp"
#include "market/venues/binance/stream_records.hpp"

namespace qv::market::binance {

// The exchange of a Binance market: BinanceSpot, BinanceLinear, BinanceInverse.
Exchange binance_exchange(MarketKind market);

// The kind of a stream, from the first two letters of its event name.
enum class BinanceStreamType : std::uint8_t { AggTrade = 0, Depth = 1, Kline = 2, Unknown = 3 };

struct TradeFrame {
  StreamTrade trade;
  Ticker ticker;  // from the stream name
};
struct KlineFrame {
  StreamKline kline;
  Ticker ticker;  // from the record's own symbol
};
// A depth update is a SpotDepth on spot and a PerpDepth on futures.
using StreamFrame = std::variant<TradeFrame, SpotDepth, PerpDepth, KlineFrame>;

// One decoded frame, or the reason it could not be decoded (kind Parsing).
using BinanceStreamMessage = std::expected<StreamFrame, AdapterError>;

// Reads the frame's members in order: "stream" (split at "@": the first part
// in upper case is the symbol, the first two letters of the second part, "ag",
// "de" or "kl", the kind) and "data". As soon as both the kind and the data
// are known the data is decoded and that is the result; the rest of the frame
// is not read. A frame that ends without a known kind or without "data" gives
// "Failed to parse ws data"; malformed JSON the reader's message. A stream
// name whose symbol cannot be a Ticker leaves the ticker unknown.
BinanceStreamMessage decode_binance_stream_message(std::string_view payload, MarketKind market);

// Reads "data" as the record of `type`: a StreamTrade (then, without a
// ticker, "Missing ticker for trade data"), a SpotDepth on spot or a PerpDepth
// on futures, or a StreamKlineWrap whose own symbol becomes the ticker (a
// symbol that cannot be a Ticker fails with the ticker's text). A record that
// does not match gives the reader's display text; an unknown type "Failed to
// parse ws data".
BinanceStreamMessage decode_binance_stream_data(BinanceStreamType type, const std::optional<Ticker>& ticker,
                                                std::string_view data, MarketKind market);

}  // namespace qv::market::binance
