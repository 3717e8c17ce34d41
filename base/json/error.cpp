#include "base/json/error.hpp"

#include "base/numbers.hpp"

#include <cmath>

namespace qv::json {

std::string ReadError::to_string() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

namespace msg {

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string unknown_field(std::string_view key, std::string_view expected_list) {
  return fmt::format("unknown field `{}`, expected {}", key, expected_list);
}

std::string one_of(const std::string_view* names, std::size_t count) {
  if (count == 0) return "there are no variants";
  if (count == 1) return fmt::format("`{}`", names[0]);
  if (count == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out.append(names[i]);
    out += '`';
  }
  return out;
}

std::string unknown_variant(std::string_view name, std::string_view expected_list) {
  return fmt::format("unknown variant `{}`, expected {}", name, expected_list);
}

std::string describe_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }

std::string describe_signed(std::int64_t v) { return fmt::format("integer `{}`", v); }

// The display text with a point on whole numbers ("5.0", "1e+20"): a message
// names the value, it is no JSON text.
std::string describe_float(double v) {
  std::string text = float_text(v);
  if (std::isfinite(v) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return fmt::format("floating point `{}`", text);
}

std::string describe_string(std::string_view s) {
  std::string out = "string \"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace msg

}  // namespace qv::json
