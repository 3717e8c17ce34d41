// What a venue's stream set-up hands to the stream task besides its parser
// state: the keep-alive, the streams served, the application-level ping; and
// the per-ticker size conversion the parsers use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "market/exchange.hpp"
#include "net/ws/io_task.hpp"
#include "market/size_conversion.hpp"
#include "market/stream/stream_event.hpp"
#include "market/ticker_info.hpp"

namespace qv::market {

struct StreamSettings {
  net::Heartbeat heartbeat;
  StreamList streams;
  std::optional<net::TextPing> text_ping;
};

// The keep-alive and text ping of a venue, for `streams`.
StreamSettings venue_stream_settings(Venue venue, StreamList streams);

// The size mode of the OKX depth parser: 2 for perpetual exchanges, else 0.
std::uint8_t okx_depth_size_mode(Exchange exchange);
// {"args":[{"channel":"books","instId":"<symbol>"}],"op":"subscribe"}
std::string okx_depth_subscription(const Ticker& ticker);

}  // namespace qv::market
