#include "app/frame/diagnostic_logs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/history/kline_history_lines.hpp"
#include "platform/error_log.hpp"
#include "platform/footprint_profile.hpp"
#include "platform/pipeline_log.hpp"
#include "platform/scoped_env.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

class DiagnosticLogsTest : public ::testing::Test {
 protected:
  platform::ScopedTimeZone zone{"UTC"};
  testing::TempDir dir;
  testing::FakeClock clock;
  std::optional<platform::FootprintProfileLog> profile{std::in_place, true, dir.path() / "footprint_profile.log",
                                                        clock};
  platform::PipelineLog kline{platform::kKlineHistoryLogKind, true, dir.path() / "kline_history.log", clock};
  platform::PipelineLog footprint{platform::kFootprintPipelineLogKind, true, dir.path() / "footprint_pipeline.log",
                                  clock};
  platform::ErrorLog error_log{dir.path() / "error.log", clock};
  DiagnosticLogs logs{&*profile, &kline, &footprint, &error_log};
};

TEST_F(DiagnosticLogsTest, SessionsOpenInStartUpOrder) {
  testing::LogCapture records(log::Level::Info);
  open_diagnostic_sessions(logs);
  std::vector<std::string> opened;
  for (const auto& r : records.records()) opened.push_back(r.text.substr(0, r.text.find(" →")));
  EXPECT_EQ(opened, (std::vector<std::string>{"footprint profile", "kline history log", "error log",
                                              "footprint pipeline log"}));
  for (const char* name : {"footprint_profile.log", "kline_history.log", "error.log", "footprint_pipeline.log"}) {
    EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  }
}

TEST_F(DiagnosticLogsTest, EachLineGoesToItsLogsEntry) {
  open_diagnostic_sessions(logs);
  testing::LogCapture records(log::Level::Info);
  IntakeOutcome out;
  out.log("TICK_CDN", "BTCUSDT auto day 2024-05-01: canonical R2 unavailable", LogTarget::KlineHistory);
  out.log("CACHE", "BTCUSDT/M1 disk miss");
  out.throttled_log("INITIAL", "BTCUSDT/M1", seconds(3), "retry partial");
  out.throttled_log("INITIAL", "BTCUSDT/M1", seconds(3), "retry partial again");  // within 3 s: dropped
  out.line("RX_STALE", "trace=3 ignored stale result BTCUSDT/M1");
  out.timed("CACHE_TOTAL", "trace=3 BTCUSDT/M1 cache miss complete bars=0", 499.9, 500.0);
  out.timed("CACHE_RX_APPLY_BUDGET", "applied=1", 2.0, 2.0);
  for (const TraceLine& line : out.lines) write_trace_line(logs, line);
  profile.reset();  // writes the timing log's buffer out

  EXPECT_EQ(testing::log_entry_lines(dir.path() / "kline_history.log", 15),
            std::vector<std::string>{"[      TICK_CDN] BTCUSDT auto day 2024-05-01: canonical R2 unavailable"});
  EXPECT_EQ(testing::log_entry_lines(dir.path() / "footprint_pipeline.log", 15),
            (std::vector<std::string>{"[     CACHE] BTCUSDT/M1 disk miss", "[   INITIAL] retry partial"}));
  EXPECT_EQ(testing::log_entry_lines(dir.path() / "footprint_profile.log", 15),
            (std::vector<std::string>{"[  RX_STALE] trace=3 ignored stale result BTCUSDT/M1",
                                      "[CACHE_TOTAL] trace=3 BTCUSDT/M1 cache miss complete bars=0 | 499ms",
                                      "[CACHE_RX_APPLY_BUDGET] applied=1 | 2ms"}));
  std::vector<std::pair<std::string, log::Level>> mirrored;
  for (const auto& r : records.records()) mirrored.emplace_back(r.target + " " + r.text, r.level);
  EXPECT_EQ(mirrored,
            (std::vector<std::pair<std::string, log::Level>>{
                {"kline_history [TICK_CDN] BTCUSDT auto day 2024-05-01: canonical R2 unavailable", log::Level::Info},
                {"footprint_pipeline [CACHE] BTCUSDT/M1 disk miss", log::Level::Info},
                {"footprint_pipeline [INITIAL] retry partial", log::Level::Info},
                {"footprint [FPTRACE][RX_STALE] trace=3 ignored stale result BTCUSDT/M1", log::Level::Info},
                {"footprint [FPTRACE][CACHE_TOTAL] trace=3 BTCUSDT/M1 cache miss complete bars=0 | 499ms",
                 log::Level::Info},
                {"footprint [FPTRACE][SLOW][CACHE_RX_APPLY_BUDGET] applied=1 | 2ms", log::Level::Warn},
            }));
}

TEST_F(DiagnosticLogsTest, HydrationLinesAndJobLabelsNameTheSeries) {
  const market::Ticker btc("BTCUSDT", market::Exchange::BinanceLinear);
  kline.begin_session();
  kline_log_disk_meta(btc, market::Timeframe::M1, 120, 3, 1714521600000, 1714528740000, 1714608000000, kline);
  kline_log_disk_meta(btc, market::Timeframe::H1, 0, 0, std::nullopt, std::nullopt, 1714608000000, kline);
  kline_log_disk_missing(btc, market::Timeframe::MS500, 1714608000000, kline);
  kline_log_hydrate_gap_fill(btc, market::Timeframe::M15, 90, 96, 2, kline);
  kline_log_hydrate_gap_fill(btc, market::Timeframe::M15, 96, 90, 0, kline);  // fewer after: +0
  kline_log_hydrate_tick_repair(btc, market::Timeframe::S5, 4, kline);
  kline_log_hydrate_empty(btc, market::Timeframe::D1, kline);

  platform::KlineHistoryWaits waits(kline);
  waits.job_start(kline_history_label(btc, market::Timeframe::M15));
  clock.advance(seconds(5));
  kline_history_report_waits({domain::TickerTimeframe{btc, market::Timeframe::M15}}, waits);

  EXPECT_EQ(testing::log_entry_lines(dir.path() / "kline_history.log", 15),
            (std::vector<std::string>{
                "[     DISK_META] BTCUSDT/1m bars=120 shards=3 earliest=2024-05-01 00:00:00 UTC "
                "latest=2024-05-01 01:59:00 UTC | ask_before=2024-05-02 00:00:00 UTC",
                "[     DISK_META] BTCUSDT/1h bars=0 shards=0 earliest=- latest=- | ask_before=2024-05-02 00:00:00 UTC",
                "[     DISK_META] BTCUSDT/500ms not on disk | ask_before=2024-05-02 00:00:00 UTC",
                "[HYDRATE_GAP_FILL] BTCUSDT/15m native=90 after_1m=96 (+6) collapsed=2",
                "[HYDRATE_GAP_FILL] BTCUSDT/15m native=96 after_1m=90 (+0) collapsed=0",
                "[HYDRATE_TICK_REPAIR] BTCUSDT/5s replaced 4 0.1-collapsed bars from 1m",
                "[ HYDRATE_EMPTY] BTCUSDT/1d query returned 0 bars",
                "[ STILL_WAITING] BTCUSDT/15m no done event yet · 5000ms — chart will not request again until this "
                "job finishes",
            }));
}

}  // namespace
}  // namespace qv::app
