// Test support for the configuration records: one table of JSON texts read
// through both sources, the text reader and the parsed-value reader.
//
//   for (Source from : kBothSources) {
//     auto p = read_from<ChartPresentation>(from, text);   // the record or the read error
//   }
//   const ErrorCase cases[] = {{R"({"mode": 0})", "invalid type: integer `0`, expected string or map"}};
//   expect_read_errors<ChartPresentation>(cases);          // each text, both sources
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "base/json/value.hpp"

namespace qv::domain::test {

enum class Source { Text, Value };
inline constexpr Source kBothSources[] = {Source::Text, Source::Value};

inline const char* name(Source s) { return s == Source::Text ? "from text" : "from a parsed value"; }

template <class T>
std::expected<T, qv::json::ReadError> read_from(Source from, std::string_view text) {
  if (from == Source::Text) return qv::json::read<T>(text);
  return qv::json::read_value<T>(nlohmann::json::parse(text));
}

// The message of a failed read, without its position; "<ok>" when it reads.
template <class T>
std::string error_from(Source from, std::string_view text) {
  auto r = read_from<T>(from, text);
  return r ? std::string("<ok>") : r.error().message;
}

// One text and the message its read gives from both sources ("<ok>": reads).
struct ErrorCase {
  std::string text;
  std::string error;
};

template <class T>
void expect_read_errors(std::span<const ErrorCase> cases) {
  for (auto from : kBothSources) {
    for (const ErrorCase& c : cases) EXPECT_EQ(error_from<T>(from, c.text), c.error) << c.text << " " << name(from);
  }
}

}  // namespace qv::domain::test
