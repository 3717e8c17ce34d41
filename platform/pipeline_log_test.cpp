#include "platform/pipeline_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scoped_env.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::vector<std::string> texts_of(const testing::LogCapture& logs, std::string_view target) {
  std::vector<std::string> out;
  for (const auto& r : logs.records()) {
    if (r.target == target) out.push_back(r.text);
  }
  return out;
}

class PipelineLogTest : public ::testing::Test {
 protected:
  ScopedTimeZone zone{"UTC"};
  testing::TempDir dir;
  testing::FakeClock clock;  // 2023-11-14 22:13:20 UTC
};

TEST_F(PipelineLogTest, SessionHeaderAndLinesAreExactBytes) {
  const fs::path fp_path = dir.path() / "footprint_pipeline.log";
  PipelineLog fp(kFootprintPipelineLogKind, true, fp_path, clock);
  fp.begin_session();
  fp.append("SEAL", "sealed 3 hours");
  fp.append("WARM_START_LONG", "whole");
  EXPECT_EQ(testing::file_text(fp_path),
            "=== Footprint Pipeline Session 2023-11-14 22:13:20 ===\n"
            "file: " + fp_path.string() + "\n"
            "flow: SEAL → FILL/WINDOW → CACHE → SCHED → AGG → SNAPSHOT → UI\n"
            "stages:\n"
            "SEAL      tick seal / meta seed\n"
            "FILL      manual Tick 填补\n"
            "WINDOW    viewport auto hydrate trigger\n"
            "CACHE     disk footprints/ read or write\n"
            "SCHED     schedule_footprint_hydrate\n"
            "AGG       tick→footprint aggregate (background)\n"
            "SNAPSHOT  apply_footprint_bars (memory)\n"
            "UI        bars visible to FootprintChart\n"
            "CLEAR     memory cache wiped\n"
            "disable: QUORVANE_FOOTPRINT_PIPELINE_LOG=0\n"
            "\n"
            "[22:13:20.000] [      SEAL] sealed 3 hours\n"
            "[22:13:20.000] [WARM_START_LONG] whole\n");

  const fs::path kh_path = dir.path() / "kline_history.log";
  PipelineLog kh(kKlineHistoryLogKind, true, kh_path, clock);
  clock.advance(milliseconds(1234));
  kh.begin_session();
  kh.append("DISK_META", "BTCUSDT/1m");
  kh.append("HYDRATE_TICK_REPAIR", "x");
  EXPECT_EQ(testing::file_text(kh_path),
            "=== Kline History Session 2023-11-14 22:13:21 ===\n"
            "file: " + kh_path.string() + "\n"
            "stages: UI_IDLE / UI_NO_REQUEST / UI_REQUEST → VIEWPORT → DISK_* / SKIP_* → APPLY\n"
            "pan: drag toward older bars (content moves right) loads history; drag toward newer does not\n"
            "UI reason skip:not_near_oldest = left edge still >80 bars from oldest RAM bar\n"
            "skip:exhausted_flag only applies away from the left edge — near-oldest still requests REST\n"
            "if you pan and nothing appears, look for the last stage and STILL_WAITING\n"
            "disable: QUORVANE_KLINE_HISTORY_LOG=0\n"
            "\n"
            "[22:13:21.234] [     DISK_META] BTCUSDT/1m\n"
            "[22:13:21.234] [HYDRATE_TICK_REPAIR] x\n");
}

TEST_F(PipelineLogTest, EachSessionStartsTheFileAfreshAndTheFirstLineStartsOne) {
  const fs::path path = dir.path() / "footprint_pipeline.log";
  {
    PipelineLog first(kFootprintPipelineLogKind, true, path, clock);
    first.append("FILL", "first run");  // no header yet: the line writes it first
    EXPECT_TRUE(testing::file_text(path).starts_with("=== Footprint Pipeline Session"));
    EXPECT_EQ(testing::log_entry_lines(path), std::vector<std::string>{"[22:13:20.000] [      FILL] first run"});
  }
  PipelineLog second(kFootprintPipelineLogKind, true, path, clock);
  second.begin_session();
  EXPECT_TRUE(testing::log_entry_lines(path).empty());
  EXPECT_EQ(second.file_state().written_bytes, testing::file_text(path).size());
}

TEST_F(PipelineLogTest, SwitchedOffWritesNoFileButKeepsTheInfoRecords) {
  testing::LogCapture logs(log::Level::Info);
  const fs::path fp_path = dir.path() / "footprint_pipeline.log";
  const fs::path kh_path = dir.path() / "kline_history.log";
  PipelineLog fp(kFootprintPipelineLogKind, false, fp_path, clock);
  PipelineLog kh(kKlineHistoryLogKind, false, kh_path, clock);
  KlineHistoryWaits waits(kh);

  fp.begin_session();
  fp.log("CLEAR", "memory footprint cache cleared");
  fp.throttle("WINDOW", "pane", "not written", seconds(2));
  kh.log("HYDRATE", "BTCUSDT/1m read");
  kh.log("UI_IDLE", "file only");
  kh.log("UI_NO_REQUEST", "file only");
  kh.throttle("UI_REQUEST", "k", "not written", seconds(2));
  waits.job_start("BTCUSDT/1m");
  clock.advance(seconds(6));
  waits.report_waits(std::vector<std::string>{"BTCUSDT/1m"});
  waits.job_end("BTCUSDT/1m");

  EXPECT_FALSE(fs::exists(fp_path));
  EXPECT_FALSE(fs::exists(kh_path));
  EXPECT_EQ(waits.size(), 0u);
  EXPECT_EQ(texts_of(logs, "footprint_pipeline"), std::vector<std::string>{"[CLEAR] memory footprint cache cleared"});
  EXPECT_EQ(texts_of(logs, "kline_history"), std::vector<std::string>{"[HYDRATE] BTCUSDT/1m read"});
}

TEST_F(PipelineLogTest, SwitchedOnTheRecordsFollowTheLinesExceptTheUiStages) {
  testing::LogCapture logs(log::Level::Info);
  const fs::path path = dir.path() / "kline_history.log";
  PipelineLog kh(kKlineHistoryLogKind, true, path, clock);
  kh.begin_session();
  kh.log("UI_IDLE", "idle");
  kh.log("REST_DONE", "done");
  EXPECT_EQ(testing::log_entry_lines(path).size(), 2u);
  EXPECT_EQ(texts_of(logs, "kline_history"),
            (std::vector<std::string>{"kline history log → " + path.string(), "[REST_DONE] done"}));
}

TEST_F(PipelineLogTest, RotatesAtEightMebibytesWithoutANewHeader) {
  const fs::path path = dir.path() / "footprint_pipeline.log";
  const fs::path rotated = dir.path() / "footprint_pipeline.log.1";
  std::ofstream(rotated) << "older rotation";
  PipelineLog log(kFootprintPipelineLogKind, true, path, clock);
  log.begin_session();
  const std::uint64_t header = log.file_state().written_bytes;
  const std::string prefix = "[22:13:20.000] [       AGG] ";

  // Exactly up to the limit: no rotation.
  log.append("AGG", std::string(kPipelineLogRotateBytes - header - prefix.size() - 1, 'a'));
  EXPECT_EQ(fs::file_size(path), kPipelineLogRotateBytes);
  EXPECT_EQ(testing::file_text(rotated), "older rotation");

  // One more line passes it: the file moves aside, the line starts an empty one.
  log.append("AGG", "b");
  EXPECT_EQ(fs::file_size(rotated), kPipelineLogRotateBytes);
  EXPECT_EQ(testing::file_text(path), prefix + "b\n");
  EXPECT_EQ(log.file_state().written_bytes, prefix.size() + 2);

  // A line longer than the limit rotates once and is then written whole.
  const std::string big(kPipelineLogRotateBytes + 10, 'c');
  log.append("AGG", big);
  EXPECT_EQ(testing::file_text(rotated), prefix + "b\n");
  EXPECT_EQ(fs::file_size(path), prefix.size() + big.size() + 1);
}

TEST_F(PipelineLogTest, AFailedHeaderDropsLinesUntilItCanBeWritten) {
  const fs::path blocker = dir.path() / "blocker";
  std::ofstream(blocker) << "a file where the log folder should be";
  const fs::path path = blocker / "footprint_pipeline.log";
  PipelineLog log(kFootprintPipelineLogKind, true, path, clock);
  log.begin_session();
  log.append("FILL", "dropped");
  EXPECT_FALSE(log.file_state().session_started);

  fs::remove(blocker);
  log.append("FILL", "kept");
  EXPECT_TRUE(log.file_state().session_started);
  EXPECT_EQ(testing::log_entry_lines(path), std::vector<std::string>{"[22:13:20.000] [      FILL] kept"});
}

TEST_F(PipelineLogTest, ThrottleLetsOneLinePerKeyAndInterval) {
  const fs::path path = dir.path() / "kline_history.log";
  PipelineLog log(kKlineHistoryLogKind, true, path, clock);
  log.begin_session();
  log.throttle("UI_NO_REQUEST", "BTCUSDT/1m", "one", milliseconds(250));
  clock.advance(milliseconds(100));
  log.throttle("UI_NO_REQUEST", "BTCUSDT/1m", "same key, too soon", milliseconds(250));
  log.throttle("UI_NO_REQUEST", "ETHUSDT/1m", "other key", milliseconds(250));
  clock.advance(milliseconds(150));  // 250 ms after the first: let through again
  log.throttle("UI_NO_REQUEST", "BTCUSDT/1m", "two", milliseconds(250));
  clock.advance(milliseconds(1000));
  log.throttle("UI_IDLE", "BTCUSDT/1m", "within 2 s of two", seconds(2));

  EXPECT_EQ(testing::log_entry_lines(path), (std::vector<std::string>{
                                  "[22:13:20.000] [ UI_NO_REQUEST] one",
                                  "[22:13:20.100] [ UI_NO_REQUEST] other key",
                                  "[22:13:20.250] [ UI_NO_REQUEST] two",
                              }));
}

TEST_F(PipelineLogTest, StillWaitingComesAfterFiveSecondsAndEveryFiveSecondsAfter) {
  const fs::path path = dir.path() / "kline_history.log";
  PipelineLog log(kKlineHistoryLogKind, true, path, clock);
  KlineHistoryWaits waits(log);
  log.begin_session();
  const std::vector<std::string> pending{"BTCUSDT/1m"};
  waits.job_start("BTCUSDT/1m");

  std::vector<std::string> reported;
  for (int at_ms : {4900, 5000, 7000, 9999, 10000}) {
    clock.advance_to(testing::FakeClock::kStart + milliseconds(at_ms));
    const std::size_t before = testing::log_entry_lines(path).size();
    waits.report_waits(pending);
    const auto lines = testing::log_entry_lines(path);
    reported.push_back(lines.size() > before ? lines.back().substr(15) : "-");
  }
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "-",
                          "[ STILL_WAITING] BTCUSDT/1m no done event yet · 5000ms — chart will not request again "
                          "until this job finishes",
                          "-",
                          "-",
                          "[ STILL_WAITING] BTCUSDT/1m no done event yet · 10000ms — chart will not request again "
                          "until this job finishes",
                      }));
}

TEST_F(PipelineLogTest, JobEndWritesTheWaitOnlyForJobsStillInTheTable) {
  const fs::path path = dir.path() / "kline_history.log";
  PipelineLog log(kKlineHistoryLogKind, true, path, clock);
  KlineHistoryWaits waits(log);
  log.begin_session();

  waits.job_start("BTCUSDT/1m");
  clock.advance(milliseconds(1200));
  waits.job_end("BTCUSDT/1m");
  waits.job_end("BTCUSDT/1m");  // already ended
  waits.job_end("ETHUSDT/5m");  // never started

  // A job no longer pending in a frame report is forgotten; a pending one
  // that was never started is counted from that frame.
  waits.job_start("SOLUSDT/1h");
  waits.report_waits(std::vector<std::string>{"XRPUSDT/15m"});
  clock.advance(milliseconds(300));
  waits.job_end("SOLUSDT/1h");
  waits.job_end("XRPUSDT/15m");

  // A re-dispatched job restarts its clock.
  waits.job_start("BTCUSDT/1m");
  clock.advance(seconds(3));
  waits.job_start("BTCUSDT/1m");
  clock.advance(milliseconds(40));
  waits.job_end("BTCUSDT/1m");

  EXPECT_EQ(testing::log_entry_lines(path), (std::vector<std::string>{
                                  "[22:13:21.200] [       JOB_END] BTCUSDT/1m waited 1200ms",
                                  "[22:13:21.500] [       JOB_END] XRPUSDT/15m waited 300ms",
                                  "[22:13:24.540] [       JOB_END] BTCUSDT/1m waited 40ms",
                              }));
  EXPECT_EQ(waits.size(), 0u);
}

}  // namespace
}  // namespace qv::platform
