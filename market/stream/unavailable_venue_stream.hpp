// The stream that the stream-opening code hands out for a venue it cannot
// serve (no adapter, or no handle in the client): it yields one Disconnected
// event and then ends, like a stream whose connection was lost for good.
#pragma once

#include "base/channel.hpp"
#include "market/exchange.hpp"
#include "market/stream/stream_event.hpp"

namespace qv::market {

// Disconnected{"Adapter unavailable for {}" (the display name of the
// exchange's venue), `streams`}, then the end of the stream.
Receiver<StreamEvent> unavailable_venue_stream(Exchange exchange, StreamList streams);

}  // namespace qv::market
