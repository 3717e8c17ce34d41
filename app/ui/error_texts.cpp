#include "app/ui/error_texts.hpp"

#include <fmt/format.h>

namespace qv::app {

std::string to_string(const DomainError& e) {
  return fmt::format("{}{}", e.kind == DomainError::Kind::Fetch ? "Fetch error: " : "Layout error: ", e.text);
}

DomainError open_url_error(std::string_view url, std::string_view reason) {
  return {DomainError::Kind::Layout, fmt::format("Failed to open URL '{}': {}", url, reason)};
}

std::string to_string(const StateReplaceError& e) {
  if (e.kind == StateReplaceError::Kind::NotReplaced) {
    return fmt::format("state file was not replaced: {}", e.io.message());
  }
  return fmt::format("state file may have been replaced but directory sync failed: {}", e.io.message());
}

}  // namespace qv::app
