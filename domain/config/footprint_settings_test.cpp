#include "domain/config/footprint_settings.hpp"

#include <gtest/gtest.h>

#include "base/json/value.hpp"

namespace qv::domain {
namespace {

using market::Timeframe;

TEST(FootprintEnums, NamesAndStructVariants) {
  EXPECT_EQ(json::read<FootprintValueDisplay>("\"Hidden\"").value(), FootprintValueDisplay::Hidden);
  EXPECT_FALSE(json::read<FootprintValueDisplay>("\"hidden\"").has_value());

  auto empty_npoc = json::read<FootprintStudy>(R"({"NPoC":{}})");
  ASSERT_FALSE(empty_npoc.has_value());
  EXPECT_NE(empty_npoc.error().to_string().find("missing field `lookback`"), std::string::npos);

  auto imbalance = json::read<FootprintStudy>(R"({"Imbalance":{"threshold":300,"ignore_zeros":true}})");
  ASSERT_TRUE(imbalance.has_value());
  EXPECT_EQ(std::get<study::Imbalance>(*imbalance), (study::Imbalance{300, std::nullopt, true}));
  EXPECT_EQ(json::write(*imbalance), R"({"Imbalance":{"threshold":300,"color_scale":null,"ignore_zeros":true}})");

  EXPECT_FALSE(json::read<FootprintScalingKind>("\"Hybrid\"").has_value());
  auto hybrid = json::read<FootprintScalingKind>(R"({"Hybrid":{"weight":0.25}})");
  ASSERT_TRUE(hybrid.has_value());
  EXPECT_EQ(std::get<scaling::Hybrid>(*hybrid).weight, 0.25f);
  EXPECT_EQ(json::write(FootprintScalingKind{scaling::Datapoint{}}), "\"Datapoint\"");
}

TEST(FootprintSettings, EmptyObjectIsTheDefaultAndDefaultsRoundTrip) {
  const FootprintSettings defaults;
  EXPECT_EQ(json::read<FootprintSettings>("{}").value(), defaults);
  const std::string text = json::write(defaults);
  EXPECT_EQ(json::read<FootprintSettings>(text).value(), defaults);
  EXPECT_NE(text.find(R"("price_percent":0.0045,)"), std::string::npos);
  EXPECT_NE(text.find(R"("buy_color":[27,94,32])"), std::string::npos);
  // The same from a parsed value.
  EXPECT_EQ(json::read_value<FootprintSettings>(nlohmann::json::parse(text)).value(), defaults);
  EXPECT_EQ(defaults.display.mode, FootprintTextMode::Delta);
  EXPECT_EQ(defaults.display.text, FootprintTextMode::BidAsk);
}

TEST(FootprintSettings, PartialRecordsKeepOtherDefaults) {
  auto s = json::read<FootprintSettings>(
      R"({"imbalance":{"ratio":2},"row_scaling":{"price_percent":1,"row_size":"Tick"},"value_area":{"percentage":250},"zzz":1})");
  ASSERT_TRUE(s.has_value()) << s.error().to_string();
  EXPECT_EQ(s->imbalance.ratio, 2.0f);
  EXPECT_FALSE(s->imbalance.buy_color.has_value());  // absent key: none, unlike the default record
  EXPECT_FALSE(s->imbalance.sell_color.has_value());
  EXPECT_EQ(s->imbalance.highlight_color, (Rgba{183, 28, 28, 255}));
  EXPECT_EQ(s->row_scaling.price_percent, 1.0f);
  EXPECT_EQ(s->row_scaling.row_size, FootprintRowSize::Tick);
  EXPECT_EQ(s->row_scaling.ticks_per_row, 25u);
  EXPECT_EQ(s->value_area.percentage, 250);  // not range-checked
  EXPECT_NE(json::write(s->imbalance).find(R"("buy_color":null,"sell_color":null)"), std::string::npos);
}

TEST(FootprintSettings, ReaderErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"poc":{"show":true,"show":false}})", "duplicate field `show`"},
      {R"({"poc":{"line_width":"2"}})", "invalid type"},
      {R"({"colors":{"grid_color":[1,2]}})", "invalid length"},
      {R"({"display":{"values":"Never"}})", "unknown variant `Never`"},
  };
  for (auto [text, needle] : cases) {
    auto s = json::read<FootprintSettings>(text);
    ASSERT_FALSE(s.has_value()) << text;
    EXPECT_NE(s.error().to_string().find(needle), std::string::npos) << s.error().to_string();
  }
}

TEST(KlineChartKind, FootprintVariant) {
  auto kind = json::read<KlineChartKind>(R"({"Footprint":{"clusters":"BidAsk","studies":[]}})");
  ASSERT_TRUE(kind.has_value());
  const auto& fp = std::get<FootprintKind>(*kind);
  EXPECT_EQ(fp.scaling, ClusterScaling{scaling::VisibleRange{}});
  EXPECT_EQ(fp.settings, FootprintSettings{});
  EXPECT_EQ(json::read<KlineChartKind>("\"Candles\"").value(), KlineChartKind{Candles{}});
  auto missing = json::read<KlineChartKind>(R"({"Footprint":{"clusters":"Table"}})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().to_string().find("missing field `studies`"), std::string::npos);
  const std::string text = json::write(*kind);
  EXPECT_TRUE(text.starts_with(R"({"Footprint":{"clusters":"BidAsk","scaling":"VisibleRange","studies":[],"settings":{)"));
  EXPECT_EQ(json::read<KlineChartKind>(text).value(), *kind);
  EXPECT_EQ(json::write(kline::Config{}), R"({"data_labels_always_visible":false,"show_footprint_summary":false})");
}

TEST(FootprintRowStep, Table) {
  auto rs = [](FootprintRowSize size, std::uint32_t ticks = 25) {
    FootprintRowScaling r;
    r.row_size = size;
    r.ticks_per_row = ticks;
    return r;
  };
  struct Case {
    FootprintRowScaling rs;
    double price, tick;
    Timeframe tf;
    bool btc;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {rs(FootprintRowSize::Auto), 2000, 0.01, Timeframe::M5, false, 9},
      {rs(FootprintRowSize::Auto), 0, 0.01, Timeframe::M5, false, 25},
      {rs(FootprintRowSize::Auto, 0), 0, 0.01, Timeframe::M5, false, 1},
      {rs(FootprintRowSize::Auto), 1e300, 1e-300, Timeframe::M5, false, UINT32_MAX},
      {rs(FootprintRowSize::Auto), 1, 1, Timeframe::M5, false, 1},  // rounds to 0, raised to 1
      {rs(FootprintRowSize::Tick), 2000, 0.01, Timeframe::M5, false, 1},
      {rs(FootprintRowSize::Custom, 0), 2000, 0.01, Timeframe::M5, false, 1},
      {rs(FootprintRowSize::Atr, 40), 2000, 0.01, Timeframe::M5, false, 40},
      {rs(FootprintRowSize::Auto), 60000, 0.1, Timeframe::H2, true, 10},
      {rs(FootprintRowSize::Auto), 60000, 0.1, Timeframe::M5, true, 2},
      {rs(FootprintRowSize::Auto), 60000, 0.1, Timeframe::H1, true, 5},
      {rs(FootprintRowSize::Auto), 60000, 0.1, Timeframe::D1, true, 25},
      {rs(FootprintRowSize::Custom, 15), 60000, 0.1, Timeframe::M5, true, 1},
      {rs(FootprintRowSize::Custom, 0), 60000, 0.1, Timeframe::M5, true, 1},
      {rs(FootprintRowSize::Atr, 300), 60000, 0.1, Timeframe::M5, true, 30},
      {rs(FootprintRowSize::Tick), 60000, 0.1, Timeframe::H4, true, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(footprint_auto_row_step(c.rs, c.price, c.tick, c.tf, c.btc), c.expected)
        << c.price << " " << c.tick << " btc=" << c.btc << " size=" << static_cast<int>(c.rs.row_size);
  }
}

}  // namespace
}  // namespace qv::domain
