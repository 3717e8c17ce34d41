#pragma once
#include <string_view>

namespace qv::app {
std::string_view version();
}  // namespace qv::app
