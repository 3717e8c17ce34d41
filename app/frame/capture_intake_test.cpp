#include "app/frame/capture_intake.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace qv::app {
namespace {

platform::ScreenshotEvent event(int w, int h, std::optional<platform::ScreenshotRequest> request) {
  platform::Image image{w, h, {}};
  for (int i = 0; i < w * h * 4; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i));
  return {image, request};
}

TEST(CaptureIntake, RecordsCarryTheirRequest) {
  const std::vector<platform::ScreenshotEvent> frame{
      event(2, 1, platform::ScreenshotRequest{platform::PointRect{1, 2, 3.5f, 4}}),
      event(1, 1, platform::ScreenshotRequest{}),
      event(0, 0, std::nullopt),
  };
  std::vector<CaptureRecord> records;
  for (const auto& e : frame) records.push_back(capture_from_event(e, 2.0f));
  ASSERT_EQ(records.size(), 2u + 1u);

  EXPECT_EQ(records[0].request_kind, 1u);
  float corners[4];
  std::memcpy(corners, records[0].request_data.data(), sizeof(corners));
  EXPECT_EQ(corners[2], 3.5f);
  EXPECT_EQ(records[0].pixels, (std::vector<std::array<std::uint8_t, 4>>{{0, 1, 2, 3}, {4, 5, 6, 7}}));
  EXPECT_EQ(records[0].width, 2u);
  EXPECT_EQ(records[0].source_width, 1.0f);
  EXPECT_EQ(records[0].source_height, 0.5f);

  EXPECT_EQ(records[1].request_kind, 0u);
  EXPECT_EQ(records[1].request_data, (std::array<std::uint8_t, 16>{}));
  // A screenshot nobody of ours asked for is still taken.
  EXPECT_EQ(records[2].request_kind, kCaptureRequestNone);
  EXPECT_TRUE(records[2].pixels.empty());
}

TEST(CaptureIntake, BaseModeText) {
  EXPECT_EQ(base_mode_from_text("candles"), 0);
  EXPECT_EQ(base_mode_from_text("footprint"), 1);
  for (auto other : {"Footprint", "footprints", "", "candle"}) EXPECT_EQ(base_mode_from_text(other), 2) << other;
}

}  // namespace
}  // namespace qv::app
