// The frames of Binance combined streams ({"stream": "btcusdt@aggTrade",
// "data": {...}}): the stream name gives the event kind and the ticker, and
// "data" is read as the record of that kind.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "market/exchange.hpp"
#include "market/ticker.hpp"
#include "market/venues/binance/stream_records.hpp"

namespace qv::market::binance {

// The exchange of a Binance market: BinanceSpot, BinanceLinear, BinanceInverse.
Exchange binance_exchange(MarketKind market);

enum class FrameKind : std::uint8_t { AggTrade, Depth, Kline };

struct TradeFrame {
  StreamTrade trade;
  Ticker ticker;  // from the stream name
};
struct KlineFrame {
  StreamKline kline;
  Ticker ticker;  // from the record's own symbol
};
using StreamFrame = std::variant<TradeFrame, SpotDepth, PerpDepth, KlineFrame>;

// Reads a frame's members in any order: "stream" (the text before "@" in
// upper case is the symbol; the first two letters after it, "ag", "de" or
// "kl", the kind) and "data" (kept as its raw text). A frame without a known
// kind or without "data" gives "Failed to parse ws data"; malformed JSON the
// reader's message. The data is then read by read_stream_payload.
std::expected<StreamFrame, std::string> read_combined_stream_frame(std::string_view payload, MarketKind market);

// Reads "data" as the record of `kind`: a StreamTrade (without a ticker:
// "Missing ticker for trade data"), a SpotDepth on spot or a PerpDepth on
// futures, or a StreamKlineWrap whose symbol becomes the ticker. A symbol that
// cannot be a Ticker (over 28 bytes, or with '|') fails with the ticker's
// text. Failures give the reader's display text.
std::expected<StreamFrame, std::string> read_stream_payload(FrameKind kind, const std::optional<Ticker>& ticker,
                                                            std::string_view data, MarketKind market);

}  // namespace qv::market::binance
