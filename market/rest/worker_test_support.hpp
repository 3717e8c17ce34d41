// Test support of the venue worker tests: a worker over a fake venue that
// records what it served and can be held at a gate, and a fixture to call it
// from the runtime or from the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime.hpp"
#include "market/rest/port_async.hpp"
#include "testing/fake_clock.hpp"

namespace qv::market::rest::test_support {

inline TickerInfo info(std::string_view symbol, Exchange exchange = Exchange::BybitLinear) {
  return TickerInfo::make(Ticker(symbol, exchange), 0.01f, 0.001f, std::nullopt);
}

// Records which requests it served; a kline request for "GATE" blocks until
// the test opens the gate.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> served;
  std::promise<void> gate;
  std::shared_future<void> gate_open = gate.get_future().share();
  std::promise<void> gate_entered;
};

// A worker on `runtime` whose venue serves klines (one bar) and aggTrades
// pages (two trades, without blocking) and notes each in `rec`; every other
// operation keeps the worker's default.
RequestPort spawn_gated_worker(Runtime& runtime, std::shared_ptr<Recorder> rec, Clock& clock);

template <class T>
std::optional<AdapterError> error_of(const Result<T>& r) {
  if (r) return std::nullopt;
  return r.error();
}

struct WorkerFixture {
  Runtime runtime{{.name = "rest-test", .worker_threads = 2, .blocking_threads = 1}};
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
  testing::FakeClock clock;
  std::optional<RequestPort> port = spawn_gated_worker(runtime, rec, clock);

  // Runs one exchange on the runtime and waits for its result.
  template <class R, class... Args>
  Result<typename R::Payload> call(Lane lane, Args... args) {
    auto [tx, rx] = make_oneshot<Result<typename R::Payload>>();
    runtime.spawn("caller", [](RequestPort p, Lane lane, decltype(tx) tx, Args... args) -> Awaitable<void> {
      auto done = co_await p.exchange<R>(lane, std::move(args)...);
      (void)tx.send(std::move(done));
    }(*port, lane, std::move(tx), std::move(args)...));
    return *rx.recv_blocking(std::chrono::seconds(30));
  }
  // Queues a kline request from this thread; its reply receiver is returned.
  OneshotReceiver<Result<std::vector<Kline>>> queue(Lane lane, std::string_view symbol) {
    auto [tx, rx] = make_oneshot<Result<std::vector<Kline>>>();
    EXPECT_TRUE(port->send_blocking(lane, FetchKlines{{std::move(tx)}, info(symbol), std::nullopt, Timeframe::M1}));
    return std::move(rx);
  }
  void hold_gate() {
    auto rx = queue(Lane::Normal, "GATE");
    gate_reply = std::move(rx);
    rec->gate_entered.get_future().wait();
  }
  std::optional<OneshotReceiver<Result<std::vector<Kline>>>> gate_reply;
};

}  // namespace qv::market::rest::test_support
