#include "platform/system_info.hpp"

#include <sched.h>

#include <charconv>
#include <fstream>
#include <string>

namespace qv::platform {

std::optional<unsigned> available_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
  const int n = CPU_COUNT(&set);
  if (n <= 0) return std::nullopt;
  return static_cast<unsigned>(n);
}

std::optional<std::uint64_t> installed_memory_kib() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("MemTotal:")) continue;
    std::size_t i = line.find_first_of("0123456789");
    if (i == std::string::npos) return std::nullopt;
    std::uint64_t kib = 0;
    auto [end, ec] = std::from_chars(line.data() + i, line.data() + line.size(), kib);
    if (ec != std::errc()) return std::nullopt;
    return kib;
  }
  return std::nullopt;
}

}  // namespace qv::platform
