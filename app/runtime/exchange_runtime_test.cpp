#include "app/runtime/exchange_runtime.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace qv::app {
namespace {

MarketEvent trades_event(std::uint64_t n) {
  MarketEvent::Trades t;
  t.ticker = market::Ticker("BTCUSDT", market::Exchange::BinanceLinear);
  t.trades.resize(n);
  return MarketEvent{t};
}

TEST(ExchangeRuntime, DrainsEverySentEventInArrivalOrderAndWakesTheWindow) {
  ExchangeRuntime runtime;
  std::atomic<int> wakes{0};
  runtime.attach_context([&] { ++wakes; });
  const ExchangeEventSender sender = runtime.sender();
  std::thread producer([&] {
    for (std::uint64_t i = 1; i <= 100; ++i) ASSERT_TRUE(sender.send(trades_event(i)));
  });
  producer.join();
  ASSERT_TRUE(send_exchange_event(runtime, trades_event(101)));
  const auto batch = runtime.drain_exchange_events();
  ASSERT_EQ(batch.size(), 101u);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(std::get<MarketEvent::Trades>(batch[i].kind).trades.size(), i + 1);
  }
  EXPECT_EQ(wakes.load(), 101);
  EXPECT_TRUE(runtime.drain_exchange_events().empty());
}

TEST(ExchangeRuntime, SendsAfterTheRuntimeIsGoneFail) {
  ExchangeEventSender sender;
  EXPECT_FALSE(sender.send(trades_event(1)));
  {
    ExchangeRuntime runtime;
    sender = runtime.sender();
  }
  EXPECT_FALSE(sender.send(trades_event(1)));
}

TEST(ExchangeRuntime, ResetForSessionClearsSessionTablesAndMovesTheGeneration) {
  ExchangeRuntime runtime;
  const market::Ticker ticker("BTCUSDT", market::Exchange::BinanceLinear);
  runtime.set_ticker_info(ticker, market::TickerInfo{});
  runtime.session_subscriptions().insert(ticker);
  ASSERT_TRUE(runtime.ticker_info(ticker));
  const auto generation = runtime.generation();
  runtime.reset_for_session();
  EXPECT_FALSE(runtime.ticker_info(ticker));
  EXPECT_TRUE(runtime.session_subscriptions().empty());
  EXPECT_EQ(runtime.generation(), generation + 1);
}

}  // namespace
}  // namespace qv::app
