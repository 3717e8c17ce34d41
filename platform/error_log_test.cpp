#include "platform/error_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "base/panic.hpp"
#include "platform/log_switches.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::file_text;

std::string contents(const fs::path& path) { return file_text(path); }
std::vector<std::string> entry_lines(const fs::path& path) { return testing::log_entry_lines(path); }

void write_size(const fs::path& path, std::uint64_t size) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size);
}

class ErrorLogTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::FakeClock clock;
  fs::path path = dir.path() / "logs" / "error.log";
};

TEST_F(ErrorLogTest, RepeatsWithinASecondAreCountedAndReportedWithTheNextCopy) {
  ErrorLog log(path, clock);
  for (int i = 0; i < 100; ++i) {
    log.write_entry("FEED", "stream stalled");
    clock.advance(milliseconds(5));  // 100 reports within half a second
  }
  EXPECT_EQ(entry_lines(path).size(), 1u);
  clock.advance(milliseconds(500));  // one second after the written copy
  log.write_entry("FEED", "stream stalled");
  auto lines = entry_lines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("] [FEED] stream stalled")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("] [FEED] stream stalled (suppressed 99 repeats)")) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] .*)"))) << lines[0];

  // A later copy without repeats in between has no suffix.
  clock.advance(std::chrono::seconds(1));
  log.write_entry("FEED", "stream stalled");
  EXPECT_TRUE(entry_lines(path).back().ends_with("] [FEED] stream stalled"));
}

TEST_F(ErrorLogTest, OnlyAnEntryEqualInCategoryAndMessageIsARepeat) {
  ErrorLog log(path, clock);
  log.write_entry("A", "one");
  log.write_entry("A", "one");  // counted
  log.write_entry("A", "two");  // different message: written, the count is lost
  log.write_entry("A", "one");
  log.write_entry("B", "one");  // same message, other category
  clock.advance(std::chrono::seconds(2));
  log.write_entry("B", "one");
  auto lines = entry_lines(path);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[1].ends_with("[A] two"));
  EXPECT_TRUE(lines[2].ends_with("[A] one"));
  EXPECT_TRUE(lines[3].ends_with("[B] one"));
  EXPECT_TRUE(lines[4].ends_with("[B] one")) << "no repeat happened within the second";
}

TEST_F(ErrorLogTest, SessionHeaderOpensTheFileOnce) {
  ErrorLog log(path, clock);
  EXPECT_TRUE(log.open_session());
  EXPECT_FALSE(log.open_session());
  log.write_entry("X", "y");
  const std::string text = contents(path);
  EXPECT_TRUE(std::regex_search(text, std::regex("^\\n=== Error log session \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                 "===\\nfile: [^\\n]*error\\.log\\n\\[")))
      << text;
  EXPECT_EQ(log.bytes_written(), text.size());
}

TEST_F(ErrorLogTest, StartUpRotationByFileSize) {
  struct Case {
    std::uint64_t size;
    bool rotated;
    bool emptied;
  };
  const std::uint64_t mib = std::uint64_t{1} << 20;
  for (Case c : {Case{mib, false, false}, Case{8 * mib, true, false}, Case{9 * mib, true, false},
                 Case{16 * mib, true, false}, Case{20 * mib, false, true}}) {
    SCOPED_TRACE(c.size);
    fs::remove_all(dir.path() / "logs");
    fs::create_directories(path.parent_path());
    write_size(path, c.size);
    ErrorLog log(path, clock);
    log.open_session();
    const auto now = fs::file_size(path);
    EXPECT_EQ(fs::exists(log.rotated_path()), c.rotated);
    if (c.rotated) {
      EXPECT_EQ(fs::file_size(log.rotated_path()), c.size);
    }
    if (c.rotated || c.emptied) {
      EXPECT_LT(now, 200u) << "only the header";
    } else {
      EXPECT_GT(now, c.size);
    }
  }
}

TEST_F(ErrorLogTest, AnEntryThatWouldPassEightMibStartsANewFile) {
  const std::uint64_t limit = kErrorLogRotateBytes;
  fs::create_directories(path.parent_path());
  write_size(path, limit - 100);  // below the start-up rotation
  ErrorLog log(path, clock);
  log.open_session();
  const std::string message(200, 'm');
  log.write_entry("BIG", message);
  EXPECT_EQ(log.rotated_path().filename(), "error.log.1");
  ASSERT_TRUE(fs::exists(log.rotated_path()));
  EXPECT_LE(fs::file_size(log.rotated_path()), limit);
  const std::string fresh = contents(path);
  EXPECT_TRUE(fresh.starts_with("[")) << "the entry starts the new file";
  EXPECT_NE(fresh.find(message), std::string::npos);
  EXPECT_EQ(log.bytes_written(), fresh.size());
}

TEST_F(ErrorLogTest, AnUnwritableFileDropsEntriesQuietly) {
  fs::create_directories(path);  // a folder where the file should be
  ErrorLog log(path, clock);
  log.write_entry("X", "lost");
  EXPECT_FALSE(log.opened());
  EXPECT_EQ(log.bytes_written(), 0u);
}

TEST_F(ErrorLogTest, PanicLineCarriesLocationAndBacktrace) {
  ErrorLog log(path, clock);
  log.write_entry("X", "before");
  log.write_panic(Panic("broken").text());
  const std::string text = contents(path);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\] \[PANIC\] broken at [^\n]*error_log_test\.cpp:\d+:\d+\n\s+\d+: )")))
      << text;
}

// The folder of the process's own error log, installed once for the program
// with the error log switched on.
const testing::TempDir& process_log_dir() {
  static const testing::TempDir dir;
  static const bool installed = [] {
    Switches s;
    s.lanternwick_data_path = dir.path().string();
    s.error_log = "1";
    install_log_switches(log_switches(s));
    return true;
  }();
  (void)installed;
  return dir;
}

// The process's own error log, as a worker thread's panic reaches it.
TEST(ProcessErrorLogTest, PanicInAWorkerThreadWritesAPanicLineAndStillReportsOnTheConsole) {
  const testing::TempDir& dir = process_log_dir();
  ASSERT_TRUE(error_log_enabled());
  ASSERT_EQ(error_log_path(), dir.path() / "error.log");
  install_panic_hook();
  testing::LogCapture capture(log::Level::Error);

  std::thread worker([] { run_guarded("worker", [] { panic("worker lost its book"); }); });
  worker.join();

  const std::string text = contents(dir.path() / "error.log");
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\[PANIC\] worker lost its book at \S*error_log_test\.cpp:\d+:\d+\n)")))
      << text;
  EXPECT_TRUE(capture.contains("[PANIC] worker: worker lost its book"));

  // A report writes its entry and shows on the console once.
  capture.clear();
  error_log_report_fmt("DEPTH", "book {} out of sync", "BTCUSDT");
  EXPECT_NE(contents(dir.path() / "error.log").find("] [DEPTH] book BTCUSDT out of sync\n"), std::string::npos);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].target, "error_log");
  EXPECT_EQ(capture.records()[0].text, "[DEPTH] book BTCUSDT out of sync");
}

// A panic that nothing catches still leaves its line before the process ends.
TEST(ProcessErrorLogDeathTest, UncaughtPanicsAndForeignPayloadsAreLogged) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the log's folder
  const testing::TempDir& dir = process_log_dir();
  EXPECT_DEATH(
      {
        install_panic_hook();
        std::thread([] { throw 42; }).join();
      },
      "");
  EXPECT_DEATH(
      {
        install_panic_hook();
        std::thread([] { panic("unguarded thread"); }).join();
      },
      "");
  const std::string text = contents(dir.path() / "error.log");
  EXPECT_NE(text.find("] [PANIC] non-string panic payload at "), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\] \[PANIC\] unguarded thread at \S*error_log_test\.cpp:\d+:\d+\n)")))
      << text;
}

}  // namespace
}  // namespace qv::platform
