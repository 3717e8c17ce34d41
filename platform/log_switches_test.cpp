#include "platform/log_switches.hpp"

#include <gtest/gtest.h>

#include "platform/scoped_env.hpp"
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
    ScopedEnv env("QV_TEST_FLAG", c.value);
    EXPECT_EQ(env_flag("QV_TEST_FLAG"), c.on) << c.value.value_or("<unset>");
  }
}

TEST(LogSwitchesTest, QuorvaneLocalPresenceMovesLogFilesToTheWorkingDirectory) {
  testing::TempDir dir;
  ScopedEnv data("LANTERNWICK_DATA_PATH", dir.path().string());
  {
    ScopedEnv local("QUORVANE_LOCAL", "0");  // present: "0" still counts
    EXPECT_EQ(log_file_path("error.log"), std::filesystem::current_path() / "error.log");
    EXPECT_FALSE(env_flag("QUORVANE_LOCAL"));
  }
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("\xfe")}) {
    ScopedEnv local("QUORVANE_LOCAL", value);
    EXPECT_EQ(log_file_path("kline_history.log"), dir.path() / "kline_history.log");
  }
}

TEST(LogSwitchesTest, TestsDoNotRunFromADepsFolder) { EXPECT_FALSE(running_from_deps_folder()); }

}  // namespace
}  // namespace qv::platform
