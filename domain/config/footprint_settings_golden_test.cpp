// Footprint settings as written: golden texts, mutated inputs, random records
// (counted length, equality against the written form) and non-finite floats.
#include "domain/config/footprint_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "base/json/value.hpp"
#include "testing/log_capture.hpp"
#include "testing/record_golden.hpp"

namespace qv::domain {
namespace {

using testing::expect_golden;
using testing::expect_mutations_safe;
using testing::file_text;
using testing::source_path;

// Every field away from its default, both optional colours set, a hybrid
// scaling.
FootprintSettings full_settings() {
  FootprintSettings s;
  s.price_marker = {false, true, false, false, 4};
  s.display = {FootprintDisplayKind::Table, FootprintCellStyle::None, FootprintValueDisplay::Hidden,
               FootprintTextMode::Volume,   FootprintTextMode::Delta, true,
               false,                       true,                     true,
               18446744073709551615u,       true,                     true,
               FootprintSizeFilterBy::Delta, true};
  s.header = {true, true, false, true, true, false};
  s.row_scaling = {scaling::Hybrid{0.35f}, 65535, FootprintRowSize::Atr, 4294967295u, 1.1f, 7};
  s.profile = {true, ProfileType::Both, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 12.5f, 1e-7f, 3.4028235e38f, -0.25f};
  s.poc = {false, {10, 20, 30}, 255, {0, 0, 0}, false, false, FootprintPocType::Delta, false, FootprintLineStyle::Dotted};
  s.value_area = {true, 100, {255, 0, 128, 64}, {1, 1, 1}, true};
  s.imbalance = {false, 65535, {0, 0, 0, 0}, 0, false, {9, 9, 9}, 3.0f, 5, Rgb8Color{0, 200, 0},
                 Rgb8Color{200, 0, 0}, false, false, FootprintLineStyle::Dashed};
  s.zero_prints = {false, 9, {1, 2, 3}, {3, 2, 1}, 100, 40};
  s.absorption = {true, 5, 33, {4, 4, 4}, {5, 5, 5}, 90, 24};
  s.summary = {true, false, false, false, true, 14};
  s.colors = {{11, 12, 13}, {14, 15, 16}, {17, 18, 19}, {20, 21, 22}, {23, 24, 25}, {26, 27, 28},   {29, 30, 31},
              {32, 33, 34}, {35, 36, 37}, {38, 39, 40}, {41, 42, 43}, false,        {44, 45, 46}, {47, 48, 49, 50}};
  s.candles = {false, 0, 3, 0, true, true, true};
  s.aggregate = {FootprintDisplayKind::VolumeProfile, 7, false, 12, true};
  return s;
}

KlineChartKind full_chart_kind() {
  FootprintKind k;
  k.clusters = ClusterKind::DeltaProfile;
  k.scaling = scaling::Datapoint{};
  k.studies = {study::NPoC{20}, study::Imbalance{300, std::nullopt, true}, study::Imbalance{0, 18446744073709551615u, false}};
  k.settings = full_settings();
  return k;
}

TEST(FootprintSettingsGolden, DefaultAndFull) {
  const FootprintSettings full = full_settings();
  ASSERT_FALSE(full.imbalance == FootprintImbalance{});
  expect_golden(FootprintSettings{}, "domain/config/testdata/footprint_settings_default");
  expect_golden(full, "domain/config/testdata/footprint_settings_full");
  expect_golden(full_chart_kind(), "domain/config/testdata/footprint_chart_kind_full");
}

TEST(FootprintSettingsGolden, MutatedTextsNeverCrash) {
  expect_mutations_safe<FootprintSettings>(
      file_text(source_path("domain/config/testdata/footprint_settings_full.pretty.json")), 17, 1500);
  expect_mutations_safe<KlineChartKind>(
      file_text(source_path("domain/config/testdata/footprint_chart_kind_full.compact.json")), 23, 1500);
}

// A random record: the full record's parsed value with every leaf replaced by
// a random value of its kind (enumeration texts are kept).
nlohmann::json randomized(const nlohmann::json& v, std::mt19937_64& rng, std::string_view key = {}) {
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [k, e] : v.items()) out[k] = randomized(e, rng, k);
    return out;
  }
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(randomized(e, rng, key));
    return out;
  }
  if (v.is_boolean()) return (rng() & 1) != 0;
  if (v.is_number_unsigned()) {
    // The 64-bit fields take any value; the others stay within a byte.
    if (key == "size_filter" || key == "min_volume" || key == "lookback" || key == "color_scale") return rng() >> (rng() % 64);
    return rng() % 256;
  }
  if (v.is_number_float()) {
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-130, 127);
    return static_cast<double>(std::ldexp(mantissa(rng), exponent(rng)));
  }
  return v;
}

TEST(FootprintSettingsRandom, CountedLengthAndEqualityFollowTheWrittenForm) {
  std::mt19937_64 rng(20261218);
  const nlohmann::json full = json::to_value(full_chart_kind());
  for (int round = 0; round < 30; ++round) {
    const nlohmann::json ja = randomized(full, rng);
    auto a = json::read_value<KlineChartKind>(ja);
    ASSERT_TRUE(a.has_value()) << a.error().to_string() << "\n" << ja.dump();
    const std::string compact = json::write(*a);
    EXPECT_EQ(json::written_length(*a), compact.size());
    auto back = json::read<KlineChartKind>(json::write(*a, json::Style::Pretty));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == *a);

    // Swap one section's key for another random record's value: equality of
    // the records must follow equality of their written forms, key by key.
    const nlohmann::json jb = randomized(full, rng);
    const nlohmann::json& sa = ja["Footprint"]["settings"];
    for (const auto& [section, fields] : sa.items()) {
      for (const auto& [key, unused] : fields.items()) {
        nlohmann::json jc = ja;
        jc["Footprint"]["settings"][section][key] = jb["Footprint"]["settings"][section][key];
        auto c = json::read_value<KlineChartKind>(jc);
        ASSERT_TRUE(c.has_value()) << section << "." << key;
        EXPECT_EQ(*c == *a, json::to_value(*c) == json::to_value(*a)) << section << "." << key;
      }
    }
  }
}

TEST(FootprintSettingsNonFinite, WrittenAsTheDefaultAndLogged) {
  testing::LogCapture logs(log::Level::Warn);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    FootprintSettings s = full_settings();
    s.profile.cell_padding_pct = bad;
    s.profile.bar_width_pct = bad;
    s.profile.bar_height_pct = bad;
    s.profile.scale_power = bad;
    s.row_scaling.price_percent = bad;
    s.imbalance.ratio = bad;
    s.row_scaling.scaling = scaling::Hybrid{bad};
    for (json::Style style : {json::Style::Compact, json::Style::Pretty}) {
      const std::string text = json::write(s, style);
      EXPECT_EQ(text.find("null"), std::string::npos) << text;
      auto back = json::read<FootprintSettings>(text);
      ASSERT_TRUE(back.has_value()) << back.error().to_string();
      FootprintSettings expect = full_settings();
      const FootprintSettings defaults;
      expect.profile.cell_padding_pct = defaults.profile.cell_padding_pct;
      expect.profile.bar_width_pct = defaults.profile.bar_width_pct;
      expect.profile.bar_height_pct = defaults.profile.bar_height_pct;
      expect.profile.scale_power = defaults.profile.scale_power;
      expect.row_scaling.price_percent = defaults.row_scaling.price_percent;
      expect.imbalance.ratio = defaults.imbalance.ratio;
      // The weight has no default: the writer's finite stand-in.
      expect.row_scaling.scaling = scaling::Hybrid{bad != bad ? 0.0f : std::copysign(3.4028235e38f, bad)};
      EXPECT_EQ(*back, expect);
    }
    auto from_value = json::read_value<FootprintSettings>(json::to_value(s));
    ASSERT_TRUE(from_value.has_value());
    EXPECT_EQ(json::write(*from_value), json::write(s));
  }
  EXPECT_TRUE(logs.contains("a non-finite value of `ratio` in FootprintImbalance was written as the field's default"));
  EXPECT_TRUE(logs.contains("`price_percent` in FootprintRowScaling"));
  // Once per field, however often it is written.
  int ratio_lines = 0;
  for (const auto& r : logs.records()) ratio_lines += r.text.find("`ratio`") != std::string::npos ? 1 : 0;
  EXPECT_EQ(ratio_lines, 1);
}

}  // namespace
}  // namespace qv::domain
