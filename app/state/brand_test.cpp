#include "app/state/brand.hpp"

#include <gtest/gtest.h>

#include "testing/record_sources.hpp"

namespace qv::app {
namespace {

using qv::testing::error_from;
using qv::testing::kBothSources;
using qv::testing::read_from;

TEST(BrandSettings, EmptyFormsGiveTheDefaults) {
  for (auto from : kBothSources) {
    for (const char* text : {"{}", "[]"}) {
      auto b = read_from<BrandSettings>(from, text);
      ASSERT_TRUE(b.has_value());
      EXPECT_EQ(*b, BrandSettings{});
    }
    auto t = read_from<BrandSettings>(from, R"(["text"])");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->mode, BrandWatermarkMode::Text);
    EXPECT_EQ(t->text, kBrandDomain);
  }
  const BrandSettings d;
  EXPECT_EQ(d.mode, BrandWatermarkMode::Mark);
  EXPECT_EQ(d.image_path, "");
  EXPECT_TRUE(d.show_wordmark);
  EXPECT_FLOAT_EQ(d.wordmark_color.r, 0.9490196f);
  EXPECT_FLOAT_EQ(d.wordmark_color.g, 0.9019608f);
  EXPECT_FLOAT_EQ(d.wordmark_color.b, 0.8f);
  EXPECT_EQ(d.wordmark_color.a, 1.0f);
  EXPECT_EQ(d.wordmark_opacity, 1.0f);
  EXPECT_EQ(d.wordmark_size, 28.0f);
  EXPECT_EQ(qv::json::write(d),
            R"({"mode":"mark","text":"quorvane.example","image_path":"","show_wordmark":true,)"
            R"("wordmark_color":{"r":0.9490196,"g":0.9019608,"b":0.8,"a":1.0},"wordmark_opacity":1.0,)"
            R"("wordmark_size":28.0})");
}

TEST(BrandSettings, FieldValuesAndTheirErrors) {
  const qv::testing::ErrorCase cases[] = {
      {R"({"text": ""})", "<ok>"},
      {R"({"text": null})", "invalid type: null, expected a string"},
      {R"({"mode": "Text"})", "unknown variant `Text`, expected one of `mark`, `text`, `image`"},
      {R"({"mode": {"image": null}})", "<ok>"},
      {R"({"wordmark_color": {"r": 1, "g": 0, "b": 0}})", "missing field `a`"},
      {R"({"wordmark_color": [1, 0, 0]})", "invalid length 3, expected struct Color with 4 elements"},
      {R"({"wordmark_color": [1, 0, 0, 1]})", "<ok>"},
      {R"({"wordmark_opacity": 1.5})", "<ok>"},
      {R"({"wordmark_size": null})", "<ok>"},
      {R"({"show_wordmark": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {"3", "invalid type: integer `3`, expected struct BrandSettings"},
  };
  qv::testing::expect_read_errors<BrandSettings>(cases);
  auto red = read_from<BrandSettings>(qv::testing::Source::Text, R"({"wordmark_color": [1, 0, 0, 1]})");
  EXPECT_EQ(red->wordmark_color, (domain::Color{1, 0, 0, 1}));
  EXPECT_EQ(error_from<BrandSettings>(qv::testing::Source::Text, R"({"text": "a", "text": "a"})"),
            "duplicate field `text`");
}

TEST(BrandSettings, WhatTheWindowDrawsAndTheRepairOfALoadedRecord) {
  BrandSettings b;
  b.text = "  ";
  EXPECT_EQ(b.display_text(), kBrandDomain);
  b.text = " Desk ";
  EXPECT_EQ(b.display_text(), "Desk");
  b.wordmark_opacity = 1.5f;
  EXPECT_EQ(b.opacity(), 1.0f);
  b.wordmark_opacity = -1.0f;
  EXPECT_EQ(b.opacity(), 0.0f);
  b.wordmark_size = 100.0f;
  EXPECT_EQ(b.size(), 72.0f);
  b.wordmark_size = 5.0f;
  EXPECT_EQ(b.size(), 12.0f);

  BrandSettings n;
  n.mode = BrandWatermarkMode::Text;
  n.text = "  QUORVANE ";
  n.wordmark_size = 0.0f;
  n.wordmark_color.a = 0.03f;
  n.normalize();
  EXPECT_EQ(n.text, kBrandDomain);
  EXPECT_EQ(n.mode, BrandWatermarkMode::Mark);
  EXPECT_EQ(n.wordmark_size, 28.0f);
  EXPECT_EQ(n.wordmark_color, BrandSettings{}.wordmark_color);

  BrandSettings image;
  image.mode = BrandWatermarkMode::Image;
  image.text = "";
  image.normalize();
  EXPECT_EQ(image.mode, BrandWatermarkMode::Image);
  BrandSettings own;
  own.mode = BrandWatermarkMode::Text;
  own.text = "My Desk";
  own.normalize();
  EXPECT_EQ(own.text, "My Desk");
  EXPECT_EQ(own.mode, BrandWatermarkMode::Text);
}

}  // namespace
}  // namespace qv::app
