#include "market/exchange.hpp"

#include "base/json/json.hpp"
#include "testing/enum_texts.hpp"

#include <gtest/gtest.h>

namespace qv::market {
namespace {

TEST(Exchange, EveryDisplayTextAndCompactIdParsesBack) {
  for (Exchange e : kAllExchanges) {
    EXPECT_EQ(exchange_from_str(to_string(e)), e) << to_string(e);
    EXPECT_EQ(exchange_from_str(compact_id(e)), e) << compact_id(e);
    EXPECT_EQ(json::read<Exchange>(json::write(e)), e);
    std::string compact(to_string(e));
    std::erase(compact, ' ');
    EXPECT_EQ(compact_id(e), compact);
    EXPECT_EQ(exchange_display_string(e), compact);
  }
  EXPECT_EQ(json::write(Exchange::OkexLinear), "\"OkexLinear\"");
  EXPECT_EQ(to_string(Exchange::BitgetTradFi), "Bitget CFD Spot");
  EXPECT_EQ(fmt::format("{}", Exchange::MexcInverse), "MEXC Inverse");
  EXPECT_EQ(json::write(Venue::Okex), "\"Okex\"");
}

TEST(Exchange, ParsesAcceptedForms) {
  struct Case {
    std::string_view text;
    Exchange want;
  };
  const Case cases[] = {
      {"Binance Linear", Exchange::BinanceLinear},   {"binance   linear", Exchange::BinanceLinear},
      {"BinanceLinear", Exchange::BinanceLinear},    {" Binance Linear ", Exchange::BinanceLinear},
      {"OKX Spot", Exchange::OkexSpot},              {"okex spot", Exchange::OkexSpot},
      {"OKXSpot", Exchange::OkexSpot},               {"OkexSpot", Exchange::OkexSpot},
      {"MEXCInverse", Exchange::MexcInverse},        {"Bitget CFD Spot", Exchange::BitgetTradFi},
      {"bitget_cfd spot", Exchange::BitgetTradFi},   {"BitgetTradFi Spot", Exchange::BitgetTradFi},
      {"BitgetCFDSpot", Exchange::BitgetTradFi},     {"lighter\tSPOT", Exchange::LighterSpot},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exchange_from_str(c.text), c.want) << c.text;
  }
}

TEST(Exchange, RefusedTextsKeepTheInput) {
  const std::string_view refused[] = {"BitgetTradFi", "Hyperliquid Inverse", "HyperliquidInverse",
                                      "Binance",      "binancelinear",       "Bitget CFD Linear",
                                      "",             "Lighter Inverse"};
  for (auto text : refused) {
    auto r = exchange_from_str(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), fmt::format("Unknown exchange: {}", text));
  }
  EXPECT_EQ(exchange_from_parts("Binance").error(), "Invalid exchange: Binance");
  EXPECT_EQ(exchange_from_parts("Foo Spot").error(), "Invalid exchange: Foo Spot");
  EXPECT_EQ(venue_from_str(" okx").error(), "Invalid venue:  okx");
  EXPECT_EQ(venue_from_str("BITGET-TRADFI"), Venue::BitgetTradFi);
  EXPECT_EQ(market_kind_from_str("LinearPerps").error(), "Invalid market kind: LinearPerps");
  EXPECT_EQ(market_kind_from_str("INVERSE"), MarketKind::InversePerps);
  EXPECT_EQ(json::read<Exchange>("\"OKXLinear\"").error().message,
            "unknown variant `OKXLinear`, expected one of `BinanceLinear`, `BinanceInverse`, `BinanceSpot`, "
            "`BybitLinear`, `BybitInverse`, `BybitSpot`, `HyperliquidLinear`, `HyperliquidSpot`, `LighterLinear`, "
            "`LighterSpot`, `OkexLinear`, `OkexInverse`, `OkexSpot`, `MexcLinear`, `MexcInverse`, `MexcSpot`, "
            "`BitgetTradFi`");
}

TEST(Exchange, ComponentsAndAdapters) {
  EXPECT_EQ(venue(Exchange::OkexInverse), Venue::Okex);
  EXPECT_EQ(market_kind(Exchange::BitgetTradFi), MarketKind::Spot);
  EXPECT_EQ(debug_name(MarketKind::LinearPerps), "LinearPerps");
  EXPECT_EQ(display_name(Venue::BitgetTradFi), "Bitget CFD");
  EXPECT_TRUE(has_adapter(Exchange::OkexSpot));
  EXPECT_FALSE(has_adapter(Exchange::MexcLinear));
  EXPECT_FALSE(has_adapter(Exchange::BitgetTradFi));
}

TEST(Exchange, MarketKindTexts) {
  testing::expect_enum_texts<MarketKind>({"Spot", "LinearPerps", "InversePerps"});
  testing::expect_fails<MarketKind>(R"("spot")",
                                    "unknown variant `spot`, expected one of `Spot`, `LinearPerps`, `InversePerps`");
}

}  // namespace
}  // namespace qv::market
