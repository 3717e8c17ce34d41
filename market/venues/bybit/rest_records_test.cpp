#include "market/venues/bybit/rest_records.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

namespace qv::market::bybit {
namespace {

using testing::read_outcome;

TEST(BybitApiResponse, KeepsRowsAsSentAndSkipsOtherKeys) {
  auto r = json::read<ApiResponse>(
      R"({"retCode":10001,"retMsg":"params error","time":1,"retExtInfo":{"a":[null]},)"
      R"("result":{"category":"linear","symbol":"BTCUSDT","nextPageCursor":"x",)"
      R"("list":[["1670608800000","17071","17073","17027","17055.5","268611","4.5"],[1,"2",null,[3],{"k":true}],[]]}})");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->ret_code, 10001u);
  EXPECT_EQ(r->ret_msg, "params error");
  EXPECT_EQ(r->result.symbol, "BTCUSDT");
  EXPECT_EQ(r->result.category, "linear");
  ASSERT_EQ(r->result.list.size(), 3u);
  EXPECT_EQ(r->result.list[0].size(), 7u);
  EXPECT_EQ(r->result.list[0][4], "17055.5");
  EXPECT_EQ(nlohmann::json(r->result.list[1]).dump(), R"([1,"2",null,[3],{"k":true}])");
  EXPECT_EQ(r->result.list[1][0].type(), nlohmann::json::value_t::number_unsigned);
  EXPECT_TRUE(r->result.list[2].empty());
  // The array form of both records.
  auto a = json::read<ApiResponse>(R"([0,"OK",["BTCUSDT","spot",[]]])");
  ASSERT_TRUE(a) << a.error().to_string();
  EXPECT_EQ(*a, (ApiResponse{0, "OK", {"BTCUSDT", "spot", {}}}));
}

TEST(BybitApiResponse, Failures) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"retCode":10001,"retMsg":"x","result":{}})", "missing field `symbol`"},
      {R"({"retCode":0,"retMsg":"x","result":{"symbol":"B","list":[]}})", "missing field `category`"},
      {R"({"retCode":-1,"retMsg":"x","result":{}})", "invalid value: integer `-1`, expected u32"},
      {R"({"retCode":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"retCode":"0"})", "invalid type: string \"0\", expected u32"},
      {R"({"retCode":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"RetCode":0,"retMsg":"x","result":["B","c",[]]})", "missing field `retCode`"},
      {R"({"retCode":0,"retMsg":"x","result":["B","c",[]],"result":{}})", "duplicate field `result`"},
      {R"({"retCode":0,"retMsg":"x","result":{"symbol":"B","category":"c","list":[{}]}})",
       "invalid type: map, expected a sequence"},
      {R"({"retCode":0,"retMsg":"x","result":{"symbol":"B","category":"c","list":{}}})",
       "invalid type: map, expected a sequence"},
      {R"({"retCode":0,"retMsg":null})", "invalid type: null, expected a string"},
      {R"("ok")", "invalid type: string \"ok\", expected struct ApiResponse"},
      {R"([0,"OK"])", "invalid length 2, expected struct ApiResponse with 3 elements"},
      {R"([0,"OK",["B","c",[]],1])", "invalid length 4, expected fewer elements in array"},
      {R"({"retCode":0,"retMsg":"x","result":["B"]})", "invalid length 1, expected struct ApiResult with 3 elements"},
      {R"({"retCode":0,"retMsg":"x","result":["B","c",[]]} x)", "trailing characters"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<ApiResponse>(text), error);
  }
}

}  // namespace
}  // namespace qv::market::bybit
