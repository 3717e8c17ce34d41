#include "app/intake/periodic_refreshes.hpp"
#include "app/state/data_admin_settings.hpp"

#include <gtest/gtest.h>

#include "testing/fake_clock.hpp"
#include "testing/log_capture.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;
using std::chrono::seconds;

TEST(WatchlistTickers, BadSymbolIsSkippedAndLoggedOnce) {
  testing::LogCapture logs(log::Level::Warn);
  std::unordered_set<std::string> logged;
  const std::vector<std::vector<std::string>> categories{{"BAD|SYMBOL", "BTCUSDT"}, {"BybitLinear:ETHUSDT"}};
  for (int i = 0; i < 2; ++i) {
    const auto tickers = watchlist_tickers(categories, logged);
    ASSERT_EQ(tickers.size(), 2u);
    EXPECT_EQ(tickers[0], Ticker("BTCUSDT", Exchange::BinanceLinear));
    EXPECT_EQ(tickers[1].exchange(), Exchange::BybitLinear);
  }
  const auto records = logs.records();
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const auto& r) { return r.text.find("BAD|SYMBOL") != std::string::npos; }),
            1);
}

TEST(QuoteRefresh, EverySixtySecondsAndWhileMinimizedOnlyForChildWindows) {
  testing::FakeClock clock;
  QuoteRefreshState state;
  std::vector<std::vector<Ticker>> refreshes;
  const auto refresh = [&](std::vector<Ticker> t) { refreshes.push_back(std::move(t)); };
  const std::vector<std::vector<std::string>> watchlist{{"BTCUSDT"}};
  const std::vector<Ticker> child{Ticker("BTCUSDT", Exchange::BinanceLinear)};

  refresh_watchlist_quotes_if_due(state, false, false, watchlist, {}, refresh, clock);  // gate closed
  refresh_watchlist_quotes_if_due(state, true, true, watchlist, {}, refresh, clock);    // minimized, no child
  EXPECT_TRUE(refreshes.empty());
  refresh_watchlist_quotes_if_due(state, true, true, watchlist, child, refresh, clock);
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].size(), 2u);  // duplicates stay
  clock.advance(seconds(59));
  refresh_watchlist_quotes_if_due(state, true, false, watchlist, {}, refresh, clock);
  EXPECT_EQ(refreshes.size(), 1u);
  clock.advance(seconds(1));
  refresh_watchlist_quotes_if_due(state, true, false, watchlist, {}, refresh, clock);
  EXPECT_EQ(refreshes.size(), 2u);
}

using Settings = DataAdminSettings;

Settings stored_settings() {
  Settings s;
  s.tick_retention_days = 7;
  s.vision_poll_hour_utc = 2;
  s.viewport_tick_max_hours = 6;
  s.tick_allowlist = {"BTCUSDT"};
  return s;
}

TEST(DataAdminReload, EveryFifteenSecondsAndOnlyWhenSomethingChanged) {
  testing::FakeClock clock;
  testing::LogCapture logs(log::Level::Info);
  Clock::Instant last = clock.now();
  Settings current = stored_settings();
  Settings on_disk = stored_settings();
  int loads = 0;
  std::vector<Settings> applied;
  const auto load = [&] {
    ++loads;
    return on_disk;
  };
  const auto apply = [&](Settings s) { applied.push_back(std::move(s)); };

  EXPECT_FALSE(reload_data_admin_if_due(last, current, load, apply, clock));
  EXPECT_EQ(loads, 0);
  clock.advance(seconds(15));
  EXPECT_FALSE(reload_data_admin_if_due(last, current, load, apply, clock));  // identical
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(applied.empty());
  EXPECT_FALSE(logs.contains("reloaded"));

  on_disk.default_min_qty = 0.01f;  // a field outside the log line still counts
  on_disk.tick_allowlist.push_back("ETHUSDT");
  clock.advance(seconds(15));
  EXPECT_TRUE(reload_data_admin_if_due(last, current, load, apply, clock));
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_TRUE(logs.contains("data-admin.json reloaded (retention 7d, vision hour 2, auto true, viewport 6h, "
                            "footprint_cache true, tick_allowlist [\"BTCUSDT\", \"ETHUSDT\"])"));
  EXPECT_EQ(tick_store_retention_days(0), 1u);
}

TEST(PreviousTickDay, AfterThePollHourTheDayBefore) {
  struct Case {
    std::int64_t now;
    std::uint32_t hour;
    std::optional<std::string> day;
  };
  const Case cases[] = {
      {1735707600000, 5, "2024-12-31"},   // 2025-01-01 05:00
      {1735707600000, 6, std::nullopt},   // before the hour
      {1735774200000, 30, "2024-12-31"},  // 23:30 with an hour past 23
      {1740869940000, 30, std::nullopt},  // 22:59
  };
  for (const Case& c : cases) EXPECT_EQ(previous_tick_day_due(c.now, c.hour), c.day) << c.now << " " << c.hour;
}

TEST(PreviousTickDay, OffersTheDayToTheFirstTickerWithAnArchive) {
  testing::FakeClock clock(1735707600000);
  const Ticker a("BTCUSDT", Exchange::BinanceLinear);
  const Ticker b("ETHUSDT", Exchange::BinanceLinear);
  const Ticker c("SOLUSDT", Exchange::BinanceLinear);
  std::vector<Ticker> fetched;
  const IntakeOutcome out = fetch_previous_tick_day(
      {a, b, c}, 0, [&](const Ticker& t) { return t != a; },
      [&](const Ticker& t, const std::string&) -> std::optional<std::string> {
        fetched.push_back(t);
        return std::string("无 Tick 存储");
      },
      clock);
  EXPECT_EQ(fetched, std::vector<Ticker>{b});
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0].text, "BTCUSDT auto day 2024-12-31: canonical R2 unavailable");
  EXPECT_EQ(out.lines[1].text, "ETHUSDT auto day 2024-12-31: 无 Tick 存储");
  EXPECT_EQ(out.lines[1].target, LogTarget::KlineHistory);
}

struct FakePaper : PaperRunnerEnv {
  bool running = true, connected = true, replay = false;
  std::string status = "running";
  std::optional<std::string> invalid;
  int refreshes = 0;
  std::vector<std::string> pauses;
  void refresh_paper_safety_alerts() override { ++refreshes; }
  bool runner_running() override { return running; }
  bool channel_connected() override { return connected; }
  bool replay_active() override { return replay; }
  std::string runner_status() override { return status; }
  std::optional<std::string> validate_paper_runner() override { return invalid; }
  void pause_paper_runner(const std::string& r) override {
    pauses.push_back(r);
    running = false;
  }
};

TEST(PaperRunnerGuard, FirstMatchingReasonPausesOnceInTheMainProcess) {
  struct Case {
    bool connected, replay;
    std::string status;
    std::optional<std::string> invalid;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {false, true, "running", std::nullopt, std::string(kPausedChannel)},
      {true, true, "waiting_x", std::nullopt, std::string(kPausedReplay)},
      {true, false, "waiting_conn", std::nullopt, std::string(kPausedWaiting)},
      {true, false, "waiting", "pinned pane changed", "pinned pane changed"},
      {true, false, "running", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FakePaper p;
    p.connected = c.connected;
    p.replay = c.replay;
    p.status = c.status;
    p.invalid = c.invalid;
    EXPECT_EQ(guard_paper_runner(p, true), c.reason) << c.status;
    EXPECT_EQ(guard_paper_runner(p, true), std::nullopt);  // paused once
    EXPECT_EQ(p.pauses.size(), c.reason ? 1u : 0u);
  }
  FakePaper isolated;
  isolated.connected = false;
  EXPECT_EQ(guard_paper_runner(isolated, false), std::nullopt);
  EXPECT_EQ(isolated.refreshes, 1);
  EXPECT_TRUE(isolated.pauses.empty());
}

}  // namespace
}  // namespace qv::app
