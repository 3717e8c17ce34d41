// The key vocabulary of a chart pane's view configuration in its three
// shapes, which are the records of the three chart kinds of the pane tree
// (A the heatmap chart, B the kline chart, C the shader heatmap). Each
// matcher gives the position of the field a key names, or the shape's field
// count ("other") for any key that names none; the record readers skip the
// value of an "other" key, so extra keys do not stop a read.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv::app {

// Shape A: "layout", "studies", "stream_type", "settings", "indicators",
// "link_group"; other = 6.
std::size_t view_config_field_a(std::string_view key);
// Shape B (the kline chart): "layout", "kind", "stream_type", "settings",
// "link_group"; other = 5.
std::size_t view_config_field_b(std::string_view key);
// Shape C: "studies", "stream_type", "settings", "indicators", "link_group";
// other = 5.
std::size_t view_config_field_c(std::string_view key);

}  // namespace qv::app
