// Test support for record readers: one case, both sources. Each case is a
// JSON text read as T straight from the text and from its parsed value
// (nlohmann::json); both must agree.
//
//   expect_reads<BookPersist>("[true]", expected);
//   expect_fails<PosPersist>("[]", "invalid length 0, expected struct PosPersist with 4 elements");
//   const FailCase cases[] = {{&expect_fails<PosPersist>, "[]", "invalid length 0, ..."}, ...};
//   expect_failures(cases);
//
// Error messages are compared without the text position.
#pragma once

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

}  // namespace qv::testing
