#include "app/state/data_admin_settings.hpp"

#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using market::Exchange;
using market::Ticker;
using market::Timeframe;

DataAdminSettings load_text(const std::string& text) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "data-admin.json") << text;
  return DataAdminSettings::load_from(dir.path() / "data-admin.json");
}

TEST(DataAdminSettingsRead, LenientPerKeyStrictPerFile) {
  const DataAdminSettings defaults;
  struct Case {
    const char* name;
    std::string text;
    std::function<void(DataAdminSettings&)> expect;  // applied to the defaults
  };
  const auto same = [](DataAdminSettings&) {};
  const Case cases[] = {
      {"empty file", "", same},
      {"empty object", "{}", same},
      {"empty array", "[]", same},
      {"only unknown keys", R"({"version": 3, "x": {"y": [1]}})", same},
      {"malformed", R"({"tick_retention_days": 5)", same},
      {"trailing text", R"({"tick_retention_days": 5} x)", same},
      {"duplicate key", R"({"tick_allowlist": ["SOLUSDT"], "tick_retention_days": 5, "tick_retention_days": 6})", same},
      {"duplicate nested key", R"({"kline_retention": {"m1": 5, "m1": 6}})", same},
      {"negative", R"({"tick_retention_days": -1, "tick_allowlist": ["SOLUSDT"]})", same},
      {"out of range", R"({"tick_retention_days": 4294967296})", same},
      {"wrong type", R"({"auto_vision_ingest": 1})", same},
      {"wrong list element", R"({"tick_allowlist": ["A", 1]})", same},
      {"whitespace after", "{\"request_interval_ms\": 5}\n\t ", [](DataAdminSettings& s) { s.request_interval_ms = 5; }},
      {"bounds on read", R"({"tick_retention_days": 0, "vision_poll_hour_utc": 99})",
       [](DataAdminSettings& s) {
         s.tick_retention_days = 1;
         s.vision_poll_hour_utc = 23;
       }},
      {"nested defaults per key", R"({"kline_retention": {"h1": 5000}})",
       [](DataAdminSettings& s) { s.kline_retention.h1 = 3650; }},
      {"array form", R"([5, 3, false])",
       [](DataAdminSettings& s) {
         s.tick_retention_days = 5;
         s.vision_poll_hour_utc = 3;
         s.auto_vision_ingest = false;
       }},
      {"nested array form", R"({"kline_retention": [1, 2]})",
       [](DataAdminSettings& s) {
         s.kline_retention.m1 = 1;
         s.kline_retention.m5 = 2;
       }},
      {"too many elements", R"([5, 3, false, 24, false, [], true, true, 6, 100, 0, 0.001, 2, 0, [], 1])", same},
      {"empty allowlist stays empty", R"({"tick_allowlist": []})",
       [](DataAdminSettings& s) { s.tick_allowlist.clear(); }},
      {"floats", R"({"default_min_qty": -1, "default_min_ticksize": 0.5})",
       [](DataAdminSettings& s) { s.default_min_ticksize = 0.5f; }},
  };
  for (const Case& c : cases) {
    DataAdminSettings expected = defaults;
    c.expect(expected);
    EXPECT_EQ(load_text(c.text), expected) << c.name;
  }
  testing::TempDir dir;
  EXPECT_EQ(DataAdminSettings::load_from(dir.path() / "missing.json"), defaults);
  EXPECT_EQ(DataAdminSettings::load_from(dir.path()), defaults) << "a folder is unreadable";
}

TEST(DataAdminSettingsNormalize, NumericBounds) {
  DataAdminSettings high;
  high.tick_retention_days = 366;
  high.viewport_tick_max_hours = 169;
  high.kline_retention = {0, 3651, 3650, 1, 0, 9999};
  high.footprint_agg_max_hours = 0;
  high.footprint_agg_max_bars = 5000;
  high.max_concurrent_tick_jobs = 0;
  high.request_interval_ms = 5001;
  high.default_min_ticksize = std::numeric_limits<float>::quiet_NaN();
  high.default_min_qty = 0.0f;
  const DataAdminSettings n = high.normalized();
  EXPECT_EQ(n.tick_retention_days, 365u);
  EXPECT_EQ(n.viewport_tick_max_hours, 168u);
  EXPECT_EQ(n.kline_retention, (KlineRetentionDays{1, 3650, 3650, 1, 1, 3650}));
  EXPECT_EQ(n.footprint_agg_max_hours, 1u);
  EXPECT_EQ(n.footprint_agg_max_bars, 2000u);
  EXPECT_EQ(n.max_concurrent_tick_jobs, 1u);
  EXPECT_EQ(n.request_interval_ms, 5000u);
  EXPECT_EQ(n.default_min_ticksize, 0.0f);
  EXPECT_EQ(n.default_min_qty, 0.001f);

  DataAdminSettings low;
  low.footprint_agg_max_bars = 3;
  low.max_concurrent_tick_jobs = 9;
  EXPECT_EQ(low.normalized().footprint_agg_max_bars, 10u);
  EXPECT_EQ(low.normalized().max_concurrent_tick_jobs, 8u);
  EXPECT_EQ(DataAdminSettings{}.normalized(), DataAdminSettings{}) << "the defaults are within bounds";
}

TEST(DataAdminSettingsNormalize, AllowlistCleaning) {
  DataAdminSettings s;
  s.tick_allowlist = {" btc usdt ", "BTCUSDT", "", "  ", "ethusdt", std::string(41, 'A'), std::string(40, 'b'),
                      "\u3000sol\u00a0usdt\t", "Binance Linear:xrp-usdt"};
  EXPECT_EQ(s.normalized().tick_allowlist,
            (std::vector<std::string>{"BTCUSDT", "ETHUSDT", std::string(40, 'B'), "SOL\u00a0USDT",
                                      "BINANCELINEAR:XRP-USDT"}))
      << "outer Unicode white space trimmed, inner non-ASCII space kept";

  s.tick_allowlist.clear();
  for (int i = 0; i < 70; ++i) s.tick_allowlist.push_back("s" + std::to_string(i));
  const auto cleaned = s.normalized().tick_allowlist;
  ASSERT_EQ(cleaned.size(), 64u);
  EXPECT_EQ(cleaned.front(), "S0");
  EXPECT_EQ(cleaned.back(), "S63");
}

TEST(DataAdminSettingsWrite, ExactBytesAndRoundTrip) {
  testing::TempDir dir;
  ASSERT_TRUE(write_data_admin_settings(DataAdminSettings{}, dir.path() / "data"));
  EXPECT_EQ(testing::file_text(dir.path() / "data" / "data-admin.json"),
            "{\n"
            "  \"tick_retention_days\": 30,\n"
            "  \"vision_poll_hour_utc\": 7,\n"
            "  \"auto_vision_ingest\": true,\n"
            "  \"viewport_tick_max_hours\": 24,\n"
            "  \"auto_kline_backfill\": false,\n"
            "  \"kline_retention\": {\n"
            "    \"m1\": 30,\n"
            "    \"m5\": 60,\n"
            "    \"m15\": 90,\n"
            "    \"h1\": 180,\n"
            "    \"h4\": 365,\n"
            "    \"d1\": 730\n"
            "  },\n"
            "  \"purge_derived_on_tick_delete\": true,\n"
            "  \"footprint_cache_enabled\": true,\n"
            "  \"footprint_agg_max_hours\": 6,\n"
            "  \"footprint_agg_max_bars\": 100,\n"
            "  \"default_min_ticksize\": 0.0,\n"
            "  \"default_min_qty\": 0.001,\n"
            "  \"max_concurrent_tick_jobs\": 2,\n"
            "  \"request_interval_ms\": 0,\n"
            "  \"tick_allowlist\": [\n"
            "    \"BTCUSDT\",\n"
            "    \"ETHUSDT\"\n"
            "  ]\n"
            "}");

  // What is written is normalised first and reads back equal.
  DataAdminSettings s;
  s.tick_retention_days = 0;
  s.default_min_ticksize = 0.1f;
  s.tick_allowlist = {"sol usdt", "SOLUSDT"};
  ASSERT_TRUE(write_data_admin_settings(s, dir.path()));
  EXPECT_EQ(DataAdminSettings::load_from(dir.path() / "data-admin.json"), s.normalized());
  EXPECT_NE(testing::file_text(dir.path() / "data-admin.json").find("\"default_min_ticksize\": 0.1,"), std::string::npos);

  // The file of a data directory, created with it.
  EXPECT_EQ(data_admin_settings_path(dir.path() / "env"), dir.path() / "env" / "data-admin.json");
  ASSERT_TRUE(write_data_admin_settings(s, dir.path() / "env"));
  EXPECT_EQ(load_data_admin_settings(dir.path() / "env"), s.normalized());

  // A data directory that is a file: the I/O error is returned.
  std::ofstream(dir.path() / "plain") << "x";
  auto failed = write_data_admin_settings(s, dir.path() / "plain");
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().empty());
}

TEST(DataAdminSettingsAllowlist, SymbolAndExchangeKeys) {
  struct Case {
    std::vector<std::string> list;
    Ticker ticker;
    bool allowed;
  };
  const Ticker binance("BTCUSDT", Exchange::BinanceLinear);
  const Ticker bybit("BTCUSDT", Exchange::BybitLinear);
  const Ticker okx("BTC-USDT-SWAP", Exchange::OkexLinear);
  const Case cases[] = {
      {{"binance linear:btc-usdt"}, binance, true},
      {{"binance linear:btc-usdt"}, bybit, false},
      {{"btc/usdt"}, binance, true},
      {{"btc/usdt"}, bybit, true},
      {{"OKX Linear:BTC-USDT-SWAP"}, okx, true},
      {{"Okex Linear:BTC-USDT-SWAP"}, okx, false},
      {{"BTCUSDTSWAP"}, okx, true},
      {{"ETHUSDT", "BTCUSDT"}, bybit, true},
      {{"ETHUSDT"}, binance, false},
      {{"BTCUSDT:"}, binance, false},  // a colon makes it an exchange key
      {{}, binance, false},
  };
  for (const Case& c : cases) {
    DataAdminSettings s;
    s.tick_allowlist = c.list;
    EXPECT_EQ(s.tick_allowlisted(c.ticker), c.allowed)
        << ::testing::PrintToString(c.list) << " " << market::to_string(c.ticker.exchange()) << ":" << c.ticker.as_str();
  }
  EXPECT_EQ(normalize_symbol_key("Binance Linear:btc-usdt_1!"), "BINANCELINEAR:BTCUSDT1");
  DataAdminSettings cleared;
  cleared.tick_allowlist = {"", " "};
  EXPECT_FALSE(cleared.normalized().tick_allowlisted(binance)) << "an allowlist emptied by cleaning allows nothing";
}

TEST(DataAdminSettingsHelpers, SpansBudgetsAndDays) {
  EXPECT_EQ(span_ms_for_bars(Timeframe::M1, 0), 0u);
  EXPECT_EQ(span_ms_for_bars(Timeframe::M1, 1), 0u);
  EXPECT_EQ(span_ms_for_bars(Timeframe::M1, 3), 120'000u);
  EXPECT_EQ(span_ms_for_bars(Timeframe::D1, UINT64_MAX), UINT64_MAX);

  struct Budget {
    Timeframe tf;
    std::uint64_t configured, bars;
  };
  for (const Budget& b : {Budget{Timeframe::M1, 100, 300}, Budget{Timeframe::H12, 10, 10},
                          Budget{Timeframe::MS100, 1000, 2000}, Budget{Timeframe::M3, 0, 10},
                          Budget{Timeframe::S30, 100, 300}, Budget{Timeframe::H8, 100, 40},
                          Budget{Timeframe::H2, 100, 48}, Budget{Timeframe::M30, UINT64_MAX, 2000}}) {
    EXPECT_EQ(page_bar_budget(b.tf, b.configured), b.bars) << market::to_string(b.tf) << " " << b.configured;
  }

  EXPECT_EQ(retention_days_to_ms(0), retention_days_to_ms(1));
  EXPECT_EQ(retention_days_to_ms(2), 172'800'000u);
  EXPECT_EQ(retention_days_to_ms(UINT32_MAX), std::uint64_t{UINT32_MAX} * 86'400'000u);

  using namespace std::chrono;
  EXPECT_EQ(utc_day_bounds_ms(1970y / January / 1), (std::pair<std::uint64_t, std::uint64_t>{0, 86'399'999}));
  EXPECT_EQ(utc_day_bounds_ms(2024y / March / 2)->first, 1'709'337'600'000u);
  EXPECT_EQ(utc_day_bounds_ms(1969y / December / 31), std::nullopt);
  EXPECT_EQ(utc_day_bounds_ms(2023y / February / 29), std::nullopt);
}

}  // namespace
}  // namespace qv::app
