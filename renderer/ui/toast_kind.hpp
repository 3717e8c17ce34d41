// The kind of a notice, on its own so that code which only raises notices
// need not include the drawing code.
#pragma once

#include <cstdint>

namespace qv::renderer {

enum class ToastKind : std::uint8_t { Success = 0, Warning = 1, Error = 2, Info = 3 };

}  // namespace qv::renderer
