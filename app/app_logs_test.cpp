// The application's diagnostic logs: the constructor starts their sessions
// and the update step writes the lines of its intakes into them. Driven
// without a window, with logs of the test's own switched on.
#include "app/app.hpp"

#include "base/offline.hpp"
#include "platform/error_log.hpp"
#include "platform/footprint_profile.hpp"
#include "platform/pipeline_log.hpp"
#include "platform/scoped_env.hpp"
#include "testing/fake_clock.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using platform::ScopedEnv;

class FakeHost final : public FrameHost {
 public:
  bool minimized() const override { return false; }
  bool focused() const override { return true; }
  std::optional<MonitorPoints> monitor_points(float) const override { return std::nullopt; }
  void request_repaint_after(std::chrono::milliseconds) override {}
  void focus_window() override {}
  void close_window() override {}
  std::function<void()> waker() const override { return [] {}; }
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class AppLogsTest : public ::testing::Test {
 protected:
  platform::ScopedTimeZone zone{"UTC"};
  testing::TempDir dir;
  fs::path data = dir.path() / "data";
  ScopedEnv data_env{"LANTERNWICK_DATA_PATH", data.string()};
  ScopedEnv cache{"XDG_CACHE_HOME", (dir.path() / "cache").string()};
  ScopedEnv fixture{"QUORVANE_FIXTURE", std::nullopt};
  ScopedEnv local{"QUORVANE_LOCAL", "1"};  // past the sign-in gate without an account
  ScopedEnv data_mode{"QUORVANE_DATA", std::nullopt};
  ScopedEnv perf{"QUORVANE_PERF_BASELINE", std::nullopt};
  testing::FakeClock clock;
  FakeHost host;

  fs::path logs_dir = dir.path() / "logs";
  platform::FootprintProfileLog profile{true, logs_dir / "footprint_profile.log", clock};
  platform::PipelineLog kline{platform::kKlineHistoryLogKind, true, logs_dir / "kline_history.log", clock};
  platform::PipelineLog footprint{platform::kFootprintPipelineLogKind, true, logs_dir / "footprint_pipeline.log",
                                  clock};
  platform::ErrorLog error_log{logs_dir / "error.log", clock};

  void TearDown() override { set_network_offline(false); }

  std::unique_ptr<App> open() {
    App::Options options;
    options.clock = &clock;
    options.logs = DiagnosticLogs{&profile, &kline, &footprint, &error_log};
    return std::make_unique<App>(host, std::move(options));
  }
};

TEST_F(AppLogsTest, StartUpOpensEverySessionAndIntakeLinesReachTheirFiles) {
  auto app = open();
  EXPECT_TRUE(contents(logs_dir / "kline_history.log").starts_with("=== Kline History Session 2023-11-14 22:13:20"));
  EXPECT_TRUE(contents(logs_dir / "footprint_pipeline.log").starts_with("=== Footprint Pipeline Session"));
  EXPECT_TRUE(contents(logs_dir / "footprint_profile.log").starts_with("=== Footprint Profile Session"));
  EXPECT_TRUE(error_log.opened());

  // A disk-cache miss hands back a pipeline line and timing traces.
  FootprintCacheResult miss;
  miss.ticker = market::Ticker("BTCUSDT", market::Exchange::BinanceLinear);
  miss.timeframe = market::Timeframe::M1;
  miss.trace_id = 9;
  miss.started = clock.now();
  miss.window_start = 1714521600000;
  miss.window_end = 1714525200000;
  ASSERT_TRUE(app->footprint_cache_result_sender().try_send(std::move(miss)));
  clock.advance(std::chrono::seconds(1));  // the timing log writes its buffer out a second on
  app->update(host);

  EXPECT_TRUE(contents(logs_dir / "footprint_pipeline.log")
                  .ends_with("[22:13:21.000] [     CACHE] BTCUSDT/M1 disk miss 2024-05-01 00:00:00 UTC..2024-05-01 "
                             "01:00:00 UTC\n"));
  EXPECT_NE(contents(logs_dir / "footprint_profile.log")
                .find("[CACHE_TOTAL] trace=9 BTCUSDT/M1 cache miss complete bars=0 | 1000ms\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::app
