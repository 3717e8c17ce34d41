#include "platform/footprint_profile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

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

std::string header_of(const fs::path& path, std::string_view time) {
  return fmt::format(
      "=== Footprint Profile Session {} ===\nfile: {}\nhint: phases TRIGGER → BG_* → RX → RENDER; ZOOM = "
      "lod/fit/clamp (see [ZOOM])\ndisable: QUORVANE_FP_PROFILE=0\n\n",
      time, path.string());
}

struct Rec {
  log::Level level;
  std::string text;
  friend bool operator==(const Rec&, const Rec&) = default;
};

std::vector<Rec> footprint_records(const testing::LogCapture& logs) {
  std::vector<Rec> out;
  for (const auto& r : logs.records()) {
    if (r.target == "footprint") out.push_back({r.level, r.text});
  }
  return out;
}

class FootprintProfileTest : public ::testing::Test {
 protected:
  ScopedTimeZone zone{"UTC"};
  testing::TempDir dir;
  fs::path path = dir.path() / "footprint_profile.log";
  testing::FakeClock clock;  // 2023-11-14 22:13:20 UTC
  std::optional<FootprintProfileLog> log{std::in_place, true, path, clock};
};

TEST_F(FootprintProfileTest, HeaderAndLinesAreExactBytesAndEachOpeningStartsAfresh) {
  log->open();
  log->trace("RX", "snapshot.apply_footprint_bars BTCUSDT/M1 n=3");
  clock.advance(milliseconds(7));
  log->trace_event("NO_TIME_RX_APPLY_BUDGET", "consumed=1 applied=1");
  log.reset();  // closing writes the buffer out
  EXPECT_EQ(testing::file_text(path), header_of(path, "2023-11-14 22:13:20") +
                                "[22:13:20.000] [        RX] snapshot.apply_footprint_bars BTCUSDT/M1 n=3\n"
                                "[22:13:20.007] [NO_TIME_RX_APPLY_BUDGET] consumed=1 applied=1\n");

  clock.advance(seconds(2));
  FootprintProfileLog again(true, path, clock);
  again.write("RENDER", "first line opens the file");  // not opened yet: the line opens it
  EXPECT_EQ(testing::file_text(path), header_of(path, "2023-11-14 22:13:22"));
  EXPECT_EQ(again.bytes_written(), header_of(path, "2023-11-14 22:13:22").size() + 54);
}

TEST_F(FootprintProfileTest, BufferedLinesReachTheFileOnceASecondHasPassed) {
  log->open();
  log->write("TRIGGER", "a");
  clock.advance(milliseconds(999));
  log->write("TRIGGER", "b");
  EXPECT_TRUE(testing::log_entry_lines(path).empty());
  clock.advance(milliseconds(1));
  log->write("TRIGGER", "c");
  EXPECT_EQ(testing::log_entry_lines(path).size(), 3u);
}

TEST_F(FootprintProfileTest, SwitchedOffWritesNothingButTracesStillReachTheProgramLog) {
  testing::LogCapture logs(log::Level::Info);
  FootprintProfileLog off(false, path, clock);
  off.open();
  off.trace("RENDER_GRID", "grid sync prepend=0 append=1 cols=40");
  off.trace_event("TRIGGER", "file only");
  off.trace_timed("RENDER_GRID", "background rebuild bars=10 cols=40", 300, 250);
  const int result = off.time("RENDER", "build_grid bars=10", 0, [&] {
    clock.advance(milliseconds(400));
    return 7;
  });
  { FpSpan span(0, "RENDER", "FootprintChart::show total", off); }
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(footprint_records(logs),
            (std::vector<Rec>{
                {log::Level::Info, "[FPTRACE][RENDER_GRID] grid sync prepend=0 append=1 cols=40"},
                {log::Level::Warn, "[FPTRACE][SLOW][RENDER_GRID] background rebuild bars=10 cols=40 | 300ms"},
            }));
}

TEST_F(FootprintProfileTest, TimedLinesTurnSlowAtTheirThreshold) {
  testing::LogCapture logs(log::Level::Info);
  log->open();
  log->trace_timed("BG_DONE", "trace=4 BTCUSDT/M1", 99, 100);
  log->trace_timed("BG_DONE", "trace=4 BTCUSDT/M1", 100, 100);
  log.reset();
  EXPECT_EQ(testing::log_entry_lines(path), (std::vector<std::string>{
                                  "[22:13:20.000] [   BG_DONE] trace=4 BTCUSDT/M1 | 99ms",
                                  "[22:13:20.000] [   BG_DONE] trace=4 BTCUSDT/M1 | 100ms",
                              }));
  const auto records = footprint_records(logs);
  ASSERT_EQ(records.size(), 3u);  // the opening record first
  EXPECT_EQ(records[1], (Rec{log::Level::Info, "[FPTRACE][BG_DONE] trace=4 BTCUSDT/M1 | 99ms"}));
  EXPECT_EQ(records[2], (Rec{log::Level::Warn, "[FPTRACE][SLOW][BG_DONE] trace=4 BTCUSDT/M1 | 100ms"}));
}

TEST_F(FootprintProfileTest, TimedBlocksLogFromTheirQuietThresholdAndWarnFrom250Ms) {
  testing::LogCapture logs(log::Level::Warn);
  log->open();
  int labels_built = 0;
  auto label = [&] {
    ++labels_built;
    return std::string("grid patch window cols=40");
  };
  auto run = [&](int ms) {
    log->time("RENDER", label, 2, [&] { clock.advance(milliseconds(ms)); });
  };
  run(1);    // under the quiet threshold: not logged, label never built
  run(2);    // at the threshold: logged
  run(249);
  run(250);  // slow
  log.reset();
  EXPECT_EQ(labels_built, 3);
  const auto lines = testing::log_entry_lines(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with("[    RENDER] grid patch window cols=40 | 2ms"));
  EXPECT_TRUE(lines[2].ends_with("grid patch window cols=40 | 250ms"));
  EXPECT_EQ(footprint_records(logs),
            (std::vector<Rec>{{log::Level::Warn, "[FPTRACE][SLOW][RENDER] grid patch window cols=40 | 250ms"}}));
}

TEST_F(FootprintProfileTest, QuietSpansAreLoggedAtMostOnceASecondPerPhaseAndLabel) {
  log->open();
  auto span = [&](std::uint64_t quiet, std::string_view phase, std::string_view label, int ms) {
    FpSpan s(quiet, phase, label, *log);
    clock.advance(milliseconds(ms));
  };
  span(8, "RENDER", "FootprintChart::show total", 8);         // at quiet_ms: logged
  span(8, "RENDER", "FootprintChart::show total", 600);       // 608 ms later: throttled
  span(8, "RENDER_PHASE", "FootprintChart::show total", 9);   // other phase: logged
  span(8, "RENDER", "FootprintChart::show total", 7);         // under quiet_ms
  span(8, "RENDER", "FootprintChart::show total", 400);       // a second after the first: logged
  span(0, "RENDER", "FootprintChart::update", 0);             // quiet 0: every time
  span(0, "RENDER", "FootprintChart::update", 0);
  log.reset();
  EXPECT_EQ(testing::log_entry_lines(path, 15), (std::vector<std::string>{
                       "[    RENDER] FootprintChart::show total | 8ms",
                       "[RENDER_PHASE] FootprintChart::show total | 9ms",
                       "[    RENDER] FootprintChart::show total | 400ms",
                       "[    RENDER] FootprintChart::update | 0ms",
                       "[    RENDER] FootprintChart::update | 0ms",
                   }));
}

TEST_F(FootprintProfileTest, RotationMovesTheFileAsideAndStartsWithARotationHeader) {
  const fs::path rotated = dir.path() / "footprint_profile.log.1";
  std::ofstream(rotated) << "older rotation";
  log->open();
  const std::uint64_t header = log->bytes_written();
  const std::string prefix = "[22:13:20.000] [       AGG] ";
  log->write("AGG", std::string(kFootprintProfileRotateBytes - header - prefix.size() - 1, 'a'));
  EXPECT_EQ(log->bytes_written(), kFootprintProfileRotateBytes);
  log->write("AGG", "b");
  log.reset();
  EXPECT_EQ(fs::file_size(rotated), kFootprintProfileRotateBytes);
  EXPECT_EQ(testing::file_text(path), "=== Footprint Profile Rotated 2023-11-14 22:13:20 ===\nfile: " + path.string() +
                                "\n\n" + prefix + "b\n");
}

}  // namespace
}  // namespace qv::platform
