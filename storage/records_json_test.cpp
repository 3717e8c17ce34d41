#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/records.hpp"
#include "testing/enum_texts.hpp"

namespace qv::storage {
namespace {

TEST(StorageRecordJson, DeltaOhlcSourceTexts) {
  testing::expect_enum_texts<DeltaOhlcSource>({"legacy_unknown", "kline_fallback", "tick"});
  for (auto s : {DeltaOhlcSource::LegacyUnknown, DeltaOhlcSource::KlineFallback, DeltaOhlcSource::Tick}) {
    EXPECT_EQ(json::write(s), "\"" + std::string(to_string(s)) + "\"");
  }
}

// An empty level list counts 2 bytes; each level adds its object and a comma.
TEST(StorageRecordJson, ObLevelListCounts) {
  std::vector<StoredObLevel> levels;
  EXPECT_EQ(json::written_length(levels), 2u);
  levels.push_back({64000.5, 1.25});
  EXPECT_EQ(json::write(levels), R"([{"price":64000.5,"qty":1.25}])");
  const auto one = json::written_length(levels);
  levels.push_back({1, 2});
  EXPECT_EQ(json::written_length(levels), one + 1 + json::write(StoredObLevel{1, 2}).size());
  EXPECT_EQ(json::written_length(levels), json::write(levels).size());
}

}  // namespace
}  // namespace qv::storage
