#include "market/taxonomy_file.hpp"

#include "market/payload/read_outcome.hpp"

#include <gtest/gtest.h>

namespace qv::market {
namespace {

using testing::read_outcome;

TEST(TaxonomyFile, ReadsSymbolsAndSkipsVersion) {
  auto t = json::read<TaxonomyFile>(
      R"({"version":3,"symbols":{"BTC":["layer1","pow"],"PEPE":[],"ETH":["layer1"],"BTC":["store-of-value"]}})");
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(t->symbols.size(), 3u);
  EXPECT_EQ(t->symbols.at("BTC"), std::vector<std::string>{"store-of-value"});
  EXPECT_TRUE(t->symbols.at("PEPE").empty());
  EXPECT_EQ(json::read<TaxonomyFile>(R"({"symbols":{}})")->symbols.size(), 0u);
  const std::pair<const char*, const char*> cases[] = {
      {R"({"version":3})", "missing field `symbols`"},
      {R"({"symbols":{"BTC":["a",1]}})", "invalid type: integer `1`, expected a string"},
      {R"({"symbols":{"BTC":"a"}})", "invalid type: string \"a\", expected a sequence"},
      {R"({"symbols":[]})", "invalid type: sequence, expected a map"},
      {"[]", "invalid length 0, expected struct TaxonomyFile with 1 element"},
  };
  for (auto [text, error] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome<TaxonomyFile>(text), error);
  }
}

}  // namespace
}  // namespace qv::market
