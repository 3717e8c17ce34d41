#include "base/log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/switches.hpp"

namespace {

using qv::log::Level;
namespace log = qv::log;

// Every test starts with a silent console and no hook, and leaves the
// defaults behind.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_hook(nullptr);
    log::set_filter("off");
  }
  void TearDown() override {
    log::set_hook(nullptr);
    log::set_filter(log::kDefaultFilter);
  }
};

// A hook that wants every record of `least_severe` and above and keeps them.
class RecordingHook : public log::RecordHook {
 public:
  explicit RecordingHook(Level least_severe) : least_severe_(least_severe) {}
  bool wants(Level level, std::string_view) const override { return level <= least_severe_; }
  void on_record(const log::Record& r) override {
    std::lock_guard lock(mutex_);
    seen.push_back(std::string(r.target) + "|" + std::string(log::to_string(r.level)) + "|" +
                   std::string(r.text));
  }
  std::vector<std::string> records() {
    std::lock_guard lock(mutex_);
    return seen;
  }

 private:
  Level least_severe_;
  std::mutex mutex_;
  std::vector<std::string> seen;
};

// The console text without colour escapes (present when stderr is a terminal).
std::string strip_colours(std::string text) {
  for (size_t at; (at = text.find('\x1b')) != std::string::npos;) text.erase(at, text.find('m', at) + 1 - at);
  return text;
}

// Whether `line` starts with spdlog's default time stamp "[2024-01-31 12:00:00.000] ".
bool has_time_stamp(std::string_view line) {
  constexpr std::string_view kShape = "[dddd-dd-dd dd:dd:dd.ddd] ";
  if (line.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    bool ok =
        kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == kShape[i];
    if (!ok) return false;
  }
  return true;
}

struct FilterCase {
  const char* filter;
  const char* target;
  Level level;
  bool admitted;
};

TEST_F(LogTest, FilterDirectives) {
  const FilterCase cases[] = {
      // the default filter
      {"warn,footprint=debug", "market::adapter::ws", Level::Warn, true},
      {"warn,footprint=debug", "market::adapter::ws", Level::Info, false},
      {"warn,footprint=debug", "footprint", Level::Debug, true},
      {"warn,footprint=debug", "footprint::render", Level::Debug, true},
      {"warn,footprint=debug", "footprint::render", Level::Trace, false},
      // prefix matching is by module path, not by characters
      {"warn,footprint=debug", "footprints", Level::Debug, false},
      {"warn,footprint=debug", "footprints", Level::Warn, true},
      {"warn,footprint=debug", "foot", Level::Debug, false},
      // level names are case-insensitive; targets are not
      {"INFO", "x", Level::Info, true},
      {"Trace", "x", Level::Trace, true},
      {"warn,market=DeBuG", "market", Level::Debug, true},
      {"warn,market=debug", "Market", Level::Debug, false},
      // "off" switches off, for everything or for one target
      {"off", "x", Level::Error, false},
      {"debug,market=off", "market::rest", Level::Error, false},
      {"debug,market=off", "storage", Level::Debug, true},
      // no default level: unmatched targets are off; no directive at all: errors only
      {"market=info", "market", Level::Info, true},
      {"market=info", "storage", Level::Error, false},
      {"", "x", Level::Error, true},
      {"", "x", Level::Warn, false},
      // a bare target admits everything from that target
      {"warn,market", "market::ws", Level::Trace, true},
      {"warn,market", "storage", Level::Info, false},
      // the longest matching target wins, whatever the order
      {"a::b=trace,a=info,a::b::c=error", "a::b::c::d", Level::Warn, false},
      {"a::b=trace,a=info,a::b::c=error", "a::b::x", Level::Trace, true},
      {"a::b=trace,a=info,a::b::c=error", "a::bc", Level::Debug, false},
      {"a::b=trace,a=info,a::b::c=error", "a::bc", Level::Info, true},
      // a later directive for the same target or the default replaces an earlier one
      {"footprint=debug,footprint=error", "footprint", Level::Warn, false},
      {"trace,warn", "x", Level::Info, false},
      // blanks around directives and empty directives are fine
      {"  info , market = trace ,, ", "market", Level::Trace, true},
      {"  info , market = trace ,, ", "x", Level::Info, true},
      // malformed directives are ignored, the rest applies
      {"info,market=verbose,=debug,a=b=c,x y=info", "market", Level::Info, true},
      {"info,market=verbose,=debug,a=b=c,x y=info", "market", Level::Debug, false},
      // a record at level Off is never written
      {"trace", "x", Level::Off, false},
  };
  ::testing::internal::CaptureStderr();  // the warnings about the malformed ones
  for (const FilterCase& c : cases) {
    log::set_filter(c.filter);
    EXPECT_EQ(log::console_admits(c.target, c.level), c.admitted)
        << "filter \"" << c.filter << "\", target " << c.target << ", level " << log::to_string(c.level);
  }
  ::testing::internal::GetCapturedStderr();
}

TEST_F(LogTest, MalformedDirectivesGiveOneWarningInTheConsoleLayout) {
  ::testing::internal::CaptureStderr();
  log::set_filter("off,market=verbose,=debug,storage=info");
  std::string out = strip_colours(::testing::internal::GetCapturedStderr());
  // One line, in spdlog's default layout, naming both bad directives.
  EXPECT_TRUE(has_time_stamp(out)) << out;
  EXPECT_EQ(out.substr(std::min<size_t>(out.size(), 26)),
            "[log] [warning] ignoring malformed log filter directive(s): \"market=verbose\", \"=debug\"\n");
  EXPECT_TRUE(log::console_admits("storage", Level::Info));

  ::testing::internal::CaptureStderr();
  log::set_filter("off,storage=info");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, ConsoleWritesTheTextVerbatimUnderTheTargetName) {
  log::set_filter("warn,quiet=off");
  ::testing::internal::CaptureStderr();
  QV_LOG_ERROR("market::adapter::ws", "closed: {}", "{} not a format {:x}");
  QV_LOG_INFO("market::adapter::ws", "not shown");
  QV_LOG_ERROR("quiet", "not shown");
  std::string out = strip_colours(::testing::internal::GetCapturedStderr());
  EXPECT_TRUE(has_time_stamp(out)) << out;
  EXPECT_EQ(out.substr(std::min<size_t>(out.size(), 26)),
            "[market::adapter::ws] [error] closed: {} not a format {:x}\n");
}

TEST_F(LogTest, InitFromSwitches) {
  qv::Switches switches;
  switches.spdlog_style = "never";
  switches.spdlog_level = "error,market=info";
  log::init_from_switches(switches);
  EXPECT_TRUE(log::console_admits("market::rest", Level::Info));
  EXPECT_FALSE(log::console_admits("storage", Level::Warn));

  switches.spdlog_level.reset();
  log::init_from_switches(switches);  // the default filter
  EXPECT_TRUE(log::console_admits("storage", Level::Warn));
  EXPECT_FALSE(log::console_admits("storage", Level::Info));
  EXPECT_TRUE(log::console_admits("footprint::render", Level::Debug));
}

TEST_F(LogTest, HookReceivesWhatTheConsoleFiltersOut) {
  auto hook = std::make_shared<RecordingHook>(Level::Warn);
  log::set_hook(hook);
  EXPECT_TRUE(log::enabled("storage", Level::Warn));
  EXPECT_FALSE(log::enabled("storage", Level::Info));

  ::testing::internal::CaptureStderr();
  QV_LOG_WARN("storage", "disk {}% full", 93);
  QV_LOG_INFO("storage", "not wanted");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(hook->records(), std::vector<std::string>{"storage|warn|disk 93% full"});
}

TEST_F(LogTest, ConsoleRecordsTheHookDoesNotWantStayOffTheHook) {
  auto hook = std::make_shared<RecordingHook>(Level::Error);
  log::set_hook(hook);
  log::set_filter("info");
  ::testing::internal::CaptureStderr();
  QV_LOG_INFO("storage", "compacted");
  std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("compacted"), std::string::npos);
  EXPECT_TRUE(hook->records().empty());
}

TEST_F(LogTest, RecordsAreBuiltOnlyWhenWanted) {
  int built = 0;
  auto costly = [&] {
    ++built;
    return 1;
  };
  QV_LOG_DEBUG("storage", "{}", costly());
  EXPECT_EQ(built, 0);
  log::set_filter("storage=debug");
  ::testing::internal::CaptureStderr();
  QV_LOG_DEBUG("storage", "{}", costly());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(built, 1);
}

TEST_F(LogTest, FilterAndHookChangesReachCachedTargets) {
  EXPECT_FALSE(log::enabled("market::ws", Level::Debug));  // cached now
  log::set_filter("debug");
  EXPECT_TRUE(log::enabled("market::ws", Level::Debug));
  log::set_filter("market=warn");
  EXPECT_FALSE(log::enabled("market::ws", Level::Debug));
  EXPECT_TRUE(log::console_admits("market::ws", Level::Warn));

  auto hook = std::make_shared<RecordingHook>(Level::Trace);
  log::set_hook(hook);
  EXPECT_TRUE(log::enabled("market::ws", Level::Trace));
  EXPECT_FALSE(log::console_admits("market::ws", Level::Trace));
  EXPECT_EQ(log::exchange_hook(nullptr), hook);
  EXPECT_FALSE(log::enabled("market::ws", Level::Trace));
  EXPECT_EQ(log::current_hook(), nullptr);
}

TEST_F(LogTest, ManyTargetsBeyondTheLockFreeTable) {
  log::set_filter("off,t777=trace");
  for (int i = 0; i < 3000; ++i) {
    std::string target = "t" + std::to_string(i) + "::sub";
    EXPECT_EQ(log::console_admits(target, Level::Trace), i == 777) << target;
  }
  log::set_filter("off,t2999=info");
  EXPECT_TRUE(log::console_admits("t2999::sub", Level::Info));
  EXPECT_FALSE(log::console_admits("t777::sub", Level::Trace));
}

// A hook that logs from inside on_record (as an error log reporting its own
// trouble would) must not deadlock.
class ReentrantHook : public log::RecordHook {
 public:
  bool wants(Level level, std::string_view target) const override { return target != "inner"; }
  void on_record(const log::Record& r) override {
    QV_LOG_ERROR("inner", "saw {}", r.text);
    ++calls;
  }
  std::atomic<int> calls{0};
};

TEST_F(LogTest, HookMayLog) {
  auto hook = std::make_shared<ReentrantHook>();
  log::set_hook(hook);
  QV_LOG_INFO("outer", "x");
  EXPECT_EQ(hook->calls.load(), 1);
}

TEST_F(LogTest, ConcurrentLoggingWhileTheFilterAndHookChange) {
  auto hook = std::make_shared<RecordingHook>(Level::Error);
  std::atomic<bool> stop{false};
  ::testing::internal::CaptureStderr();
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; !stop.load(); ++i) {
        std::string target = "w" + std::to_string(w) + "::t" + std::to_string(i % 300);
        QV_LOG_ERROR(target, "record {}", i);
        QV_LOG_TRACE(target, "trace {}", i);
      }
    });
  }
  for (int round = 0; round < 300; ++round) {
    log::set_filter(round % 2 ? "off" : "off,w1=trace");
    log::set_hook(round % 3 ? nullptr : std::shared_ptr<log::RecordHook>(hook));
  }
  stop = true;
  for (auto& t : writers) t.join();
  ::testing::internal::GetCapturedStderr();
  log::set_hook(hook);
  log::set_filter("off");
  EXPECT_TRUE(log::enabled("w2::t5", Level::Error));
  EXPECT_FALSE(log::enabled("w2::t5", Level::Warn));
}

}  // namespace
