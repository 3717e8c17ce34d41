#include "base/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Permission checks mean nothing to root, who may write anywhere.
bool running_as_root() { return ::geteuid() == 0; }

// Sets the umask for one scope.
struct Umask {
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST(AtomicReplace, WritesAndReplacesWithoutLeftovers) {
  TempDir dir;
  fs::path target = dir.path() / "state.json";
  const std::string big(1 << 20, 'z');
  for (std::string_view bytes : {std::string_view("first"), std::string_view(""),
                                 std::string_view("bin\0ary\n", 8), std::string_view(big)}) {
    ASSERT_TRUE(qv::atomic_replace(target, bytes)) << bytes.size();
    EXPECT_EQ(contents(target), bytes);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"state.json"});
  }
}

TEST(AtomicReplace, NewFilesAreOwnerOnlyAndExistingModesAreKept) {
  TempDir dir;
  Umask umask(0);
  fs::path fresh = dir.path() / "fresh";
  ASSERT_TRUE(qv::atomic_replace(fresh, "x"));
  EXPECT_EQ(mode_of(fresh), 0600);

  fs::path shared = dir.path() / "shared";
  put(shared, "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
  ASSERT_TRUE(qv::atomic_replace(shared, "new"));
  EXPECT_EQ(mode_of(shared), 0644);
}

TEST(AtomicReplace, FailureLeavesTargetAndFolderAsTheyWere) {
  TempDir dir;
  // The rename cannot replace a folder that has contents.
  fs::path blocked = dir.path() / "blocked";
  fs::create_directory(blocked);
  put(blocked / "inside", "keep");
  auto r = qv::atomic_replace(blocked, "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().operation, "rename");
  EXPECT_EQ(r.error().path, blocked);
  EXPECT_EQ(contents(blocked / "inside"), "keep");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"blocked"});

  // The folder does not exist.
  auto missing = qv::atomic_replace(dir.path() / "no" / "file", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
}

TEST(AtomicReplace, ReadOnlyFolderLeavesTargetUntouched) {
  if (running_as_root()) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  fs::path target = dir.path() / "state.json";
  put(target, "old");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  auto r = qv::atomic_replace(target, "new");
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, std::errc::permission_denied);
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"state.json"});
}

TEST(CreateExclusive, OwnerOnlyWhateverTheUmask) {
  TempDir dir;
  Umask umask(0);
  fs::path secret = dir.path() / "key";
  ASSERT_TRUE(qv::create_exclusive_owner_only(secret, "s3cret"));
  EXPECT_EQ(contents(secret), "s3cret");
  EXPECT_EQ(mode_of(secret), 0600);
}

TEST(CreateExclusive, RefusesAnythingAlreadyThere) {
  TempDir dir;
  fs::path existing = dir.path() / "existing";
  put(existing, "mine");
  auto r = qv::create_exclusive_owner_only(existing, "theirs");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, std::errc::file_exists);
  EXPECT_EQ(contents(existing), "mine");

  // A dangling symbolic link must not lead the write elsewhere.
  fs::path link = dir.path() / "link";
  fs::create_symlink(dir.path() / "elsewhere", link);
  EXPECT_FALSE(qv::create_exclusive_owner_only(link, "x"));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

TEST(EnsureDir, CreatesOrTightensToOwnerOnly) {
  TempDir dir;
  Umask umask(0);
  fs::path nested = dir.path() / "a" / "b" / "secrets";
  ASSERT_TRUE(qv::ensure_dir_owner_only(nested));
  EXPECT_EQ(mode_of(nested), 0700);
  ASSERT_TRUE(qv::ensure_dir_owner_only(nested));  // again: fine

  fs::path loose = dir.path() / "loose";
  fs::create_directory(loose);
  ASSERT_EQ(::chmod(loose.c_str(), 0755), 0);
  ASSERT_TRUE(qv::ensure_dir_owner_only(dir.path() / "loose/"));
  EXPECT_EQ(mode_of(loose), 0700);
}

TEST(EnsureDir, RefusesFilesAndSymbolicLinks) {
  TempDir dir;
  fs::path file = dir.path() / "file";
  put(file, "x");
  EXPECT_FALSE(qv::ensure_dir_owner_only(file));

  fs::path real = dir.path() / "real";
  fs::create_directory(real);
  ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
  fs::path link = dir.path() / "link";
  fs::create_directory_symlink(real, link);
  EXPECT_FALSE(qv::ensure_dir_owner_only(link));
  EXPECT_EQ(mode_of(real), 0755);
}

TEST(ReadFile, ReadsUpToTheCap) {
  TempDir dir;
  fs::path p = dir.path() / "data";
  put(p, "0123456789");
  EXPECT_EQ(qv::read_file(p, 10).value(), "0123456789");
  EXPECT_EQ(qv::read_file(p, 1000).value(), "0123456789");
  auto over = qv::read_file(p, 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, std::errc::file_too_large);

  put(p, "");
  EXPECT_EQ(qv::read_file(p, 0).value(), "");

  // Files whose size stat() cannot tell are capped while reading.
  EXPECT_FALSE(qv::read_file("/proc/self/status", 8));
  EXPECT_NE(qv::read_file("/proc/self/status", 1 << 20).value().find("Name:"), std::string::npos);
}

TEST(ReadFile, ErrorsNameTheOperationAndPath) {
  TempDir dir;
  fs::path missing = dir.path() / "missing";
  auto r = qv::read_file(missing, 100);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "open " + missing.string() + ": No such file or directory");
  EXPECT_EQ(fmt::format("{}", r.error()), r.error().to_string());

  auto d = qv::read_file(dir.path(), 100);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().code, std::errc::is_a_directory);
}

}  // namespace
