// The depth snapshot bridge against a request port whose other end the test
// serves (the fake port), on a fake clock.
#include "market/venues/binance/depth_bridge.hpp"

#include <gtest/gtest.h>

#include "market/venues/binance/depth_bridge_test_support.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
using namespace test_support;
using qv::testing::LogCapture;

TEST(DepthBridge, ReplaysTheBufferThenGoesLive) {
  BridgeFixture f;
  LogCapture logs(log::Level::Warn);
  EXPECT_EQ(f.diff(spot(1, 2)), "unchanged 0") << "a new bridge skips everything";
  f.request();
  EXPECT_EQ(f.diff(spot(90, 95, 5)), "unchanged 0");
  EXPECT_EQ(f.diff(spot(96, 101, 6)), "unchanged 0");
  EXPECT_EQ(f.diff(spot(102, 105, 7)), "unchanged 0");
  EXPECT_TRUE(f.poll().empty()) << "the snapshot is still outstanding";
  f.answer(snapshot(100));
  auto events = f.poll();
  ASSERT_EQ(events.size(), 1u);
  const auto& depth = std::get<DepthReceived>(events[0]);
  EXPECT_EQ(depth.source_ms, 7u) << "the time of the last diff replayed";
  EXPECT_EQ(depth.book->last_update_id, 105u);
  EXPECT_EQ(depth.stream, f.kind);
  EXPECT_EQ(f.sink->calls, (std::vector<std::string>{"reset", "reset", "snapshot 1", "diff", "diff"}));
  EXPECT_EQ(f.io([&] { return f.bridge->phase(); }), DepthBridge::Phase::Live);
  EXPECT_EQ(f.io([&] { return f.bridge->attempt(); }), 0u);

  // Each live diff that changes the book carries its own time.
  EXPECT_EQ(f.diff(spot(106, 106, 8)), "changed 8");
  EXPECT_EQ(f.diff(spot(107, 109, 9)), "changed 9");
  // A gap: a fresh snapshot is requested, this diff opens the new window.
  EXPECT_EQ(f.diff(spot(111, 112, 10)), "unchanged 0");
  EXPECT_TRUE(logs.contains("Binance live depth lost continuity for BTCUSDT: Spot out of sync. expected prev_id=109, "
                            "got=110; requesting a fresh snapshot"));
  EXPECT_EQ(f.io([&] { return f.bridge->buffered(); }), 1u);
  f.answer(snapshot(110, 2000));
  events = f.poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<DepthReceived>(events[0]).source_ms, 10u);
  EXPECT_EQ(std::get<DepthReceived>(events[0]).book->last_update_id, 112u);
}

TEST(DepthBridge, FailuresRetryWithGrowingDelays) {
  BridgeFixture f;
  LogCapture logs(log::Level::Info);
  f.request();  // the first request goes out at once
  for (int failure = 1; failure <= 6; ++failure) {
    SCOPED_TRACE(failure);
    f.answer(std::unexpected(AdapterError::stream("boom")));
    EXPECT_TRUE(f.poll().empty());
    EXPECT_TRUE(logs.contains(fmt::format("Binance depth snapshot failed for BTCUSDT (attempt {}): Stream: boom; retrying", failure)));
    static constexpr std::int64_t kDelays[] = {100, 200, 400, 800, 1000, 1000};
    ASSERT_TRUE(f.pass_delay(std::chrono::milliseconds(kDelays[failure - 1])));
  }
  // The first success ends the synchronisation and its count of attempts.
  f.answer(snapshot(100));
  ASSERT_EQ(f.poll().size(), 1u);
  EXPECT_EQ(f.io([&] { return f.bridge->attempt(); }), 0u);
}

TEST(DepthBridge, ResyncIsInfoTwiceThenWarning) {
  BridgeFixture f;
  LogCapture logs(log::Level::Info);
  f.request();
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(f.diff(spot(102, 110)), "unchanged 0");
    f.answer(snapshot(100));
    EXPECT_TRUE(f.poll().empty());
    if (round < 3) ASSERT_TRUE(f.pass_delay(std::chrono::milliseconds(100 << (round - 1))));
  }
  std::vector<std::pair<log::Level, std::string>> resyncs;
  for (const auto& r : logs.records()) {
    if (r.text.find("snapshot bridge") != std::string::npos) resyncs.emplace_back(r.level, r.text);
  }
  const std::string first = "Spot first event out of sync. first_id=102, final_id=110, snapshot_last_id=100";
  ASSERT_EQ(resyncs.size(), 3u);
  EXPECT_EQ(resyncs[0], std::pair(log::Level::Info, "Binance depth snapshot bridge resync for BTCUSDT (snapshot 100, attempt 1): " + first));
  EXPECT_EQ(resyncs[1].first, log::Level::Info);
  EXPECT_EQ(resyncs[2], std::pair(log::Level::Warn, "Binance depth snapshot bridge repeatedly failed for BTCUSDT (snapshot 100, attempt 3): " + first + "; retrying with a fresh diff window"));
  EXPECT_EQ(f.io([&] { return f.bridge->buffered(); }), 0u) << "the window was discarded";
  f.settle(400ms);
}

TEST(DepthBridge, BufferOverflowIsTheOneError) {
  BridgeFixture f;
  f.request();
  for (std::uint64_t i = 1; i <= DepthBridge::kBufferLimit; ++i) ASSERT_EQ(f.diff(spot(i, i)), "unchanged 0");
  f.sink->calls.clear();
  EXPECT_EQ(f.diff(spot(5000, 5000)),
            "Binance depth snapshot bridge buffer reached 2048 events for BTCUSDT; reconnecting to open a fresh diff window");
  EXPECT_EQ(f.sink->calls, std::vector<std::string>{"reset"});
  EXPECT_EQ(f.io([&] { return f.bridge->buffered(); }), DepthBridge::kBufferLimit);
}

TEST(DepthBridge, LateResultOfAnOlderRequestIsIgnored) {
  BridgeFixture f;
  f.request();
  auto old_request = f.next_request();
  ASSERT_TRUE(old_request);
  auto old_slot = f.io([&] { return f.bridge->pending(); });
  f.request();  // aborts the first worker; the second waits 100 ms
  ASSERT_TRUE(f.pass_delay(100ms));
  auto new_request = f.next_request();
  ASSERT_TRUE(new_request);
  // The old answer finds nobody waiting, or a closed slot: it never reaches the bridge.
  (void)old_request->reply.send(snapshot(500));
  EXPECT_TRUE(old_slot->wait_settled(10s));
  EXPECT_TRUE(std::holds_alternative<SnapshotSlot::Closed>(old_slot->take()));
  EXPECT_TRUE(f.poll().empty());
  auto slot = f.io([&] { return f.bridge->pending(); });
  (void)new_request->reply.send(snapshot(100));
  ASSERT_TRUE(slot->wait_settled(10s));
  auto events = f.poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<DepthReceived>(events[0]).book->last_update_id, 100u);
}

TEST(DepthBridge, VanishedWorkerIsRestarted) {
  BridgeFixture f;
  LogCapture logs(log::Level::Warn);
  f.request();
  auto request = f.next_request();
  ASSERT_TRUE(request);
  auto slot = f.io([&] { return f.bridge->pending(); });
  request.reset();  // the reply slot is dropped unanswered
  ASSERT_TRUE(slot->wait_settled(10s));
  EXPECT_TRUE(f.poll().empty());
  EXPECT_TRUE(logs.contains("Binance depth snapshot failed for BTCUSDT (attempt 1): Stream: Response channel dropped; retrying"));
  f.settle(100ms);
}

}  // namespace
}  // namespace qv::market::binance
