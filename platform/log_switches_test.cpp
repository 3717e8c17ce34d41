#include "platform/log_switches.hpp"

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace qv::platform {
namespace {

TEST(LogSwitchesTest, DiagnosticLogSwitchRule) {
  struct Case {
    std::optional<std::string> value;
    bool when_unset;
    bool on;
  };
  for (const Case& c : {Case{std::nullopt, false, false}, Case{std::nullopt, true, true}, Case{"1", false, true},
                        Case{"OFF", false, true}, Case{"off", true, false}, Case{"false", true, false},
                        Case{"0", true, false}, Case{"", false, true}, Case{" 0", false, true}}) {
    EXPECT_EQ(log_switch(c.value, c.when_unset), c.on) << c.value.value_or("<unset>");
  }
}

TEST(LogSwitchesTest, EnvFlagRule) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"1", true}, Case{"Yes", true}, Case{"TRUE", true},
                        Case{"Local", true}, Case{" 1", false}, Case{"0", false}, Case{"on", false}, Case{"", false},
                        Case{"\xff", false}}) {
    EXPECT_EQ(env_flag(c.value), c.on) << c.value.value_or("<unset>");
  }
}

TEST(LogSwitchesTest, QuorvaneLocalPresenceMovesLogFilesToTheWorkingDirectory) {
  testing::TempDir dir;
  Switches s;
  s.lanternwick_data_path = dir.path().string();
  s.local = "0";  // present: "0" still counts
  EXPECT_EQ(log_file_path(s, "error.log"), std::filesystem::current_path() / "error.log");
  EXPECT_EQ(log_switches(s).folder, std::filesystem::current_path());
  EXPECT_FALSE(env_flag(s.local));
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("\xfe")}) {
    s.local = value;
    EXPECT_EQ(log_file_path(s, "kline_history.log"), dir.path() / "kline_history.log");
    EXPECT_EQ(log_switches(s).folder, dir.path());
  }
}

// Each file follows its own variable; only the error log is on when unset.
TEST(LogSwitchesTest, EachLogFollowsItsVariable) {
  const LogSwitches unset = log_switches(Switches{});
  EXPECT_TRUE(unset.error_log);
  EXPECT_FALSE(unset.kline_history_log || unset.footprint_pipeline_log || unset.fp_profile);

  Switches s;
  s.error_log = "0";
  s.kline_history_log = "";
  s.footprint_pipeline_log = "\xff";  // not UTF-8: as if unset
  s.fp_profile = "yes";
  const LogSwitches set = log_switches(s);
  EXPECT_FALSE(set.error_log);
  EXPECT_TRUE(set.kline_history_log);
  EXPECT_FALSE(set.footprint_pipeline_log);
  EXPECT_TRUE(set.fp_profile);
}

TEST(LogSwitchesTest, TestsDoNotRunFromADepsFolder) { EXPECT_FALSE(running_from_deps_folder()); }

}  // namespace
}  // namespace qv::platform
