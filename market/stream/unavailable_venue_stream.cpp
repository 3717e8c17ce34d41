#include "market/stream/unavailable_venue_stream.hpp"

#include <fmt/format.h>

#include "base/panic.hpp"

namespace qv::market {

Receiver<StreamEvent> unavailable_venue_stream(Exchange exchange, StreamList streams) {
  auto [tx, rx] = make_channel<StreamEvent>(1);
  StreamEvent lost = Disconnected{fmt::format("Adapter unavailable for {}", display_name(venue(exchange))),
                                  std::move(streams)};
  if (!tx.try_send(std::move(lost))) qv::panic("a new channel refused its first event");
  return std::move(rx);  // the sender goes here: after the event the stream ends
}

}  // namespace qv::market
