#include "market/signal.hpp"

#include "base/json/json.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qv::market;
namespace json = qv::json;

bool same(const OrderFlowSignal& a, const OrderFlowSignal& b) {
  return a.kind == b.kind && a.ticker == b.ticker && a.ticker.display_str() == b.ticker.display_str() &&
         a.time_ms == b.time_ms && a.price == b.price && a.direction == b.direction && a.notional == b.notional &&
         a.quantity == b.quantity && a.threshold_unit == b.threshold_unit && a.event_count == b.event_count &&
         a.severity == b.severity && a.evidence == b.evidence;
}

const OrderFlowSignal kSignal{OrderFlowSignalKind::LiquidationCluster,
                              Ticker("BTCUSDT", Exchange::BybitLinear),
                              1700000000123,
                              65000.5,
                              SignalDirection::Sell,
                              1.25e6,
                              19.23,
                              ThresholdUnit::Coin,
                              42,
                              2.5,
                              "3 liquidations in 2s \"big\""};

TEST(OrderFlowSignal, WritesEveryKeyInOrderAndReadsBack) {
  std::string text = json::write(kSignal);
  EXPECT_EQ(text,
            R"({"kind":"liquidation_cluster","ticker":"BybitLinear:BTCUSDT","time_ms":1700000000123,)"
            R"("price":65000.5,"direction":"sell","notional":1250000.0,"quantity":19.23,"threshold_unit":"coin",)"
            R"("event_count":42,"severity":2.5,"evidence":"3 liquidations in 2s \"big\""})");
  auto back = json::read<OrderFlowSignal>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(same(*back, kSignal));
  auto from_value = json::read_value<OrderFlowSignal>(nlohmann::json::parse(text));
  ASSERT_TRUE(from_value);
  EXPECT_TRUE(same(*from_value, kSignal));

  // The array form, and a list of signals.
  auto list = json::read<std::vector<OrderFlowSignal>>(
      R"([["large_trade","BinanceLinear:BTCUSDT",1,65000,"buy",650,0.01,"usd",1,1,""],)" + text + "]");
  ASSERT_TRUE(list) << list.error().to_string();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].ticker, Ticker("BTCUSDT", Exchange::BinanceLinear));
  EXPECT_EQ((*list)[0].price, 65000.0);
  EXPECT_TRUE(same((*list)[1], kSignal));
}

TEST(OrderFlowSignal, ReadingRules) {
  const std::string base =
      R"("kind":"large_trade","ticker":"BinanceLinear:ETHUSDT","time_ms":5,"price":65000,"direction":"buy",)"
      R"("notional":10,"event_count":1,"severity":0.5,"evidence":"e")";
  // Absent quantity and threshold unit default; an integer price is a float.
  auto r = json::read<OrderFlowSignal>("{" + base + "}");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->quantity, 0.0);
  EXPECT_EQ(r->threshold_unit, ThresholdUnit::Usd);
  EXPECT_EQ(r->price, 65000.0);
  // Unknown keys are skipped.
  EXPECT_TRUE(json::read<OrderFlowSignal>(R"({"note":{"x":[1]},)" + base + "}"));

  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"direction":"Sell",)" + base.substr(base.find("\"notional")) + "}",
       "unknown variant `Sell`, expected `buy` or `sell`"},
      {"{" + base + R"(,"price":1})", "duplicate field `price`"},
      {R"({"event_count":5000000000})", "invalid value: integer `5000000000`, expected u32"},
      {R"({"time_ms":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"time_ms":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"kind":"large_trade","price":null})", "invalid type: null, expected f64"},
      {R"({"kind":"large_trade"})", "missing field `ticker`"},
      {R"(["large_trade","BinanceLinear:BTCUSDT",1,1,"buy",1,1,"usd",1,1])",
       "invalid length 10, expected struct OrderFlowSignal with 11 elements"},
      {R"([{"kind":"large_trade"}])", "missing field `ticker`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto bad = json::read<OrderFlowSignal>(c.text);
    if (c.text.front() == '[' && c.text[1] == '{') {
      auto list = json::read<std::vector<OrderFlowSignal>>(c.text);
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error().message, c.error);
      continue;
    }
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, c.error);
  }
}

}  // namespace
