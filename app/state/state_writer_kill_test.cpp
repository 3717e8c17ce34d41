// A process writing the saved state is killed with SIGKILL at random points:
// the file is always one whole text, the old one or the new one.
#include "app/state/state.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

// Two states whose texts differ in length and content.
std::pair<State, State> two_states() {
  const std::string golden = testing::file_text(testing::source_path("app/state/testdata/realistic_state.json"));
  State a = *read_state_text(golden);
  State b = a;
  b.scale_factor = 2.0f;
  b.last_drawing_settings = nlohmann::json::array();
  for (int i = 0; i < 2000; ++i) b.last_drawing_settings.push_back({{"id", i}, {"text", "第二份状态"}});
  return {std::move(a), std::move(b)};
}

TEST(StateWriterKill, FileIsAlwaysTheOldOrTheNewWholeText) {
  testing::TempDir dir;
  const auto [a, b] = two_states();
  const std::string text_a = write_state_text(a);
  const std::string text_b = write_state_text(b);
  ASSERT_TRUE(write_saved_state_file(dir.path(), a));
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (std::uint64_t n = 0;; ++n) {
        (void)write_saved_state_file(dir.path(), n % 2 == 0 ? b : a);
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
      }
    }
    ::close(ready[1]);
    // Let a random number of writes complete, then kill at a random moment
    // inside the next ones.
    const int writes = static_cast<int>(rng() % 4);
    for (int i = 0; i < writes; ++i) {
      pollfd pfd{ready[0], POLLIN, 0};
      ASSERT_GT(::poll(&pfd, 1, 10'000), 0) << "the writer made no progress";
      char c;
      ASSERT_EQ(::read(ready[0], &c, 1), 1);
    }
    for (volatile std::uint32_t spin = rng() % 2'000'000; spin > 0; --spin) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    const std::string now = testing::file_text(dir.path() / kSavedStateFile);
    ASSERT_TRUE(now == text_a || now == text_b) << "round " << round << ": a torn file of " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace qv::app
