#include "market/venues/lighter/rest_records.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv::market::lighter {
namespace {

using testing::read_outcome;

// The six required keys, in an order other than the declared one.
constexpr const char* kRequired = R"("created_at":1700000000,"price_decimals":2,"symbol":"ETH","status":"active",)"
                                  R"("size_decimals":4,"market_id":0)";

std::string detail(std::string_view extra) {
  std::string s = "{";
  s += kRequired;
  if (!extra.empty()) {
    s += ",";
    s += extra;
  }
  return s + "}";
}

TEST(LighterOrderBookDetail, RequiredKeysAlone) {
  auto d = json::read<OrderBookDetail>(detail(""));
  ASSERT_TRUE(d) << d.error().to_string();
  OrderBookDetail want;
  want.symbol = "ETH";
  want.status = "active";
  want.size_decimals = 4;
  want.price_decimals = 2;
  want.created_at = 1700000000;
  EXPECT_EQ(*d, want);
}

TEST(LighterOrderBookDetail, OptionalValuesKeepTheirKind) {
  auto d = json::read<OrderBookDetail>(detail(
      R"("taker_fee":null,"maker_fee":"0.0000","min_base_amount":0.005,"open_interest":12,)"
      R"("mark_price":"3000.5","supported_size_decimals":null,"supported_price_decimals":255,)"
      R"("closeout_margin_fraction":4294967295,"strategy_index":1,"market_config":{"hidden":true,"x":{"y":1}},)"
      R"("newer_field":[{"a":null}])"));
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_FALSE(d->taker_fee.has_value());
  EXPECT_EQ(*d->maker_fee, "0.0000");
  EXPECT_EQ(d->min_base_amount->type(), nlohmann::json::value_t::number_float);
  EXPECT_EQ(d->open_interest->type(), nlohmann::json::value_t::number_unsigned);
  EXPECT_EQ(*d->mark_price, "3000.5");
  EXPECT_FALSE(d->supported_size_decimals.has_value());
  EXPECT_EQ(d->supported_price_decimals, 255);
  EXPECT_EQ(d->closeout_margin_fraction, 4294967295u);
  EXPECT_EQ(d->market_config, MarketConfig{true});
  // A null created_at is a present null value.
  auto n = json::read<OrderBookDetail>(R"({"symbol":"A","market_id":1,"status":"s","size_decimals":0,)"
                                       R"("price_decimals":0,"created_at":null})");
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->created_at.is_null());
  for (auto [config, want] : {std::pair<const char*, std::optional<MarketConfig>>{"{}", MarketConfig{false}},
                              {"[]", MarketConfig{false}},
                              {"[true]", MarketConfig{true}},
                              {"null", std::nullopt}}) {
    SCOPED_TRACE(config);
    auto c = json::read<OrderBookDetail>(detail(std::string(R"("market_config":)") + config));
    ASSERT_TRUE(c) << c.error().to_string();
    EXPECT_EQ(c->market_config, want);
  }
}

TEST(LighterOrderBookDetail, Failures) {
  const std::pair<std::string, const char*> cases[] = {
      {R"({"market_id":"1"})", "invalid type: string \"1\", expected u32"},
      {R"({"market_id":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"market_id":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"size_decimals":256})", "invalid value: integer `256`, expected u8"},
      {R"({"supported_size_decimals":256})", "invalid value: integer `256`, expected u8"},
      {R"({"supported_size_decimals":"1"})", "invalid type: string \"1\", expected u8"},
      {R"({"taker_fee":null,"taker_fee":"1"})", "duplicate field `taker_fee`"},
      {R"({"symbol":"A","symbol":"B"})", "duplicate field `symbol`"},
      {R"({"market_config":{"hidden":1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"market_config":{"hidden":true,"hidden":true}})", "duplicate field `hidden`"},
      {R"({"market_config":[true,false]})", "invalid length 2, expected fewer elements in array"},
      {R"({"market_id":1,"status":"s","size_decimals":0,"price_decimals":0})", "missing field `symbol`"},
      {R"({"symbol":"A","market_id":1,"size_decimals":0,"created_at":0})", "missing field `status`"},
      {R"({"symbol":"A","market_id":1,"status":"s","size_decimals":0,"price_decimals":0})",
       "missing field `created_at`"},
      {R"(["A",1,"s",0])", "invalid length 4, expected struct OrderBookDetail with 22 elements"},
      {R"(["A",1,"s",0,0,null,null,null,null,null,null,null,null,null])",
       "invalid length 14, expected struct OrderBookDetail with 22 elements"},
      {"true", "invalid type: boolean `true`, expected struct OrderBookDetail"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<OrderBookDetail>(text), error);
  }
  auto fifteen = json::read<OrderBookDetail>(R"(["A",1,"s",0,0,null,null,"1",null,null,null,null,null,null,{"t":1}])");
  ASSERT_TRUE(fifteen) << fifteen.error().to_string();
  EXPECT_EQ(*fifteen->min_base_amount, "1");
  EXPECT_EQ(fifteen->created_at["t"], 1);
}

TEST(LighterApiResponse, ListsAndEnvelope) {
  auto none = json::read<ApiResponse>(R"({"code":200,"message":"x"})");
  ASSERT_TRUE(none) << none.error().to_string();
  EXPECT_EQ(*none, (ApiResponse{200, std::nullopt, std::nullopt}));
  auto lists = json::read<ApiResponse>(std::string(R"({"order_book_details":null,"code":200,)") +
                                       R"("spot_order_book_details":[)" + detail("") + "," + detail("") + "]}");
  ASSERT_TRUE(lists) << lists.error().to_string();
  EXPECT_FALSE(lists->order_book_details.has_value());
  ASSERT_TRUE(lists->spot_order_book_details.has_value());
  EXPECT_EQ(lists->spot_order_book_details->size(), 2u);
  auto empty = json::read<ApiResponse>(R"([200,[]])");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(empty->order_book_details, std::vector<OrderBookDetail>{});

  const std::pair<std::string, const char*> cases[] = {
      {R"({"order_book_details":[]})", "missing field `code`"},
      {R"({"code":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"code":200,"code":200})", "duplicate field `code`"},
      {std::string(R"({"code":200,"order_book_details":[)") + detail("") + "," + detail("") +
           R"(,{"symbol":"A","status":"s","size_decimals":0,"price_decimals":0,"created_at":0}]})",
       "missing field `market_id`"},
      {"[]", "invalid length 0, expected struct ApiResponse with 3 elements"},
      {"[200,null,null,null]", "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<ApiResponse>(text), error);
  }
}

}  // namespace
}  // namespace qv::market::lighter
