// Icon bytes: header checks before decoding, SVG refusal and rendering,
// and the downscale to texture size.
#include "app/ui/icon_images.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include <string>

namespace qv::app {
namespace {

using protocol::AssetIconFormat;

std::vector<std::uint8_t> png_bytes(int w, int h, std::uint8_t alpha = 255) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 200);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

std::vector<std::uint8_t> webp_bytes(int w, int h) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 90);
  std::uint8_t* out = nullptr;
  const std::size_t n = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
  std::vector<std::uint8_t> bytes(out, out + n);
  WebPFree(out);
  return bytes;
}

std::vector<std::uint8_t> svg_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A PNG whose header claims `w` × `h` (the rest is a 1 × 1 image).
std::vector<std::uint8_t> png_claiming(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b = png_bytes(1, 1);
  for (int i = 0; i < 4; ++i) {
    b[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    b[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  return b;
}

TEST(IconImages, RasterSizesAreCheckedFromTheHeader) {
  EXPECT_EQ(raster_header_size(png_bytes(600, 300)), (std::pair{600, 300}));
  EXPECT_EQ(raster_header_size(webp_bytes(40, 20)), (std::pair{40, 20}));
  EXPECT_EQ(raster_header_size(png_claiming(5000, 5000)), (std::pair{5000, 5000}));
  EXPECT_FALSE(decode_raster_icon(png_claiming(5000, 5000))) << "refused before decoding";
  EXPECT_FALSE(decode_raster_icon(png_claiming(100000, 100000)));
  EXPECT_FALSE(decode_raster_icon(png_bytes(1025, 10)));
  EXPECT_TRUE(decode_raster_icon(png_bytes(1024, 1)));
  EXPECT_FALSE(decode_raster_icon(svg_bytes("not an image")));
  const auto w = decode_raster_icon(webp_bytes(40, 20));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->width, 40);
  EXPECT_EQ(w->rgba[0], 90);
}

TEST(IconImages, PayloadLimits) {
  EXPECT_FALSE(validate_icon_payload({{}, AssetIconFormat::png}));
  std::vector<std::uint8_t> big = png_bytes(4, 4);
  big.resize(kMaxIconBytes + 1);
  EXPECT_FALSE(validate_icon_payload({big, AssetIconFormat::png}));
  EXPECT_TRUE(validate_icon_payload({png_bytes(4, 4), AssetIconFormat::png}));
  EXPECT_FALSE(validate_icon_payload({png_bytes(4, 4), AssetIconFormat::svg})) << "a PNG is no SVG";
}

TEST(IconImages, SvgRefusalsAndRendering) {
  const std::string good = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)"
                           R"(<rect width="200" height="100" fill="#ff0000"/></svg>)";
  const std::string cases[] = {
      R"(<SVG><SCRIPT>x</SCRIPT></SVG>)",
      R"x(<svg><a href="JavaScript:alert(1)"/></svg>)x",
      R"(<!DOCTYPE svg [<!ENTITY x "y">]><svg/>)",
      R"(<svg><Image href="x.png"/></svg>)",
      R"(<html></html>)",
  };
  for (const std::string& s : cases) EXPECT_FALSE(svg_text_allowed(svg_bytes(s))) << s;
  EXPECT_TRUE(svg_text_allowed(svg_bytes(good)));
  const auto img = rasterize_svg_icon(svg_bytes(good));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 128);
  EXPECT_EQ(img->height, 64) << "aspect kept";
  EXPECT_EQ(img->rgba[0], 255);
  EXPECT_EQ(img->rgba[3], 255);
  EXPECT_FALSE(rasterize_svg_icon(svg_bytes("<svg")));
}

TEST(IconImages, SvgReferencesToFilesAreNotFollowed) {
  // A reference to a local file renders as if it were not there.
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)"
      R"(<use xlink:href="file:///etc/hostname#x"/><rect width="10" height="10" fill="#00ff00"/></svg>)";
  const auto img = rasterize_svg_icon(svg_bytes(svg));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->rgba[1], 255);
}

TEST(IconImages, TextureImagesFitIn128) {
  EXPECT_EQ(fit_within(600, 300, 128), (std::pair{128, 64}));
  EXPECT_EQ(fit_within(1000, 3, 128), (std::pair{128, 1}));
  EXPECT_EQ(fit_within(64, 64, 128), (std::pair{64, 64}));
  const auto t = icon_texture_image({png_bytes(600, 300), AssetIconFormat::png});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 128);
  EXPECT_EQ(t->height, 64);
  // A flat colour stays flat through the filter (no ringing at the edges).
  EXPECT_NEAR(t->rgba[0], 200, 1);
  EXPECT_NEAR(t->rgba[(64 * 32 + 64) * 4], 200, 1);
  EXPECT_EQ(t->rgba[3], 255);
}

}  // namespace
}  // namespace qv::app
