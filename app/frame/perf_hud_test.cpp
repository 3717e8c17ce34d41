#include "app/frame/perf_hud.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless_imgui.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using perf_hud::kCsvHeader;

// Process figures under the test's control.
std::optional<double> g_cpu = 0.0;
std::optional<std::uint64_t> g_rss = 3ull << 30;
std::optional<double> fake_cpu() { return g_cpu; }
std::optional<std::uint64_t> fake_rss() { return g_rss; }
constexpr perf_hud::ProcessProbe kFakeProbe{&fake_cpu, &fake_rss};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

TEST(PerfHudRing, PercentilesAndCapacity) {
  TimingRing ring;
  EXPECT_EQ(ring_percentiles(ring), PercentileSet{});
  ring.push(7.5);
  EXPECT_EQ(ring_percentiles(ring), (PercentileSet{7.5, 7.5, 7.5, 7.5}));

  ring.clear();
  for (int v = 100; v >= 1; --v) ring.push(v);  // unsorted input
  EXPECT_EQ(ring_percentiles(ring), (PercentileSet{50, 95, 99, 100}));
  // The sort works on a copy: the ring keeps its order.
  EXPECT_EQ(ring.at(0), 100);

  // 1300 values: only the newest 1200 (from 101 to 1300) are kept.
  ring.clear();
  for (int v = 1; v <= 1300; ++v) ring.push(v);
  EXPECT_EQ(ring.size(), TimingRing::kCapacity);
  EXPECT_EQ(ring.at(0), 101);
  EXPECT_EQ(ring_percentiles(ring), (PercentileSet{700, 1240, 1288, 1300}));
}

TEST(PerfHudTexts, ByteSizesAndRates) {
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 B"},           {1023, "1023 B"},          {1024, "1 KB"},          {1536, "2 KB"},
      {(1u << 20) - 1, "1024 KB"}, {5u << 20, "5 MB"}, {3ull << 30, "3.0 GB"}, {(3ull << 30) / 2, "1.5 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(perf_hud::format_byte_size(bytes), text) << bytes;

  const std::pair<double, const char*> rates[] = {{0, "0"},          {999.4, "999"},     {1000, "1.0k"},
                                                  {15'250, "15.2k"}, {2'500'000, "2.5m"}, {999'999, "1000.0k"}};
  for (const auto& [rate, text] : rates) EXPECT_EQ(perf_hud::format_rate(rate), text) << rate;
}

TEST(PerfHudCsvPath, EnvironmentChoices) {
  const fs::path data = "/data/lw";
  const fs::path cwd = "/work/here";
  struct Case {
    std::optional<std::string> env;
    bool local;
    std::optional<fs::path> working;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {std::nullopt, false, cwd, data / "perf-health.csv"},
      {std::nullopt, true, cwd, data / "perf-health.csv"},
      {"", false, cwd, std::nullopt},
      {"  off \t", false, cwd, std::nullopt},
      {"0", false, cwd, std::nullopt},
      {"false", false, cwd, std::nullopt},
      {"1", false, cwd, data / "perf-baseline-20260102-030405.csv"},
      {" on ", true, cwd, cwd / "perf-baseline-20260102-030405.csv"},
      {"true", true, std::nullopt, std::nullopt},
      {"TRUE", false, cwd, fs::path("TRUE")},
      {"Off", false, cwd, fs::path("Off")},
      {" /tmp/x/perf.csv ", false, cwd, fs::path("/tmp/x/perf.csv")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(perf_hud::choose_csv_path(c.env, c.local, data, c.working, "20260102-030405"), c.expected)
        << (c.env ? *c.env : "<unset>");
  }
  EXPECT_EQ(perf_hud::rotated_path("/a/perf-health.csv"), fs::path("/a/perf-health.csv.1"));
  EXPECT_EQ(perf_hud::rotated_path("TRUE"), fs::path("TRUE.csv.1"));
}

TEST(PerfHudCsvPath, ReadFromTheSwitches) {
  testing::TempDir data;
  testing::FakeClock clock;
  Switches switches = testing::data_switches(data.path());
  EXPECT_EQ(perf_hud::csv_path_from_switches(switches, clock), data.path() / "perf-health.csv");
  switches.perf_baseline = "\xff\xfe";  // not UTF-8: as if unset
  EXPECT_EQ(perf_hud::csv_path_from_switches(switches, clock), data.path() / "perf-health.csv");
  {
    switches.perf_baseline = "on";
    switches.local = "";  // set, whatever its value
    const auto path = perf_hud::csv_path_from_switches(switches, clock);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), fs::current_path());
    const std::string name = path->filename().string();
    EXPECT_TRUE(name.starts_with("perf-baseline-") && name.ends_with(".csv")) << name;
    EXPECT_EQ(name.size(), std::string("perf-baseline-20231114-221320.csv").size()) << name;
  }
}

TEST(PerfHudCsv, HeaderIsExact) {
  EXPECT_EQ(kCsvHeader.size(), 351u);
  EXPECT_TRUE(kCsvHeader.starts_with("timestamp_ms,sample_seconds,fps,"));
  EXPECT_TRUE(kCsvHeader.ends_with(",book_to_ui_p99_ms\n"));
}

class PerfHudFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cpu = 0.0;
    g_rss = 3ull << 30;
  }

  // One frame of 16 ms: update step 2 ms (drain of `drained` events, store
  // totals growing by `trades`; an order-book update stamped 40 ms before the
  // end of the update step), drawing step 3 ms, then idle.
  void frame(PerfHud& hud, bool recording = true, std::uint64_t drained = 5, std::uint64_t trades = 10) {
    perf_hud_record_frame(hud, recording);
    hud.note_drain(drained);
    clock.advance(2ms);
    trade_total += trades;
    depth_total += 1;
    hud.note_logic_end({trade_total, depth_total,
                        static_cast<std::uint64_t>(clock.unix_millis() - 40)});
    hud.note_ui_start();
    clock.advance(3ms);
    hud.finish_frame();
    clock.advance(11ms);
  }

  testing::FakeClock clock;
  std::uint64_t trade_total = 1000;
  std::uint64_t depth_total = 50;
};

TEST_F(PerfHudFrames, FirstSampleAfterOneSecond) {
  PerfHud hud(clock, std::nullopt, kFakeProbe);
  EXPECT_EQ(hud.summary_text(), "perf warming up");
  EXPECT_EQ(hud.details_text(), "性能统计正在收集首个 1 秒窗口");

  // The first frame records no interval.
  frame(hud);
  EXPECT_EQ(hud.frame_interval().size(), 0u);
  EXPECT_EQ(hud.frame_work().size(), 1u);

  g_cpu = 0.5;
  // Frames start every 16 ms and end 5 ms later: frame 63 ends at 1013 ms.
  for (int i = 1; i < 63; ++i) frame(hud);
  EXPECT_EQ(hud.summary_text(), "perf warming up");
  frame(hud);
  const PerfSample& s = hud.last_sample();
  EXPECT_DOUBLE_EQ(s.window_seconds, 1.013);
  EXPECT_DOUBLE_EQ(s.fps, 64 / 1.013);
  EXPECT_EQ(s.frame_interval, (PercentileSet{16, 16, 16, 16}));
  EXPECT_EQ(s.frame_work, (PercentileSet{5, 5, 5, 5}));
  EXPECT_EQ(s.logic.p95, 2);
  EXPECT_EQ(s.ui.p95, 3);
  // Growth is counted from the second frame on: the first sets the reference.
  EXPECT_DOUBLE_EQ(s.trades_per_second, 630 / 1.013);
  EXPECT_DOUBLE_EQ(s.messages_per_second, 320 / 1.013);
  EXPECT_DOUBLE_EQ(s.depth_updates_per_second, 63 / 1.013);
  EXPECT_EQ(s.max_drain_batch, 5u);
  EXPECT_EQ(s.book_to_ui, (PercentileSet{43, 43, 43, 43}));
  EXPECT_TRUE(s.cpu_valid);
  EXPECT_NEAR(s.cpu_percent, 50 / 1.013, 1e-9);

  EXPECT_EQ(hud.summary_text(), "63 FPS · F95 5.0ms · CPU 49% · 3.0 GB · 622/s · L95 43ms");
  const auto details = lines_of(hud.details_text());
  ASSERT_EQ(details.size(), 6u);
  EXPECT_EQ(details[0], "帧间隔 p50/p95/p99/max: 16.0/16.0/16.0/16.0 ms");
  EXPECT_EQ(details[1], "主线程帧工作 p50/p95/p99/max: 5.0/5.0/5.0/5.0 ms");
  EXPECT_EQ(details[2], "Logic/UI p95: 2.0/3.0 ms");
  EXPECT_EQ(details[3], "进程 CPU/RSS: 49.4%/3.0 GB");
  EXPECT_EQ(details[4], "tick/消息/盘口吞吐: 622/316/62 每秒（最大 drain 批量 5）");
  EXPECT_EQ(details[5], "盘口时间戳→UI 帧 p50/p95/p99: 43.0/43.0/43.0 ms");

  // Every sample describes only the frames since the previous one.
  EXPECT_EQ(hud.frame_work().size(), 0u);
}

TEST_F(PerfHudFrames, FailedReadingsAndNoBookTraffic) {
  g_cpu = std::nullopt;
  g_rss = std::nullopt;
  PerfHud hud(clock, std::nullopt, kFakeProbe);
  for (int i = 0; i < 64; ++i) {
    perf_hud_record_frame(hud, true);
    clock.advance(2ms);
    hud.note_logic_end({0, 0, std::nullopt});
    hud.note_ui_start();
    hud.finish_frame();
    clock.advance(14ms);
  }
  EXPECT_EQ(hud.summary_text(), "63 FPS · F95 2.0ms · CPU -- · -- · 0/s");
  EXPECT_EQ(lines_of(hud.details_text())[3], "进程 CPU/RSS: --/--");
  // The CSV leaves both fields empty.
  const std::string row = perf_hud::csv_row(hud.last_sample(), 1);
  EXPECT_NE(row.find(",,,"), std::string::npos) << row;
}

TEST_F(PerfHudFrames, MinimizedWindowRecordsNothing) {
  PerfHud hud(clock, std::nullopt, kFakeProbe);
  for (int i = 0; i < 64; ++i) frame(hud);  // ends exactly with a sample
  const std::string summary = hud.summary_text();
  const PerfSample before = hud.last_sample();

  // Minimized for two seconds: no times, no counters; the totals move on.
  for (int i = 0; i < 130; ++i) frame(hud, false, 100, 1000);
  EXPECT_FALSE(hud.enabled());
  EXPECT_EQ(hud.summary_text(), summary);
  EXPECT_EQ(hud.last_sample().fps, before.fps);
  EXPECT_EQ(hud.frame_interval().size(), 0u);
  EXPECT_EQ(hud.logic().size(), 0u);
  EXPECT_EQ(hud.frame_work().size(), 0u);

  // Restored: the growth while minimized is not counted, only the 2 trades
  // of every restored frame.
  for (int i = 0; i < 70; ++i) frame(hud, true, 1, 2);
  EXPECT_DOUBLE_EQ(hud.last_sample().trades_per_second, 2 * hud.last_sample().fps);
  EXPECT_EQ(hud.last_sample().max_drain_batch, 1u);
}

TEST_F(PerfHudFrames, TradeTotalGoingBackwardsAddsNothing) {
  PerfHud hud(clock, std::nullopt, kFakeProbe);
  perf_hud_record_frame(hud, true);
  hud.note_logic_end({500, 0, std::nullopt});
  perf_hud_record_frame(hud, true);
  hud.note_logic_end({200, 0, std::nullopt});  // backwards: the new reference
  perf_hud_record_frame(hud, true);
  hud.note_logic_end({230, 0, std::nullopt});
  clock.advance(1s);
  hud.finish_frame();
  EXPECT_DOUBLE_EQ(hud.last_sample().trades_per_second, 30.0);
}

TEST_F(PerfHudFrames, OnlyTheUpdateDurationWhenLocked) {
  PerfHud hud(clock, std::nullopt, kFakeProbe);
  perf_hud_record_frame(hud, true);
  clock.advance(4ms);
  hud.push_logic_duration();
  ASSERT_EQ(hud.logic().size(), 1u);
  EXPECT_EQ(hud.logic().at(0), 4.0);
  // Taken once: a second push records nothing.
  hud.push_logic_duration();
  EXPECT_EQ(hud.logic().size(), 1u);
}

class PerfHudCsvFile : public PerfHudFrames {
 protected:
  testing::TempDir dir;
  fs::path csv = dir.path() / "nested" / "perf-health.csv";

  // Runs whole one-second sample windows of 16 ms frames for `seconds`.
  void run_seconds(PerfHud& hud, int seconds) {
    for (int i = 0; i < seconds * 63; ++i) frame(hud);
  }
};

TEST_F(PerfHudCsvFile, NewFileGetsHeaderAndARowEveryTenSeconds) {
  PerfHud hud(clock, csv, kFakeProbe);
  ASSERT_TRUE(hud.has_csv());
  EXPECT_EQ(testing::file_text(csv), kCsvHeader);
  EXPECT_EQ(hud.csv_bytes(), 351u);

  run_seconds(hud, 9);
  EXPECT_EQ(testing::file_text(csv), kCsvHeader);
  EXPECT_TRUE(hud.details_text().ends_with("\nCSV: " + csv.string()));
  run_seconds(hud, 2);
  const auto lines = lines_of(testing::file_text(csv));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 20);
  const std::int64_t stamp = std::stoll(lines[1].substr(0, lines[1].find(',')));
  EXPECT_GT(stamp, testing::FakeClock::kDefaultUnixMillis + 10'000);
  EXPECT_LE(stamp, clock.unix_millis());
  EXPECT_EQ(hud.csv_bytes(), fs::file_size(csv));

  // Reopened: appended to, without a second header.
  PerfHud again(clock, csv, kFakeProbe);
  EXPECT_EQ(again.csv_bytes(), fs::file_size(csv));
  run_seconds(again, 11);
  const auto more = lines_of(testing::file_text(csv));
  ASSERT_EQ(more.size(), 3u);
  EXPECT_EQ(more[0] + "\n", kCsvHeader);
}

TEST_F(PerfHudCsvFile, LargeFileRotatedAtStart) {
  fs::create_directories(csv.parent_path());
  { std::ofstream(perf_hud::rotated_path(csv)) << "older"; }
  { std::ofstream(csv) << "x"; }
  fs::resize_file(csv, perf_hud::kCsvRotateBytes);
  PerfHud hud(clock, csv, kFakeProbe);
  EXPECT_EQ(fs::file_size(perf_hud::rotated_path(csv)), perf_hud::kCsvRotateBytes);
  EXPECT_EQ(testing::file_text(csv), kCsvHeader);
}

TEST_F(PerfHudCsvFile, RowPastTheLimitRotatesFirst) {
  fs::create_directories(csv.parent_path());
  { std::ofstream(csv) << "x"; }
  const std::uint64_t start = perf_hud::kCsvRotateBytes - 100;  // rows are longer than 99 bytes
  fs::resize_file(csv, start);
  PerfHud hud(clock, csv, kFakeProbe);
  EXPECT_EQ(hud.csv_bytes(), start);
  run_seconds(hud, 11);
  EXPECT_EQ(fs::file_size(perf_hud::rotated_path(csv)), start);
  const std::string text = testing::file_text(csv);
  ASSERT_TRUE(text.starts_with(kCsvHeader));
  EXPECT_EQ(lines_of(text).size(), 2u);
  EXPECT_EQ(hud.csv_bytes(), text.size());
}

TEST_F(PerfHudCsvFile, UnusablePathMeansNoCsv) {
  { std::ofstream(dir.path() / "file") << "x"; }
  PerfHud hud(clock, dir.path() / "file" / "perf.csv", kFakeProbe);
  EXPECT_FALSE(hud.has_csv());
  run_seconds(hud, 2);
  EXPECT_EQ(hud.details_text().find("CSV:"), std::string::npos);
}

TEST(PerfHudProcess, RealReadingsInRange) {
  const auto probe = perf_hud::real_process_probe();
  const auto cpu = probe.cpu_seconds();
  ASSERT_TRUE(cpu);
  EXPECT_GT(*cpu, 0.0);
  EXPECT_LT(*cpu, 1e6);
  const auto rss = probe.rss_bytes();
  ASSERT_TRUE(rss);
  EXPECT_GT(*rss, 1u << 20);
  EXPECT_LT(*rss, 1ull << 40);
}

TEST(PerfHudLabel, SummaryWithDetailsOnHover) {
  platform::HeadlessImGui imgui;
  testing::FakeClock clock;
  PerfHud hud(clock, std::nullopt, kFakeProbe);
  ImGui::Render();  // close the frame the context began with

  auto frame = [&](ImVec2 mouse) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 100));
    ImGui::Begin("status");
    EXPECT_EQ(draw_perf_label(hud), std::chrono::milliseconds(250));
    const ImRect item(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::End();
    ImGui::Render();
    return item;
  };
  auto tooltip = []() -> ImGuiWindow* {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->Active) return w;
    }
    return nullptr;
  };

  const ImRect label = frame(ImVec2(-100, -100));
  EXPECT_FLOAT_EQ(label.GetWidth(), ImGui::CalcTextSize(hud.summary_text().c_str()).x);
  EXPECT_EQ(tooltip(), nullptr);
  frame(label.GetCenter());
  frame(label.GetCenter());
  ImGuiWindow* tip = tooltip();
  ASSERT_NE(tip, nullptr);
  EXPECT_GE(tip->ContentSize.x, ImGui::CalcTextSize(hud.details_text().c_str()).x - 0.5f);
  ImGui::NewFrame();  // leave a frame open for the context's teardown
}

}  // namespace
}  // namespace qv::app
