#include "market/record_helpers.hpp"

#include "market/kline.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace {

using namespace qv::market;

TEST(RecordHelpers, WatchlistKeepsAdapterSymbolsAndEveryCategory) {
  std::vector<WatchlistCategory> lists{
      {"main", {"BTCUSDT", "MEXCLinear:BTCUSDT", "OKXSpot:ETH-USDT", "BitgetCFDSpot:XAUUSD", std::string(40, 'X')}},
      {"gone", {"MEXCSpot:PEPEUSDT"}},
      {"empty", {}},
  };
  retain_adapter_symbols(lists);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0], (WatchlistCategory{"main", {"BTCUSDT", "OKXSpot:ETH-USDT"}}));
  EXPECT_EQ(lists[1], (WatchlistCategory{"gone", {}}));
  EXPECT_EQ(lists[2], (WatchlistCategory{"empty", {}}));
}

TEST(RecordHelpers, BlotterRowsPerPositiveSide) {
  struct Pos {
    std::string symbol;
    double long_qty, short_qty;
  };
  const std::vector<Pos> positions{{"BTC", 1, 0}, {"ETH", 2, 3}, {"BTC", 0, 0}, {"SOL", 0, 4}, {"BTCDOM", -1, 5}};
  auto amounts = [](const Pos& p) { return std::pair{p.long_qty, p.short_qty}; };
  auto all = blotter_side_rows(positions, [](const Pos&) { return true; }, amounts);
  EXPECT_EQ(all, (std::vector<BlotterSideRow>{{0, 0}, {1, 0}, {1, 1}, {3, 1}, {4, 1}}));
  auto btc = blotter_side_rows(
      positions, [](const Pos& p) { return p.symbol.starts_with("BTC"); }, amounts);
  EXPECT_EQ(btc, (std::vector<BlotterSideRow>{{0, 0}, {4, 1}}));
}

TEST(RecordHelpers, FiveMinuteSlots) {
  const std::uint64_t h = 1'700'000'000'000 / 3'600'000 * 3'600'000;
  const std::uint64_t hours[] = {h, h + 3'600'000};
  auto slots = five_minute_slots_of_hours(hours, {});
  ASSERT_EQ(slots.size(), 24u);
  EXPECT_EQ(slots.front(), h);
  EXPECT_EQ(slots[11], h + 3'300'000);
  EXPECT_EQ(slots[12], h + 3'600'000);

  EXPECT_EQ(five_minute_slots_of_hours(hours, {h}).front(), h + 3'600'000);
  EXPECT_TRUE(five_minute_slots_of_hours(hours, {h, h + 3'600'000}).empty());

  // An unaligned start covers the slots its hour touches.
  const std::uint64_t odd[] = {h + 1};
  auto partial = five_minute_slots_of_hours(odd, {});
  ASSERT_EQ(partial.size(), 13u);
  EXPECT_EQ(partial.front(), h);
  EXPECT_EQ(partial.back(), h + 3'600'000);

  // Near the top of the range the walk stops instead of wrapping.
  const std::uint64_t top[] = {std::numeric_limits<std::uint64_t>::max() - 1000};
  auto end = five_minute_slots_of_hours(top, {});
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0], (std::numeric_limits<std::uint64_t>::max() - 1000) / 300'000 * 300'000);
}

TEST(RecordHelpers, KlineEqualityComparesTheVolumeForm) {
  Kline a{};
  a.time = 60'000;
  a.volume = KlineVolume::total_only(Qty{500});
  Kline b = a;
  EXPECT_EQ(a, b);
  b.synthetic = !a.synthetic;
  EXPECT_NE(a, b);
  Kline c = a;
  c.volume = KlineVolume::split(Qty{200}, Qty{300});
  EXPECT_EQ(c.volume.total(), a.volume.total());
  EXPECT_NE(a, c);
  Kline d = c;
  d.volume = KlineVolume::split(Qty{300}, Qty{200});
  EXPECT_NE(c, d);
}

}  // namespace
