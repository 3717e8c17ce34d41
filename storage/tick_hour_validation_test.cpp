#include "storage/tick_chunk.hpp"
#include "storage/tick_hour_validation.hpp"

#include <gtest/gtest.h>

namespace qv::storage {
namespace {

std::string chunk_of(std::vector<std::pair<std::uint64_t, std::uint64_t>> time_id) {
  std::vector<StoredTick> ticks;
  for (auto [t, id] : time_id) ticks.push_back({t, id, 1, 1, false});
  return *TickChunk::encode(ticks);
}

TEST(ValidateTickHour, Cases) {
  constexpr std::uint64_t h = 3600000;
  struct Case {
    std::uint64_t hour;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ticks;
    bool contiguous;
    std::string error;  // empty: passes
  } cases[] = {
      {h + 1, {}, false, "unaligned hour 3600001"},
      {h, {{7199999, 1}}, true, ""},
      {h, {{7200000, 1}}, false, "tick 7200000 outside target hour 3600000..7199999"},
      {h, {{h + 10, 5}, {h + 10, 5}}, false, ""},
      {h, {{h + 10, 6}, {h + 10, 5}}, false, "ticks are not ordered by time/id"},
      {h, {{h + 10, 9}, {h + 11, 1}}, false, ""},
      {h, {{h, 100}, {h + 1, 101}, {h + 2, 103}}, false, ""},
      {h, {{h, 100}, {h + 1, 101}, {h + 2, 103}}, true, "non-contiguous aggTradeId range"},
      {h, {{h, 100}, {h + 1, 0}, {h + 2, 101}}, false, "mixed missing/present aggTradeId values"},
      {h, {{h, UINT64_MAX}, {h + 1, UINT64_MAX}}, true, "non-contiguous aggTradeId range"},
  };
  for (const auto& c : cases) {
    auto r = validate_tick_hour(c.hour, chunk_of(c.ticks), c.contiguous);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r) << c.error;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(ValidateTickHour, SummaryAndDecodeErrors) {
  for (bool contiguous : {false, true}) {
    auto empty = validate_tick_hour(0, chunk_of({}), contiguous);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->first_time_ms || empty->last_time_ms || empty->first_agg_trade_id || empty->last_agg_trade_id);
    EXPECT_EQ(empty->tick_count, 0u);
  }
  auto no_ids = validate_tick_hour(0, chunk_of({{1, 0}, {5, 0}}), true);
  ASSERT_TRUE(no_ids);
  EXPECT_EQ(no_ids->first_time_ms, 1u);
  EXPECT_EQ(no_ids->last_time_ms, 5u);
  EXPECT_FALSE(no_ids->first_agg_trade_id);
  EXPECT_EQ(no_ids->ticks.size(), 2u);
  EXPECT_EQ(validate_tick_hour(0, "QVT2abcd", false).error(), "corrupt chunk: bad tick chunk magic");
}

}  // namespace
}  // namespace qv::storage
