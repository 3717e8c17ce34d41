#include "market/instrument_lists.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value.hpp"
#include "testing/record_golden.hpp"

namespace qv::market {
namespace {

template <class Entry>
std::string compact(void (*write)(json::Writer&, std::span<const Entry>), const std::vector<Entry>& list) {
  std::string out;
  json::TextWriter w(json::StringSink{&out}, json::Style::Compact);
  write(w, list);
  w.finish();
  return out;
}

std::string metadata_text(const std::vector<InstrumentListEntry>& list) {
  return compact(&instrument_list_to_json, list);
}
std::string stats_text(const std::vector<MarketStatsEntry>& list) { return compact(&market_stats_list_to_json, list); }

TickerInfo crypto(Ticker t) { return TickerInfo{t, Power10{-2}, Power10{-3}, {}, InstrumentClass::crypto(), {}, {}, {}, {}}; }

const Ticker kBtc{"BTCUSDT", Exchange::BinanceLinear};

TEST(InstrumentLists, ExactForms) {
  EXPECT_EQ(metadata_text({}), "[]");
  EXPECT_EQ(instrument_list_json_len(0, {}), 2u);
  EXPECT_EQ(stats_text({}), "[]");
  EXPECT_EQ(market_stats_list_json_len(0, {}), 2u);

  // Every key is written; absent optionals as null; an empty category.
  EXPECT_EQ(metadata_text({{crypto(kBtc), ""}}),
            R"([[{"ticker":"BinanceLinear:BTCUSDT","min_ticksize":0.01,"min_qty":0.001,"contract_size":null,)"
            R"("instrument_class":"Crypto","instrument_tags":0,"listed_at_ms":null,"venue_market_id":null,)"
            R"("lighter_perpetual_rules":null},""]])");

  TickerInfo full = crypto(Ticker::with_display("BTC-PERP", Exchange::OkexLinear, "BTC-USDT-SWAP"));
  full.contract_size = Power10{1};
  full.instrument_class = InstrumentClass::tradfi(TradFiKind::Stocks);
  full.instrument_tags = InstrumentTags{513};
  full.listed_at_ms = 1'700'000'000'000;
  full.venue_market_id = 42;
  full.lighter_perpetual_rules = LighterPerpetualRules{2, 4, {25, 4}, {0, 0}, {2, 4}, 500, 300, 200, 100, 7, 9};
  const std::string text = metadata_text({{full, "美股 \"US\""}, {crypto(kBtc), "majors"}});
  EXPECT_NE(text.find(R"("instrument_class":{"TradFi":"Stocks"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("min_base_amount":{"units":25,"scale":4})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("contract_size":10.0,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(},"美股 \"US\""],[{)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("ticker":"OKXLinear:BTC-PERP|BTC-USDT-SWAP")"), std::string::npos) << text;

  EXPECT_EQ(stats_text({{kBtc, 64000.5, 0.62f, 1234.5}}), R"([["BinanceLinear:BTCUSDT",64000.5,0.62,1234.5]])");
}

TEST(InstrumentLists, Golden) {
  TickerInfo full = crypto(Ticker::with_display("BTC-PERP", Exchange::OkexLinear, "BTC-USDT-SWAP"));
  full.min_ticksize = Power10{-1};
  full.contract_size = Power10{-2};
  full.instrument_class = InstrumentClass::tradfi(TradFiKind::Etf);
  full.instrument_tags = InstrumentTags{InstrumentTags::kMajor | InstrumentTags::kLayer1};
  full.listed_at_ms = 1'700'000'000'000;
  full.venue_market_id = 7;
  full.lighter_perpetual_rules = LighterPerpetualRules{2, 4, {5, 3}, {0, 4}, {2, 4}, 500, 300, 200, 100, 1'700'000'000'123, 3};
  const std::vector<InstrumentListEntry> metadata{{crypto(kBtc), "majors"}, {full, "ETF \"指数\""}};
  testing::expect_golden(metadata, "market/testdata/metadata_list");
  const std::vector<MarketStatsEntry> stats{{kBtc, 64000.12345678901, -2.35f, 1.5e9},
                                            {Ticker{"ETHUSDT", Exchange::BinanceSpot}, 0.0, 0.0f, 0.0}};
  testing::expect_golden(stats, "market/testdata/stats_list");
}

// A non-finite number never makes the list unreadable: it is written as a
// number and the element keeps its four entries.
TEST(InstrumentLists, NonFiniteStatsStayReadable) {
  const std::vector<MarketStatsEntry> list{
      {kBtc, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0}};
  const std::string text = stats_text(list);
  EXPECT_EQ(text, R"([["BinanceLinear:BTCUSDT",0.0,3.4028235e+38,-0.0]])");
  auto back = json::read<std::vector<MarketStatsEntry>>(text);
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  EXPECT_EQ(back->size(), 1u);
}

TEST(InstrumentLists, CountsSaturate) {
  const std::vector<MarketStatsEntry> list{{kBtc, 1, 1, 1}};
  EXPECT_EQ(market_stats_list_json_len(std::numeric_limits<std::uint64_t>::max() - 3, list),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(market_stats_list_json_len(100, list), 100 + stats_text(list).size());
}

std::string random_text(std::mt19937& rng) {
  static constexpr std::string_view kAlphabet[] = {"a", "Z", "\"", "\\", "\n", "\x01", "\x1f", "\x7f", "币", "é", " "};
  std::string s;
  for (int n = std::uniform_int_distribution<int>(0, 8)(rng); n > 0; --n) {
    s += kAlphabet[std::uniform_int_distribution<std::size_t>(0, std::size(kAlphabet) - 1)(rng)];
  }
  return s;
}

double random_double(std::mt19937& rng) {
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return -std::numeric_limits<double>::infinity();
    case 2: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), std::uniform_int_distribution<int>(-1074, 1023)(rng));
    default: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
  }
}

// For any list the counter gives the writer's byte count; the text is JSON.
TEST(InstrumentLists, CountEqualsCompactLengthOnRandomLists) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 300; ++round) {
    std::vector<InstrumentListEntry> metadata;
    std::vector<MarketStatsEntry> stats;
    for (int n = std::uniform_int_distribution<int>(0, 6)(rng); n > 0; --n) {
      TickerInfo info = crypto(rng() % 2 ? kBtc : Ticker::with_display("BTC-PERP", Exchange::OkexLinear, "BTC-USDT"));
      info.min_ticksize = Power10{static_cast<std::int8_t>(std::uniform_int_distribution<int>(-46, 39)(rng))};
      info.min_qty = Power10{static_cast<std::int8_t>(std::uniform_int_distribution<int>(-46, 39)(rng))};
      if (rng() % 2) info.contract_size = Power10{static_cast<std::int8_t>(rng() % 90 - 45)};
      if (rng() % 2) info.listed_at_ms = static_cast<std::int64_t>(rng());
      if (rng() % 2) info.venue_market_id = rng();
      if (rng() % 2) info.instrument_class = InstrumentClass::tradfi(static_cast<TradFiKind>(rng() % 6));
      if (rng() % 2) {
        info.lighter_perpetual_rules = LighterPerpetualRules{
            1, 2, {rng(), 3}, {0, 0}, {~0ull, 255}, rng(), 0, 1, 2, -static_cast<std::int64_t>(rng()), 3};
      }
      metadata.push_back({info, random_text(rng)});
      stats.push_back({kBtc, random_double(rng), static_cast<float>(random_double(rng)), random_double(rng)});
    }
    const std::string m = metadata_text(metadata);
    const std::string s = stats_text(stats);
    ASSERT_EQ(instrument_list_json_len(0, metadata), m.size()) << m;
    ASSERT_EQ(market_stats_list_json_len(0, stats), s.size()) << s;
    ASSERT_FALSE(nlohmann::json::parse(m, nullptr, false).is_discarded()) << m;
    ASSERT_FALSE(nlohmann::json::parse(s, nullptr, false).is_discarded()) << s;
    ASSERT_TRUE(json::read<std::vector<MarketStatsEntry>>(s).has_value()) << s;
  }
}

}  // namespace
}  // namespace qv::market
