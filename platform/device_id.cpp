#include "platform/device_id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace qv::platform {
namespace {

void fill_random(std::array<std::uint8_t, 16>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No getrandom: the library's non-deterministic source.
      std::random_device device;
      for (std::size_t i = filled; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(device());
      return;
    }
  }
}

}  // namespace

std::string make_device_id() {
  std::array<std::uint8_t, 16> bytes{};
  fill_random(bytes);
  std::string out = "dev_";
  for (std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

}  // namespace qv::platform
