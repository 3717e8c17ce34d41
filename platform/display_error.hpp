// The error value of the display layer: window creation, fonts, GPU programs
// and frame capture. The message is English and meant for the log.
#pragma once

#include <string>

namespace qv::platform {

struct DisplayError {
  std::string message;

  const std::string& to_string() const { return message; }
  bool operator==(const DisplayError&) const = default;
};

}  // namespace qv::platform
