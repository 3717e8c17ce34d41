// Short value labels with a magnitude suffix ("1.23m", "12.3k", "-512").
#pragma once

#include <string>

namespace qv::domain {

std::string format_compact_value(double value);

}  // namespace qv::domain
