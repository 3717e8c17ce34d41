// Footprint settings written from random records (counted length, equality
// against the written form) and with non-finite floats.
#include "domain/config/footprint_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "base/json/value.hpp"
#include "domain/config/footprint_settings_test_support.hpp"
#include "testing/log_capture.hpp"

namespace qv::domain {
namespace {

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
  EXPECT_TRUE(logs.contains("a non-finite float in FootprintImbalance.ratio was written as the field's default"));
  EXPECT_TRUE(logs.contains("FootprintRowScaling.price_percent"));
  // Once per field, however often it is written.
  int ratio_lines = 0;
  for (const auto& r : logs.records()) ratio_lines += r.text.find("FootprintImbalance.ratio") != std::string::npos ? 1 : 0;
  EXPECT_EQ(ratio_lines, 1);
}

}  // namespace
}  // namespace qv::domain
