#include "market/rest/worker.hpp"

#include "base/log_targets.hpp"

namespace qv::market::rest {

AdapterError unsupported_fetch(std::string_view name) {
  return AdapterError::invalid_request(fmt::format("{} is not supported by this worker", name));
}

namespace detail {

void log_depth_startup(const Ticker& ticker, std::uint64_t fetch_ms, bool ok) {
  QV_LOG_INFO(log_target::kDepthStartup, "snapshot {} {} fetch_ms={} ok={}", to_string(ticker.exchange()), ticker.as_str(),
              fetch_ms, ok);
}

bool skip_request(const PortRequest& request) {
  const auto* depth = std::get_if<FetchDepthSnapshot>(&request);
  return depth && depth->reply.requester_gone();
}

Next next_request(PortReceivers& rx, std::uint64_t& streak, PortRequest& out) {
  if (streak >= 8) {
    if (auto r = rx.normal.try_recv()) {
      streak = 0;
      out = std::move(*r);
      return Next::Got;
    }
  }
  auto p = rx.priority.try_recv();
  if (p) {
    if (streak != UINT64_MAX) ++streak;
    out = std::move(*p);
    return Next::Got;
  }
  auto n = rx.normal.try_recv();
  if (n) {
    streak = 0;
    out = std::move(*n);
    return Next::Got;
  }
  bool closed = p.error() == TryRecvError::Closed && n.error() == TryRecvError::Closed;
  return closed ? Next::Closed : Next::Empty;
}

}  // namespace detail
}  // namespace qv::market::rest

#include "market/rest/venue_setup.hpp"

namespace qv::market::rest {
void log_spawn_failure(Venue venue, const AdapterError& error) {
  QV_LOG_ERROR(log_target::kMarketAdapterClient, "Failed to spawn {} adapter: {}", display_name(venue), error);
}
}  // namespace qv::market::rest
