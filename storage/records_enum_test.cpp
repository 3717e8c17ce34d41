#include <gtest/gtest.h>

#include "storage/records.hpp"
#include "testing/enum_texts.hpp"

namespace qv::storage {
namespace {

TEST(StorageRecordEnums, DeltaOhlcSourceTexts) {
  testing::expect_enum_texts<DeltaOhlcSource>({"legacy_unknown", "kline_fallback", "tick"});
  for (auto s : {DeltaOhlcSource::LegacyUnknown, DeltaOhlcSource::KlineFallback, DeltaOhlcSource::Tick}) {
    EXPECT_EQ(json::write(s), "\"" + std::string(to_string(s)) + "\"");
  }
}

}  // namespace
}  // namespace qv::storage
