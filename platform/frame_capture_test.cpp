#include "platform/frame_capture.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>

namespace qv::platform {
namespace {

Image gradient(int w, int h) {
  Image image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &image.rgba[static_cast<std::size_t>((y * w + x) * 4)];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
      p[3] = 255;
    }
  }
  return image;
}

TEST(FrameCapture, PngRoundTripsThroughAFile) {
  qv::testing::TempDir dir;
  const Image image = gradient(37, 11);  // odd width: no row padding assumed
  EXPECT_EQ(image.pixel(5, 3), IM_COL32(5, 3, 7, 255));
  ASSERT_TRUE(write_png(image, dir.path() / "frame.png"));
  int w = 0, h = 0, channels = 0;
  stbi_uc* decoded = stbi_load((dir.path() / "frame.png").c_str(), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 11);
  EXPECT_TRUE(std::equal(image.rgba.begin(), image.rgba.end(), decoded));
  stbi_image_free(decoded);
}

TEST(FrameCapture, BadImagesAndPathsAreErrors) {
  qv::testing::TempDir dir;
  Image short_data = gradient(4, 4);
  short_data.rgba.pop_back();
  EXPECT_FALSE(encode_png(short_data));
  EXPECT_FALSE(encode_png(Image{}));
  auto missing_dir = write_png(gradient(2, 2), dir.path() / "no" / "such" / "dir.png");
  ASSERT_FALSE(missing_dir);
  EXPECT_NE(missing_dir.error().message.find("dir.png"), std::string::npos);
  EXPECT_FALSE(capture_framebuffer(0, 10)) << "checked before any GL call";
}

}  // namespace
}  // namespace qv::platform
