#include "platform/icon_font.hpp"

extern "C" {
extern const std::uint8_t qv_icon_font_data[];
extern const std::uint64_t qv_icon_font_size;
}

namespace qv::platform {
std::span<const std::uint8_t> icon_font_bytes() {
  return {qv_icon_font_data, static_cast<std::size_t>(qv_icon_font_size)};
}
}  // namespace qv::platform
