#include "market/depth_order.hpp"

#include "market/payload/parse_failure.hpp"
#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qv::market {
namespace {

using testing::read_outcome;
using testing::value_outcome;

TEST(DepthOrder, FormsReadAlikeFromTextAndValue) {
  const char* text = R"([["0.0024","10"],[0.5,2,"extra"],{"1":"3","0":"1.5","x":[]},[-1,18446744073709551615]])";
  const std::vector<DepthOrder> want{{0.0024, 10}, {0.5, 2}, {1.5, 3}, {-1, 18446744073709551615.0}};
  auto t = json::read<std::vector<DepthOrder>>(text);
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(*t, want);
  auto v = json::read_value<std::vector<DepthOrder>>(*json::read<nlohmann::json>(text));
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ(*v, want);
}

TEST(DepthOrder, PriceIsJudgedBeforeQty) {
  const std::pair<const char*, const char*> cases[] = {
      {"[[]]", "Order price not found or invalid"},
      {R"([["x","1"]])", "Order price not found or invalid"},
      {R"([["", "1"]])", "Order price not found or invalid"},
      {R"([[null,"x"]])", "Order price not found or invalid"},
      {R"([{"1":"2"}])", "Order price not found or invalid"},
      {R"(["1.5"])", "Order price not found or invalid"},
      {"[7]", "Order price not found or invalid"},
      {R"([["1"]])", "Order qty not found or invalid"},
      {R"([["1",[2]]])", "Order qty not found or invalid"},
      {R"([{"0":"1","2":"1"}])", "Order qty not found or invalid"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<std::vector<DepthOrder>>(text), error);
    EXPECT_EQ(value_outcome<std::vector<DepthOrder>>(text), error);
  }
  // Malformed JSON inside a level is a syntax error, with its position.
  EXPECT_EQ(json::read<std::vector<DepthOrder>>(R"([[true,"1",]])").error().to_string(),
            "trailing comma at line 1 column 12");
  EXPECT_EQ(json::read<std::vector<DepthOrder>>(R"([ ["x","1"]])").error().to_string(),
            "Order price not found or invalid at line 1 column 3");
}

TEST(ParseFailure, CarriesTheDisplayText) {
  auto text_error = json::read<std::vector<DepthOrder>>(R"([["1"]])").error();
  auto e = parse_failure_from_json_error(text_error);
  EXPECT_EQ(e.kind(), AdapterError::Kind::Parsing);
  EXPECT_EQ(e.text(), "Order qty not found or invalid at line 1 column 2");
  auto value_error = json::read_value<std::vector<DepthOrder>>(nlohmann::json::parse("[[]]")).error();
  EXPECT_EQ(parse_failure_from_json_error(value_error).text(), "Order price not found or invalid");
}

}  // namespace
}  // namespace qv::market
