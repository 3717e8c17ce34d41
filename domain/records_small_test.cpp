#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json/lenient.hpp"
#include "base/json/value.hpp"
#include "domain/compact_value.hpp"
#include "domain/time_and_sales_config.hpp"

namespace qv::domain {
namespace {

using time_and_sales::Config;

TEST(TimeAndSalesConfig, ReadsAndWrites) {
  auto only_filter = json::read<Config>(R"({"trade_size_filter": 0.5})");
  ASSERT_TRUE(only_filter.has_value());
  EXPECT_EQ(*only_filter, (Config{0.5f, {120, 0}, std::nullopt}));

  auto full = json::read<Config>(R"({"trade_size_filter":1,"stacked_bar":{"Full":"AverageSize"},"trade_retention":{"secs":5,"nanos":1500000000}})");
  ASSERT_TRUE(full.has_value()) << full.error().to_string();
  EXPECT_EQ(full->stacked_bar, StackedBar{stacked_bar::Full{StackedBarRatio::AverageSize}});
  EXPECT_EQ(full->trade_retention, (SecsNanos{6, 500000000}));

  Config nan{std::nanf(""), {1, 2}, StackedBar{stacked_bar::Compact{StackedBarRatio::Volume}}};
  EXPECT_EQ(json::write(nan),
            R"({"trade_size_filter":null,"trade_retention":{"secs":1,"nanos":2},"stacked_bar":{"Compact":"Volume"}})");
  EXPECT_EQ(json::write(nan, json::Style::Pretty),
            "{\n  \"trade_size_filter\": null,\n  \"trade_retention\": {\n    \"secs\": 1,\n    \"nanos\": 2\n  },\n"
            "  \"stacked_bar\": {\n    \"Compact\": \"Volume\"\n  }\n}");
}

TEST(TimeAndSalesConfig, StrictAndLenientErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "missing field `trade_size_filter`"},
      {R"({"trade_size_filter":"1","stacked_bar":{"Full":"Count"}})", "invalid type"},
      // Malformed text fails even inside the leniently read stacked bar.
      {R"({"trade_size_filter":1,"stacked_bar":{"Full":})", "at line 1 column"},
  };
  for (auto [text, needle] : cases) {
    auto c = json::read<Config>(text);
    ASSERT_FALSE(c.has_value()) << text;
    EXPECT_NE(c.error().to_string().find(needle), std::string::npos) << c.error().to_string();
  }
  // A stacked bar that cannot be read is none; the other fields still read.
  for (const char* bar : {R"("volume")", R"(1)", R"("Compact")", R"({"Full":"Size"})", R"({"Sideways":"Count"})",
                          R"(null)"}) {
    const std::string text =
        fmt::format(R"({{"trade_size_filter":2.5,"stacked_bar":{},"trade_retention":{{"secs":7,"nanos":1}}}})", bar);
    auto c = json::read<Config>(text);
    ASSERT_TRUE(c.has_value()) << text << ": " << c.error().to_string();
    EXPECT_EQ(*c, (Config{2.5f, {7, 1}, std::nullopt})) << text;
  }
  // Read from a value as well as from text.
  auto from_value = json::read_value<Config>(nlohmann::json::parse(R"({"trade_size_filter":1,"stacked_bar":"volume"})"));
  ASSERT_TRUE(from_value.has_value()) << from_value.error().to_string();
  EXPECT_FALSE(from_value->stacked_bar.has_value());
  // Read leniently, an unreadable stacked bar is none.
  auto lenient = json::deserialize_or_default<std::optional<StackedBar>>(R"("Compact")");
  ASSERT_TRUE(lenient.has_value());
  EXPECT_FALSE(lenient->has_value());
}

TEST(CompactValue, Table) {
  const std::pair<double, const char*> cases[] = {
      {1234567, "1.23m"}, {12345, "12.3k"},   {1234, "1.23k"},    {-512.4, "-512"},      {9999, "10.00k"},
      {999.6, "1000"},    {0.000001, "0"},    {-0.000001, "-0"},  {0, "0"},              {-0.0, "0"},
      {2.5e9, "2.500b"},  {5.5, "5.50"},      {12.34, "12.3"},    {0.0123, "0.012"},     {0.00012, "0.0001"},
      {0.000012, "0.00001"}, {std::nan(""), "NaN"}, {-std::nan(""), "NaN"}, {1e12, "1000.000b"},
  };
  for (auto [v, expected] : cases) EXPECT_EQ(format_compact_value(v), expected) << v;
}

}  // namespace
}  // namespace qv::domain
