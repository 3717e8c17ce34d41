// Footprint settings: the enumerations' text forms, the written form of the
// records, the imbalance section's two defaults and the row-step rule.
#include "domain/config/footprint_settings.hpp"

#include <gtest/gtest.h>

#include "base/json/value.hpp"

namespace qv::domain {
namespace {

using market::Timeframe;

TEST(FootprintEnums, TextFormsInDeclarationOrder) {
  EXPECT_EQ(json::Enum<FootprintRowSize>::names, (std::array<std::string_view, 4>{"Auto", "Tick", "Custom", "Atr"}));
  EXPECT_EQ(json::Enum<FootprintTextMode>::names, (std::array<std::string_view, 3>{"BidAsk", "Delta", "Volume"}));
  EXPECT_EQ(json::Enum<FootprintDisplayKind>::names, json::Enum<ClusterKind>::names);
  EXPECT_EQ(to_string(FootprintCellStyle::None), "None");
  EXPECT_EQ(to_string(FootprintSizeFilterBy::Either), "Either");
  EXPECT_EQ(fmt::format("{}/{}", FootprintLineStyle::Dashed, ProfileType::Both), "Dashed/Both");
  // "None" is an ordinary variant: a string, never null.
  FootprintDisplay d;
  d.display = FootprintDisplayKind::Table;
  d.text = FootprintTextMode::Volume;
  d.cell_style = FootprintCellStyle::None;
  EXPECT_TRUE(json::write(d).starts_with(R"({"display":"Table","cell_style":"None","values":"Auto","mode":"Delta",)"
                                         R"("text":"Volume",)"));
  FootprintAggregate a;
  a.aggregation_mode = FootprintDisplayKind::DeltaProfile;
  EXPECT_TRUE(json::write(a).starts_with(R"({"aggregation_mode":"DeltaProfile",)"));
}

TEST(FootprintEnums, VariantsWithFieldsAreOneKeyObjects) {
  EXPECT_EQ(json::write(ClusterScaling{scaling::Hybrid{0.5f}}), R"({"Hybrid":{"weight":0.5}})");
  EXPECT_EQ(json::write(ClusterScaling{scaling::Datapoint{}}), R"("Datapoint")");
  EXPECT_EQ(json::write(FootprintStudy{study::Imbalance{300, std::nullopt, true}}),
            R"({"Imbalance":{"threshold":300,"color_scale":null,"ignore_zeros":true}})");
  EXPECT_EQ(json::write(FootprintStudy{study::NPoC{20}}), R"({"NPoC":{"lookback":20}})");
  EXPECT_EQ(json::write(KlineChartKind{Candles{}}), R"("Candles")");
  // A footprint chart kind always holds its four keys, studies even when empty.
  const std::string fp = json::write(KlineChartKind{FootprintKind{}});
  EXPECT_TRUE(fp.starts_with(R"({"Footprint":{"clusters":"BidAsk","scaling":"VisibleRange","studies":[],"settings":{)"))
      << fp;
  // Row size and scaling are independent.
  FootprintRowScaling rs;
  rs.row_size = FootprintRowSize::Atr;
  rs.scaling = scaling::Datapoint{};
  EXPECT_EQ(json::write(rs),
            R"({"scaling":"Datapoint","custom_scale_bars":20,"row_size":"Atr","ticks_per_row":25,)"
            R"("price_percent":0.0045,"atr_length":14})");
}

TEST(FootprintSettings, ImbalanceColoursOnlyWhenTheSectionIsAbsent) {
  const FootprintSettings defaults;
  EXPECT_EQ(defaults.imbalance.buy_color, (Rgb8Color{27, 94, 32}));
  EXPECT_EQ(defaults.imbalance.sell_color, (Rgb8Color{183, 28, 28}));
  for (auto text : {"{}", "[]", R"({"poc":{}})"}) {
    auto s = json::read<FootprintSettings>(text);
    ASSERT_TRUE(s.has_value()) << text;
    EXPECT_EQ(s->imbalance, defaults.imbalance) << text;
  }
  // A given section without the keys reads none, whatever its form.
  for (auto text : {R"({"imbalance":{}})", R"({"imbalance":[]})", "[{},{},{},{},{},{},{},{},{},{},{},{},{},{}]"}) {
    auto s = json::read<FootprintSettings>(text);
    ASSERT_TRUE(s.has_value()) << text;
    EXPECT_FALSE(s->imbalance.buy_color.has_value()) << text;
    EXPECT_FALSE(s->imbalance.sell_color.has_value()) << text;
    FootprintSettings expect;
    expect.imbalance.buy_color.reset();
    expect.imbalance.sell_color.reset();
    EXPECT_EQ(*s, expect) << text;
  }
  // Written as null, read back as none.
  FootprintImbalance none;
  none.buy_color.reset();
  none.sell_color.reset();
  const std::string text = json::write(none);
  EXPECT_NE(text.find(R"("buy_color":null,"sell_color":null)"), std::string::npos) << text;
  EXPECT_EQ(json::read<FootprintImbalance>(text).value(), none);
  EXPECT_NE(json::write(defaults).find(R"("buy_color":[27,94,32],"sell_color":[183,28,28])"), std::string::npos);
}

TEST(FootprintSettings, EqualityTakesNanAsEqual) {
  FootprintSettings a;
  a.profile.scale_power = std::nanf("");
  a.imbalance.ratio = std::nanf("");
  a.row_scaling.price_percent = std::nanf("");
  a.row_scaling.scaling = scaling::Hybrid{std::nanf("")};
  const FootprintSettings b = a;
  EXPECT_TRUE(a == b);
  FootprintSettings c = a;
  c.imbalance.ratio = 1.5f;
  EXPECT_FALSE(a == c);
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
        << c.price << " " << c.tick << " btc=" << c.btc << " size=" << to_string(c.rs.row_size);
  }
}

}  // namespace
}  // namespace qv::domain
