// Size conversion and the copy-on-write depth book.
#include "market/depth_book.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::market {
namespace {

TickerInfo info(std::string_view symbol, Exchange ex, std::optional<float> contract = std::nullopt) {
  return TickerInfo::make(Ticker(symbol, ex), 0.1f, 0.001f, contract);
}

TEST(SizeConversion, UnitsByMarket) {
  struct Case {
    const char* what;
    SizeConversion conv;
    double size, price;
    std::int64_t units;
  };
  const SizeConversion inverse = size_conversion(info("BTCUSD_PERP", Exchange::BinanceInverse), SizeUnit::Base);
  const SizeConversion linear = size_conversion(info("BTCUSDT", Exchange::BinanceLinear), SizeUnit::Base);
  const SizeConversion linear_quote = size_conversion(info("BTCUSDT", Exchange::BinanceLinear), SizeUnit::Quote);
  const SizeConversion contracts_100 =
      size_conversion(info("BTCUSDT", Exchange::BinanceLinear, 100.0f), SizeUnit::Contracts);
  const SizeConversion contracts_none = size_conversion(info("BTCUSDT", Exchange::BinanceLinear), SizeUnit::Contracts);
  const SizeConversion inverse_contracts =
      size_conversion(info("BTCUSD_PERP", Exchange::BinanceInverse, 10.0f), SizeUnit::Contracts);
  const SizeConversion linear_contracts =
      size_conversion(info("BTCUSDT", Exchange::BinanceLinear, 0.01f), SizeUnit::LinearContracts);
  const SizeConversion inverse_linear_contracts =
      size_conversion(info("BTCUSD_PERP", Exchange::BinanceInverse, 10.0f), SizeUnit::LinearContracts);
  const Case cases[] = {
      {"base on inverse: q*p", inverse, 2, 30000, 6'000'000'000'000},
      {"base on linear: q", linear, 2, 30000, 200'000'000},
      {"quote on linear: q/p", linear_quote, 100, 50, 200'000'000},
      {"quote at price 0 divides by 1", linear_quote, 100, 0, 10'000'000'000},
      {"quote at price 2^-52 divides by 1", linear_quote, 100, 0x1p-52, 10'000'000'000},
      {"contracts of 10^2", contracts_100, 3, 1, 30'000'000'000},
      {"contracts without a size", contracts_none, 3, 1, 300'000'000},
      {"contracts on inverse: q*m", inverse_contracts, 3, 20000, 3'000'000'000},
      {"linear contracts on linear", linear_contracts, 300, 1, 300'000'000},
      {"linear contracts on inverse: q", inverse_linear_contracts, 3, 20000, 300'000'000},
      {"1e20 saturates", linear, 1e20, 1, std::numeric_limits<std::int64_t>::max()},
      {"NaN gives 0", linear, std::nan(""), 1, 0},
      {"halves round away from zero", linear, 0.000000005, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.conv.to_qty(c.size, c.price).units, c.units);
  }
  EXPECT_EQ(inverse.multiplier, 1.0);
  EXPECT_EQ(linear.multiplier, std::nullopt);
}

DepthUpdate diff(std::vector<DepthLevel> bids, std::vector<DepthLevel> asks, std::uint64_t id) {
  return DepthUpdate{DepthUpdate::Kind::Diff, std::move(bids), std::move(asks), id, id * 10};
}
DepthUpdate snapshot(std::vector<DepthLevel> bids, std::vector<DepthLevel> asks, std::uint64_t id) {
  return DepthUpdate{DepthUpdate::Kind::Snapshot, std::move(bids), std::move(asks), id, id * 10};
}
DepthSide side(std::initializer_list<std::pair<double, double>> levels) {
  DepthSide s;
  for (auto [p, q] : levels) s.emplace(Price::from_f64(p), Qty::from_f64(q));
  return s;
}

TEST(DepthCache, SnapshotKeepsLastOfEqualPricesAndZeroSizes) {
  DepthCache cache;
  cache.apply(snapshot({{100, 1}, {101, 0}, {100, 2}, {99, 3}}, {{105, 1}}, 7), std::nullopt);
  EXPECT_EQ(cache.book()->bids, side({{99, 3}, {100, 2}, {101, 0}}));
  EXPECT_EQ(cache.book()->asks, side({{105, 1}}));
  // A new snapshot discards the earlier entries.
  cache.apply(snapshot({}, {{106, 1}}, 8), std::nullopt);
  EXPECT_TRUE(cache.book()->bids.empty());
  EXPECT_EQ(cache.book()->asks, side({{106, 1}}));
  // Many levels go through the bulk sort as well.
  std::vector<DepthLevel> many;
  for (int i = 60; i > 0; --i) many.push_back({double(i), 1});
  many.push_back({30, 5});
  cache.apply(snapshot(many, {}, 9), std::nullopt);
  EXPECT_EQ(cache.book()->bids.size(), 60u);
  EXPECT_EQ(cache.book()->bids.at(Price::from_f64(30)), Qty::from_f64(5));
}

TEST(DepthCache, DiffRemovesZeroSizesAndKeepsExchangePrices) {
  DepthCache cache;
  cache.apply(snapshot({{100, 1}, {99, 1}}, {{101, 1}}, 1), std::nullopt);
  // 0.000000004 converts to 0 units: a removal, like a size of 0; removing an
  // absent price changes nothing.
  cache.apply(diff({{100, 0}, {99, 0.000000004}, {98, 0}, {100.04, 2}, {100.01, 3}}, {{101, 4}}, 2), std::nullopt);
  EXPECT_EQ(cache.book()->bids, side({{100.01, 3}, {100.04, 2}}));
  EXPECT_EQ(cache.book()->asks, side({{101, 4}}));
  EXPECT_EQ(cache.last_update_id(), 2u);
  EXPECT_EQ(cache.book()->last_update_id, 2u);
  EXPECT_EQ(cache.time_ms(), 20u);
  // On the grid of 0.1 the two exchange levels meet: their sizes add up.
  EXPECT_EQ(collapse_depth_side(cache.book()->bids, Power10{-1}), side({{100.0, 5}}));
}

TEST(DepthCache, HolderOfAnOldBookKeepsIt) {
  DepthCache cache;
  cache.apply(snapshot({{100, 1}}, {{101, 1}}, 1), std::nullopt);
  auto held = cache.book();
  const DepthBook* held_address = held.get();
  cache.apply(diff({{100, 0}, {99, 2}}, {}, 2), std::nullopt);
  EXPECT_EQ(held->bids, side({{100, 1}}));
  EXPECT_EQ(held->last_update_id, 1u);
  EXPECT_EQ(cache.book()->bids, side({{99, 2}}));
  EXPECT_NE(cache.book().get(), held_address);
  // Nobody holds the current book: the next update changes it in place.
  held.reset();
  const DepthBook* current = cache.book().get();
  cache.apply(diff({{98, 1}}, {}, 3), std::nullopt);
  EXPECT_EQ(cache.book().get(), current);
}

TEST(DepthCache, LevelsUseTheConversion) {
  DepthCache cache;
  auto conv = size_conversion(info("BTCUSD_PERP", Exchange::BinanceInverse, 100.0f), SizeUnit::Contracts);
  cache.apply(snapshot({{30000, 2}}, {}, 1), conv);
  EXPECT_EQ(cache.book()->bids, side({{30000, 200}}));
}

}  // namespace
}  // namespace qv::market
