#include "base/switches.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/panic.hpp"

namespace qv {
namespace {

Switches read_from(const std::map<std::string, std::string>& env) {
  return read_switches([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(Switches, EachVariableFillsItsOwnField) {
  // Every variable's value is its own name.
  const Switches all = read_switches([](const char* name) { return name; });
  const Switches expected{
      .lanternwick_data_path = "LANTERNWICK_DATA_PATH",
      .xdg_data_home = "XDG_DATA_HOME",
      .xdg_cache_home = "XDG_CACHE_HOME",
      .xdg_config_home = "XDG_CONFIG_HOME",
      .home = "HOME",
      .fixture = "QUORVANE_FIXTURE",
      .local = "QUORVANE_LOCAL",
      .data = "QUORVANE_DATA",
      .server_url = "QUORVANE_SERVER_URL",
      .perf_baseline = "QUORVANE_PERF_BASELINE",
      .binance_adaptive_depth = "QUORVANE_BINANCE_ADAPTIVE_DEPTH",
      .error_log = "QUORVANE_ERROR_LOG",
      .kline_history_log = "QUORVANE_KLINE_HISTORY_LOG",
      .footprint_pipeline_log = "QUORVANE_FOOTPRINT_PIPELINE_LOG",
      .fp_profile = "QUORVANE_FP_PROFILE",
      .spdlog_level = "SPDLOG_LEVEL",
      .spdlog_style = "SPDLOG_STYLE",
  };
  EXPECT_EQ(all, expected);
  for (const char* name : {"LANTERNWICK_DATA_PATH", "HOME", "QUORVANE_FP_PROFILE", "SPDLOG_STYLE"}) {
    EXPECT_TRUE(is_switch_variable(name)) << name;
  }

  // Names match exactly (case included); other variables are no switches.
  EXPECT_EQ(read_from({{"quorvane_local", "1"}, {"PATH", "/bin"}}), Switches{});
  for (const char* other : {"quorvane_local", "PATH", "TZ", "DISPLAY", "QUORVANE", ""}) {
    EXPECT_FALSE(is_switch_variable(other)) << other;
  }
}

TEST(Switches, ValuesAreKeptAsTheyAre) {
  const Switches s = read_from({{"QUORVANE_LOCAL", ""}, {"QUORVANE_FIXTURE", " Price-Gap "}, {"HOME", "/h\xff"}});
  EXPECT_EQ(s.local, "");  // set, though empty
  EXPECT_EQ(s.fixture, " Price-Gap ");
  EXPECT_EQ(s.home, "/h\xff");  // not UTF-8: kept for the user to judge
  EXPECT_EQ(s.data, std::nullopt);
}

TEST(Switches, OtherVariablesAreReadOnlyWhenTheyAreNoSwitch) {
  EXPECT_EQ(environment_value("QV_VARIABLE_NOBODY_SETS"), std::nullopt);
  try {
    (void)environment_value("QUORVANE_FIXTURE");
    FAIL() << "a switch read past the record";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "QUORVANE_FIXTURE is a switch: its value comes from the Switches record");
  }
}

}  // namespace
}  // namespace qv
