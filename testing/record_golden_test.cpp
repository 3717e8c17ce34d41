#include "testing/record_golden.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json/record_table.hpp"

namespace {

struct Sample {
  std::string name = "a";
  std::vector<double> levels{0.5, 1.5};
  std::optional<std::uint32_t> limit;
  bool operator==(const Sample&) const = default;
};

}  // namespace

template <>
struct qv::json::Record<Sample> {
  using T = Sample;
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::make_tuple(defaulted("name", &T::name), defaulted("levels", &T::levels),
                                                 optional("limit", &T::limit));
};

namespace qv::testing {
namespace {

TEST(RecordGolden, MatchesItsFilesAndSurvivesMutations) {
  Sample full{"Ω \"quoted\"", {1.0, -2.25, 1e20}, 7};
  expect_golden(full, "testing/testdata/sample_full");
  expect_mutations_safe<Sample>(file_text(source_path("testing/testdata/sample_full.pretty.json")), 3, 500);
}

TEST(RecordGolden, MutationsAreFixedBySeed) {
  std::mt19937 a(11), b(11);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(mutate_json_text("{\"a\":[1,2,3]}", a), mutate_json_text("{\"a\":[1,2,3]}", b));
}

}  // namespace
}  // namespace qv::testing
