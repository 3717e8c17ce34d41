#include "market/data_kind.hpp"

#include "base/json/json.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qv::market;
namespace json = qv::json;

TEST(DataKind, NamesReadFromStringOrNullObjectAndNothingElse) {
  EXPECT_EQ(*json::read<DataSourceState>(R"("Backfilling")"), DataSourceState::Backfilling);
  EXPECT_EQ(static_cast<int>(*json::read<DataSourceState>(R"("Backfilling")")), 3);
  EXPECT_EQ(*json::read<DataKind>(" {\t\"Tick\" :\r\n null }"), DataKind::Tick);
  EXPECT_EQ(*json::read<MetricKind>(R"("LongShort")"), MetricKind::LongShort);
  EXPECT_EQ(static_cast<int>(MetricKind::LongShort), 2);
  EXPECT_EQ(*json::read_value<DataSourceState>(nlohmann::json::parse(R"({"Live":null})")), DataSourceState::Live);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case data_kind[] = {
      {R"({"Tick": 1})", "invalid type: integer `1`, expected unit at line 1 column 10"},
      {R"({"Tick": null)", "EOF while parsing an object at line 1 column 13"},
      {R"("tick")",
       "unknown variant `tick`, expected one of `Tick`, `Kline`, `OpenInterest`, `Funding`, `Delta`, `Liquidation` "
       "at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"3", "invalid type: integer `3`, expected string or map at line 1 column 1"},
  };
  for (const auto& c : data_kind) {
    SCOPED_TRACE(c.text);
    auto r = json::read<DataKind>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  EXPECT_EQ(json::read<DataSourceState>(R"("backfilling")").error().message,
            "unknown variant `backfilling`, expected one of `LocalHit`, `CdnHit`, `Live`, `Backfilling`, `Partial`, "
            "`Unavailable`");
  EXPECT_EQ(json::read<MetricKind>(R"("Kline")").error().message,
            "unknown variant `Kline`, expected one of `OpenInterest`, `Funding`, `LongShort`, `Delta`");
}

TEST(DataKind, WritesTheNameAndCountsItsBytes) {
  EXPECT_EQ(json::write(DataSourceState::Unavailable), "\"Unavailable\"");
  EXPECT_EQ(json::written_length(DataSourceState::Unavailable), 13u);
  for (int i = 0; i < 6; ++i) {
    auto v = static_cast<DataSourceState>(i);
    EXPECT_EQ(json::written_length(v), to_string(v).size() + 2);
    EXPECT_EQ(*json::read<DataSourceState>(json::write(v)), v);
    auto k = static_cast<DataKind>(i);
    EXPECT_EQ(json::written_length(k), json::write(k).size());
    EXPECT_EQ(*json::read<DataKind>(json::write(k)), k);
  }
  EXPECT_EQ(to_string(DataKind::OpenInterest), "OpenInterest");
  EXPECT_EQ(to_string(MetricKind::Delta), "Delta");
}

}  // namespace
