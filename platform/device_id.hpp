// A fresh device identity: "dev_" followed by 32 lower-case hexadecimal
// digits of 128 bits from the operating system's random source.
#pragma once

#include <string>

namespace qv::platform {

std::string make_device_id();

}  // namespace qv::platform
