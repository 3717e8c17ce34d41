// Checking and converting asset icon bytes: raster images (PNG, JPEG, WebP,
// told apart by their content) and SVG, into small RGBA images for textures.
//
// Sizes are read from the image header and refused above 1,024 pixels per
// side before anything is decoded. SVG is parsed from memory with no base
// URI (so it can reference no file or URL) and its rendering is bounded in
// time.
//
//   if (validate_icon_payload(payload)) texture_image = icon_texture_image(payload);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "protocol/asset_icons.hpp"

namespace qv::app {

inline constexpr std::size_t kMaxIconBytes = 524'288;
inline constexpr int kMaxIconSide = 1024;
inline constexpr int kIconTextureSide = 128;
inline constexpr auto kSvgTimeLimit = std::chrono::milliseconds(2000);

struct IconPayload {
  std::vector<std::uint8_t> bytes;
  protocol::AssetIconFormat format = protocol::AssetIconFormat::png;
  bool operator==(const IconPayload&) const = default;
};

// 8-bit RGBA, straight alpha, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The width and height a raster image's header declares; none when the
// content is no image the decoders know.
std::optional<std::pair<int, int>> raster_header_size(std::span<const std::uint8_t> bytes);
// Decodes a raster image whose header declares 1 to 1,024 pixels per side.
std::optional<RgbaImage> decode_raster_icon(std::span<const std::uint8_t> bytes);
// The SVG text (lower-cased) holds "<svg" and none of "<script",
// "javascript:", "<!entity" and "<image".
bool svg_text_allowed(std::span<const std::uint8_t> bytes);
// Renders the SVG to fit 128 × 128 with its aspect ratio kept; none when it
// cannot be parsed or drawn within `limit`.
std::optional<RgbaImage> rasterize_svg_icon(std::span<const std::uint8_t> bytes,
                                            std::chrono::milliseconds limit = kSvgTimeLimit);

bool validate_icon_payload(const IconPayload& payload);

// The size that fits (w, h) within side × side with the aspect kept (each
// side rounded, at least 1); unchanged when it already fits.
std::pair<int, int> fit_within(int w, int h, int side);
// Lanczos (radius 3) resampling to w × h.
RgbaImage resize_lanczos3(const RgbaImage& image, int w, int h);
// What goes into the texture: decoded or rendered, at most 128 × 128.
std::optional<RgbaImage> icon_texture_image(const IconPayload& payload);

}  // namespace qv::app
