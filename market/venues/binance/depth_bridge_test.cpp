// The depth snapshot bridge against a request port whose other end the test
// serves (the fake port), on a fake clock.
#include "market/venues/binance/depth_bridge.hpp"

#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include "base/channel_async.hpp"
#include "testing/run_coro.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::binance {
namespace {

using namespace std::chrono_literals;
using qv::testing::FakeClock;
using qv::testing::LogCapture;
using rest::DepthSnapshot;

DepthDiff spot(std::uint64_t first, std::uint64_t final, std::uint64_t time = 0) {
  return DepthDiff{false, first, final, 0, time, {{100.0 + double(final), 1}}, {}};
}
DepthDiff perp(std::uint64_t first, std::uint64_t final, std::uint64_t prev, std::uint64_t time = 0) {
  return DepthDiff{true, first, final, prev, time, {}, {{200.0 + double(final), 1}}};
}

std::string outcome(const DiffOutcome& o) {
  if (auto* a = std::get_if<DiffApplied>(&o)) return fmt::format("applied@{}", a->time_ms);
  if (std::holds_alternative<DiffSkipped>(o)) return "skipped";
  return std::get<DiffOutOfSync>(o).text;
}

DepthCache snapshot_cache(std::uint64_t last_update_id) {
  DepthCache cache;
  cache.apply(DepthUpdate{DepthUpdate::Kind::Snapshot, {{1, 1}}, {{2, 1}}, last_update_id, 0}, std::nullopt);
  return cache;
}

TEST(DepthContinuity, SpotAndPerpSequences) {
  struct Step {
    DepthDiff diff;
    const char* expect;
  };
  struct Sequence {
    const char* what;
    std::uint64_t snapshot;
    std::vector<Step> steps;
  };
  const Sequence sequences[] = {
      {"spot",
       100,
       {{spot(90, 95), "skipped"},
        {spot(96, 101, 11), "applied@11"},
        {spot(102, 105, 12), "applied@12"},
        {spot(107, 110), "Spot out of sync. expected prev_id=105, got=106"}}},
      {"spot first event", 100, {{spot(102, 110), "Spot first event out of sync. first_id=102, final_id=110, snapshot_last_id=100"}}},
      {"perp",
       100,
       {{perp(95, 105, 94, 21), "applied@21"},
        {perp(106, 108, 105, 22), "applied@22"},
        {perp(109, 111, 104), "Perp out of sync. expected prev_final_id=108, got=104"}}},
      {"perp first event", 100, {{perp(103, 110, 99), "Perp first event out of sync. first_id=103, final_id=110, snapshot_last_id=100"}}},
      {"no snapshot yet", 0, {{spot(1, 5), "skipped"}, {perp(1, 5, 0), "skipped"}}},
      {"u equal to the book's id", 100, {{spot(90, 100), "skipped"}, {spot(101, 101, 3), "applied@3"}}},
      {"spot U of 0 after a diff", 100, {{spot(100, 101, 1), "applied@1"}, {spot(0, 102), "Spot out of sync. expected prev_id=101, got=0"}}},
  };
  for (const auto& seq : sequences) {
    SCOPED_TRACE(seq.what);
    DepthCache cache = snapshot_cache(seq.snapshot);
    std::uint64_t prev = 0;
    for (const auto& step : seq.steps) {
      EXPECT_EQ(outcome(apply_sequenced_diff(step.diff, cache, std::nullopt, prev)), step.expect);
    }
  }
  // An applied diff moves both ids.
  DepthCache cache = snapshot_cache(100);
  std::uint64_t prev = 0;
  apply_sequenced_diff(perp(95, 105, 94), cache, std::nullopt, prev);
  EXPECT_EQ(prev, 105u);
  EXPECT_EQ(cache.last_update_id(), 105u);
  EXPECT_EQ(cache.book()->last_update_id, 105u);
}

TEST(DepthContinuity, SnapshotDelays) {
  std::vector<std::int64_t> delays;
  for (std::uint32_t a : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 100u, 0xFFFFFFFFu}) delays.push_back(snapshot_delay(a).count());
  EXPECT_EQ(delays, (std::vector<std::int64_t>{0, 100, 200, 400, 800, 1000, 1000, 1000, 1000}));
}

class RecordingSink : public BookChangeSink {
 public:
  void reset() override { calls.push_back("reset"); }
  void on_snapshot(const TickerInfo&, const std::vector<DepthLevel>& b, const std::vector<DepthLevel>&) override {
    calls.push_back(fmt::format("snapshot {}", b.size()));
  }
  void on_diff(const TickerInfo&, const std::vector<DepthLevel>&, const std::vector<DepthLevel>&) override {
    calls.push_back("diff");
  }
  std::vector<std::string> calls;
};

struct BridgeFixture {
  FakeClock clock;
  qv::testing::CoroRunner runner;
  rest::PortReceivers port_end;
  TickerInfo info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceSpot), 0.01f, 0.001f, {});
  StreamKind kind{StreamKind::Depth{info, StreamTicksize::client(), PushFrequency::server_default()}};
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::optional<DepthBridge> bridge;

  // Runs f on the runner's thread, where the bridge and its worker live.
  template <class F>
  auto io(F f) {
    return runner.run([](F g) -> boost::asio::awaitable<decltype(g())> { co_return g(); }(std::move(f)));
  }

  BridgeFixture() {
    auto [port, receivers] = rest::RequestPort::create();
    port_end = std::move(receivers);
    io([&, p = std::move(port)] {
      bridge.emplace(clock, runner.io().get_executor(), p, info.ticker, sink);
      return 0;
    });
  }
  ~BridgeFixture() {
    io([&] {
      bridge.reset();
      return 0;
    });
  }

  std::vector<StreamEvent> poll() {
    return io([&] { return bridge->poll(info, std::nullopt, kind); });
  }
  std::string diff(DepthDiff d) {
    return io([&] {
      auto r = bridge->on_diff(std::move(d), info, std::nullopt);
      return r ? fmt::format("{} {}", r->first ? "changed" : "unchanged", r->second) : r.error();
    });
  }
  void request() {
    io([&] {
      bridge->request_snapshot();
      return 0;
    });
  }
  // Takes the next snapshot request off the priority lane; the caller answers.
  std::optional<rest::FetchDepthSnapshot> next_request() {
    auto item = port_end.priority.recv_blocking(10s);
    if (!item) return std::nullopt;
    return std::move(std::get<rest::FetchDepthSnapshot>(*item));
  }
  // Answers the next request and waits until the bridge's slot has it.
  void answer(rest::Result<DepthSnapshot> result) {
    auto request = next_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->ticker, info.ticker);
    auto slot = io([&] { return bridge->pending(); });
    (void)request->reply.send(std::move(result));
    ASSERT_TRUE(slot->wait_settled(10s));
  }
  // Ends with no wait left on the fake clock (its waits run on helper
  // threads that must be done before the clock goes): lets the last
  // request's delay pass and takes the request.
  void settle(Clock::Duration delay) {
    ASSERT_TRUE(pass_delay(delay));
    ASSERT_TRUE(next_request());
  }
  // Lets the worker's delay pass once it sleeps for exactly `delay`.
  bool pass_delay(Clock::Duration delay) {
    if (!qv::testing::wait_for_deadline(clock, clock.now() + delay)) return false;
    clock.advance(delay);
    return true;
  }
};

DepthSnapshot snapshot(std::uint64_t id, std::uint64_t time = 1000) { return DepthSnapshot{id, time, {{99, 1}}, {{101, 1}}}; }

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
