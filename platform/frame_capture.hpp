// Reading a rendered frame back from the GPU, and saving it as PNG.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "platform/display_error.hpp"

namespace qv::platform {

// An RGBA8 image, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // The pixel at (x, y) in IM_COL32 byte order (red in the low byte).
  std::uint32_t pixel(int x, int y) const;
};

// Reads the width × height pixels at the lower left of the framebuffer bound
// for reading (the window's back buffer between Window::end_frame() and
// swap()). The window is opaque on screen, so alpha comes back as 255.
std::expected<Image, DisplayError> capture_framebuffer(int width, int height);

std::expected<std::vector<std::uint8_t>, DisplayError> encode_png(const Image& image);
std::expected<void, DisplayError> write_png(const Image& image, const std::filesystem::path& path);

}  // namespace qv::platform
