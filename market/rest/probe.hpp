// The exchange probe: asks each venue of a list for its instrument catalog
// over the route under test and reports one start text and one summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "net/proxy.hpp"
#include "market/rest/client.hpp"

namespace qv::market::rest {

// What the probe reports; the market-event layer shows a Status as a status
// text and an Error as an error.
struct ProbeEvent {
  enum class Kind : std::uint8_t { Status, Error };
  Kind kind = Kind::Status;
  std::string text;
  bool operator==(const ProbeEvent&) const = default;
};

// "direct", or "{scheme}://{host}:{port}" without credentials.
std::string probe_via(const std::optional<net::Proxy>& proxy);

// The probe task: one catalog request (LinearPerps, then Spot) per venue, in
// order, then the summary. A closed event queue drops the event.
Awaitable<void> probe_exchanges(std::string via, std::vector<Venue> venues, RequestPortClient client,
                                Sender<ProbeEvent> events);

}  // namespace qv::market::rest
