#include "app/frame/screenshot.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <stb_image.h>

#include <ctime>
#include <fstream>
#include <limits>

#include "platform/scoped_env.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using platform::Image;
using platform::PointRect;
using platform::ScopedEnv;
using platform::ScreenshotEvent;
using platform::ScreenshotRequest;

// Each pixel holds its own coordinates: red = x, green = y.
Image coordinate_image(int width, int height) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.rgba.insert(image.rgba.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
    }
  }
  return image;
}

std::uint32_t at(int x, int y) { return std::uint32_t(x) | std::uint32_t(y) << 8 | 7u << 16 | 0xFF000000u; }

TEST(Screenshot, CropInPixelsClampedToTheImage) {
  const Image image = coordinate_image(40, 30);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    PointRect region;
    float ppp;
    int left, top, width, height;  // the expected cut; 40 × 30 is the whole image
  };
  const Case cases[] = {
      {"points times pixels per point", {2, 3, 7, 8}, 2.0f, 4, 6, 10, 10},
      {"fractional edges go outward", {1.2f, 1.5f, 2.1f, 3.0f}, 1.0f, 1, 1, 2, 2},
      {"clamped at the edges", {-5, -5, 10, 100}, 1.0f, 0, 0, 10, 30},
      {"wholly outside", {50, 50, 60, 60}, 1.0f, 0, 0, 40, 30},
      {"zero width after clamping", {-10, 0, -1, 10}, 1.0f, 0, 0, 40, 30},
      {"exactly the whole image", {0, 0, 20, 15}, 2.0f, 0, 0, 40, 30},
      {"inverted", {10, 10, 5, 20}, 1.0f, 0, 0, 40, 30},
      {"empty", {10, 10, 10, 20}, 1.0f, 0, 0, 40, 30},
      {"zero scale", {1, 1, 5, 5}, 0.0f, 0, 0, 40, 30},
      {"NaN scale", {1, 1, 5, 5}, nan, 0, 0, 40, 30},
      {"huge edge saturates", {1, 1, 3e38f, 5}, 10.0f, 10, 10, 30, 20},
  };
  for (const Case& c : cases) {
    const Image cut = crop_screenshot(image, c.region, c.ppp);
    ASSERT_EQ(cut.width, c.width) << c.name;
    ASSERT_EQ(cut.height, c.height) << c.name;
    ASSERT_EQ(cut.rgba.size(), std::size_t(c.width) * std::size_t(c.height) * 4) << c.name;
    EXPECT_EQ(cut.pixel(0, 0), at(c.left, c.top)) << c.name;
    EXPECT_EQ(cut.pixel(c.width - 1, c.height - 1), at(c.left + c.width - 1, c.top + c.height - 1)) << c.name;
  }
  const Image none{0, 0, {}};
  EXPECT_EQ(crop_screenshot(none, {0, 0, 5, 5}, 1.0f).width, 0);
}

TEST(Screenshot, FileNamesStayPlainNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"BTCUSDT 1m", "BTCUSDT-1m"},  {"BTCUSDT-1m", "BTCUSDT-1m"}, {"沪深", "chart"},
      {"", "chart"},                 {"--x_y--", "x_y"},             {"../../etc/passwd", "etc-passwd"},
      {"a/b\\c:d", "a-b-c-d"},       {"..", "chart"},                {"币安 ETH", "ETH"},
  };
  for (const auto& [label, name] : cases) EXPECT_EQ(screenshot_file_name(label), name) << label;
}

class ScreenshotSave : public ::testing::Test {
 protected:
  ScreenshotSave() { ::tzset(); }

  // Local time is UTC for the test; the zone is read again after it.
  struct ZoneReset {
    ~ZoneReset() { ::tzset(); }
  } zone_reset;
  ScopedEnv tz{"TZ", "UTC"};
  testing::TempDir dir;
  // 2024-01-02 03:04:05.123456789 UTC
  ScreenshotTarget target{dir.path() / "shots", std::chrono::system_clock::time_point(
                                                    std::chrono::seconds(1704164645) + std::chrono::nanoseconds(123456789))};
  fs::path folder() const { return dir.path() / "shots" / "quorvane"; }
};

TEST_F(ScreenshotSave, NamesCountUpAndNothingIsOverwritten) {
  const Image image = coordinate_image(12, 9);
  auto first = save_screenshot(image, "BTCUSDT 1m", target);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, folder() / "BTCUSDT-1m-20240102-030405.png");
  int w = 0, h = 0, channels = 0;
  stbi_uc* decoded = stbi_load(first->c_str(), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 9);
  EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + 12 * 9 * 4), image.rgba);
  stbi_image_free(decoded);

  // A folder of the next name counts as taken.
  fs::create_directory(folder() / "BTCUSDT-1m-20240102-030405-2.png");
  auto third = save_screenshot(image, "BTCUSDT 1m", target);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->filename(), "BTCUSDT-1m-20240102-030405-3.png");
  EXPECT_TRUE(fs::is_directory(folder() / "BTCUSDT-1m-20240102-030405-2.png"));

  // All numbered names taken: the last resort takes the nanoseconds.
  for (int n = 4; n <= 99; ++n) std::ofstream(folder() / fmt::format("BTCUSDT-1m-20240102-030405-{}.png", n)) << "x";
  auto last = save_screenshot(image, "BTCUSDT 1m", target);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->filename(), "BTCUSDT-1m-20240102-030405-6789.png");
  EXPECT_EQ(testing::file_text(folder() / "BTCUSDT-1m-20240102-030405-99.png"), "x");
}

TEST_F(ScreenshotSave, ErrorTexts) {
  auto empty = save_screenshot(Image{0, 5, {}}, "x", target);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "截图像素为空");
  EXPECT_FALSE(fs::exists(dir.path() / "shots")) << "nothing written";

  Image short_pixels = coordinate_image(4, 4);
  short_pixels.rgba.resize(10);
  auto bad = save_screenshot(short_pixels, "x", target);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("写入 PNG 失败：")) << bad.error();
  EXPECT_FALSE(fs::exists(folder()) && !fs::is_empty(folder())) << "no partial file";

  std::ofstream(dir.path() / "blocked") << "a file where the folder should be";
  auto blocked = save_screenshot(coordinate_image(2, 2), "x", {dir.path() / "blocked", target.now});
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("无法创建截图目录：")) << blocked.error();
  EXPECT_GT(blocked.error().size(), std::string("无法创建截图目录：").size());
}

// The region of each event: its own, else the pending area, else none; an
// event without a record is never cut. A failure does not stop the others.
TEST_F(ScreenshotSave, CollectedInEventOrderWithTheirRegions) {
  const Image image = coordinate_image(40, 30);
  std::vector<ScreenshotEvent> events;
  events.push_back({image, ScreenshotRequest{PointRect{1, 2, 3, 4}}});
  events.push_back({image, ScreenshotRequest{}});
  events.push_back({Image{}, ScreenshotRequest{}});
  events.push_back({image, std::nullopt});
  const PointRect area{0, 0, 5, 5};
  const auto results = collect_screenshot_results(events, area, "ETHUSDT-4h", 2.0f, target);
  ASSERT_EQ(results.size(), 4u);
  const std::pair<int, int> sizes[] = {{4, 4}, {10, 10}, {0, 0}, {40, 30}};
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i == 2) {
      ASSERT_FALSE(results[i]);
      EXPECT_EQ(results[i].error(), "截图像素为空");
      continue;
    }
    ASSERT_TRUE(results[i]) << i << ": " << results[i].error();
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(stbi_info(results[i]->c_str(), &w, &h, &channels)) << i;
    EXPECT_EQ(std::make_pair(w, h), sizes[i]) << i;
  }
  EXPECT_EQ(results[0]->filename(), "ETHUSDT-4h-20240102-030405.png");
  EXPECT_EQ(results[3]->filename(), "ETHUSDT-4h-20240102-030405-3.png");

  // Without a pending area a record without a region keeps the whole image.
  const auto whole = collect_screenshot_results({&events[1], 1}, std::nullopt, "chart", 2.0f, target);
  ASSERT_TRUE(whole.at(0));
  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info(whole[0]->c_str(), &w, &h, &channels));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(40, 30));
  EXPECT_TRUE(collect_screenshot_results({}, area, "chart", 1.0f, target).empty());
}

}  // namespace
}  // namespace qv::app
