// Read failures of the JSON record layer and the texts of its messages.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::json {

// Objects and arrays nested this many levels deep fail a read ("recursion
// limit exceeded"); the outermost value is level 1, so 127 levels read.
inline constexpr int kDepthLimit = 128;

// 1-based line; column of the offending byte (1-based). For a failure at the
// end of the text, the column of the last byte of the last line (0 on an empty
// line), as the common JSON readers report it.
struct Position {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct ReadError {
  std::string message;
  std::optional<Position> position;  // known for text sources, never for parsed values

  // "{message} at line {line} column {column}", or the message alone when the
  // position is unknown.
  std::string to_string() const;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

// The kind of the next JSON value of a source. Error: the source failed while
// looking for it (its error is set).
enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object, Error };

// Message texts.
namespace msg {
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_field(std::string_view key, std::string_view expected_list);
// names: each accepted text; formats "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
// ("there are no variants" when empty).
std::string one_of(const std::string_view* names, std::size_t count);
std::string unknown_variant(std::string_view name, std::string_view expected_list);
// Value descriptions: "integer `5`", "floating point `1.5`", "string \"abc\"".
std::string describe_unsigned(std::uint64_t v);
std::string describe_signed(std::int64_t v);
std::string describe_float(double v);
std::string describe_string(std::string_view s);
inline constexpr std::string_view kFewerElements = "fewer elements in array";
inline constexpr std::string_view kSingleKeyMap = "map with a single key";
inline constexpr std::string_view kUnitVariant = "unit variant";
}  // namespace msg

}  // namespace qv::json

template <>
struct fmt::formatter<qv::json::ReadError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const qv::json::ReadError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
