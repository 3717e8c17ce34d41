#include "domain/saved_state.hpp"
#include "base/json/record_table.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "base/json/json.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

namespace qv::domain {
namespace {

namespace fs = std::filesystem;

struct MiniState {
  int version = 0;
};

}  // namespace
}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::MiniState> {
  using T = qv::domain::MiniState;
  static constexpr std::string_view name = "State";
  static constexpr auto fields = std::make_tuple(required("version", &T::version));
};

namespace qv::domain {
namespace {

std::expected<MiniState, std::string> parse_mini(std::string_view bytes) {
  auto s = json::read<MiniState>(bytes);
  if (!s) return std::unexpected(s.error().to_string());
  return *s;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SavedStateTest : public ::testing::Test {
 protected:
  qv::testing::TempDir dir;
  void write(const std::string& name, const std::string& text) { ASSERT_TRUE(atomic_replace(dir.path() / name, text)); }
};

TEST(BackupName, FromTheLastDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"saved-state.json", "saved-state_old.json"}, {"state", "state_old"}, {"a.b.json", "a.b_old.json"}};
  for (auto [name, backup] : cases) EXPECT_EQ(backup_file_name(name), backup) << name;
}

TEST_F(SavedStateTest, ReadsAValidFile) {
  write("saved-state.json", R"({"version":3})");
  auto s = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->version, 3);
}

TEST_F(SavedStateTest, MissingFileIsAFirstStartAndMovesNothing) {
  auto s = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ASSERT_FALSE(s.has_value());
  EXPECT_TRUE(s.error().first_start());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(SavedStateTest, CorruptFilesAreBackedUpWithoutReplacingEarlierBackups) {
  qv::testing::LogCapture log;
  write("saved-state.json", "{");
  auto first = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().kind, SavedStateError::Kind::Parse);
  EXPECT_FALSE(first.error().first_start());
  EXPECT_NE(first.error().text.find("EOF while parsing"), std::string::npos) << first.error().text;
  EXPECT_FALSE(fs::exists(dir.path() / "saved-state.json"));
  EXPECT_EQ(contents(dir.path() / "saved-state_old.json"), "{");
  EXPECT_TRUE(log.contains("Backed up corrupted state file to '" + (dir.path() / "saved-state_old.json").string() +
                           "'. It can be restored manually."));

  // A second broken file keeps the first backup.
  write("saved-state.json", "[second");
  ASSERT_FALSE(load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini).has_value());
  EXPECT_EQ(contents(dir.path() / "saved-state_old.json"), "{");
  EXPECT_EQ(contents(dir.path() / "saved-state_old_2.json"), "[second");

  // A record-level failure (valid JSON, wrong shape) counts the same.
  write("state", "{}");
  auto third = load_saved_state<MiniState>(dir.path(), "state", parse_mini);
  ASSERT_FALSE(third.has_value());
  EXPECT_NE(third.error().text.find("missing field `version`"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path() / "state_old"));
}

TEST_F(SavedStateTest, UnreadableFileIsKeptOutOfTheWriterReach) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  write("saved-state.json", R"({"version":1})");
  ASSERT_EQ(::chmod((dir.path() / "saved-state.json").c_str(), 0), 0);
  auto s = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, SavedStateError::Kind::Io);
  EXPECT_FALSE(s.error().first_start());
  EXPECT_FALSE(fs::exists(dir.path() / "saved-state.json"));
  EXPECT_TRUE(fs::exists(dir.path() / "saved-state_old.json"));
}

TEST_F(SavedStateTest, ReadErrorOtherThanMissingIsNotAFirstStart) {
  // A folder in place of the file: exists, cannot be read, is not moved.
  fs::create_directory(dir.path() / "saved-state.json");
  auto s = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, SavedStateError::Kind::Io);
  EXPECT_FALSE(s.error().first_start());
  EXPECT_TRUE(fs::is_directory(dir.path() / "saved-state.json"));
}

TEST_F(SavedStateTest, FailedBackupIsLoggedAndTheParseErrorStillReturned) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  qv::testing::LogCapture log;
  write("saved-state.json", "{");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  auto s = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, SavedStateError::Kind::Parse);
  EXPECT_TRUE(log.contains("Failed to backup corrupted state file '"));
  EXPECT_TRUE(fs::exists(dir.path() / "saved-state.json"));
}

// Bytes that are not UTF-8 count as a parse failure: the file is moved
// aside before anything may replace it.
TEST_F(SavedStateTest, InvalidUtf8IsBackedUpLikeBrokenText) {
  const std::string bytes = "{\"version\":1,\"note\":\"\xC3\x28\"}";
  write("saved-state.json", bytes);
  auto s = load_saved_state<MiniState>(dir.path(), "saved-state.json", parse_mini);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, SavedStateError::Kind::Parse);
  ASSERT_TRUE(s.error().backup);
  EXPECT_EQ(*s.error().backup, dir.path() / "saved-state_old.json");
  EXPECT_EQ(contents(*s.error().backup), bytes);
  EXPECT_FALSE(fs::exists(dir.path() / "saved-state.json"));
}

// A copy keeps the file in place and never replaces an earlier backup.
TEST_F(SavedStateTest, CopiesTakeTheNextFreeBackupName) {
  write("saved-state.json", "one");
  write("saved-state_old.json", "earlier");
  auto copy = copy_to_backup(dir.path() / "saved-state.json");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(*copy, dir.path() / "saved-state_old_2.json");
  EXPECT_EQ(contents(*copy), "one");
  EXPECT_EQ(contents(dir.path() / "saved-state_old.json"), "earlier");
  // Replacing the file afterwards leaves the copy as it was.
  write("saved-state.json", "two");
  EXPECT_EQ(contents(*copy), "one");
}

}  // namespace
}  // namespace qv::domain
