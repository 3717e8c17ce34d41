// The application's stores at start-up and its periodic re-read of
// "data-admin.json", driven frame by frame without a window.
#include "app/app.hpp"
#include "app/app_test_support.hpp"

#include "storage/tick_store.hpp"
#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::vector<std::string> lines_of(const testing::LogCapture& logs, std::string_view target) {
  std::vector<std::string> out;
  for (const auto& r : logs.records()) {
    if (r.target == target) out.push_back(r.text);
  }
  return out;
}

bool has_store_folder(const fs::path& data) {
  for (const char* name : {"klines", "footprints", "ticks", "metrics", "order_books", "liquidations"}) {
    if (fs::exists(data / name)) return true;
  }
  return false;
}

class AppDataAdminTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  HeadlessAppEnv env{dir.path()};  // past the sign-in gate without an account
  const fs::path& data = env.data;
  testing::FakeClock clock;
  FakeHost host;

  std::unique_ptr<App> open() {
    App::Options options = quiet_app_options(env.switches);
    options.clock = &clock;
    return std::make_unique<App>(host, std::move(options));
  }

  void write_settings(const std::string& text) {
    fs::create_directories(data);
    std::ofstream(data / "data-admin.json") << text;
  }
};

TEST_F(AppDataAdminTest, NormalStartOpensTheStoresUnderAnEmptyDataFolder) {
  testing::LogCapture logs;
  auto app = open();
  const std::string root = data.string();
  EXPECT_EQ(lines_of(logs, "app::storage_runtime"),
            (std::vector<std::string>{"kline storage: " + root + "/klines", "footprint storage: " + root + "/footprints",
                                      "tick storage: " + root + "/ticks (retention 30d)",
                                      "metric storage: " + root + "/metrics",
                                      "OB storage: " + root + "/order_books (sampling 1m, retention 7d)",
                                      "liquidation storage: " + root + "/liquidations"}));
  for (const char* name : {"klines", "footprints", "ticks", "metrics", "order_books", "liquidations"}) {
    EXPECT_TRUE(fs::is_directory(data / name)) << name;
  }
  EXPECT_EQ(app->data_admin(), DataAdminSettings{}) << "no file: the defaults";
  EXPECT_FALSE(fs::exists(data / "data-admin.json")) << "reading never writes";
}

TEST_F(AppDataAdminTest, FixtureModeOpensNoStore) {
  env.switches.fixture = "footprint-demo";
  write_settings(R"({"tick_retention_days": 3})");
  auto app = open();
  EXPECT_FALSE(has_store_folder(data));
  EXPECT_FALSE(app->storage().tick_store || app->storage().kline_store);
  EXPECT_EQ(app->data_admin().tick_retention_days, 3u) << "the settings are still read";
}

// An isolated window joined to the shared Core writes no store: it reads the
// main process's ticks when there are any, and creates nothing.
TEST_F(AppDataAdminTest, AJoinedIsolatedWindowOnlyReadsTheMainTicks) {
  const fs::path cache_root = dir.path() / "cache" / "quorvane" / "isolated-windows" / "w1";
  const auto launch = [&] {
    App::Options options = quiet_app_options(env.switches);
    options.clock = &clock;
    IsolatedWindowLaunch l;
    l.cache_root = cache_root.string();
    l.core_ipc = CoreIpcEndpoint{1, "127.0.0.1:1", SecretString("s"), 1};
    options.launch = std::move(l);
    return std::make_unique<App>(host, std::move(options));
  };
  auto first = launch();
  EXPECT_FALSE(first->storage().shared_tick_store);
  EXPECT_FALSE(has_store_folder(data));
  EXPECT_FALSE(has_store_folder(cache_root));

  fs::create_directories(data / "ticks");
  auto second = launch();
  ASSERT_TRUE(second->storage().shared_tick_store);
  EXPECT_TRUE(second->storage().shared_tick_store->read_only());
  EXPECT_FALSE(second->storage().tick_store || second->storage().kline_store);
  EXPECT_FALSE(fs::exists(data / "klines"));
  EXPECT_FALSE(has_store_folder(cache_root));
}

TEST_F(AppDataAdminTest, AChangedFileIsAppliedAtTheNextCheck) {
  write_settings(R"({"tick_allowlist": ["btcusdt"]})");
  auto app = open();
  ASSERT_TRUE(app->storage().tick_store);
  EXPECT_EQ(app->data_admin().tick_allowlist, std::vector<std::string>{"BTCUSDT"});

  testing::LogCapture logs;
  write_settings(R"({"tick_retention_days": 0, "default_min_qty": 0.5, "tick_allowlist": ["sol usdt", "BTCUSDT"]})");
  clock.advance(seconds(14));
  app->update(host);
  EXPECT_EQ(app->data_admin().tick_retention_days, 30u) << "less than 15 s since the start: not read yet";

  clock.advance(seconds(1));
  app->update(host);
  EXPECT_EQ(app->data_admin().tick_retention_days, 1u);
  EXPECT_EQ(app->data_admin().default_min_qty, 0.5f);
  EXPECT_EQ(app->storage().tick_store->retention_days(), 1u);
  EXPECT_EQ(lines_of(logs, "app::data_app"),
            std::vector<std::string>{"data-admin.json reloaded (retention 1d, vision hour 7, auto true, viewport 24h, "
                                     "footprint_cache true, tick_allowlist [\"SOLUSDT\", \"BTCUSDT\"])"});

  // The same file again: nothing is logged or applied.
  logs.clear();
  clock.advance(seconds(15));
  app->update(host);
  EXPECT_TRUE(lines_of(logs, "app::data_app").empty());

  // While minimized the file is not read; the first frame after is.
  write_settings(R"({"tick_retention_days": 9})");
  host.is_minimized = true;
  clock.advance(seconds(15));
  app->update(host);
  EXPECT_EQ(app->data_admin().tick_retention_days, 1u);
  host.is_minimized = false;
  app->update(host);  // the frame that leaves the minimized state
  app->update(host);
  EXPECT_EQ(app->data_admin().tick_retention_days, 9u);
  EXPECT_EQ(app->storage().tick_store->retention_days(), 9u);

  // A file removed by hand counts as the defaults, a change like any other.
  fs::remove(data / "data-admin.json");
  clock.advance(seconds(15));
  app->update(host);
  EXPECT_EQ(app->data_admin(), DataAdminSettings{});
}

// Taking ETHUSDT off the allowlist switches its footprint and Renko charts
// back to time candles, leaves the BTCUSDT chart and the ladder alone and
// shows one notice; the changed panes are written with the next state write.
TEST_F(AppDataAdminTest, AnAllowlistChangeSwitchesTickChartsBackToTimeCandles) {
  const auto chart = [](std::string_view ticker, std::string_view kind, std::string_view basis, int id) {
    return fmt::format(R"({{"KlineChart": {{"layout": {{"splits": [], "autoscale": null}}, "kind": {},
      "stream_type": [{{"Kline": {{"ticker": "{}", "timeframe": "M5"}}}}, {{"Trades": {{"ticker": "{}"}}}}],
      "settings": {{"pane_id": {}, "selected_basis": {}}}, "link_group": null}}}})",
                       kind, ticker, ticker, id, basis);
  };
  const std::string eth = "BinanceLinear:ETHUSDT";
  const std::string tree = fmt::format(
      R"({{"Split": {{"axis": "Vertical", "ratio": 0.5, "a": {}, "b": {{"Split": {{"axis": "Vertical", "ratio": 0.5,
      "a": {}, "b": {{"Split": {{"axis": "Horizontal", "ratio": 0.5, "a": {},
      "b": {{"Ladder": {{"stream_type": [{{"Depth": {{"ticker": "{}"}}}}], "settings": {{"pane_id": 4}},
      "link_group": null}}}}}}}}}}}}}}}})",
      chart(eth, R"({"Footprint": {"clusters": "BidAsk", "studies": []}})", R"({"Time": "M5"})", 1),
      chart(eth, R"("Candles")", R"({"Renko": 10})", 2),
      chart("BinanceLinear:BTCUSDT", R"({"Footprint": {"clusters": "BidAsk", "studies": []}})", R"({"Tick": 500})", 3), eth);
  {
    auto read = domain::read_pane(nlohmann::json::parse(tree));
    ASSERT_TRUE(read) << read.error().message << "\n" << tree;
  }
  fs::create_directories(data);
  std::ofstream(data / "saved-state.json")
      << fmt::format(R"({{"open_tabs": [{{"tab_id": "t1", "dashboard": {{"pane": {}}}}}], "active_tab": 0}})", tree);
  auto app = open();
  ASSERT_EQ(app->workspace().tabs.size(), 1u);
  const domain::Pane* root = app->workspace().active_root();
  ASSERT_NE(root, nullptr);
  const auto leaf = [&](std::vector<std::uint8_t> path) { return domain::pane_at_path(*root, path)->as_leaf(); };
  ASSERT_TRUE(leaf({0})->shows_footprint());

  write_settings(R"({"tick_allowlist": ["BTCUSDT"]})");
  clock.advance(seconds(15));
  app->update(host);

  EXPECT_FALSE(leaf({0})->shows_footprint());
  EXPECT_EQ(leaf({0})->chart_kind, domain::KlineChartKind{domain::Candles{}});
  EXPECT_EQ(leaf({1, 0})->settings.selected_basis, domain::Basis{market::Timeframe::M5});
  EXPECT_TRUE(leaf({1, 1, 0})->shows_footprint()) << "BTCUSDT stays on the allowlist";
  EXPECT_EQ(leaf({1, 1, 0})->settings.selected_basis, domain::Basis{domain::TickCount{500}});
  EXPECT_EQ(leaf({1, 1, 1})->kind, domain::PaneKind::Ladder);
  ASSERT_EQ(app->notices().size(), 1u);
  EXPECT_EQ(app->notices()[0].text, "ETHUSDT 不在 Tick 白名单，足迹图与 No-time 已切换为时间 K 线");
  EXPECT_TRUE(app->session().state_dirty);

  // Nothing more to switch: the next change shows nothing.
  write_settings(R"({"tick_allowlist": ["BTCUSDT", "SOLUSDT"]})");
  clock.advance(seconds(15));
  app->update(host);
  EXPECT_EQ(app->notices().size(), 1u);
}

}  // namespace
}  // namespace qv::app
