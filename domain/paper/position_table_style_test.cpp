#include "domain/paper/position_table_style.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

using testing::error_from;
using testing::kBothSources;
using testing::read_from;

TEST(PositionTableStyle, EmptyFormsGiveTheDefaultsAndWriteTheColoursAsNull) {
  for (auto from : kBothSources) {
    for (const char* text : {"{}", "[]"}) {
      auto s = read_from<PositionTableStyle>(from, text);
      ASSERT_TRUE(s.has_value());
      EXPECT_EQ(*s, PositionTableStyle{});
    }
  }
  EXPECT_EQ(qv::json::write(PositionTableStyle{}),
            R"({"panel_color":null,"header_color":null,"header_text_color":null,"header_font_size":14.0,)"
            R"("header_align":"center"})");
}

TEST(PositionTableStyle, FieldValuesAndTheirErrors) {
  const testing::ErrorCase cases[] = {
      {R"({"panel_color": null})", "<ok>"},
      {R"({"panel_color": [255, 0, 0, 128]})", "<ok>"},
      {R"({"panel_color": [255, 0, 0]})", "invalid length 3, expected an array of length 4"},
      {R"({"header_color": [255, 0, 0, 256]})", "invalid value: integer `256`, expected u8"},
      {R"({"header_align": "Left"})", "unknown variant `Left`, expected one of `left`, `center`, `right`"},
      {R"({"header_align": {"right": null}})", "<ok>"},
      {R"({"header_font_size": "14"})", "invalid type: string \"14\", expected f32"},
      {R"([null, null, null, 12, "left", 0])", "invalid length 6, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct PositionTableStyle"},
  };
  testing::expect_read_errors<PositionTableStyle>(cases);
  for (auto from : kBothSources) {
    auto s = read_from<PositionTableStyle>(from, R"({"panel_color": [255, 0, 0, 128], "header_align": "right"})");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->panel_color, (Rgba{255, 0, 0, 128}));  // straight alpha, kept as read
    EXPECT_EQ(s->header_align, HeaderAlign::Right);
  }
  EXPECT_EQ(error_from<PositionTableStyle>(testing::Source::Text, R"({"header_align": "left", "header_align": "left"})"),
            "duplicate field `header_align`");
}

// The font size is never stored or written non-finite.
TEST(PositionTableStyle, FontSizeIsCleanedOnReadAndWrite) {
  for (auto from : kBothSources) {
    for (const char* text : {R"({"header_font_size": null})", R"({"header_font_size": 1e39})"}) {
      auto s = read_from<PositionTableStyle>(from, text);
      ASSERT_TRUE(s.has_value()) << text;
      EXPECT_EQ(s->header_font_size, 14.0f) << text;
    }
    auto big = read_from<PositionTableStyle>(from, R"({"header_font_size": 40})");
    EXPECT_EQ(big->header_font_size, 40.0f);  // kept as read
    EXPECT_EQ(big->font_size(), 20.0f);       // drawn clamped
  }
  PositionTableStyle s;
  s.header_font_size = std::numeric_limits<float>::infinity();
  EXPECT_NE(qv::json::write(s).find(R"("header_font_size":14.0)"), std::string::npos);
  EXPECT_EQ(s.font_size(), 14.0f);
  s.header_font_size = 3.0f;
  EXPECT_EQ(s.font_size(), 10.0f);
}

}  // namespace
}  // namespace qv::domain
