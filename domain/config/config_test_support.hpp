// Test support for the configuration records: one case read from both
// sources, its JSON text and the parsed value of that text.
//
//   expect_both<heatmap::Config>(R"({"trade_size_filter": 1})", "missing field `order_size_filter`");
//   auto c = read_both_equal<heatmap::Config>(R"([1, 5, null, null])");   // the record, same from both
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "base/json/value.hpp"

namespace qv::domain::testing {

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

// Both sources fail `text` with exactly `message` (no position: the text's
// position is checked apart from the message).
template <class T>
void expect_both_fail(std::string_view text, std::string_view message) {
  auto from_text = json::read<T>(text);
  auto from_value = json::read_value<T>(nlohmann::json::parse(text));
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

}  // namespace qv::domain::testing
