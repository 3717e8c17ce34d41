#include "app/runtime/exchange_runtime.hpp"

namespace qv::app {

struct ExchangeEventSender::Channel {
  std::mutex mutex;
  std::vector<MarketEvent> events;
  std::function<void()> wake;
  bool open = true;
};

bool ExchangeEventSender::send(MarketEvent event) const {
  if (!channel_) return false;
  std::function<void()> wake;
  {
    std::lock_guard lock(channel_->mutex);
    if (!channel_->open) return false;
    channel_->events.push_back(std::move(event));
    wake = channel_->wake;
  }
  if (wake) wake();
  return true;
}

ExchangeRuntime::ExchangeRuntime() : channel_(std::make_shared<ExchangeEventSender::Channel>()) {}

ExchangeRuntime::~ExchangeRuntime() {
  std::lock_guard lock(channel_->mutex);
  channel_->wake = nullptr;
  channel_->open = false;
  channel_->events.clear();
}

void ExchangeRuntime::attach_context(std::function<void()> wake) {
  std::lock_guard lock(channel_->mutex);
  channel_->wake = std::move(wake);
}

ExchangeEventSender ExchangeRuntime::sender() const { return ExchangeEventSender(channel_); }

std::vector<MarketEvent> ExchangeRuntime::drain_exchange_events() {
  std::vector<MarketEvent> out;
  std::lock_guard lock(channel_->mutex);
  out.swap(channel_->events);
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
