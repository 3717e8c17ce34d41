// Test support of the depth bridge tests: diffs and snapshots to feed it,
// and a bridge on a fake clock whose request port the test serves.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "market/venues/binance/depth_bridge.hpp"
#include "testing/fake_clock.hpp"
#include "testing/run_coro.hpp"

namespace qv::market::binance::test_support {

inline DepthDiff spot(std::uint64_t first, std::uint64_t final, std::uint64_t time = 0) {
  return DepthDiff{false, first, final, 0, time, {{100.0 + double(final), 1}}, {}};
}
inline DepthDiff perp(std::uint64_t first, std::uint64_t final, std::uint64_t prev, std::uint64_t time = 0) {
  return DepthDiff{true, first, final, prev, time, {}, {{200.0 + double(final), 1}}};
}
inline rest::DepthSnapshot snapshot(std::uint64_t id, std::uint64_t time = 1000) {
  return rest::DepthSnapshot{id, time, {{99, 1}}, {{101, 1}}};
}

class RecordingSink : public BookChangeSink {
 public:
  void reset() override;
  void on_snapshot(const TickerInfo&, const std::vector<DepthLevel>& b, const std::vector<DepthLevel>&) override;
  void on_diff(const TickerInfo&, const std::vector<DepthLevel>&, const std::vector<DepthLevel>&) override;
  std::vector<std::string> calls;
};

struct BridgeFixture {
  qv::testing::FakeClock clock;
  qv::testing::CoroRunner runner;
  rest::PortReceivers port_end;
  TickerInfo info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceSpot), 0.01f, 0.001f, {});
  StreamKind kind{StreamKind::Depth{info, StreamTicksize::client(), PushFrequency::server_default()}};
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::optional<DepthBridge> bridge;

  // Runs f on the runner's thread, where the bridge and its worker live,
  // and waits (bounded) for its result. A posted task, not a coroutine per
  // call: each call site compiles only a small handler.
  template <class F>
  auto io(F f) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto done = task.get_future();
    boost::asio::post(runner.io(), std::move(task));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      throw std::runtime_error("io call did not finish");
    }
    return done.get();
  }

  BridgeFixture();
  ~BridgeFixture();

  std::vector<StreamEvent> poll();
  std::string diff(DepthDiff d);
  void request();
  // Takes the next snapshot request off the priority lane; the caller answers.
  std::optional<rest::FetchDepthSnapshot> next_request();
  // Answers the next request and waits until the bridge's slot has it.
  void answer(rest::Result<rest::DepthSnapshot> result);
  // Ends with no wait left on the fake clock (its waits run on helper
  // threads that must be done before the clock goes): lets the last
  // request's delay pass and takes the request.
  void settle(Clock::Duration delay);
  // Lets the worker's delay pass once it sleeps for exactly `delay`.
  bool pass_delay(Clock::Duration delay);
};

}  // namespace qv::market::binance::test_support
