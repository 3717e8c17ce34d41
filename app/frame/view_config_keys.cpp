#include "app/frame/view_config_keys.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace qv::app {
namespace {

constexpr std::array<std::string_view, 6> kShapeA{"layout",   "studies",    "stream_type",
                                                  "settings", "indicators", "link_group"};
constexpr std::array<std::string_view, 5> kShapeB{"layout", "kind", "stream_type", "settings", "link_group"};
constexpr std::array<std::string_view, 5> kShapeC{"studies", "stream_type", "settings", "indicators",
                                                  "link_group"};

// Byte-exact, case-sensitive, untrimmed.
std::size_t field_of(std::span<const std::string_view> fields, std::string_view key) {
  return static_cast<std::size_t>(std::find(fields.begin(), fields.end(), key) - fields.begin());
}

}  // namespace

std::size_t view_config_field_a(std::string_view key) { return field_of(kShapeA, key); }
std::size_t view_config_field_b(std::string_view key) { return field_of(kShapeB, key); }
std::size_t view_config_field_c(std::string_view key) { return field_of(kShapeC, key); }

}  // namespace qv::app
