#include "app/ui/record_fields.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qv::app {

std::size_t field_position(std::span<const std::string_view> fields, std::string_view key) {
  return static_cast<std::size_t>(std::ranges::find(fields, key) - fields.begin());
}

std::expected<TickAnomalyAction, std::string> tick_anomaly_action_from_text(std::string_view text) {
  const std::size_t i = field_position(kTickAnomalyActionNames, text);
  if (i < kTickAnomalyActionNames.size()) return static_cast<TickAnomalyAction>(i);
  return std::unexpected(
      fmt::format("unknown variant `{}`, expected one of `{}`", text, fmt::join(kTickAnomalyActionNames, "`, `")));
}

}  // namespace qv::app
