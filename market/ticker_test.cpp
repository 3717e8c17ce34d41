#include "market/ticker.hpp"

#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "testing/panic_text.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unordered_set>

namespace qv::market {
namespace {

using qv::testing::panic_text;

TEST(Ticker, ConstructorLimitsInOrder) {
  const std::string s28(28, 'A');
  const std::string s29(29, 'A');
  EXPECT_EQ(Ticker(s28, Exchange::BinanceLinear).as_str(), s28);
  struct Case {
    std::string symbol;
    std::optional<std::string> display;
    std::string want;
  };
  const Case cases[] = {
      {s29, std::nullopt, "Ticker too long"},
      {"A|B", std::nullopt, "Ticker cannot contain '|'"},
      {std::string(28, 'A') + "|", std::nullopt, "Ticker too long"},
      {"BTC", "BTC\xc3\xa9", "Display symbol must be ASCII"},
      {"BTC", s29, "Display symbol too long"},
      {"BTC", "A|B", "Display symbol cannot contain '|'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panic_text([&] { Ticker::with_display(c.symbol, Exchange::BybitSpot, c.display); }), c.want);
    auto r = Ticker::create(c.symbol, Exchange::BybitSpot, c.display);
    ASSERT_FALSE(r);
    EXPECT_EQ(to_string(r.error()), c.want);
  }
}

TEST(Ticker, IdentityIgnoresDisplaySymbol) {
  auto a = Ticker::with_display("XYZ", Exchange::HyperliquidLinear, "ABC");
  Ticker b("XYZ", Exchange::HyperliquidLinear);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<Ticker>{}(a), std::hash<Ticker>{}(b));
  EXPECT_NE(a, Ticker("XYZ", Exchange::HyperliquidSpot));
  std::unordered_set<Ticker> set{a};
  EXPECT_TRUE(set.contains(b));
  EXPECT_EQ(a.display_str(), "ABC");
  EXPECT_EQ(b.display_str(), "XYZ");
  EXPECT_TRUE(Ticker::with_display("X", Exchange::BinanceSpot, "").has_display());
}

TEST(Ticker, TextAndDebugForms) {
  EXPECT_EQ(Ticker("BTCUSDT", Exchange::BinanceLinear).serialize(), "BinanceLinear:BTCUSDT");
  EXPECT_EQ(Ticker("BTC-USDT-SWAP", Exchange::OkexLinear).serialize(), "OKXLinear:BTC-USDT-SWAP");
  EXPECT_EQ(Ticker::with_display("XYZ", Exchange::HyperliquidLinear, "ABC").serialize(), "HyperliquidLinear:XYZ|ABC");
  EXPECT_EQ(Ticker("BTCUSDT", Exchange::BinanceLinear).debug_string(), "Ticker(BinanceLinear:BTCUSDT, LinearPerps)");
  EXPECT_EQ(Ticker::with_display("BTC-USDT-SWAP", Exchange::OkexLinear, "BTC-PERP").debug_string(),
            "Ticker(OKXLinear:BTC-PERP[BTC-USDT-SWAP], LinearPerps)");
  EXPECT_EQ(Ticker::with_display("ETH", Exchange::BybitSpot, "ETH").debug_string(), "Ticker(BybitSpot:ETH, Spot)");
  EXPECT_EQ(fmt::format("{}", Ticker::with_display("XYZ", Exchange::HyperliquidLinear, "ABC")), "XYZ");
}

TEST(Ticker, JsonRoundTripsAndOldRecord) {
  for (std::string_view text : {"\"BinanceLinear:BTCUSDT\"", "\"OKXLinear:BTC-USDT-SWAP|BTC-PERP\""}) {
    auto t = json::read<Ticker>(text);
    ASSERT_TRUE(t) << t.error().to_string();
    EXPECT_EQ(json::write(*t), text);
  }
  auto okx = json::read<Ticker>("\"OKX Linear:BTC-USDT-SWAP|BTC-PERP\"");
  ASSERT_TRUE(okx);
  EXPECT_EQ(okx->exchange(), Exchange::OkexLinear);
  EXPECT_EQ(okx->display_str(), "BTC-PERP");

  auto old = json::read<Ticker>(R"({"len": 3, "exchange": "BinanceLinear", "data": [51339, 0]})");
  ASSERT_TRUE(old) << old.error().to_string();
  EXPECT_EQ(*old, Ticker("BYC", Exchange::BinanceLinear));
  EXPECT_FALSE(old->has_display());
  // Character 10 sits in the second word; '_' is code 36.
  auto two_words = json::read<Ticker>(R"({"data": [0, 36], "len": 11, "exchange": "OKXSpot"})");
  ASSERT_TRUE(two_words);
  EXPECT_EQ(two_words->as_str(), "0000000000_");
  EXPECT_EQ(two_words->exchange(), Exchange::OkexSpot);

  // The same reader over parsed values.
  auto from_value = json::read_value<Ticker>(nlohmann::json::parse(R"({"data":[51339,0],"len":3,"exchange":"Bybit Spot"})"));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(*from_value, Ticker("BYC", Exchange::BybitSpot));
}

TEST(Ticker, ReadErrors) {
  struct Case {
    std::string_view json;
    std::string want;
  };
  const Case cases[] = {
      {"\"BTCUSDT\"", "expected \"Exchange:Symbol\""},
      {"\"Kraken:BTCUSDT\"", "Unknown exchange: Kraken"},
      {"\"BinanceLinear:AAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"", "Ticker too long"},
      {"\"BinanceLinear:BTC|\xc3\xa9\"", "Display symbol must be ASCII"},
      {"\"BinanceLinear:A|B|C\"", "Display symbol cannot contain '|'"},
      {R"({"data":[0,0],"len":21,"exchange":"BinanceLinear"})", "old Ticker.len > 20"},
      {R"({"data":[40,0],"len":1,"exchange":"BinanceLinear"})", "invalid old char code 40"},
      {R"({"data":[1,0],"len":1,"exchange":"Nowhere"})", "Unknown exchange: Nowhere"},
      {"42", "data did not match any variant of untagged enum TickerDe"},
      {R"({"data":[1,0],"len":1})", "data did not match any variant of untagged enum TickerDe"},
  };
  for (const auto& c : cases) {
    auto r = json::read<Ticker>(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().message, c.want) << c.json;
  }
}

TEST(Ticker, ParseAndStripPrefix) {
  struct Case {
    std::string_view text;
    Exchange exchange;
    std::string_view symbol;
  };
  const Case cases[] = {
      {"BTCUSDT", Exchange::BinanceLinear, "BTCUSDT"},
      {"OKXSpot:BTC-USDT", Exchange::OkexSpot, "BTC-USDT"},
      {"FOO:BAR", Exchange::BinanceLinear, "BAR"},
      {"BybitLinear:OKXSpot:ETH-USDT", Exchange::OkexSpot, "ETH-USDT"},
      {"BybitLinear:X:Y", Exchange::BybitLinear, "Y"},
      {"BybitLinear:ETH:", Exchange::BybitLinear, "ETH:"},
  };
  for (const auto& c : cases) {
    auto t = Ticker::parse(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->exchange(), c.exchange) << c.text;
    EXPECT_EQ(t->as_str(), c.symbol) << c.text;
  }
  EXPECT_EQ(Ticker::parse(std::string(40, 'X')).error(), TickerError::TooLong);
  EXPECT_EQ(Ticker::parse("BybitSpot:A|B").error(), TickerError::ContainsBar);

  auto kept = Ticker::with_display("OKXSpot:BTC-USDT", Exchange::BinanceSpot, "BTC").strip_exchange_prefix();
  EXPECT_EQ(kept.exchange(), Exchange::OkexSpot);
  EXPECT_EQ(kept.as_str(), "BTC-USDT");
  EXPECT_EQ(kept.display_str(), "BTC");
  Ticker colon_last("ETH:", Exchange::BybitSpot);
  EXPECT_EQ(colon_last.strip_exchange_prefix().as_str(), "ETH:");
}

TEST(ExchangeTicker, Reads) {
  auto et = json::read<ExchangeTicker>("\"OKXSpot:BTC-USDT\"");
  ASSERT_TRUE(et);
  EXPECT_EQ(et->exchange, Exchange::OkexSpot);
  EXPECT_EQ(et->ticker, Ticker("BTC-USDT", Exchange::OkexSpot));
  EXPECT_EQ(json::read<ExchangeTicker>("\"OKXSpot:BTC:USDT\"").error().message,
            "Invalid ExchangeTicker format: expected 'Exchange:Ticker', got 'OKXSpot:BTC:USDT'");
  EXPECT_EQ(json::read<ExchangeTicker>("\"Nope:BTC\"").error().message, "Unknown exchange: Nope");
  EXPECT_EQ(json::read<ExchangeTicker>("7").error().message,
            "invalid type: integer `7`, expected a string");
}

}  // namespace
}  // namespace qv::market
