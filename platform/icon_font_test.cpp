#include "platform/icon_font.hpp"

#include <gtest/gtest.h>

TEST(IconFont, IsEmbeddedTrueType) {
  auto bytes = qv::platform::icon_font_bytes();
  ASSERT_GT(bytes.size(), 10000u);
  // TrueType files start with the sfnt version 0x00010000.
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0x00);
}
