#include "market/venues/binance/rest_records.hpp"

#include <gtest/gtest.h>

namespace qv::market::binance {
namespace {

template <class T>
std::string error_of(std::string_view text) {
  auto r = json::read<T>(text);
  return r ? std::string("ok") : r.error().message;
}

TEST(BinanceRestRecords, ReadRowsAndSnapshots) {
  auto kline = json::read<FetchedKline>(R"([1,"2","3","4","5","6",7,"8",9,"10","11","0"])");
  ASSERT_TRUE(kline);
  EXPECT_EQ(*kline, (FetchedKline{1, 2, 3, 4, 5, 6, 7, "8", 9, 10, "11", "0"}));

  auto trades = json::read<std::vector<DeTrade>>(
      R"([{"a":1,"p":"2.5","q":"3","T":4,"m":true,"x":{"deep":[1,[2,{}]]}},{"m":false,"T":5,"q":"1","p":"1","a":2}])");
  ASSERT_TRUE(trades);
  EXPECT_EQ(*trades, (std::vector<DeTrade>{{1, 4, 2.5, 3, true}, {2, 5, 1, 1, false}}));
  EXPECT_EQ(json::read<std::vector<DeFundingRate>>("[]")->size(), 0u);

  // A level as two strings, as two numbers, with extra values or as an object.
  auto spot = json::read<FetchedSpotDepth>(
      R"({"lastUpdateId":3,"T":9,"bids":[["1.5","2"],[1.5,2],["1.5","2","x","y"],{"1":"2","0":"1.5"}],"asks":[]})");
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->bids, std::vector<DepthOrder>(4, DepthOrder{1.5, 2}));
  EXPECT_TRUE(spot->asks.empty());

  auto ratio = json::read<DeLongShortRatio>(R"(["5","0.6","0.4","1.5"])");
  EXPECT_FALSE(ratio);  // the timestamp is an integer, not a string
  ratio = json::read<DeLongShortRatio>(R"([5,"0.6","0.4","1.5"])");
  ASSERT_TRUE(ratio);
  EXPECT_EQ(*ratio, (DeLongShortRatio{5, 0.6, 0.4, 1.5}));
}

TEST(BinanceRestRecords, Failures) {
  const std::pair<std::string, std::string> cases[] = {
      {error_of<FetchedPerpDepth>(R"({"lastUpdateId":1,"bids":[],"asks":[]})"), "missing field `T`"},
      {error_of<FetchedSpotDepth>(R"({"lastUpdateId":1,"bids":[[]],"asks":[]})"), "Order price not found or invalid"},
      {error_of<FetchedSpotDepth>(R"({"lastUpdateId":1,"bids":[["1"]],"asks":[]})"), "Order qty not found or invalid"},
      {error_of<DeCurrentOpenInterest>(R"({"openInterest":12.5,"time":1})"),
       "invalid type: floating point `12.5`, expected a string"},
      {error_of<DeCurrentOpenInterest>(R"({"openInterest":"","time":1})"), "cannot parse float from empty string"},
      {error_of<DeCurrentOpenInterest>(R"({"openInterest":"1e","time":1})"), "invalid float literal"},
      {error_of<DeCurrentOpenInterest>(R"({"openInterest":"1","time":-1})"), "invalid value: integer `-1`, expected u64"},
      {error_of<DeCurrentOpenInterest>(R"({"openInterest":"1","time":1.0})"),
       "invalid type: floating point `1.0`, expected u64"},
      {error_of<DeCurrentOpenInterest>(R"({"openInterest":"1","time":1e3})"),
       "invalid type: floating point `1000.0`, expected u64"},
      {error_of<DeOpenInterest>(R"({"timestamp":"1","sumOpenInterest":"1"})"),
       "invalid type: string \"1\", expected u64"},
      {error_of<std::vector<DeTrade>>(R"([{"a":1,"p":"1","q":"1","T":1,"m":true},{"a":1,"p":"1","q":"1","T":1,"m":"true"}])"),
       "invalid type: string \"true\", expected a boolean"},
      {error_of<DeTrade>(R"({"a":1,"a":2})"), "duplicate field `a`"},
      {error_of<std::vector<DeFundingRate>>(R"({"fundingTime":1})"), "invalid type: map, expected a sequence"},
      {error_of<FetchedKline>(R"([1,"2","3","4","5","6",7,"8",9,"10","11"])"),
       "invalid length 11, expected struct FetchedKline with 12 elements"},
      {error_of<DeFundingRate>("true"), "invalid type: boolean `true`, expected struct DeFundingRate"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace qv::market::binance
