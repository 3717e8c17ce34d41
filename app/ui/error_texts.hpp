// Two error values with their text forms: the domain library's error (a
// fetch or a layout failure, e.g. a URL the system could not open) and the
// failure to replace the saved-state file.
//
//   to_string(DomainError{DomainError::Kind::Layout, "Failed to open URL 'x': y"})
//     // "Layout error: Failed to open URL 'x': y"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::app {

struct DomainError {
  enum class Kind : std::uint8_t { Fetch, Layout };
  Kind kind = Kind::Fetch;
  std::string text;
  bool operator==(const DomainError&) const = default;
};
// "Fetch error: {}" or "Layout error: {}".
std::string to_string(const DomainError& e);
// The Layout error of a URL the system could not open.
DomainError open_url_error(std::string_view url, std::string_view reason);

struct StateReplaceError {
  enum class Kind : std::uint8_t {
    NotReplaced,            // a step before or at the rename failed
    ReplacedDirSyncFailed,  // renamed, but the folder entry was not made durable
  };
  Kind kind = Kind::NotReplaced;
  std::error_code io;
  bool operator==(const StateReplaceError&) const = default;
};
// "state file was not replaced: {}" or "state file may have been replaced
// but directory sync failed: {}", with the I/O error's description.
std::string to_string(const StateReplaceError& e);

}  // namespace qv::app
