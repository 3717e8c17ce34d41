// Test support for record readers: one case, both sources. Each case is a
// JSON text read as T straight from the text and from its parsed value
// (nlohmann::json); both must agree.
//
//   expect_reads<BookPersist>("[true]", expected);
//   expect_fails<PosPersist>("[]", "invalid length 0, expected struct PosPersist with 4 elements");
//   const FailCase cases[] = {{&expect_fails<PosPersist>, "[]", "invalid length 0, ..."}, ...};
//   expect_failures(cases);
//
// Tables over both sources:
//   for (Source from : kBothSources) {
//     auto p = read_from<ChartPresentation>(from, text);   // the record or the read error
//   }
//   const ErrorCase cases[] = {{R"({"mode": 0})", "invalid type: integer `0`, expected string or map"}};
//   expect_read_errors<ChartPresentation>(cases);          // each text, both sources
//   expect_both<heatmap::Config>({R"({"trade_size_filter": 1})", "missing field `order_size_filter`"});
//   auto c = read_both_equal<heatmap::Config>(R"([1, 5, null, null])");   // the record, same from both
//
// Error messages are compared without the text position.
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

namespace qv::testing {

template <class T, class C = json::Auto>
void expect_reads(std::string_view text, const T& expected) {
  SCOPED_TRACE(std::string(text));
  auto from_text = json::read<T, C>(text);
  ASSERT_TRUE(from_text.has_value()) << "from text: " << from_text.error().to_string();
  EXPECT_TRUE(*from_text == expected) << "from text";
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  auto from_value = json::read_value<T, C>(parsed);
  ASSERT_TRUE(from_value.has_value()) << "from the parsed value: " << from_value.error().to_string();
  EXPECT_TRUE(*from_value == expected) << "from the parsed value";
}

template <class T, class C = json::Auto>
void expect_fails(std::string_view text, std::string_view message) {
  SCOPED_TRACE(std::string(text));
  auto from_text = json::read<T, C>(text);
  ASSERT_FALSE(from_text.has_value()) << "from text";
  EXPECT_EQ(from_text.error().message, message) << "from text";
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  auto from_value = json::read_value<T, C>(parsed);
  ASSERT_FALSE(from_value.has_value()) << "from the parsed value";
  EXPECT_EQ(from_value.error().message, message) << "from the parsed value";
}

// One row of a failure table: the reader to try, the text, the message.
struct FailCase {
  void (*check)(std::string_view text, std::string_view message);
  const char* text;
  const char* message;
};

inline void expect_failures(std::span<const FailCase> cases) {
  for (const auto& c : cases) c.check(c.text, c.message);
}

enum class Source { Text, Value };
inline constexpr Source kBothSources[] = {Source::Text, Source::Value};

inline const char* source_name(Source s) { return s == Source::Text ? "from text" : "from a parsed value"; }

template <class T>
std::expected<T, json::ReadError> read_from(Source from, std::string_view text) {
  if (from == Source::Text) return json::read<T>(text);
  return json::read_value<T>(nlohmann::json::parse(text));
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
    for (const ErrorCase& c : cases) EXPECT_EQ(error_from<T>(from, c.text), c.error) << c.text << " " << source_name(from);
  }
}

// Reads `text` as a T from the text and from its parsed value: both must
// read, to equal records; that record (none when either failed).
template <class T>
std::optional<T> read_both_equal(std::string_view text) {
  auto from_text = json::read<T>(text);
  auto from_value = json::read_value<T>(nlohmann::json::parse(text));
  EXPECT_TRUE(from_text.has_value()) << text << ": " << (from_text ? "" : from_text.error().to_string());
  EXPECT_TRUE(from_value.has_value()) << text << ": " << (from_value ? "" : from_value.error().to_string());
  if (!from_text || !from_value) return std::nullopt;
  EXPECT_TRUE(*from_text == *from_value) << text;
  return *from_text;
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
    expect_fails<T>(c.text, c.error);
  }
}

}  // namespace qv::testing
