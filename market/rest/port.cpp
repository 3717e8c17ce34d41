#include "market/rest/port_async.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace qv::market::rest {

std::pair<RequestPort, PortReceivers> RequestPort::create() {
  auto [normal_tx, normal_rx] = make_channel<PortRequest>(kNormalLaneCapacity);
  auto [priority_tx, priority_rx] = make_channel<PortRequest>(kPriorityLaneCapacity);
  auto [bell_tx, bell_rx] = make_channel<char>(1);
  return {RequestPort(std::move(bell_tx), std::move(normal_tx), std::move(priority_tx)),
          PortReceivers{std::move(normal_rx), std::move(priority_rx), std::move(bell_rx)}};
}

Awaitable<bool> RequestPort::send(Lane lane, PortRequest request) const {
  Sender<PortRequest>& tx = lane == Lane::Normal ? normal_ : priority_;
  auto sent = co_await tx.send(std::move(request));
  if (!sent) co_return false;
  (void)doorbell_.try_send('\0');  // full: a ring is already pending
  co_return true;
}

Awaitable<Result<DepthSnapshot>> RequestPort::priority_depth_snapshot(Ticker ticker, Clock& clock) const {
  auto started = clock.now();
  auto result = co_await exchange<FetchDepthSnapshot>(Lane::Priority, std::move(ticker));
  QV_LOG_INFO(log_target::kDepthStartup, "priority snapshot queue_and_fetch_ms={} ok={}", whole_ms(started, clock.now()),
              result.has_value());
  co_return result;
}

bool RequestPort::send_blocking(Lane lane, PortRequest request) const {
  Sender<PortRequest>& tx = lane == Lane::Normal ? normal_ : priority_;
  if (!tx.send_blocking(std::move(request))) return false;
  (void)doorbell_.try_send('\0');
  return true;
}

}  // namespace qv::market::rest
