// The Phosphor Regular icon font, embedded into the program at build time.
#pragma once

#include <cstdint>
#include <span>

namespace qv::platform {
std::span<const std::uint8_t> icon_font_bytes();
}  // namespace qv::platform
