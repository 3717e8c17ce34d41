// Fixed-seed mutations of the realistic saved state under the sanitizers:
// no crash or hang; every mutated file that reads is written, and that text
// reads back cleanly to an equal state and the same bytes.
// QV_STATE_MUTATIONS sets the number of mutations: 100000 for the full run;
// the default is half that, which keeps the sanitizer build under a minute.
#include "app/state/state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"

namespace qv::app {
namespace {

constexpr std::size_t kDefaultMutations = 50'000;

std::size_t mutation_count() {
  if (const char* env = std::getenv("QV_STATE_MUTATIONS")) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(env, &end, 10);
    if (end != env && *end == '\0') return static_cast<std::size_t>(n);
  }
  return kDefaultMutations;
}

TEST(StateMutations, AcceptedFilesRoundTrip) {
  const std::string golden = testing::file_text(testing::source_path("app/state/testdata/realistic_state.json"));
  std::mt19937 rng(20'241'218);
  const std::size_t count = mutation_count();
  std::size_t accepted = 0, salvaged = 0;
  std::string text = golden;
  for (std::size_t i = 0; i < count; ++i) {
    // Mutations pile up for a while, then start again from the golden text.
    if (i % 8 == 0) text = golden;
    text = testing::mutate_json_text(text, rng);
    auto read = read_state_salvaging(text);
    if (!read) continue;
    ++accepted;
    if (!read->issues.empty()) ++salvaged;
    const std::string written = write_state_text(read->state);
    auto back = read_state_salvaging(written);
    ASSERT_TRUE(back) << "mutation " << i << ": the written text does not parse: " << back.error().to_string();
    ASSERT_TRUE(back->issues.empty()) << "mutation " << i << ": `" << back->issues[0].key
                                      << "` does not read back: " << back->issues[0].error;
    ASSERT_TRUE(back->state == read->state) << "mutation " << i << ": the state read back differs";
    ASSERT_EQ(write_state_text(back->state), written) << "mutation " << i;
  }
  RecordProperty("accepted", static_cast<int>(accepted));
  RecordProperty("salvaged", static_cast<int>(salvaged));
  if (count >= 10'000) EXPECT_GT(salvaged, 0u) << "the mutations reach the per-key recovery";
}

}  // namespace
}  // namespace qv::app
