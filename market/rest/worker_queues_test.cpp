// The venue worker's queues: the lane order, operations that never block,
// requests whose requester left, work queued before the last port went, and
// the batch queue that a default ends.
#include "market/rest/worker.hpp"

#include <gtest/gtest.h>

#include "market/rest/worker_test_support.hpp"
#include "testing/log_capture.hpp"

namespace qv::market::rest {
namespace {

using namespace std::chrono_literals;
using namespace test_support;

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

}  // namespace
}  // namespace qv::market::rest
