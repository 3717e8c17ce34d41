#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/alerts/order_flow_alerts.hpp"
#include "domain/alerts/price_alerts.hpp"
#include "domain/secrets.hpp"
#include "testing/file_text.hpp"
#include "testing/log_capture.hpp"
#include "testing/record_golden.hpp"
#include "testing/record_sources.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::domain {
namespace {

using testing::ErrorCase;
using testing::expect_reads;
using testing::read_both_equal;

constexpr double kAlertNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kAlertInf = std::numeric_limits<double>::infinity();
const market::Ticker kAlertBtc{"BTCUSDT", market::Exchange::BinanceLinear};

PriceAlertLine alert_line(std::uint64_t id) {
  PriceAlertLine l;
  l.id = id;
  l.symbol = "BinanceLinear:BTCUSDT";
  l.price = 64250.5;
  l.created_at_ms = 1'700'000'000'000;
  return l;
}

PriceAlertsState full_alerts() {
  PriceAlertsState s;
  s.defaults.condition = 0;
  s.defaults.trigger = 2;
  s.defaults.play_sound = false;
  s.defaults.sound_id = "soft_bell";
  s.defaults.duration_sec = 10;
  s.defaults.channel_wecom = true;
  s.defaults.line_color = {255, 0, 0, 128};
  s.defaults.line_width = 2.25f;
  s.defaults.line_style = 1;
  PriceAlertLine a = alert_line(3);
  a.locked = true;
  a.status = 7;
  a.color = {1, 2, 3, 4};
  a.stroke_width = 1.1f;
  a.line_style = 2;
  a.trigger = 1;
  a.delivery = PriceAlertDelivery{true, "magic", 5, false, true, {}};
  a.bar_timeframe_ms = 60000;
  a.triggered_at_ms = 1'700'000'100'000;
  a.triggered_price = 64250.75;
  s.lines = {a, alert_line(4)};
  s.triggered = {{5, 0, 3, "BinanceLinear:BTCUSDT", "触及", "64250.75", "64250.50", "2023/11/14 22:15:00",
                  1'700'000'100'000}};
  s.notices = {{3, 1, 5, 0, 4294967295u, std::numeric_limits<std::uint64_t>::max()}, {4, 0, 0, 0, 0, {}}};
  s.next_id = 6;
  return s;
}

OrderFlowAlertsState full_flow() {
  OrderFlowAlertsState f;
  f.large_trade_enabled = true;
  f.large_trade_unit = LargeTradeUnit::Coin;
  f.large_trade_min_notional = 250000.5;
  f.large_trade_min_qty = 2.5;
  f.liquidation_cluster_enabled = true;
  f.liquidation_window_ms = 0;
  f.liquidation_price_band_bps = -1;
  f.liquidation_unit = LargeTradeUnit::Coin;
  f.liquidation_min_notional = 1e6;
  f.liquidation_min_qty = 0;
  f.liquidation_min_events = 0;
  f.liquidation_cooldown_ms = std::numeric_limits<std::uint64_t>::max();
  f.show_large_trade_markers = true;
  f.show_liquidation_markers = true;
  f.play_sound = true;
  f.desktop_notification = true;
  f.history = {{OrderFlowSignalKind::LargeTrade, kAlertBtc, 1'700'000'000'000, 60000, SignalDirection::Buy, 120000, 2,
                LargeTradeUnit::Usd, 1, 1.2, "单笔成交额 $120000"},
               {OrderFlowSignalKind::LiquidationCluster, kAlertBtc, 1'700'000'000'500, 59950.5, SignalDirection::Sell,
                650000, 10.8, LargeTradeUnit::Coin, 4294967295u, 2.16, "3 个强平快照 · 合计 10.800 COIN"}};
  return f;
}

TEST(AlertRecords, GoldenForms) {
  testing::expect_golden(PriceAlertsState{}, "domain/alerts/testdata/price_alerts_default");
  testing::expect_golden(full_alerts(), "domain/alerts/testdata/price_alerts_full");
  testing::expect_golden(OrderFlowAlertsState{}, "domain/alerts/testdata/order_flow_alerts_default");
  testing::expect_golden(full_flow(), "domain/alerts/testdata/order_flow_alerts_full");
}

TEST(AlertRecords, DefaultsAndMissingKeys) {
  EXPECT_EQ(json::write(PriceAlertsState{}),
            R"({"defaults":{"condition":0,"trigger":0,"play_sound":true,"sound_id":"chirp","duration_sec":3,)"
            R"("channel_desktop":true,"channel_wecom":false,"wecom_webhook_url":null,"line_color":[168,85,247,255],)"
            R"("line_width":1.5,"line_style":0},"lines":[],"triggered":[],"next_id":1})");
  expect_reads<PriceAlertsState>("{}", PriceAlertsState{});
  expect_reads<PriceAlertDefaults>(R"({"line_width": null})", PriceAlertDefaults{});
  expect_reads<PriceAlertNoticeState>("{}", PriceAlertNoticeState{});
  expect_reads<OrderFlowAlertsState>("{}", OrderFlowAlertsState{});
  // A delivery completes from its own default, whatever the state's defaults hold.
  PriceAlertDelivery wecom;
  wecom.channel_wecom = true;
  expect_reads<PriceAlertDelivery>(R"({"channel_wecom": true})", wecom);
  expect_reads<PriceAlertDelivery>(R"({"sound_id": "chirp", "wecom_webhook_url": null})", PriceAlertDelivery{});

  // A line without condition reads Touch; the optional keys read null as absent.
  PriceAlertLine l = alert_line(9);
  l.status = 7;
  l.line_style = 255;
  expect_reads<PriceAlertLine>(
      R"({"id": 9, "symbol": "BinanceLinear:BTCUSDT", "price": 64250.5, "locked": false, "enabled": true,
          "status": 7, "color": [168, 85, 247, 255], "stroke_width": 1.5, "line_style": 255, "trigger": 0,
          "created_at_ms": 1700000000000, "delivery": null, "bar_timeframe_ms": null, "triggered_at_ms": null,
          "triggered_price": null, "added_later": {"x": [1]}})",
      l);
  const std::string written = json::write(alert_line(9));
  for (const char* absent : {"delivery", "bar_timeframe_ms", "triggered_at_ms", "triggered_price"}) {
    EXPECT_EQ(written.find(absent), std::string::npos) << absent;
  }

  TriggeredAlertRecord r{5, 0, 0, "s", "触及", "1.5000", "1.5000", "t", 9};
  expect_reads<TriggeredAlertRecord>(
      R"({"id": 5, "symbol": "s", "condition": "触及", "triggered_price": "1.5000", "target_price": "1.5000",
          "time": "t", "triggered_at_ms": 9})",
      r);

  OrderFlowSignal sig{OrderFlowSignalKind::LiquidationCluster, kAlertBtc, 1, 2, SignalDirection::Sell, 3, 0,
                      LargeTradeUnit::Usd, 4, 5, "e"};
  expect_reads<OrderFlowSignal>(
      R"({"kind": "liquidation_cluster", "ticker": "BinanceLinear:BTCUSDT", "time_ms": 1, "price": 2,
          "direction": "sell", "notional": 3, "event_count": 4, "severity": 5, "evidence": "e"})",
      sig);
}

TEST(AlertRecords, Failures) {
  const ErrorCase lines[] = {
      {"{}", "missing field `id`"},
      {R"({"id": 1, "symbol": "s", "price": 1, "locked": false, "enabled": true, "status": 0, "color": [1,2,3,4],
          "stroke_width": 1, "line_style": 0, "created_at_ms": 1})",
       "missing field `trigger`"},
      {R"({"id": 1, "status": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"id": 1, "status": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"id": 1, "color": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
      {R"({"id": 1, "color": [1, 2, 3, 256]})", "invalid value: integer `256`, expected u8"},
      {R"({"id": 1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"([1, "s", 1, false, true, 0, [1,2,3,4], 1, 0, 0])",
       "invalid length 10, expected struct PriceAlertLine with 16 elements"},
      {"7", "invalid type: integer `7`, expected struct PriceAlertLine"},
  };
  testing::expect_read_errors<PriceAlertLine>(lines);
  for (auto from : testing::kBothSources) {
    EXPECT_NE(testing::error_from<PriceAlertLine>(from, R"({"id": 1, "color": [1, 2, 3, 4, 5]})"), "<ok>");
  }

  const ErrorCase records[] = {
      {R"({"id": 1, "symbol": "s", "condition": "c", "triggered_price": "1", "target_price": "1",
          "triggered_at_ms": 1})",
       "missing field `time`"},
      {R"([1, 0, 0, "s", "c", "1", "1", "t"])",
       "invalid length 8, expected struct TriggeredAlertRecord with 9 elements"},
  };
  testing::expect_read_errors<TriggeredAlertRecord>(records);

  const ErrorCase notices[] = {
      {R"({"trigger": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"trigger": -1})", "invalid value: integer `-1`, expected u8"},
  };
  testing::expect_read_errors<PriceAlertNoticeState>(notices);

  // A key given twice fails when read from text (a parsed value holds one).
  EXPECT_EQ(testing::error_from<PriceAlertLine>(testing::Source::Text, R"({"id": 1, "id": 2})"),
            "duplicate field `id`");
  EXPECT_EQ(testing::error_from<TriggeredAlertRecord>(testing::Source::Text, R"({"id": 1, "symbol": "s", "symbol": "t"})"),
            "duplicate field `symbol`");
  EXPECT_EQ(testing::error_from<PriceAlertsState>(testing::Source::Text, R"({"next_id": 1, "next_id": 1})"),
            "duplicate field `next_id`");

  const ErrorCase flow[] = {
      {R"({"history": [{"kind": "large_trade", "ticker": "BinanceLinear:BTCUSDT", "time_ms": 1, "price": 2,
          "direction": "buy", "notional": 3, "threshold_unit": "usdt", "event_count": 1, "severity": 1,
          "evidence": "e"}]})",
       "unknown variant `usdt`, expected `usd` or `coin`"},
      {R"({"history": [{"kind": "large_trade", "ticker": "BinanceLinear:BTCUSDT", "time_ms": 1, "price": 2,
          "direction": "buy", "notional": 3, "event_count": 1, "severity": 1}]})",
       "missing field `evidence`"},
      {R"({"liquidation_min_events": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"play_sound": 1})", "invalid type: integer `1`, expected a boolean"},
  };
  testing::expect_read_errors<OrderFlowAlertsState>(flow);
}

TEST(AlertRecords, NextIdStaysAboveEveryStoredId) {
  struct Case {
    const char* text;
    std::uint64_t next_id;
  };
  const Case cases[] = {
      {"{}", 1},
      {R"({"next_id": 50})", 50},
      {R"({"next_id": 2, "triggered": [{"id": 9, "symbol": "s", "condition": "c", "triggered_price": "1",
          "target_price": "1", "time": "t", "triggered_at_ms": 1}]})",
       10},
      {R"({"next_id": 0, "lines": [[7, "s", 1, false, true, 0, [1,2,3,4], 1, 0, 0, 0, null, null, 1]]})", 8},
      {R"({"lines": [[18446744073709551615, "s", 1, false, true, 0, [1,2,3,4], 1, 0, 0, 0, null, null, 1]]})",
       18446744073709551615u},
  };
  for (const Case& c : cases) {
    auto s = read_both_equal<PriceAlertsState>(c.text);
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(s->next_id, c.next_id) << c.text;
  }
}

TEST(AlertRecords, NonFiniteFloatsReadBack) {
  {
    struct Case {
      const char* field;
      std::function<void(PriceAlertsState&, double)> set;
      std::function<bool(const PriceAlertsState&)> restored;
    };
    const Case cases[] = {
        {"price", [](PriceAlertsState& s, double v) { s.lines[0].price = v; },
         [](const PriceAlertsState& s) { return s.lines[0].price == 0.0; }},
        {"stroke_width", [](PriceAlertsState& s, double v) { s.lines[0].stroke_width = float(v); },
         [](const PriceAlertsState& s) { return s.lines[0].stroke_width == 1.5f; }},
        {"triggered_price", [](PriceAlertsState& s, double v) { s.lines[0].triggered_price = v; },
         [](const PriceAlertsState& s) { return !s.lines[0].triggered_price; }},
        {"line_width", [](PriceAlertsState& s, double v) { s.defaults.line_width = float(v); },
         [](const PriceAlertsState& s) { return s.defaults.line_width == 1.5f; }},
    };
    for (const Case& c : cases) {
      for (double bad : {kAlertNaN, kAlertInf, -kAlertInf}) {
        PriceAlertsState s;
        s.lines = {alert_line(1)};
        c.set(s, bad);
        auto back = json::read<PriceAlertsState>(json::write(s, json::Style::Pretty));
        ASSERT_TRUE(back) << c.field;
        EXPECT_TRUE(c.restored(*back)) << c.field << " " << bad;
      }
    }
  }
  struct FlowCase {
    const char* field;
    std::function<void(OrderFlowAlertsState&, double)> set;
  };
  const FlowCase flow_cases[] = {
      {"large_trade_min_notional", [](OrderFlowAlertsState& f, double v) { f.large_trade_min_notional = v; }},
      {"large_trade_min_qty", [](OrderFlowAlertsState& f, double v) { f.large_trade_min_qty = v; }},
      {"liquidation_price_band_bps", [](OrderFlowAlertsState& f, double v) { f.liquidation_price_band_bps = v; }},
      {"liquidation_min_notional", [](OrderFlowAlertsState& f, double v) { f.liquidation_min_notional = v; }},
      {"liquidation_min_qty", [](OrderFlowAlertsState& f, double v) { f.liquidation_min_qty = v; }},
      {"signal price", [](OrderFlowAlertsState& f, double v) { f.history[0].price = v; }},
      {"signal notional", [](OrderFlowAlertsState& f, double v) { f.history[0].notional = v; }},
      {"signal quantity", [](OrderFlowAlertsState& f, double v) { f.history[0].quantity = v; }},
      {"signal severity", [](OrderFlowAlertsState& f, double v) { f.history[0].severity = v; }},
  };
  for (const FlowCase& c : flow_cases) {
    for (double bad : {kAlertNaN, kAlertInf, -kAlertInf}) {
      OrderFlowAlertsState f;
      f.history = {OrderFlowSignal{OrderFlowSignalKind::LargeTrade, kAlertBtc, 1, 0, SignalDirection::Buy, 0, 0,
                                   LargeTradeUnit::Usd, 1, 0, "e"}};
      const OrderFlowAlertsState expected = f;
      c.set(f, bad);
      auto back = json::read<OrderFlowAlertsState>(json::write(f));
      ASSERT_TRUE(back) << c.field;
      EXPECT_TRUE(*back == expected) << c.field << " " << bad;
    }
  }
}

TEST(AlertRecords, EqualityTakesNaNAsEqual) {
  PriceAlertsState a;
  a.lines = {alert_line(1)};
  a.lines[0].price = kAlertNaN;
  a.lines[0].triggered_price = kAlertNaN;
  PriceAlertsState b = a;
  EXPECT_TRUE(a == b);
  b.lines[0].triggered_price.reset();
  EXPECT_FALSE(a == b);
  OrderFlowAlertsState f;
  f.large_trade_min_qty = kAlertNaN;
  OrderFlowAlertsState g = f;
  EXPECT_TRUE(f == g);
  g.large_trade_min_qty = 1.0;
  EXPECT_FALSE(f == g);
}

// The robot key in the webhook address never reaches the file or a log
// line; it lives in the credential store.
TEST(AlertRecords, WebhookAddressesLiveInTheCredentialStore) {
  const std::string url = "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=robot-secret";
  PriceAlertsState s = full_alerts();
  s.defaults.wecom_webhook_url = SecretString(url);
  s.lines[0].delivery->wecom_webhook_url = SecretString(url + "-line");
  testing::LogCapture logs;
  const std::string pretty = json::write(s, json::Style::Pretty);
  EXPECT_EQ(pretty.find("robot-secret"), std::string::npos);
  EXPECT_EQ(fmt::format("{}", s.defaults.wecom_webhook_url), "[redacted]");

  // An address from an older file is read, so that it can be moved.
  auto legacy = read_both_equal<PriceAlertDelivery>(R"({"wecom_webhook_url": "https://example.invalid/x"})");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->wecom_webhook_url.expose(), "https://example.invalid/x");

  qv::testing::TempDir dir;
  platform::MemoryCredentialBackend backend;
  SecretStore store{backend, qv::testing::data_switches(dir.path())};
  save_webhook_urls(store, s);
  PriceAlertsState restored = *json::read<PriceAlertsState>(pretty);
  EXPECT_TRUE(restored.defaults.wecom_webhook_url.empty());
  load_webhook_urls(store, restored);
  EXPECT_TRUE(restored == s);
  EXPECT_FALSE(logs.contains("robot-secret"));

  // With no address left the entry goes; a payload that does not read changes nothing.
  save_webhook_urls(store, PriceAlertsState{});
  EXPECT_FALSE(store.load_secret(kWebhookSecretKey, kWebhookSecretService, kWebhookSecretAccount));
  PriceAlertsState untouched = full_alerts();
  for (const char* payload : {"not json", R"({"lines": "https://example.invalid/?key=robot-secret"})"}) {
    apply_webhook_secret_payload(untouched, payload);
    EXPECT_TRUE(untouched == full_alerts()) << payload;
  }
  EXPECT_FALSE(logs.contains("robot-secret"));
}

TEST(AlertRecords, MutatedTextsReadBackStable) {
  testing::expect_mutations_safe<PriceAlertsState>(
      testing::file_text(testing::source_path("domain/alerts/testdata/price_alerts_full.pretty.json")), 66, 2000);
  testing::expect_mutations_safe<OrderFlowAlertsState>(
      testing::file_text(testing::source_path("domain/alerts/testdata/order_flow_alerts_full.pretty.json")), 67,
      2000);
}

}  // namespace
}  // namespace qv::domain
