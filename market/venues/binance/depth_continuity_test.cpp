// The exchange's continuity rule for depth diffs, and the retry delays of
// the snapshot worker.
#include "market/venues/binance/depth_bridge.hpp"

#include <gtest/gtest.h>

#include "market/venues/binance/depth_bridge_test_support.hpp"

namespace qv::market::binance {
namespace {

using namespace test_support;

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

}  // namespace
}  // namespace qv::market::binance
