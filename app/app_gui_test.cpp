// The application in a real window under the X server of the test run: the
// colour the window shows locked and unlocked, the zoom keys, the state
// written at the end, and the program closing on SIGTERM.
#include <gtest/gtest.h>

#include <imgui.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/app_frame.hpp"
#include "app/app_window_test_support.hpp"
#include "app/state/state.hpp"
#include "platform/frame_capture.hpp"
#include "platform/window.hpp"
#include "testing/fake_clock.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

extern char** environ;

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// Waits on `watch` (an inotify descriptor watching the file's folder) until
// `path` exists or `timeout` has passed.
bool wait_for_file(const fs::path& path, int watch, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(path)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{watch, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) > 0) {
      char buf[4096];
      [[maybe_unused]] auto n = ::read(watch, buf, sizeof buf);
    }
  }
  return true;
}

struct Rgb {
  int r, g, b;
};

Rgb rgb_of(std::uint32_t c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }

void expect_near(Rgb actual, Rgb expected, const char* where) {
  EXPECT_LE(std::abs(actual.r - expected.r), 1) << where << ": red " << actual.r << " vs " << expected.r;
  EXPECT_LE(std::abs(actual.g - expected.g), 1) << where << ": green " << actual.g << " vs " << expected.g;
  EXPECT_LE(std::abs(actual.b - expected.b), 1) << where << ": blue " << actual.b << " vs " << expected.b;
}

// An App in a hidden 1200 × 680 window, with the switches of one run.
class AppWindowTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Switches switches = fresh_folder_switches(dir.path());

  AppWindowTest() { fs::create_directories(dir.path() / "cache"); }

  struct Run {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<WindowFrameHost> host;
    std::unique_ptr<App> app;
  };

  // `clock`: the App's clock (none: the system clock).
  Run open(Clock* clock = nullptr) {
    Run run;
    run.window = open_hidden_window(1200, 680);
    if (!run.window) return run;
    run.host = std::make_unique<WindowFrameHost>(*run.window, 0.25, clock != nullptr ? *clock : system_clock());
    App::Options options = quiet_app_options(switches);
    options.clock = clock;
    run.app = std::make_unique<App>(*run.host, std::move(options));
    return run;
  }

  // Runs `n` frames; the last stays in the back buffer. The pixel at (x, y)
  // from the top left of that frame.
  Rgb frames_then_pixel(Run& run, int n, int x, int y) {
    for (int i = 0; i < n; ++i) {
      if (i > 0) run.window->swap();
      run_app_frame(*run.window, *run.app, *run.host);
    }
    const auto fb = run.window->framebuffer_size();
    auto image = platform::capture_framebuffer(fb.width, fb.height);
    EXPECT_TRUE(image);
    if (!image) return {-1, -1, -1};
    return rgb_of(image->pixel(x, y));
  }
};

TEST_F(AppWindowTest, SignedOutWithoutLocalModeShowsTheLockedGate) {
  Run run = open();
  ASSERT_TRUE(run.app);
  EXPECT_TRUE(run.app->locked());
  EXPECT_EQ(run.app->session().status_text, "feed: idle");
  expect_near(frames_then_pixel(run, 3, 4, 4), {10, 22, 38}, "margin");
  expect_near(frames_then_pixel(run, 1, 600, 340), {10, 22, 38}, "centre");
  EXPECT_EQ(run.app->frames_past_gate(), 0u) << "no market work while locked";
  EXPECT_TRUE(run.host->next_frame()) << "a locked frame still asks for the next one";
}

TEST_F(AppWindowTest, LocalModeShowsTheThemeBackground) {
  for (const char* var : {"QUORVANE_LOCAL", "QUORVANE_DATA"}) {
    const bool data_mode = var == std::string("QUORVANE_DATA");
    switches.local = data_mode ? std::nullopt : std::optional<std::string>("1");
    switches.data = data_mode ? std::optional<std::string>("Yes") : std::nullopt;
    Run run = open();
    ASSERT_TRUE(run.app);
    EXPECT_FALSE(run.app->locked()) << var;
    EXPECT_EQ(run.app->session().status_text, "history: local disk mode") << var;
    const Rgb theme = rgb_of(palette_rgba8(run.app->theme().palette.background));
    expect_near(frames_then_pixel(run, 3, 4, 4), theme, var);
    EXPECT_GT(run.app->frames_past_gate(), 0u);
  }
}

TEST_F(AppWindowTest, FixtureModeIsUnlockedOfflineAndTicks) {
  switches.fixture = "footprint-demo";
  switches.local = "1";
  testing::FakeClock clock;  // the two frames below fall at one instant
  Run run = open(&clock);
  ASSERT_TRUE(run.app);
  EXPECT_FALSE(run.app->locked());
  EXPECT_FALSE(run.app->local_mode()) << "a fixture scenario turns local mode off";
  EXPECT_EQ(run.app->session().status_text, "fixture: FootprintDemo");
  const auto before = run.app->snapshot_store().trades_received;
  frames_then_pixel(run, 2, 0, 0);
  // The first frame ticks at once: six trades and a book; the second, at the
  // same instant, is within 400 ms and adds nothing.
  EXPECT_EQ(run.app->snapshot_store().trades_received, before + 6);
  EXPECT_EQ(run.app->snapshot_store().depth_update_total, 1u);
  const market::Ticker btc("BTCUSDT", market::Exchange::BinanceLinear);
  const SnapshotStore& store = run.app->snapshot_store();
  ASSERT_TRUE(store.depth_books.contains(btc));
  EXPECT_EQ(store.depth_books.at(btc).bids.size(), 18u);
  EXPECT_EQ(store.depth_books.at(btc).asks.size(), 18u);
  ASSERT_TRUE(store.trades.contains(btc));
  EXPECT_GE(store.trades.at(btc).size(), 6u);
  EXPECT_TRUE(std::is_sorted(store.trades.at(btc).begin(), store.trades.at(btc).end(),
                             [](const market::Trade& a, const market::Trade& b) { return a.time < b.time; }));
}

// Live trades and books sent by the market tasks reach the snapshot store in
// the next frame, in one drain; while locked the frame takes nothing.
TEST_F(AppWindowTest, ExchangeEventsReachTheStoreOnlyPastTheLockedGate) {
  const market::Ticker eth("ETHUSDT", market::Exchange::BinanceLinear);
  const auto price = [](double p) { return market::Price::from_f64(p); };
  const auto qty = [](double q) { return market::Qty::from_f64(q); };
  std::vector<market::Trade> trades{{7, 1'000, price(10), qty(1), false}, {8, 2'000, price(11), qty(2), true}};
  DepthBook book;
  book.bids = {{price(9.5), qty(3)}};
  book.asks = {{price(10.5), qty(4)}};
  book.last_update_id = 42;
  book.time_ms = 2'500;

  for (const bool locked : {false, true}) {
    switches.local = locked ? std::nullopt : std::optional<std::string>("1");
    Run run = open();
    ASSERT_TRUE(run.app);
    ASSERT_EQ(run.app->locked(), locked);
    ASSERT_TRUE(send_exchange_event(run.app->exchange(), {MarketEvent::Trades{eth, trades}}));
    ASSERT_TRUE(send_exchange_event(run.app->exchange(), {MarketEvent::Depth{eth, book}}));
    frames_then_pixel(run, 2, 0, 0);
    const SnapshotStore& store = run.app->snapshot_store();
    if (locked) {
      EXPECT_FALSE(store.trades.contains(eth));
      EXPECT_FALSE(store.depth_books.contains(eth));
      EXPECT_EQ(run.app->exchange().drain_exchange_events().size(), 2u) << "the events wait in the channel";
    } else {
      ASSERT_TRUE(store.trades.contains(eth));
      EXPECT_EQ(store.trades.at(eth), trades);
      EXPECT_EQ(store.trades_received, 2u);
      ASSERT_TRUE(store.depth_books.contains(eth));
      EXPECT_EQ(store.depth_books.at(eth), book);
      EXPECT_EQ(store.newest_depth_ts, std::optional<std::uint64_t>(2'500));
      EXPECT_TRUE(run.app->exchange().drain_exchange_events().empty()) << "drained by the first frame";
    }
  }
}

TEST_F(AppWindowTest, FootprintCacheHitsAndWarmResultsAreTakenIn) {
  switches.local = "1";
  Run run = open();
  ASSERT_TRUE(run.app);
  const market::Ticker eth("ETHUSDT", market::Exchange::BinanceLinear);
  const TickerTimeframe key{eth, market::Timeframe::M1};

  FootprintCacheResult hit;
  hit.ticker = eth;
  hit.timeframe = market::Timeframe::M1;
  hit.window_start = 60'000;
  hit.window_end = 180'000;
  hit.row_multiplier = 4;
  hit.complete = true;
  hit.bars = {FootprintBar{120'000, {}}, FootprintBar{60'000, {}}};
  ASSERT_TRUE(run.app->footprint_cache_result_sender().try_send(std::move(hit)));

  // A warm job the pipeline started for the key finishes.
  FootprintWarmup& warm = run.app->footprint_warmup();
  warm.warm_states[key] = FootprintWarmState{};
  warm.active_warm_job = ActiveWarmJob{CancelFlag(), 7, 4, key};
  ASSERT_TRUE(run.app->footprint_warm_result_sender().try_send(FootprintWarmResult{std::nullopt, 7, 90'000, 4, key}));

  frames_then_pixel(run, 2, 0, 0);
  const SnapshotStore& store = run.app->snapshot_store();
  ASSERT_TRUE(store.footprints.contains(key));
  ASSERT_EQ(store.footprints.at(key).size(), 2u);
  EXPECT_EQ(store.footprints.at(key).front().time, 60'000u) << "bars are stored in time order";
  EXPECT_EQ(run.app->footprint_pipeline().rows_in_memory.at(key), 4u);
  EXPECT_NE(run.app->session().status_text.find("footprint cache hit"), std::string::npos)
      << run.app->session().status_text;
  EXPECT_FALSE(warm.active_warm_job.has_value()) << "the finished warm job is taken in";
}

TEST_F(AppWindowTest, ZoomKeyEndsAutomaticModeAndIsSaved) {
  switches.local = "1";
  Run run = open();
  ASSERT_TRUE(run.app);
  frames_then_pixel(run, 2, 0, 0);
  const float zoom_before = run.app->zoom();

  // Ctrl+= pressed before the frame.
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = true;
  io.KeysDown[GLFW_KEY_EQUAL] = true;
  frames_then_pixel(run, 1, 0, 0);
  io.KeysDown[GLFW_KEY_EQUAL] = false;
  io.KeyCtrl = false;
  EXPECT_FALSE(run.app->ui_scale_prefs().ui_scale_auto);
  EXPECT_NEAR(run.app->ui_scale_prefs().ui_scale, zoom_before + 0.1f, 1e-5);
  EXPECT_TRUE(run.app->session().state_dirty);
  frames_then_pixel(run, 1, 0, 0);
  EXPECT_NEAR(run.app->zoom(), zoom_before + 0.1f, 1e-5) << "installed between frames";

  ASSERT_TRUE(run.app->persist_state());
  EXPECT_FALSE(run.app->session().state_dirty);
  auto saved = read_state_text(testing::file_text(dir.path() / "data" / "saved-state.json"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(saved->ui_scale_auto);
  EXPECT_NEAR(saved->scale_factor, zoom_before + 0.1f, 1e-5);
}

// The open tabs go through the App's state write: the first run writes its
// default tab, and a saved tab is written back as the same value, less the
// keys of a newer build inside its pane records (those of the tab are kept).
TEST_F(AppWindowTest, OpenTabsAreWrittenWithTheState) {
  switches.local = "1";
  const fs::path state_file = dir.path() / "data" / "saved-state.json";
  {
    Run run = open();
    ASSERT_TRUE(run.app);
    ASSERT_TRUE(run.app->persist_state());
  }
  const auto first = nlohmann::json::parse(testing::file_text(state_file));
  ASSERT_EQ(first.at("open_tabs").size(), 1u);
  const auto& pane = first["open_tabs"][0].at("dashboard").at("pane");
  EXPECT_EQ(pane.at("KlineChart").at("stream_type"),
            nlohmann::json::parse(R"([{"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M15"}}])"));
  EXPECT_EQ(pane["KlineChart"].at("settings").at("pane_id"), 1);

  const auto tabs = nlohmann::json::parse(R"([{
    "tab_id": "tab-1-2-3", "template_name": null, "dirty": false, "layout_mode": "split_v",
    "sync_symbol": true, "sync_crosshair": true, "sync_time_range": false, "active_pane_id": 8,
    "dashboard": {
      "pane": {"Split": {"axis": "Horizontal", "ratio": 0.25, "a": {"Starter": {"link_group": "D"}},
        "b": {"OrderBookChanges": {"stream_type": [{"DepthAndTrades": {"ticker": "BinanceLinear:ETHUSDT",
                                                    "depth_aggr": "Client", "push_freq": "ServerDefault"}}],
          "settings": {"pane_id": 8, "tick_multiply": 2, "visual_config": null, "selected_basis": null,
                       "presentation": null, "newer_setting": [1]},
          "link_group": null, "newer_leaf_key": {"x": 1}}}}},
      "popout": [], "parked": [], "newer_dashboard_key": 5},
    "newer_tab_key": "kept"}])");
  nlohmann::json saved = nlohmann::json::object();
  saved["open_tabs"] = tabs;
  std::ofstream(state_file, std::ios::trunc) << saved.dump();
  {
    Run run = open();
    ASSERT_TRUE(run.app);
    ASSERT_TRUE(run.app->persist_state());
  }
  auto expected = tabs;
  auto& dashboard = expected[0]["dashboard"];
  dashboard.erase("newer_dashboard_key");
  auto& changes = dashboard["pane"]["Split"]["b"]["OrderBookChanges"];
  changes.erase("newer_leaf_key");
  changes["settings"].erase("newer_setting");
  EXPECT_EQ(nlohmann::json::parse(testing::file_text(state_file)).at("open_tabs"), expected);
}

TEST_F(AppWindowTest, AFailedStateWriteKeepsTheStateDirty) {
  switches.local = "1";
  Run run = open();
  ASSERT_TRUE(run.app);
  run.app->session().state_dirty = true;
  // The data folder becomes a plain file: nothing can be written under it.
  std::error_code ec;
  fs::rename(dir.path() / "data", dir.path() / "data-moved", ec);
  std::ofstream(dir.path() / "data") << "x";
  EXPECT_FALSE(run.app->persist_state());
  EXPECT_TRUE(run.app->session().state_dirty);
}

// The built program: SIGTERM closes the window the normal way, so the state
// (with the keys this build does not know) is written as on a close.
TEST_F(AppWindowTest, SigtermClosesTheProgramAndWritesTheState) {
  const fs::path data_dir = dir.path() / "prog-data";
  fs::create_directories(data_dir);
  std::ofstream(data_dir / "saved-state.json")
      << R"({"scale_factor": 1.3, "ui_scale_auto": false, "from_a_newer_build": {"kept": [1, "two"]}})";
  const fs::path ready = dir.path() / "perf.csv";

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    for (const char* drop : {"LANTERNWICK_DATA_PATH=", "QUORVANE_PERF_BASELINE=", "QUORVANE_LOCAL=", "QUORVANE_FIXTURE=",
                             "QUORVANE_ERROR_LOG="}) {
      if (entry.starts_with(drop)) goto skip;
    }
    env_text.push_back(entry);
  skip:;
  }
  env_text.push_back("LANTERNWICK_DATA_PATH=" + data_dir.string());
  env_text.push_back("QUORVANE_PERF_BASELINE=" + ready.string());
  env_text.push_back("QUORVANE_ERROR_LOG=0");
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::string program = QV_PROGRAM_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()), 0);

  // The performance file appears once the application is built, after the
  // close signals are in place.
  ASSERT_TRUE(wait_for_file(ready, watch, std::chrono::seconds(60)));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of closing";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(watch);

  const auto saved = nlohmann::json::parse(testing::file_text(data_dir / "saved-state.json"));
  EXPECT_EQ(saved.at("scale_factor"), 1.3);
  EXPECT_EQ(saved.at("ui_scale_auto"), false);
  EXPECT_EQ(saved.at("from_a_newer_build"), nlohmann::json::parse(R"({"kept": [1, "two"]})"));
}

}  // namespace
}  // namespace qv::app
