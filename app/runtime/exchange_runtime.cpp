#include "app/runtime/exchange_runtime.hpp"

#include <atomic>
#include <tuple>

namespace qv::app {

// The window's wake-up, shared by the runtime and its senders: attached (and
// cleared when the runtime goes) while senders may be sending.
struct ExchangeEventSender::Wake {
  std::atomic<std::shared_ptr<const std::function<void()>>> fn;
};

bool ExchangeEventSender::send(MarketEvent event) const {
  if (!tx_ || !tx_.try_send(std::move(event))) return false;
  if (auto wake = wake_->fn.load(); wake && *wake) (*wake)();
  return true;
}

ExchangeRuntime::ExchangeRuntime() : wake_(std::make_shared<ExchangeEventSender::Wake>()) {
  std::tie(tx_, rx_) = make_channel<MarketEvent>(kUnbounded);
}

// The receiver goes with the runtime: queued events are dropped and later
// sends fail.
ExchangeRuntime::~ExchangeRuntime() { wake_->fn.store(nullptr); }

void ExchangeRuntime::attach_context(std::function<void()> wake) {
  wake_->fn.store(std::make_shared<const std::function<void()>>(std::move(wake)));
}

ExchangeEventSender ExchangeRuntime::sender() const { return ExchangeEventSender(tx_, wake_); }

std::vector<MarketEvent> ExchangeRuntime::drain_exchange_events() {
  std::vector<MarketEvent> out;
  while (auto event = rx_.try_recv()) out.push_back(std::move(*event));
  return out;
}

void ExchangeRuntime::reset_for_session() {
  ticker_info_.clear();
  session_subscriptions_.clear();
  ++generation_;
}

std::optional<market::TickerInfo> ExchangeRuntime::ticker_info(const market::Ticker& ticker) const {
  auto it = ticker_info_.find(ticker);
  if (it == ticker_info_.end()) return std::nullopt;
  return it->second;
}

void ExchangeRuntime::set_ticker_info(const market::Ticker& ticker, market::TickerInfo info) {
  ticker_info_.insert_or_assign(ticker, std::move(info));
}

}  // namespace qv::app
