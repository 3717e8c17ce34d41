#include "app/frame/view_config_keys.hpp"

#include <algorithm>
#include <span>

#include "domain/pane_tree.hpp"

namespace qv::app {
namespace {

// Byte-exact, case-sensitive, untrimmed.
std::size_t field_of(std::span<const std::string_view> fields, std::string_view key) {
  return static_cast<std::size_t>(std::find(fields.begin(), fields.end(), key) - fields.begin());
}

}  // namespace

// Each shape is the record of one chart kind in the pane tree.
std::size_t view_config_field_a(std::string_view key) {
  return field_of(domain::pane_kind_keys(domain::PaneKind::HeatmapChart), key);
}
std::size_t view_config_field_b(std::string_view key) {
  return field_of(domain::pane_kind_keys(domain::PaneKind::KlineChart), key);
}
std::size_t view_config_field_c(std::string_view key) {
  return field_of(domain::pane_kind_keys(domain::PaneKind::ShaderHeatmap), key);
}

}  // namespace qv::app
