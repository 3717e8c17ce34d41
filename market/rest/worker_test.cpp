#include "market/rest/worker.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "market/rest/port_async.hpp"
#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::rest {
namespace {

using namespace std::chrono_literals;

TickerInfo info(std::string_view symbol, Exchange exchange = Exchange::BybitLinear) {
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

struct FakeVenue : VenueFetchDefaults {
  std::shared_ptr<Recorder> rec;
  void note(std::string s) const {
    std::lock_guard lock(rec->mutex);
    rec->served.push_back(std::move(s));
  }
  Result<TickerInfoMap> fetch_ticker_info(http::LimitedClient&, FetchTickerInfo&) const { return TickerInfoMap{}; }
  Result<TickerStatsMap> fetch_ticker_stats(http::LimitedClient&, FetchTickerStats&) const { return TickerStatsMap{}; }
  Result<std::vector<Kline>> fetch_klines(http::LimitedClient&, FetchKlines& r) const {
    std::string symbol(r.info.ticker.as_str());
    if (symbol == "GATE") {
      rec->gate_entered.set_value();
      rec->gate_open.wait();
    }
    note(symbol);
    return std::vector<Kline>(1);
  }
  // An operation that never blocks: served on the worker's own task.
  Immediate<Result<std::vector<Trade>>> fetch_agg_trades_page(http::LimitedClient&, FetchAggTradesPage& r) const {
    note("page " + std::string(r.info.ticker.as_str()));
    return {std::vector<Trade>(2)};
  }
};

template <class T>
std::optional<AdapterError> error_of(const Result<T>& r) {
  if (r) return std::nullopt;
  return r.error();
}

struct WorkerFixture {
  FakeVenue venue() {
    FakeVenue v;
    v.rec = rec;
    return v;
  }
  Runtime runtime{{.name = "rest-test", .worker_threads = 2, .blocking_threads = 1}};
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
  testing::FakeClock clock;
  std::optional<RequestPort> port = spawn_venue_worker(
      runtime, venue(),
      http::LimitedClient{net::http::HttpClient::create({}), http::okx_limiter(clock), &clock});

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

TEST(VenueWorker, AnswersOperationsAndDefaults) {
  WorkerFixture f;
  testing::LogCapture logs;
  auto klines = f.call<FetchKlines>(Lane::Normal, info("BTCUSDT"), TimeRange{}, Timeframe::M1);
  ASSERT_TRUE(klines);
  EXPECT_EQ(klines->size(), 1u);

  auto depth = f.call<FetchDepthSnapshot>(Lane::Priority, Ticker("BTCUSDT", Exchange::BybitLinear));
  ASSERT_FALSE(depth);
  EXPECT_EQ(to_string(depth.error()), "Invalid request: Depth snapshot fetch is not supported by this worker");
  EXPECT_TRUE(logs.contains("snapshot Bybit Linear BTCUSDT fetch_ms=0 ok=false"));

  struct Case {
    std::string text;
    std::optional<AdapterError> got;
  } cases[] = {
      {"Open interest fetch", error_of(f.call<FetchOpenInterest>(Lane::Normal, info("A"), TimeRange{}, Timeframe::H1))},
      {"Current open interest fetch", error_of(f.call<FetchCurrentOpenInterest>(Lane::Normal, info("A")))},
      {"Funding rate fetch", error_of(f.call<FetchFundingRates>(Lane::Normal, info("A"), TimeRange{}))},
      {"Long/short ratio fetch",
       error_of(f.call<FetchLongShortRatio>(Lane::Normal, info("A"), TimeRange{}, Timeframe::H1))},
      {"Trades fetch", error_of(f.call<FetchTrades>(Lane::Normal, info("A"), std::optional<std::filesystem::path>{},
                                                    std::uint64_t{0}))},
      {"Vision aggTrades day fetch",
       error_of(f.call<FetchVisionDay>(Lane::Normal, info("A"), std::filesystem::path("/tmp"),
                                       std::chrono::year_month_day{std::chrono::year(2024) / 1 / 2}))},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.got);
    EXPECT_EQ(*c.got, AdapterError::invalid_request(c.text + " is not supported by this worker"));
  }
}

TEST(VenueWorker, StreamVisionDayDefaultEndsTheBatchQueue) {
  WorkerFixture f;
  auto [batch_tx, batch_rx] = make_channel<ArchiveHourBatch>(4);
  auto got = f.call<StreamVisionDay>(Lane::Normal, info("A"), std::filesystem::path("/tmp"),
                                     std::chrono::year_month_day{std::chrono::year(2024) / 1 / 2},
                                     std::move(batch_tx));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "Vision aggTrades day stream is not supported by this worker");
  EXPECT_EQ(batch_rx.recv_blocking(5s).error(), RecvTimeoutError::Closed);
}

TEST(VenueWorker, EightPriorityRequestsThenOneNormal) {
  WorkerFixture f;
  f.hold_gate();
  std::vector<OneshotReceiver<Result<std::vector<Kline>>>> replies;
  for (int i = 1; i <= 10; ++i) replies.push_back(f.queue(Lane::Normal, fmt::format("N{}", i)));
  for (int i = 1; i <= 20; ++i) replies.push_back(f.queue(Lane::Priority, fmt::format("P{}", i)));
  f.rec->gate.set_value();
  for (auto& r : replies) ASSERT_TRUE(r.recv_blocking(30s));
  std::vector<std::string> expected;
  for (int i = 1; i <= 8; ++i) expected.push_back(fmt::format("P{}", i));
  expected.push_back("N1");
  for (int i = 9; i <= 16; ++i) expected.push_back(fmt::format("P{}", i));
  expected.push_back("N2");
  for (int i = 17; i <= 20; ++i) expected.push_back(fmt::format("P{}", i));
  for (int i = 3; i <= 10; ++i) expected.push_back(fmt::format("N{}", i));
  std::lock_guard lock(f.rec->mutex);
  ASSERT_EQ(f.rec->served.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(f.rec->served.begin() + 1, f.rec->served.end()), expected);
}

TEST(VenueWorker, OperationsThatNeverBlockKeepTheirTurn) {
  WorkerFixture f;
  f.hold_gate();
  std::vector<OneshotReceiver<Result<std::vector<Trade>>>> pages;
  auto page = [&](Lane lane, std::string_view symbol) {
    auto [tx, rx] = make_oneshot<Result<std::vector<Trade>>>();
    EXPECT_TRUE(f.port->send_blocking(lane, FetchAggTradesPage{{std::move(tx)}, info(symbol), std::nullopt}));
    pages.push_back(std::move(rx));
  };
  auto n1 = f.queue(Lane::Normal, "N1");
  page(Lane::Normal, "A");
  auto n2 = f.queue(Lane::Normal, "N2");
  for (int i = 1; i <= 9; ++i) page(Lane::Priority, fmt::format("P{}", i));
  f.rec->gate.set_value();
  ASSERT_TRUE(n1.recv_blocking(30s));
  ASSERT_TRUE(n2.recv_blocking(30s));
  for (auto& r : pages) {
    auto got = r.recv_blocking(30s);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->size(), 2u);
  }
  std::vector<std::string> expected{"GATE"};
  for (int i = 1; i <= 8; ++i) expected.push_back(fmt::format("page P{}", i));
  for (std::string s : {"N1", "page P9", "page A", "N2"}) expected.push_back(s);
  std::lock_guard lock(f.rec->mutex);
  EXPECT_EQ(f.rec->served, expected);
}

TEST(VenueWorker, AbandonedDepthSnapshotIsSkippedAndQueuedWorkOutlivesThePort) {
  WorkerFixture f;
  f.hold_gate();
  testing::LogCapture logs;
  {
    auto [tx, rx] = make_oneshot<Result<DepthSnapshot>>();
    ASSERT_TRUE(f.port->send_blocking(Lane::Priority, FetchDepthSnapshot{{std::move(tx)}, Ticker("X", Exchange::BybitLinear)}));
  }  // the requester leaves before the worker gets to it
  auto last = f.queue(Lane::Normal, "LAST");
  f.port.reset();  // every copy of the port is gone: queued requests are still served
  f.rec->gate.set_value();
  ASSERT_TRUE(last.recv_blocking(30s));
  EXPECT_FALSE(logs.contains("snapshot"));
}

TEST(VenueWorker, PortOfAStoppedWorkerIsClosed) {
  WorkerFixture f;
  RequestPort port = *f.port;
  f.runtime.stop();
  auto [tx, rx] = make_oneshot<Result<std::vector<Kline>>>();
  EXPECT_FALSE(port.send_blocking(Lane::Normal, FetchKlines{{std::move(tx)}, info("A"), std::nullopt, Timeframe::M1}));
}

}  // namespace
}  // namespace qv::market::rest
