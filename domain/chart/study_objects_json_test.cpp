#include <gtest/gtest.h>

#include <string>

#include "domain/chart/chart_config_json.hpp"

namespace qv::domain {
namespace {

using nlohmann::json;

TEST(TpoObject, BlockSizeTexts) {
  struct Case {
    json text;
    TpoBlockSize want;
  };
  const Case cases[] = {
      {"5m", {TpoPeriodKind::M5, 0}},
      {"+15m", {TpoPeriodKind::M15, 0}},
      {"015m", {TpoPeriodKind::M15, 0}},
      {"60m", {TpoPeriodKind::H1, 0}},
      {"240m", {TpoPeriodKind::H4, 0}},
      {"4h", {TpoPeriodKind::H4, 0}},
      {"ALL", {TpoPeriodKind::FollowChart, 0}},
      {"0m", {TpoPeriodKind::Custom, 1}},
      {"90m", {TpoPeriodKind::Custom, 90}},
      {"5M", {}},
      {"2h", {}},
      {"-5m", {}},
      {"m", {}},
      {"+m", {}},
      {"1d", {}},
      {"4294967296m", {}},
      {"", {}},
      {"跟随图表", {}},
      {30, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_tpo_block_size(&c.text), c.want) << c.text.dump();
  EXPECT_EQ(parse_tpo_block_size(nullptr), TpoBlockSize{});
  EXPECT_EQ(tpo_block_size_text({TpoPeriodKind::Custom, 0}), "1m");
  EXPECT_EQ(tpo_block_size_text({TpoPeriodKind::FollowChart, 0}), "ALL");
}

TEST(TpoObject, RoundTripAndLenientReading) {
  TpoSettings t;
  t.block_size = {TpoPeriodKind::Custom, 7};
  t.profile_period = ProfilePeriod::Week;
  t.letter_layout = TpoLetterLayout::Expanded;
  t.block_shape = TpoBlockShape::Square;
  t.session_template = TpoSessionTemplate::London;
  t.render_count = 1ull << 40;
  t.va_percentage = 70.5f;
  t.show_poor_low = true;
  t.poor_low_line_style = LineStyle::Dotted;
  t.close_block_color = {128, 0, 0, 128};
  t.merge_forward_from = {5, 9};
  t.expanded_profile_starts = {1, 2, 3};
  TpoSettings back;
  apply_tpo_settings_json(back, json::parse(tpo_settings_to_json(t).dump()));
  EXPECT_EQ(back, t);

  for (const json& v : {json::object(), json(3), json("x"), json::array()}) {
    TpoSettings s;
    apply_tpo_settings_json(s, v);
    EXPECT_EQ(s, TpoSettings{}) << v.dump();
  }
  struct Case {
    const char* doc;
    void (*check)(const TpoSettings&);
  };
  const Case cases[] = {
      {R"({"profile_period": "Week"})", [](const TpoSettings& s) { EXPECT_EQ(s.profile_period, ProfilePeriod::Day); }},
      {R"({"block_shape": "square "})", [](const TpoSettings& s) { EXPECT_EQ(s.block_shape, TpoBlockShape::Circle); }},
      {R"({"va_percentage": 70})", [](const TpoSettings& s) { EXPECT_EQ(s.va_percentage, 70.0f); }},
      {R"({"va_percentage": "70"})", [](const TpoSettings& s) { EXPECT_EQ(s.va_percentage, 68.0f); }},
      {R"({"ticks_per_row": -1})", [](const TpoSettings& s) { EXPECT_EQ(s.ticks_per_row, 4u); }},
      {R"({"ticks_per_row": 2.5})", [](const TpoSettings& s) { EXPECT_EQ(s.ticks_per_row, 4u); }},
      // Beyond 32 bits saturates instead of keeping the low bits (1).
      {R"({"ticks_per_row": 4294967297})", [](const TpoSettings& s) { EXPECT_EQ(s.ticks_per_row, 4294967295u); }},
      {R"({"merge_forward_from": [5, -1, "x", 7.5, 9]})",
       [](const TpoSettings& s) {
         EXPECT_EQ(s.merge_forward_from, (std::vector<std::uint64_t>{5, 9}));
       }},
      {R"({"vah_line_width": null, "vah_line_style": "Dashed"})",
       [](const TpoSettings& s) {
         EXPECT_EQ(s.vah_line_width, 1.5f);
         EXPECT_EQ(s.vah_line_style, LineStyle::Solid);
       }},
  };
  for (const Case& c : cases) {
    TpoSettings s;
    apply_tpo_settings_json(s, json::parse(c.doc));
    SCOPED_TRACE(c.doc);
    c.check(s);
  }
  // A key list given as a number keeps the current list.
  TpoSettings kept = t;
  apply_tpo_settings_json(kept, json::parse(R"({"merge_forward_from": 3})"));
  EXPECT_EQ(kept.merge_forward_from, t.merge_forward_from);
}

TEST(RangeTpoObject, SharesTheTpoKeysAndRoundTrips) {
  const json range = range_tpo_settings_to_json(RangeTpoSettings{});
  const json tpo = tpo_settings_to_json(TpoSettings{});
  EXPECT_EQ(range.size(), 52u);
  for (auto it = range.begin(); it != range.end(); ++it) {
    if (it.key() == "from_ms" || it.key() == "to_ms" || it.key() == "show_delta_text") continue;
    EXPECT_EQ(tpo.at(it.key()), it.value()) << it.key();
  }
  EXPECT_EQ(range["from_ms"], 0);
  EXPECT_EQ(range["show_delta_text"], false);
  RangeTpoSettings r;
  r.block_size = {TpoPeriodKind::FollowChart, 0};
  r.from_ms = 5;
  r.to_ms = 1ull << 50;
  r.show_delta_text = true;
  EXPECT_EQ(range_tpo_settings_to_json(r)["block_size"], "ALL");
  RangeTpoSettings back;
  apply_range_tpo_settings_json(back, range_tpo_settings_to_json(r));
  EXPECT_EQ(back, r);
}

TEST(VolumeProfileObject, RoundTripAndClamps) {
  VolumeProfileSettings v;
  v.profile_period = ProfilePeriod::Month;
  v.data_mode = VolumeProfileDataMode::Kline;
  v.volume_mode = ProfileVolumeMode::Delta;
  v.unit = VolumeUnit::Coin;
  v.ticks_per_row = 10000;
  v.va_percentage = 99.0f;
  v.render_count = 0;
  v.extend_val = true;
  v.val_line_style = LineStyle::Solid;
  const json written = volume_profile_settings_to_json(v);
  EXPECT_EQ(written.size(), 30u);
  VolumeProfileSettings back;
  apply_volume_profile_settings_json(back, json::parse(written.dump()));
  EXPECT_EQ(back, v);

  struct Case {
    const char* doc;
    std::uint32_t ticks;
    float va;
  };
  const Case cases[] = {{R"({"ticks_per_row": 0, "va_percentage": 0.5})", 1, 1.0f},
                        {R"({"ticks_per_row": 25000, "va_percentage": 100})", 10000, 99.0f},
                        {R"({"ticks_per_row": 4294967297, "va_percentage": 70.25})", 10000, 70.25f},
                        {R"({"ticks_per_row": -3, "va_percentage": "70"})", 4, 68.0f},
                        {R"({"ticks_per_row": 2.0})", 4, 68.0f}};
  for (const Case& c : cases) {
    VolumeProfileSettings s;
    apply_volume_profile_settings_json(s, json::parse(c.doc));
    EXPECT_EQ(s.ticks_per_row, c.ticks) << c.doc;
    EXPECT_EQ(s.va_percentage, c.va) << c.doc;
  }
  VolumeProfileSettings s = v;
  apply_volume_profile_settings_json(s,
                                     json::parse(R"({"data_mode": "Kline", "volume_mode": "Delta", "unit": "usd"})"));
  EXPECT_EQ(s.data_mode, VolumeProfileDataMode::Footprint);
  EXPECT_EQ(s.volume_mode, ProfileVolumeMode::Combined);
  EXPECT_EQ(s.unit, VolumeUnit::Usdt);
  EXPECT_EQ(s.profile_period, ProfilePeriod::Day);
}

TEST(OrderBookProfileObject, VenueFormsAndClamps) {
  struct Case {
    const char* doc;
    std::optional<VenueFlags> legacy;
    VenueFlags spot, perpetual;
  };
  const VenueFlags none{};
  const VenueFlags four{true, true, true, true, false, false};
  const Case cases[] = {
      {R"({"legacy_venues": []})", four, none, none},
      {R"({"legacy_venues": [false, 1, true, true, true, true, true]})",
       VenueFlags{false, true, true, true, true, true}, none, none},
      {R"({"selected_venues": [false, false, false, false]})", VenueFlags{false, true, false, false, false, false},
       none, none},
      // The written form: new-style sets, made consistent, legacy absent.
      {R"({"legacy_venues": null, "spot_venues": [true, false, true, false, false, true],
           "perpetual_venues": [false, false, true, false, false, true], "current_venue_only": false})",
       std::nullopt, VenueFlags{true, false, false, false, false, false},
       VenueFlags{false, false, true, false, false, false}},
      {R"({"spot_venues": [false], "current_venue_only": false})", std::nullopt, none,
       VenueFlags{true, false, false, false, false, false}},
      {R"({"spot_venues": 3})", std::nullopt, none, none},  // current_venue_only on: nothing forced
      {R"({"unit": "base"})", four, none, none},
  };
  for (const Case& c : cases) {
    ObProfileSettings s;
    apply_ob_profile_json(s, json::parse(c.doc));
    EXPECT_EQ(s.legacy_venues, c.legacy) << c.doc;
    EXPECT_EQ(s.spot_venues, c.spot) << c.doc;
    EXPECT_EQ(s.perpetual_venues, c.perpetual) << c.doc;
  }
  ObProfileSettings s;
  s.current_venue_only = false;
  apply_ob_profile_json(s, json::parse(R"({"width": 1.0, "ticks_per_row": 100000, "placement": "middle"})"));
  EXPECT_EQ(s.width, 0.35f);
  EXPECT_EQ(s.ticks_per_row, 500u);
  EXPECT_EQ(s.placement, ProfilePlacement::Right);
  EXPECT_TRUE(s.current_venue_only);  // missing turns it on
  apply_ob_profile_json(s, json::parse(R"({"width": 0.05, "ticks_per_row": 0, "current_venue_only": false})"));
  EXPECT_EQ(s.width, 0.08f);
  EXPECT_EQ(s.ticks_per_row, 1u);
  EXPECT_FALSE(s.current_venue_only);

  // Written and read back through the new-style rule.
  ObProfileSettings written;
  written.legacy_venues.reset();
  written.perpetual_venues = {true, true, false, true, true, false};
  written.spot_venues = {false, true, false, false, false, false};
  written.unit = BookSizeUnit::Base;
  ObProfileSettings back;
  apply_ob_profile_json(back, json::parse(ob_profile_to_json(written).dump()));
  EXPECT_EQ(back, written);
}

TEST(OrderBookHeatmapObject, ReadingNormalises) {
  ObHeatmapSettings s;
  s.show_trades = true;
  s.show_price_trace = true;
  s.fit_full_book = true;
  s.candle_mode = HeatmapCandleMode::Candles;
  apply_ob_heatmap_json(s, json::parse(R"({"selected_venues": [false, false, false, false, false, true],
      "min_order_qty": -3, "intensity": 10, "opacity": 0, "retention": "12h", "theme": "turbo",
      "group_ticks": 0, "floor": 5, "min_bound": 1, "max_bound": 1, "ceiling": 1})"));
  EXPECT_EQ(s.venues, (VenueFlags{false, true, false, false, false, false}));
  EXPECT_EQ(s.min_order_qty, 0.0);
  EXPECT_EQ(s.intensity, 3.0f);
  EXPECT_EQ(s.opacity, 0.05f);
  EXPECT_EQ(s.retention, HeatmapRetention::D7);  // kept
  EXPECT_EQ(s.theme, HeatmapTheme::Turbo);
  EXPECT_EQ(s.group_ticks, 1u);
  EXPECT_FALSE(s.current_venue_only);  // missing turns it off
  EXPECT_EQ(s.candle_mode, HeatmapCandleMode::Hidden);
  EXPECT_FALSE(s.show_trades || s.show_price_trace || s.fit_full_book);
  // Thresholds strictly increasing after the sanitize step.
  EXPECT_LT(s.floor, s.min_bound);
  EXPECT_LT(s.min_bound, s.max_bound);
  EXPECT_LT(s.max_bound, s.ceiling);
  // No liquidity_v1: the display settings reset to the heatmap form.
  EXPECT_EQ(s.liquidity, (BookDisplaySettings{liquidity::DisplayMode::Heatmap, 5, 0.0, 2.0, 10000, 2}));

  ObHeatmapSettings c;
  apply_ob_heatmap_json(c, json::parse(R"({"liquidity_v1": {"mode": "Combined", "top_n": 0, "range_percent": 500,
      "persistence_ms": 99999999999, "history_samples": 61, "min_notional": -1}})"));
  EXPECT_EQ(c.liquidity, (BookDisplaySettings{liquidity::DisplayMode::Combined, 1, 0.0, 100.0, 86'400'000, 60}));

  // The written default reads back equal (with the forced display fields).
  ObHeatmapSettings d;
  ObHeatmapSettings back;
  back.liquidity.mode = liquidity::DisplayMode::Heatmap;
  apply_ob_heatmap_json(back, json::parse(ob_heatmap_to_json(d).dump()));
  EXPECT_EQ(back, d);
}

TEST(BookDisplaySettingsObject, WrittenSortedAndNaNAsNull) {
  EXPECT_EQ(
      book_display_settings_to_json(BookDisplaySettings{}).dump(),
      R"({"history_samples":2,"min_notional":0.0,"mode":"Levels","persistence_ms":10000,"range_percent":2.0,"top_n":5})");
  BookDisplaySettings nan;
  nan.range_percent = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(book_display_settings_to_json(nan)["range_percent"].is_null());
  book_settings_sanitize(nan);
  EXPECT_EQ(nan.range_percent, 2.0);
}

}  // namespace
}  // namespace qv::domain
