#include "market/persist_stream.hpp"

#include "base/json/json.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using namespace qv::market;
namespace json = qv::json;

const Ticker kBtc("BTCUSDT", Exchange::BinanceLinear);

TEST(PersistStreamKind, RoundTripsEveryCase) {
  const PersistDepth depth{kBtc, StreamTicksize::server_side(TickMultiplier{10}), PushFrequency::custom(Timeframe::MS100)};
  struct Case {
    PersistStreamKind kind;
    const char* text;
  };
  const Case cases[] = {
      {{PersistKline{kBtc, Timeframe::H8}}, R"({"Kline":{"ticker":"BinanceLinear:BTCUSDT","timeframe":"H8"}})"},
      {{depth},
       R"({"Depth":{"ticker":"BinanceLinear:BTCUSDT","depth_aggr":{"ServerSide":10},"push_freq":{"Custom":"MS100"}}})"},
      {{PersistTrades{Ticker("ETH-USDT", Exchange::OkexSpot)}}, R"({"Trades":{"ticker":"OKXSpot:ETH-USDT"}})"},
      {{PersistDepthAndTrades{{kBtc, StreamTicksize::client(), PushFrequency::server_default()}}},
       R"({"DepthAndTrades":{"ticker":"BinanceLinear:BTCUSDT","depth_aggr":"Client","push_freq":"ServerDefault"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::write(c.kind), c.text);
    auto back = json::read<PersistStreamKind>(c.text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, c.kind);
    auto from_value = json::read_value<PersistStreamKind>(nlohmann::json::parse(c.text));
    ASSERT_TRUE(from_value) << from_value.error().to_string();
    EXPECT_EQ(*from_value, c.kind);
    EXPECT_EQ(back->ticker(), c.kind.ticker());
  }
}

TEST(PersistStreamKind, RefusedForms) {
  const char* cases[] = {
      R"({"Trades": null})",
      R"("Trades")",
      R"("Kline")",
      R"({"trades":{"ticker":"BinanceLinear:BTCUSDT"}})",
      R"({"Depth":{"ticker":"BinanceLinear:BTCUSDT","depth_aggr":"ServerSide","push_freq":"ServerDefault"}})",
      R"({"Depth":{"ticker":"BinanceLinear:BTCUSDT","depth_aggr":{"ServerSide":70000},"push_freq":"ServerDefault"}})",
      R"({"Kline":{"ticker":"BinanceLinear:BTCUSDT"}})",
      R"({"Trades":{"ticker":"BinanceLinear:THIS_SYMBOL_IS_FAR_TOO_LONG_TO_BE_KEPT"}})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(json::read<PersistStreamKind>(text));
    EXPECT_FALSE(json::read_value<PersistStreamKind>(nlohmann::json::parse(text)));
  }
  EXPECT_EQ(json::read<PersistStreamKind>(R"({"Candle":{}})").error().message,
            "unknown variant `Candle`, expected one of `Kline`, `Depth`, `Trades`, `DepthAndTrades`");
}

TEST(PersistStreamKind, DepthDefaultsAndArrayForms) {
  const PersistStreamKind plain{PersistDepth{kBtc, StreamTicksize::client(), PushFrequency::server_default()}};
  const PersistStreamKind custom{PersistDepthAndTrades{
      {kBtc, StreamTicksize::server_side(TickMultiplier{10}), PushFrequency::custom(Timeframe::MS100)}}};
  struct Case {
    const char* text;
    std::optional<PersistStreamKind> expected;
  };
  const Case cases[] = {
      {R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT"}})", plain},
      {R"({"Depth": ["BinanceLinear:BTCUSDT"]})", plain},
      {R"({"Depth": ["BinanceLinear:BTCUSDT", {"Client": null}, {"ServerDefault": null}]})", plain},
      {R"({"DepthAndTrades": ["BinanceLinear:BTCUSDT", {"ServerSide": 10}, {"Custom": "MS100"}]})", custom},
      {R"({"DepthAndTrades": ["BinanceLinear:BTCUSDT", {"ServerSide": 10}, {"Custom": "MS100"}, 1]})", std::nullopt},
      {R"({"Depth": []})", std::nullopt},
      {R"({"Depth": {"depth_aggr": "Client"}})", std::nullopt},
      {R"({"Depth": {"ticker": "BinanceLinear:BTCUSDT", "push_freq": null}})", std::nullopt},
      {R"({"Kline": ["BinanceLinear:BTCUSDT", "M1"]})", std::nullopt},
      {R"({"Trades": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M1"}})", PersistStreamKind{PersistTrades{kBtc}}},
      {R"({"Kline": {"ticker": "BinanceLinear:BTCUSDT", "timeframe": "M1"}, "Trades": {"ticker": "BinanceLinear:BTCUSDT"}})",
       std::nullopt},
      {R"({"Trades": {"ticker": "BTCUSDT"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::read_value<PersistStreamKind>(nlohmann::json::parse(c.text));
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << (read ? "" : read.error().to_string());
    if (read) EXPECT_EQ(*read, *c.expected);
  }
  EXPECT_EQ(json::read_value<PersistStreamKind>(nlohmann::json::parse(R"({"Kline": {"timeframe": "M1"}})"))
                .error()
                .message,
            "missing field `ticker`");
}

TEST(PersistStreamKind, SmallRecordsAndEnumerations) {
  EXPECT_EQ(*json::read<TickerSortOption>(R"("VolumeDesc")"), TickerSortOption::VolumeDesc);
  EXPECT_EQ(static_cast<int>(TickerSortOption::VolumeDesc), 1);
  EXPECT_FALSE(json::read<TickerSortOption>(R"("volumedesc")"));
  EXPECT_EQ(*json::read<MarketKind>(R"({"InversePerps":null})"), MarketKind::InversePerps);
  EXPECT_EQ(*json::read<Venue>(R"(  "BitgetTradFi")"), Venue::BitgetTradFi);
  EXPECT_FALSE(json::read<Venue>(R"("OKX")"));
  EXPECT_FALSE(json::read<MarketKind>(R"("spot")"));

  EXPECT_EQ(*json::read<std::optional<Window>>("null"), std::nullopt);
  auto w = json::read<std::optional<Window>>(R"({"width":1280,"height":800.5,"pos_x":-10,"pos_y":0})");
  ASSERT_TRUE(w && *w);
  EXPECT_EQ(**w, (Window{1280, 800.5f, -10, 0}));
  EXPECT_EQ(json::write(Window{1280, 800.5f, -10, 0}), R"({"width":1280.0,"height":800.5,"pos_x":-10.0,"pos_y":0.0})");

  // Depth settings also read from parsed values.
  EXPECT_EQ(*json::read_value<StreamTicksize>(nlohmann::json::parse(R"({"ServerSide":10})")),
            StreamTicksize::server_side(TickMultiplier{10}));
  EXPECT_EQ(*json::read_value<StreamTicksize>(nlohmann::json("Client")), StreamTicksize::client());
}

// A window whose geometry is not finite still writes a text that reads back.
TEST(PersistStreamKind, WindowGeometryAlwaysReadsBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Window broken{nan, std::numeric_limits<float>::infinity(), 3, nan};
  EXPECT_EQ(json::write(broken), R"({"width":0.0,"height":0.0,"pos_x":3.0,"pos_y":0.0})");
  EXPECT_EQ(*json::read<Window>(json::write(broken)), (Window{0, 0, 3, 0}));
  EXPECT_EQ(broken, broken) << "NaN equals NaN: an unchanged window is no change";
  // Null (a value lost by an earlier writer) reads as 0; the array form needs all four.
  EXPECT_EQ(*json::read_value<Window>(nlohmann::json::parse("[null, 600, 1, 2]")), (Window{0, 600, 1, 2}));
  for (const char* text : {"[800, 600, 1]", R"({"width": 800, "height": 600, "pos_x": 1})", R"({"width": 1e39, "height": 1, "pos_x": 1, "pos_y": 1})"}) {
    auto t = json::read<Window>(text);
    auto v = json::read_value<Window>(nlohmann::json::parse(text));
    ASSERT_FALSE(t) << text;
    ASSERT_FALSE(v) << text;
    EXPECT_EQ(t.error().message, v.error().message);
  }
  EXPECT_EQ(json::read<Window>("[800, 600, 1]").error().message, "invalid length 3, expected struct Window with 4 elements");
  EXPECT_EQ(json::read<Window>(R"({"width": 800, "height": 600, "pos_x": 1})").error().message, "missing field `pos_y`");
}

}  // namespace
