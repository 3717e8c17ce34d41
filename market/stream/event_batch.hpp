// The events of one pass of a stream task, before they are sent.
#pragma once

#include <vector>

#include "market/stream/stream_event.hpp"

namespace qv::market {

struct EventBatch {
  std::vector<StreamEvent> events;

  // Appends `incoming` in order; a depth update first removes the pending,
  // not yet sent depth update of the same stream (full stream-kind equality)
  // wherever it is in the batch, so each stream has at most one.
  void push_coalesced(std::vector<StreamEvent> incoming);
};

}  // namespace qv::market
