// Footprint settings as written: golden texts and mutated inputs.
#include "domain/config/footprint_settings.hpp"

#include <gtest/gtest.h>

#include "domain/config/footprint_settings_test_support.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

using testing::expect_golden;
using testing::expect_mutations_safe;
using testing::file_text;
using testing::source_path;

TEST(FootprintSettingsGolden, DefaultAndFull) {
  const FootprintSettings full = full_settings();
  ASSERT_FALSE(full.imbalance == FootprintImbalance{});
  expect_golden(FootprintSettings{}, "domain/config/testdata/footprint_settings_default");
  expect_golden(full, "domain/config/testdata/footprint_settings_full");
  expect_golden(full_chart_kind(), "domain/config/testdata/footprint_chart_kind_full");
}

TEST(FootprintSettingsGolden, MutatedTextsNeverCrash) {
  expect_mutations_safe<FootprintSettings>(
      file_text(source_path("domain/config/testdata/footprint_settings_full.pretty.json")), 17, 1500);
  expect_mutations_safe<KlineChartKind>(
      file_text(source_path("domain/config/testdata/footprint_chart_kind_full.compact.json")), 23, 1500);
}

}  // namespace
}  // namespace qv::domain
