#include "app/shell/isolated_launch.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

class IsolatedLaunchTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path windows = data / "isolated-windows";
  fs::path cache_windows = dir.path() / "quorvane" / "isolated-windows";
  Switches switches = [this] {
    Switches s = testing::data_switches(data);
    s.xdg_cache_home = dir.path().string();
    return s;
  }();
};

TEST_F(IsolatedLaunchTest, FilesMustLieDirectlyInTheFolder) {
  struct Case {
    fs::path path;
    bool ok;
  };
  for (const Case& c : {Case{windows / "a.launch.json", true}, Case{windows / ".launch.json", false},
                        Case{windows / "a.launch.JSON", false}, Case{windows / "sub" / "a.launch.json", false},
                        Case{windows / ".." / "isolated-windows" / "a.launch.json", false},
                        Case{data / "a.launch.json", false}, Case{fs::path("a.launch.json"), false},
                        Case{windows / "a\xff.launch.json", false}}) {
    EXPECT_EQ(is_isolated_window_file(c.path, ".launch.json", switches), c.ok) << c.path;
  }
}

TEST_F(IsolatedLaunchTest, RecordChecks) {
  fs::create_directories(windows);
  const std::string good_paths = R"("return_path":")" + (windows / "w.return.json").string() + R"(","shutdown_path":")" +
                                 (windows / "w.shutdown").string() + R"(","cache_root":")" +
                                 (cache_windows / "w").string() + R"(")";
  const std::string core = R"("core_ipc":{"protocol_version":1,"address":"a","secret":"s","owner_pid":2})";
  struct Case {
    std::string body;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {R"({"tab":{},"dirty":true,"title":"T","initial_position":[1,2],)" + good_paths + "," + core + "}", ""},
      {R"({"tab":{},"dirty":true,"title":"T",)" + good_paths + "," + core + "}", ""},
      {R"({"tab":{},"dirty":true,"title":"T",)" + good_paths + "}", "独立窗口启动文件包含无效路径或 Core 端点"},
      {R"({"tab":{},"dirty":true,"title":"T","return_path":"/tmp/w.return.json","shutdown_path":"x","cache_root":"y",)" +
           core + "}",
       "独立窗口启动文件包含无效路径或 Core 端点"},
      {R"({"tab":{},"dirty":true,)" + good_paths + "," + core + "}", "解析独立窗口启动文件失败：missing field `title`"},
      {R"({"tab":{},"dirty":true,"title":"T","initial_position":[1,2,3],)" + good_paths + "," + core + "}",
       "解析独立窗口启动文件失败："},
  };
  for (const Case& c : cases) {
    const fs::path file = windows / "w.launch.json";
    std::ofstream(file) << c.body;
    const std::vector<std::string> args{std::string(kIsolatedWindowSwitch), file.string()};
    auto launch = parse_isolated_window_launch(args, switches);
    EXPECT_FALSE(fs::exists(file));
    if (c.error.empty()) {
      ASSERT_TRUE(launch.has_value()) << launch.error();
      ASSERT_TRUE(launch->has_value());
      EXPECT_EQ((*launch)->title, "T");
    } else {
      ASSERT_FALSE(launch.has_value()) << c.body;
      EXPECT_TRUE(launch.error().starts_with(c.error)) << launch.error();
    }
  }
  const std::vector<std::string> none{"--other"};
  auto absent = parse_isolated_window_launch(none, switches);
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
}

TEST_F(IsolatedLaunchTest, CleanupDeletesOnlyWhatLiesInTheFolders) {
  fs::create_directories(cache_windows / "w" / "x");
  fs::create_directories(windows);
  const fs::path outside = dir.path() / "keep";
  fs::create_directories(outside);
  std::ofstream(windows / "w.shutdown") << "";
  IsolatedWindowLaunch launch;
  launch.cache_root = (cache_windows / "w").string();
  launch.shutdown_path = (windows / "w.shutdown").string();
  isolated_launch_cleanup(launch, switches);
  EXPECT_FALSE(fs::exists(cache_windows / "w"));
  EXPECT_FALSE(fs::exists(windows / "w.shutdown"));

  launch.cache_root = outside.string();
  launch.shutdown_path = (outside / "x.shutdown").string();
  std::ofstream(outside / "x.shutdown") << "";
  isolated_launch_cleanup(launch, switches);
  EXPECT_TRUE(fs::exists(outside / "x.shutdown"));
}

}  // namespace
}  // namespace qv::app
