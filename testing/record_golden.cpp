#include "testing/record_golden.hpp"

#include <array>

namespace qv::testing {

std::filesystem::path source_path(std::string_view relative) {
  return std::filesystem::path(QV_SOURCE_ROOT) / relative;
}

std::string mutate_json_text(std::string_view text, std::mt19937& rng) {
  std::string out(text);
  if (out.empty()) return out;
  static constexpr std::array<char, 14> kBytes = {'{', '}', '[', ']', ',', ':', '"', '-', '0', '9', 'e', '.', 'n', '\\'};
  const int edits = 1 + static_cast<int>(rng() % 3);
  for (int e = 0; e < edits && !out.empty(); ++e) {
    const std::size_t at = rng() % out.size();
    switch (rng() % 5) {
      case 0: out[at] = static_cast<char>(rng() & 0xff); break;
      case 1: out.erase(at, 1 + rng() % 8); break;
      case 2: out.insert(at, 1, kBytes[rng() % kBytes.size()]); break;
      case 3: {
        const std::size_t len = std::min<std::size_t>(out.size() - at, 1 + rng() % 32);
        const std::string span = out.substr(at, len);
        out.insert(rng() % out.size(), span);
        break;
      }
      default: out[at] = kBytes[rng() % kBytes.size()]; break;
    }
  }
  return out;
}

}  // namespace qv::testing
