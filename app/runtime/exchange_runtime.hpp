// The exchange runtime as far as the application frame uses it: the channel
// through which market tasks hand events to the UI thread, the instrument
// table, and the per-session tables that a new session (or a locked frame)
// clears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/events/market_event.hpp"
#include "base/channel.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"

namespace qv::app {

// The sending side of the exchange event channel (an unbounded channel: a
// market task never waits on the UI thread), plus the window's wake-up after
// every send. Copies are cheap and may live on any thread. Sends after the
// runtime is gone are dropped.
class ExchangeEventSender {
 public:
  ExchangeEventSender() = default;
  // False when the receiving runtime no longer exists.
  bool send(MarketEvent event) const;

 private:
  friend class ExchangeRuntime;
  struct Wake;
  ExchangeEventSender(Sender<MarketEvent> tx, std::shared_ptr<Wake> wake) : tx_(std::move(tx)), wake_(std::move(wake)) {}
  // Sending is thread-safe and leaves the handle as it was.
  mutable Sender<MarketEvent> tx_;
  std::shared_ptr<Wake> wake_;
};

class ExchangeRuntime {
 public:
  ExchangeRuntime();
  ~ExchangeRuntime();
  ExchangeRuntime(const ExchangeRuntime&) = delete;
  ExchangeRuntime& operator=(const ExchangeRuntime&) = delete;

  // `wake` asks the window for a frame; called after every send (any thread).
  void attach_context(std::function<void()> wake);

  ExchangeEventSender sender() const;
  // Every event received since the last drain, in arrival order.
  std::vector<MarketEvent> drain_exchange_events();

  // Clears the per-session instrument and subscription tables and moves the
  // generation on.
  void reset_for_session();
  std::uint64_t generation() const { return generation_; }

  std::optional<market::TickerInfo> ticker_info(const market::Ticker& ticker) const;
  void set_ticker_info(const market::Ticker& ticker, market::TickerInfo info);

  // The streams subscribed in this session.
  std::unordered_set<market::Ticker>& session_subscriptions() { return session_subscriptions_; }

  // The market-server token passed on to the runtime's connections.
  void set_session_token(std::optional<std::string> token) { session_token_ = std::move(token); }
  const std::optional<std::string>& session_token() const { return session_token_; }

 private:
  Sender<MarketEvent> tx_;  // copied for every sender handed out
  Receiver<MarketEvent> rx_;
  std::shared_ptr<ExchangeEventSender::Wake> wake_;
  std::unordered_map<market::Ticker, market::TickerInfo> ticker_info_;
  std::unordered_set<market::Ticker> session_subscriptions_;
  std::optional<std::string> session_token_;
  std::uint64_t generation_ = 0;
};

// Puts `event` into the runtime's exchange event channel.
inline bool send_exchange_event(const ExchangeRuntime& runtime, MarketEvent event) {
  return runtime.sender().send(std::move(event));
}

}  // namespace qv::app
