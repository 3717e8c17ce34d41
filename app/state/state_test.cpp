#include "app/state/state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <variant>

#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"

namespace qv::app {
namespace {

// The text of `state` compared with a file of the source tree; a mismatch
// leaves the text written beside it as <file>.new for review.
void expect_state_golden(const State& state, std::string_view relative) {
  const std::string written = write_state_text(state);
  const auto path = testing::source_path(relative);
  const bool same = std::filesystem::exists(path) && testing::file_text(path) == written;
  if (!same) std::ofstream(path.string() + ".new", std::ios::binary) << written;
  EXPECT_TRUE(same) << "golden file " << path << " differs; wrote " << path.string() << ".new";
}

State read_clean(std::string_view text) {
  auto read = read_state_salvaging(text);
  EXPECT_TRUE(read) << (read ? "" : read.error().to_string());
  if (!read) return {};
  for (const auto& issue : read->issues) ADD_FAILURE() << issue.key << ": " << issue.error;
  return std::move(read->state);
}

TEST(State, EmptyObjectEmptyArrayAndDefaultAreOneStateWithAGoldenText) {
  EXPECT_EQ(read_clean("{}"), State{});
  EXPECT_EQ(read_clean("[]"), State{});
  EXPECT_EQ(read_clean(" \t\r\n{}\n"), State{});
  expect_state_golden(State{}, "app/state/testdata/default_state.json");
}

// A realistic file with every typed record and free-form content reads with
// no key lost and is written back byte for byte.
TEST(State, RealisticFileRoundTripsByteExact) {
  const std::string text = testing::file_text(testing::source_path("app/state/testdata/realistic_state.json"));
  const State state = read_clean(text);
  expect_state_golden(state, "app/state/testdata/realistic_state.json");
  EXPECT_EQ(read_clean(write_state_text(state)), state);
  EXPECT_EQ(state.sidebar.position, SidebarPosition::Right);
  ASSERT_TRUE(state.sidebar.tickers_table);
  EXPECT_EQ(state.sidebar.tickers_table->favorited_tickers.size(), 2u);
  ASSERT_EQ(state.audio_cfg.streams.size(), 2u);
  EXPECT_EQ(state.audio_cfg.volume, std::optional<float>(0.6f));
  EXPECT_EQ(state.open_tabs.size(), 2u);
  EXPECT_TRUE(state.last_footprint_settings.has_value());
  ASSERT_NE(state.other("from_a_newer_build"), nullptr);
  ASSERT_EQ(state.layout_manager.layouts.size(), 1u);
  EXPECT_EQ(state.layout_manager.active_layout, std::optional<std::string>("日内"));
  EXPECT_EQ(state.price_alerts.lines.size(), 2u);
  EXPECT_EQ(state.price_alerts.next_id, 11u);
  EXPECT_EQ(state.order_flow_alerts.history.size(), 1u);
  EXPECT_EQ(state.paper_account.name, "主账户");
  EXPECT_TRUE(state.paper_account.book.has_value());
  ASSERT_EQ(state.paper_others.size(), 1u);
  EXPECT_EQ(state.paper_others[0].paper_incidents.size(), 1u);
  EXPECT_EQ(state.lighter_accounts.size(), 2u);
  EXPECT_TRUE(state.lighter_trading_safety.cancel_on_disconnect);
  ASSERT_EQ(state.lighter_pending_commands.size(), 3u);
  EXPECT_EQ(state.lighter_pending_commands[1].fingerprint, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(std::holds_alternative<domain::LighterModifyOrder>(state.lighter_pending_commands[1].kind));
  EXPECT_EQ(state.lighter_recovery_audit.size(), 1u);
  ASSERT_EQ(state.lighter_fill_history.size(), 1u);
  EXPECT_EQ(state.lighter_fill_history[0].fills.size(), 2u);
  ASSERT_EQ(state.lighter_transaction_history.size(), 1u);
  EXPECT_EQ(state.lighter_transaction_history[0].transactions.size(), 1u);
}

// Keys are written in declaration order, each under its omission rule.
TEST(State, WrittenKeysFollowTheOmissionRules) {
  const auto keys_of = [](const State& s) {
    std::vector<std::string> keys;
    const auto tree = nlohmann::ordered_json::parse(write_state_text(s));
    for (auto it = tree.begin(); it != tree.end(); ++it) keys.push_back(it.key());
    return keys;
  };
  const std::vector<std::string> always{
      "layout_manager",   "selected_theme",       "custom_theme",           "main_window",
      "timezone",         "sidebar",              "scale_factor",           "ui_scale_auto",
      "audio_cfg",        "network",              "size_in_quote_ccy",      "cache_market_metadata",
      "quick_timeframes", "brand",                "chart_appearance",       "favorite_indicators",
      "favorite_drawing_tools", "favorite_drawing_bar_offset", "favorite_drawing_bar_docked", "open_tabs",
      "active_tab",       "price_alerts",         "order_flow_alerts",      "show_perf_stats",
      "status_bar_collapsed", "trade_dock",       "paper_account",          "lighter_trading_safety"};
  EXPECT_EQ(keys_of(State{}), always);

  struct Case {
    const char* key;
    std::function<void(State&)> set_present;  // from the default, where the key is left out
    std::function<void(State&)> set_absent;   // a value that is still left out
  };
  const Case cases[] = {
      {"user_themes", [](State& s) { s.user_themes.push_back({"x", {"nord", std::nullopt, false}}); }, nullptr},
      {"watchlist", [](State& s) { s.watchlist = Watchlist{}; }, nullptr},
      {"last_drawing_settings", [](State& s) { s.last_drawing_settings = {{"color", 1}}; },
       [](State& s) { s.last_drawing_settings = nlohmann::json::object(); }},
      {"last_ladder_settings", [](State& s) { s.last_ladder_settings = 0; },
       [](State& s) { s.last_ladder_settings = nlohmann::json::array(); }},
      {"last_footprint_settings", [](State& s) { s.last_footprint_settings.emplace(); }, nullptr},
      {"paper_others", [](State& s) { s.paper_others.emplace_back(); }, nullptr},
      {"lighter_accounts", [](State& s) { s.lighter_accounts.emplace_back(); }, nullptr},
      {"lighter_pending_commands", [](State& s) { s.lighter_pending_commands.emplace_back(); }, nullptr},
      {"lighter_recovery_audit", [](State& s) { s.lighter_recovery_audit.emplace_back(); }, nullptr},
      {"lighter_fill_history", [](State& s) { s.lighter_fill_history.emplace_back(); }, nullptr},
      {"lighter_transaction_history", [](State& s) { s.lighter_transaction_history.emplace_back(); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    State s;
    if (c.set_absent) {
      c.set_absent(s);
      const auto keys = keys_of(s);
      EXPECT_EQ(std::count(keys.begin(), keys.end(), c.key), 0);
    }
    c.set_present(s);
    const auto keys = keys_of(s);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), c.key), 1);
  }

  // The trade dock leaves an empty panel state out, and writes a real one.
  State s;
  s.trade_dock.panel_ui.value = nlohmann::json::object();
  EXPECT_EQ(write_state_text(s).find("panel_ui"), std::string::npos);
  s.trade_dock.panel_ui.value = nlohmann::json::array({1, "a", {{"b", nullptr}}});
  EXPECT_EQ(read_clean(write_state_text(s)).trade_dock.panel_ui.value, s.trade_dock.panel_ui.value);
}

// Values that read, one key at a time (the rest at their defaults).
TEST(State, AcceptedValues) {
  using market::Timeframe;
  struct Case {
    const char* text;
    std::function<bool(const State&)> check;
  };
  const Case cases[] = {
      {R"({"quick_timeframes": []})", [](const State& s) { return s.quick_timeframes == default_quick_timeframes(); }},
      {R"({"quick_timeframes": ["H1"]})",
       [](const State& s) { return s.quick_timeframes == std::vector{Timeframe::H1}; }},
      {R"({"quick_timeframes": ["M1", "M1", "H4", "D1", "S5", {"MS100": null}]})",
       [](const State& s) {
         return s.quick_timeframes ==
                std::vector{Timeframe::M1, Timeframe::M1, Timeframe::H4, Timeframe::D1, Timeframe::S5, Timeframe::MS100};
       }},
      {R"({"size_in_quote_ccy": {"Base": null}})", [](const State& s) { return s.size_in_quote_ccy == SizeCurrency::Base; }},
      {R"({"favorite_drawing_bar_offset": [12, -3.5]})",
       [](const State& s) { return s.favorite_drawing_bar_offset == std::array<float, 2>{12.0f, -3.5f}; }},
      {R"({"main_window": null})", [](const State& s) { return !s.main_window; }},
      {R"({"main_window": {"width": 900, "height": 600.5, "pos_x": -8, "pos_y": 0}})",
       [](const State& s) { return s.main_window == market::Window{900, 600.5f, -8, 0}; }},
      {R"({"main_window": [900, 600, 0, 0]})", [](const State& s) { return s.main_window->height == 600; }},
      {R"({"active_tab": 2})", [](const State& s) { return s.active_tab == 2; }},
      {R"({"last_ladder_settings": null})", [](const State& s) { return s.last_ladder_settings.is_null(); }},
      {R"({"last_drawing_settings": {"a": [1, "x", null, {"b": {"c": [true]}}]}})",
       [](const State& s) { return s.last_drawing_settings["a"][3]["b"]["c"][0] == true; }},
      // A null where a number was lost reads as the field's default.
      {R"({"scale_factor": null})", [](const State& s) { return s.scale_factor == 1.0f; }},
      {R"({"scale_factor": 2})", [](const State& s) { return s.scale_factor == 2.0f; }},
      {R"({"sidebar": {"position": {"Right": null}}})",
       [](const State& s) { return s.sidebar.position == SidebarPosition::Right && !s.sidebar.tickers_table; }},
      {R"({"sidebar": {}})", [](const State& s) { return s.sidebar == Sidebar{}; }},
      {R"({"trade_dock": {}})", [](const State& s) { return s.trade_dock == TradeDock{}; }},
      {R"({"trade_dock": [true]})", [](const State& s) { return s.trade_dock.open && s.trade_dock.width == 390.0f; }},
      {R"({"user_themes": [{"theme": "nord"}]})",
       [](const State& s) { return s.user_themes.size() == 1 && s.user_themes[0].name == "CUSTOM"; }},
      // The theme is read from its parsed value: a repeated key keeps the last.
      {R"({"selected_theme": {"name": "nord", "name": "ocean"}})",
       [](const State& s) { return s.selected_theme.name == "ocean"; }},
      {R"({"custom_theme": null})", [](const State& s) { return !s.custom_theme; }},
      {R"({"watchlist": {"categories": [{"name": "a"}]}})",
       [](const State& s) {
         return s.watchlist && s.watchlist->categories[0].symbols.empty() &&
                s.watchlist->picker_collapsed_nodes == default_picker_collapsed_nodes() &&
                s.watchlist->panel_width == 300.0f;
       }},
      {R"({"watchlist": {"picker_collapsed_nodes": []}})",
       [](const State& s) { return s.watchlist && s.watchlist->picker_collapsed_nodes.empty(); }},
      {R"({"audio_cfg": {"streams": {"BinanceLinear:BTCUSDT": {"enabled": true, "threshold": {"Count": 5}}},
                         "volume": 1}})",
       [](const State& s) {
         return s.audio_cfg.streams.size() == 1 && s.audio_cfg.streams[0].second.enabled &&
                s.audio_cfg.streams[0].second.threshold.value == decltype(Threshold::value)(std::uint64_t{5}) &&
                s.audio_cfg.volume == 1.0f;
       }},
      {R"({"audio_cfg": {"streams": {"BinanceLinear:BTCUSDT": {"enabled": true, "threshold": {"Qty": {"units": -1}}}}}})",
       [](const State& s) { return s.audio_cfg.streams.size() == 1 && !s.audio_cfg.volume; }},
      // The two tolerant keys fall back instead of failing the state.
      {R"({"audio_cfg": {"streams": {"BinanceLinear:BTCUSDT": {"enabled": true, "threshold": "Count"}},
                         "volume": "loud"}})",
       [](const State& s) { return s.audio_cfg.streams.empty() && !s.audio_cfg.volume; }},
      {R"({"audio_cfg": {"streams": {"BTCUSDT": {"enabled": true, "threshold": {"Count": 1}}}, "volume": null}})",
       [](const State& s) { return s.audio_cfg.streams.empty() && !s.audio_cfg.volume; }},
      {R"({"audio_cfg": {"streams": {"BinanceLinear:ABCDEFGHIJKLMNOPQRSTUVWXYZ123": {"enabled": true,
                                     "threshold": {"Count": 1}}}}})",
       [](const State& s) { return s.audio_cfg.streams.empty(); }},
      {R"({"audio_cfg": [{"BinanceLinear:BTCUSDT": {"enabled": false, "threshold": {"Count": 2}}}]})",
       [](const State& s) { return s.audio_cfg.streams.size() == 1 && !s.audio_cfg.volume; }},
      // The array form: the first values by position, the rest at defaults.
      {R"([{"layouts": [], "active_layout": null}, "ocean"])",
       [](const State& s) { return s.selected_theme.name == "ocean" && s.scale_factor == 1.0f; }},
      {R"({"foo": {"a": [1, 2]}, "bar": null})",
       [](const State& s) { return s.other_keys.size() == 2 && s.other("bar")->is_null(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const State s = read_clean(c.text);
    EXPECT_TRUE(c.check(s));
  }
}

// A value that fails costs its key only: the key takes its default and the
// failure names it; the keys around it are kept.
TEST(State, AFailingKeyTakesItsDefaultAndTheRestIsKept) {
  struct Case {
    const char* key;
    const char* value;
    const char* error_part;
  };
  const Case cases[] = {
      {"scale_factor", "\"big\"", "invalid type"},
      {"active_tab", "-1", "invalid value"},
      {"active_tab", "2.0", "invalid type"},
      {"quick_timeframes", R"(["H1", "X"])", "data did not match any variant of untagged enum Compat"},
      {"quick_timeframes", R"("H1")", "data did not match any variant of untagged enum Compat"},
      {"size_in_quote_ccy", R"("base")", "unknown variant `base`"},
      {"favorite_drawing_bar_offset", "[1]", "invalid length 1"},
      {"favorite_drawing_bar_offset", "[1, 2, 3]", "invalid length 3"},
      {"main_window", R"({"width": 900, "height": 600, "pos_x": 0})", "missing field `pos_y`"},
      {"main_window", R"({"width": "900", "height": 600, "pos_x": 0, "pos_y": 0})", "invalid type"},
      {"main_window", "[900, 600, 0]", "invalid length 3"},
      {"sidebar", R"({"position": "right"})", "unknown variant `right`"},
      {"sidebar", R"({"tickers_table": {"favorited_tickers": [], "show_favorites": true,
                      "selected_sort_option": "VolumeAsc", "selected_exchanges": []}})",
       "missing field `selected_markets`"},
      {"selected_theme", R"("sunset")", "Invalid theme: sunset"},
      {"selected_theme", R"({"name": "custom"})", "Custom theme missing palette data"},
      {"selected_theme", R"(["custom"])", "invalid length 1, expected struct SerTheme with 2 elements"},
      {"user_themes", R"([{"name": "x"}])", "missing field `theme`"},
      {"network", "{}", "missing field `trade_fetch_mode`"},
      {"network", R"({"trade_fetch_mode": "Exchange"})", "invalid type"},
      {"trade_dock", R"({"width": "900"})", "invalid type"},
      {"watchlist", R"({"categories": [{"symbols": ["BTCUSDT"]}]})", "missing field `name`"},
      {"watchlist", R"({"categories": [{"name": "a", "symbols": [1]}]})", "invalid type"},
      {"custom_theme", "5", "invalid type"},
      {"layout_manager", "{}", "missing field `layouts`"},
      {"layout_manager", R"({"layouts": [{"name": "a"}], "active_layout": "a"})", "missing field `dashboard`"},
      {"price_alerts", R"({"lines": [{"id": 1, "symbol": "BinanceLinear:BTCUSDT"}]})", "missing field `price`"},
      {"order_flow_alerts", R"({"large_trade_unit": "btc"})", "unknown variant `btc`"},
      {"paper_account", R"({"capital": "lots"})", "invalid type"},
      {"paper_others", R"({"capital": 1})", "invalid type"},
      {"lighter_accounts", R"([{"network": "mainnet", "account_index": 1}])", "missing field `api_key_index`"},
      {"lighter_trading_safety", "true", "invalid type"},
      {"lighter_trading_safety", R"({"cancel_on_disconnect_delay_secs": 70000})", "invalid value"},
      {"lighter_pending_commands", "{}", "invalid type"},
      {"lighter_pending_commands", R"([{"network": "mainnet", "account_index": 1, "api_key_index": 0, "command_id": 1,
                                        "fingerprint": 1, "kind": {"kind": "replace"}, "updated_at_ms": 1}])",
       "unknown variant `replace`"},
      {"lighter_recovery_audit", R"([{"network": "mainnet"}])", "missing field `account_index`"},
      {"lighter_fill_history", R"([{"network": "devnet", "account_index": 1, "api_key_index": 0,
                                    "updated_at_ms": 1}])", "unknown variant `devnet`"},
      {"lighter_transaction_history", R"([{"network": "mainnet", "account_index": -1, "api_key_index": 0,
                                           "updated_at_ms": 1}])", "invalid value"},
      {"timezone", R"("Mars/Olympus")", "Invalid UserTimezone"},
  };
  for (const auto& c : cases) {
    const std::string text =
        std::string(R"({"ui_scale_auto": false, ")") + c.key + "\": " + c.value + R"(, "show_perf_stats": false})";
    SCOPED_TRACE(text);
    auto read = read_state_salvaging(text);
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_EQ(read->issues.size(), 1u);
    EXPECT_EQ(read->issues[0].key, c.key);
    EXPECT_NE(read->issues[0].error.find(c.error_part), std::string::npos) << read->issues[0].error;
    State expected;
    expected.ui_scale_auto = false;
    expected.show_perf_stats = false;
    EXPECT_EQ(read->state, expected);
    auto strict = read_state_text(text);
    EXPECT_FALSE(strict) << "the strict read fails on the same key";
  }
}

// A key given twice fails even with equal values: both go, the default stays.
TEST(State, ARepeatedKeyTakesItsDefault) {
  auto read = read_state_salvaging(R"({"scale_factor": 1.5, "network": {"trade_fetch_mode": {"type": "Off"}},
                                       "scale_factor": 1.5, "active_tab": 3})");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->issues.size(), 1u);
  EXPECT_EQ(read->issues[0].key, "scale_factor");
  EXPECT_NE(read->issues[0].error.find("duplicate field `scale_factor`"), std::string::npos);
  EXPECT_EQ(read->state.scale_factor, 1.0f);
  EXPECT_EQ(read->state.network.trade_fetch_mode, TradeFetchMode::Off);
  EXPECT_EQ(read->state.active_tab, 3u);
}

// Only text that is not one JSON object or array fails the whole read.
TEST(State, WholeTextFailures) {
  std::string deep_ok = R"({"last_drawing_settings": )" + std::string(125, '[') + std::string(125, ']') + "}";
  std::string too_deep = R"({"last_drawing_settings": )" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_TRUE(read_state_salvaging(deep_ok)) << "127 levels read";
  std::string fourty_two = "[";
  for (int i = 0; i < 42; ++i) fourty_two += i == 0 ? "null" : ", null";
  fourty_two += "]";
  const std::string cases[] = {
      "", "{", R"({"scale_factor": 1.0)", "[1", "5", "null", R"("x")", "{} x", "{},", too_deep,
      R"({"scale_factor": 1.0 "ui_scale_auto": true})", fourty_two,
      // Malformed text inside a failing value is still malformed.
      R"({"active_tab": [1, }, "show_perf_stats": true})",
      std::string("{\"last_drawing_settings\": \"caf\xe9\"}"),
      std::string("{\"unknown\": \"\xff\"}"),
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(read_state_salvaging(text)) << text;
  }
}

// Non-finite floats are written as their field's default, so that the file
// always reads back.
TEST(State, NonFiniteFloatsAreWrittenAsTheirDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::function<void(State&, float)> setters[] = {
      [](State& s, float v) { s.scale_factor = v; },
      [](State& s, float v) { s.favorite_drawing_bar_offset = {v, -v}; },
      [](State& s, float v) { s.trade_dock.width = v; s.trade_dock.height = v; },
      [](State& s, float v) { s.brand.wordmark_opacity = v; s.brand.wordmark_size = v; s.brand.wordmark_color.a = v; },
      [](State& s, float v) { s.watchlist = Watchlist{}; s.watchlist->panel_width = v; },
      [](State& s, float v) { s.audio_cfg.volume = v; },
      [](State& s, float v) { s.main_window = market::Window{v, v, v, v}; },
      [](State& s, float v) { s.chart_appearance.crosshair_width = v; s.chart_appearance.watermark_size = v; },
  };
  for (const auto& set : setters) {
    for (float v : {nan, inf, -inf}) {
      State s;
      set(s, v);
      const std::string text = write_state_text(s);
      const State back = read_clean(text);
      EXPECT_EQ(write_state_text(back), text);
      for (char c : std::string_view("nN")) EXPECT_EQ(text.find(std::string(c == 'n' ? "nan" : "NaN")), std::string::npos);
      EXPECT_EQ(text.find("inf"), std::string::npos);
    }
  }
  State s;
  s.scale_factor = nan;
  s.favorite_drawing_bar_offset = {inf, 1.0f};
  const State back = read_clean(write_state_text(s));
  EXPECT_EQ(back.scale_factor, 1.0f);
  EXPECT_EQ(back.favorite_drawing_bar_offset, (std::array<float, 2>{0.0f, 1.0f}));
}

TEST(State, EqualityTreatsNanAsEqualAndEmptyRememberedValuesAsNothing) {
  State a, b;
  a.scale_factor = b.scale_factor = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(a, b);
  a.last_drawing_settings = nlohmann::json::object();
  EXPECT_EQ(a, b) << "{} and null both remember nothing";
  a.last_drawing_settings = {{"x", 1}};
  b.last_drawing_settings = {{"x", 1.0}};
  EXPECT_NE(a, b) << "free-form values compare type-strictly";
  State c, d;
  c.other_keys.emplace_back("k", 1);
  EXPECT_NE(c, d);
}

TEST(State, KillSwitchIsEngagedKeepingTheOtherSafetySettings) {
  State fresh;
  engage_kill_switch(fresh, 1234);
  EXPECT_TRUE(fresh.kill_switch_engaged());
  EXPECT_EQ(fresh.lighter_trading_safety.engaged_at_ms, std::optional<std::uint64_t>(1234));
  EXPECT_EQ(fresh.lighter_trading_safety.cancel_on_disconnect_delay_secs, 5);

  // A switch found off takes the new time even over a stale one; one already
  // engaged keeps the time it was engaged.
  State read = read_clean(R"({"lighter_trading_safety": {"kill_switch_engaged": false, "engaged_at_ms": 10,
                                                           "cancel_on_disconnect": true,
                                                           "cancel_on_disconnect_delay_secs": 9}})");
  EXPECT_FALSE(read.kill_switch_engaged());
  engage_kill_switch(read, 5000);
  EXPECT_TRUE(read.kill_switch_engaged());
  EXPECT_EQ(read.lighter_trading_safety.engaged_at_ms, std::optional<std::uint64_t>(5000));
  EXPECT_TRUE(read.lighter_trading_safety.cancel_on_disconnect);
  EXPECT_EQ(read.lighter_trading_safety.cancel_on_disconnect_delay_secs, 9);
  engage_kill_switch(read, 9000);
  EXPECT_EQ(read.lighter_trading_safety.engaged_at_ms, std::optional<std::uint64_t>(5000));
}

TEST(State, FieldIndexIsExact) {
  EXPECT_EQ(state_field_index("layout_manager"), 0);
  EXPECT_EQ(state_field_index("price_alerts"), 28);
  EXPECT_EQ(state_field_index("lighter_transaction_history"), 40);
  EXPECT_EQ(state_field_index("Network"), -1);
  EXPECT_EQ(state_field_index("network "), -1);
  EXPECT_EQ(kStateKeyOrder[10], "network");
}

TEST(State, KeysOfOtherPartsAndUnknownKeysSurviveARoundTrip) {
  const std::string text = R"({
    "future_key": {"b": [1, 2.5, "x"], "a": null},
    "layout_manager": {"layouts": [], "active_layout": null},
    "scale_factor": 1.2,
    "ui_scale_auto": false,
    "paper_account": {"capital": 1000.0},
    "another_unknown": 7
  })";
  auto state = read_state_text(text);
  ASSERT_TRUE(state) << state.error();
  EXPECT_FLOAT_EQ(state->scale_factor, 1.2f);
  EXPECT_FALSE(state->ui_scale_auto);

  const std::string written = write_state_text(*state);
  const auto tree = nlohmann::ordered_json::parse(written);
  // Values kept as parsed JSON are written with their keys in ascending order.
  EXPECT_EQ(tree["future_key"].dump(), R"({"a":null,"b":[1,2.5,"x"]})");
  EXPECT_EQ(tree["another_unknown"], 7);
  EXPECT_EQ(tree["paper_account"]["capital"], 1000.0);
  EXPECT_EQ(tree["scale_factor"], 1.2);

  // Known keys in their written order, then the unknown ones as read.
  std::vector<std::string> keys;
  for (auto it = tree.begin(); it != tree.end(); ++it) keys.push_back(it.key());
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(keys.front(), "layout_manager");
  EXPECT_EQ(keys[keys.size() - 2], "future_key");
  EXPECT_EQ(keys.back(), "another_unknown");
  EXPECT_LT(std::find(keys.begin(), keys.end(), "scale_factor"), std::find(keys.begin(), keys.end(), "paper_account"));

  // A second pass changes nothing.
  auto again = read_state_text(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(write_state_text(*again), written);
}

TEST(State, ReadErrorsOfTypedKeys) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  const Case cases[] = {
      {R"({"scale_factor": 1.0, "scale_factor": 1.1})", "duplicate field `scale_factor`"},
      {R"({"ui_scale_auto": "yes"})", "invalid type"},
      {R"({"active_tab": -1})", "invalid value"},
      {R"({"scale_factor": 1.0)", ""},
  };
  for (const auto& c : cases) {
    auto state = read_state_text(c.text);
    ASSERT_FALSE(state) << c.text;
    EXPECT_NE(state.error().find(c.error_part), std::string::npos) << c.text << " → " << state.error();
  }
}

TEST(State, WriterKeepsTheFileReadable) {
  State state;
  state.scale_factor = std::numeric_limits<float>::quiet_NaN();
  state.last_drawing_settings = nlohmann::json::object();
  const std::string written = write_state_text(state);
  auto back = read_state_text(written);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->scale_factor, 1.0f);
  EXPECT_EQ(written.find("last_drawing_settings"), std::string::npos);

  state.last_drawing_settings = nlohmann::json{{"version", 2}};
  EXPECT_NE(write_state_text(state).find("last_drawing_settings"), std::string::npos);
}

TEST(State, EmptyObjectGivesTheDefaults) {
  auto state = read_state_text("{}");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->scale_factor, 1.0f);
  EXPECT_TRUE(state->ui_scale_auto);
  EXPECT_TRUE(state->show_perf_stats);
  EXPECT_EQ(state->favorite_drawing_tools,
            (std::vector<std::string>{"trend_line", "horizontal_line", "fibonacci", "ray"}));
  EXPECT_TRUE(state->other_keys.empty());
}


}  // namespace
}  // namespace qv::app
