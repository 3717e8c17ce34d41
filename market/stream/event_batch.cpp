#include "market/stream/event_batch.hpp"

#include <algorithm>

namespace qv::market {

void EventBatch::push_coalesced(std::vector<StreamEvent> incoming) {
  for (auto& event : incoming) {
    if (const auto* depth = std::get_if<DepthReceived>(&event)) {
      auto older = std::find_if(events.begin(), events.end(), [&](const StreamEvent& e) {
        const auto* d = std::get_if<DepthReceived>(&e);
        return d && d->stream == depth->stream;
      });
      if (older != events.end()) events.erase(older);
    }
    events.push_back(std::move(event));
  }
}

}  // namespace qv::market
