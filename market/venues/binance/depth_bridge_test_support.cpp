#include "market/venues/binance/depth_bridge_test_support.hpp"

#include <fmt/format.h>

#include "base/channel.hpp"

namespace qv::market::binance::test_support {

using namespace std::chrono_literals;

void RecordingSink::reset() { calls.push_back("reset"); }
void RecordingSink::on_snapshot(const TickerInfo&, const std::vector<DepthLevel>& b, const std::vector<DepthLevel>&) {
  calls.push_back(fmt::format("snapshot {}", b.size()));
}
void RecordingSink::on_diff(const TickerInfo&, const std::vector<DepthLevel>&, const std::vector<DepthLevel>&) {
  calls.push_back("diff");
}

BridgeFixture::BridgeFixture() {
  auto [port, receivers] = rest::RequestPort::create();
  port_end = std::move(receivers);
  io([&, p = std::move(port)] {
    bridge.emplace(clock, runner.io().get_executor(), p, info.ticker, sink);
    return 0;
  });
}
BridgeFixture::~BridgeFixture() {
  io([&] {
    bridge.reset();
    return 0;
  });
}

std::vector<StreamEvent> BridgeFixture::poll() {
  return io([&] { return bridge->poll(info, std::nullopt, kind); });
}
std::string BridgeFixture::diff(DepthDiff d) {
  return io([&] {
    auto r = bridge->on_diff(std::move(d), info, std::nullopt);
    return r ? fmt::format("{} {}", r->first ? "changed" : "unchanged", r->second) : r.error();
  });
}
void BridgeFixture::request() {
  io([&] {
    bridge->request_snapshot();
    return 0;
  });
}
std::optional<rest::FetchDepthSnapshot> BridgeFixture::next_request() {
  auto item = port_end.priority.recv_blocking(10s);
  if (!item) return std::nullopt;
  return std::move(std::get<rest::FetchDepthSnapshot>(*item));
}
void BridgeFixture::answer(rest::Result<rest::DepthSnapshot> result) {
  auto request = next_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->ticker, info.ticker);
  auto slot = io([&] { return bridge->pending(); });
  (void)request->reply.send(std::move(result));
  ASSERT_TRUE(slot->wait_settled(10s));
}
void BridgeFixture::settle(Clock::Duration delay) {
  ASSERT_TRUE(pass_delay(delay));
  ASSERT_TRUE(next_request());
}
bool BridgeFixture::pass_delay(Clock::Duration delay) {
  if (!qv::testing::wait_for_deadline(clock, clock.now() + delay)) return false;
  clock.advance(delay);
  return true;
}

}  // namespace qv::market::binance::test_support
