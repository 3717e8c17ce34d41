// Test support for the configuration records: one table of JSON texts read
// through both sources, the text reader and the parsed-value reader.
//
//   for (Source from : kBothSources) {
//     auto p = read_from<ChartPresentation>(from, text);   // the record or the read error
//   }
//   const ErrorCase cases[] = {{R"({"mode": 0})", "invalid type: integer `0`, expected string or map"}};
//   expect_read_errors<ChartPresentation>(cases);          // each text, both sources
//   expect_both<heatmap::Config>({R"({"trade_size_filter": 1})", "missing field `order_size_filter`"});
//   auto c = read_both_equal<heatmap::Config>(R"([1, 5, null, null])");   // the record, same from both
#pragma once

#include <expected>
#include <optional>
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

// Reads `text` as a T from the text and from its parsed value: both must
// read, to equal records; that record (none when either failed).
template <class T>
std::optional<T> read_both_equal(std::string_view text) {
  auto from_text = qv::json::read<T>(text);
  auto from_value = qv::json::read_value<T>(nlohmann::json::parse(text));
  EXPECT_TRUE(from_text.has_value()) << text << ": " << (from_text ? "" : from_text.error().to_string());
  EXPECT_TRUE(from_value.has_value()) << text << ": " << (from_value ? "" : from_value.error().to_string());
  if (!from_text || !from_value) return std::nullopt;
  EXPECT_TRUE(*from_text == *from_value) << text;
  return *from_text;
}

// Both sources fail `text` with exactly `message` (no position: the text's
// position is checked apart from the message).
template <class T>
void expect_both_fail(std::string_view text, std::string_view message) {
  auto from_text = qv::json::read<T>(text);
  auto from_value = qv::json::read_value<T>(nlohmann::json::parse(text));
  ASSERT_FALSE(from_text.has_value()) << text;
  ASSERT_FALSE(from_value.has_value()) << text;
  EXPECT_EQ(from_text.error().message, message) << text;
  EXPECT_EQ(from_value.error().message, message) << text;
}

// One table row: the text, and the message both sources fail with (empty:
// both read, to equal records).
struct BothCase {
  std::string text;
  std::string error;
};

template <class T>
void expect_both(const BothCase& c) {
  SCOPED_TRACE(c.text);
  if (c.error.empty()) {
    read_both_equal<T>(c.text);
  } else {
    expect_both_fail<T>(c.text, c.error);
  }
}

}  // namespace qv::domain::test
