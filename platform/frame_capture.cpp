#include "platform/frame_capture.hpp"

#include "base/panic.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>

namespace qv::platform {

namespace {
// Larger than any screen: 16384 × 16384.
constexpr long long kMaxPixels = 1ll << 28;
}  // namespace

std::uint32_t Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    panicf("pixel ({}, {}) outside {}x{}", x, y, width, height);
  const std::uint8_t* p =
      rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                        4;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::expected<Image, DisplayError> capture_framebuffer(int width, int height) {
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
    return std::unexpected(
        DisplayError{fmt::format("cannot capture a {}x{} frame", width, height)});
  }
  Image image{width, height, {}};
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(height));
  GLint last_pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &last_pack_alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    // errors left by earlier calls are not ours
  }
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  GLenum error = glGetError();
  glPixelStorei(GL_PACK_ALIGNMENT, last_pack_alignment);
  if (error != GL_NO_ERROR) {
    return std::unexpected(
        DisplayError{fmt::format("glReadPixels failed: GL error 0x{:x}", error)});
  }
  // GL rows run bottom to top.
  image.rgba.resize(bottom_up.size());
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * row,
                bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

std::expected<std::vector<std::uint8_t>, DisplayError> encode_png(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return std::unexpected(DisplayError{fmt::format("cannot encode a {}x{} image of {} bytes",
                                                    image.width, image.height, image.rgba.size())});
  }
  std::vector<std::uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4)) {
    return std::unexpected(DisplayError{"PNG encoding failed"});
  }
  return png;
}

std::expected<void, DisplayError> write_png(const Image& image, const std::filesystem::path& path) {
  auto png = encode_png(image);
  if (!png) return std::unexpected(png.error());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  out.close();
  if (!out) return std::unexpected(DisplayError{fmt::format("cannot write {}", path.string())});
  return {};
}

}  // namespace qv::platform
