// The application's diagnostic logs: the constructor starts their sessions
// and the update step writes the lines of its intakes into them. Driven
// without a window, with logs of the test's own switched on.
#include "app/app.hpp"
#include "app/app_test_support.hpp"

#include "platform/error_log.hpp"
#include "platform/footprint_profile.hpp"
#include "platform/pipeline_log.hpp"
#include "platform/scoped_env.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

namespace fs = std::filesystem;

class AppLogsTest : public ::testing::Test {
 protected:
  platform::ScopedTimeZone zone{"UTC"};
  testing::TempDir dir;
  HeadlessAppEnv env{dir.path()};
  testing::FakeClock clock;
  FakeHost host;

  fs::path logs_dir = dir.path() / "logs";
  platform::FootprintProfileLog profile{true, logs_dir / "footprint_profile.log", clock};
  platform::PipelineLog kline{platform::kKlineHistoryLogKind, true, logs_dir / "kline_history.log", clock};
  platform::PipelineLog footprint{platform::kFootprintPipelineLogKind, true, logs_dir / "footprint_pipeline.log",
                                  clock};
  platform::ErrorLog error_log{logs_dir / "error.log", clock};

  std::unique_ptr<App> open() {
    App::Options options;
    options.switches = env.switches;
    options.clock = &clock;
    options.logs = DiagnosticLogs{&profile, &kline, &footprint, &error_log};
    return std::make_unique<App>(host, std::move(options));
  }
};

TEST_F(AppLogsTest, StartUpOpensEverySessionAndIntakeLinesReachTheirFiles) {
  auto app = open();
  EXPECT_TRUE(testing::file_text(logs_dir / "kline_history.log").starts_with("=== Kline History Session 2023-11-14 22:13:20"));
  EXPECT_TRUE(testing::file_text(logs_dir / "footprint_pipeline.log").starts_with("=== Footprint Pipeline Session"));
  EXPECT_TRUE(testing::file_text(logs_dir / "footprint_profile.log").starts_with("=== Footprint Profile Session"));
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

  EXPECT_TRUE(testing::file_text(logs_dir / "footprint_pipeline.log")
                  .ends_with("[22:13:21.000] [     CACHE] BTCUSDT/M1 disk miss 2024-05-01 00:00:00 UTC..2024-05-01 "
                             "01:00:00 UTC\n"));
  EXPECT_NE(testing::file_text(logs_dir / "footprint_profile.log")
                .find("[CACHE_TOTAL] trace=9 BTCUSDT/M1 cache miss complete bars=0 | 1000ms\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::app
