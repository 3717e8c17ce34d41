// Test support for enumeration texts: every variant of a data-less
// enumeration, in declaration order, is written as the given text (compact,
// pretty and counted alike) and reads back from the string and from the
// one-key object {"text": null}, from text and from the parsed value.
//
//   expect_enum_texts<LiquidityRole>({"maker", "taker"});
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/record_sources.hpp"

namespace qv::testing {

template <class E>
void expect_enum_texts(std::initializer_list<std::string_view> texts) {
  std::size_t i = 0;
  for (std::string_view text : texts) {
    const E v = static_cast<E>(i++);
    const std::string quoted = fmt::format("\"{}\"", text);
    EXPECT_EQ(json::write(v), quoted);
    EXPECT_EQ(json::write(v, json::Style::Pretty), quoted);
    EXPECT_EQ(json::written_length(v), quoted.size());
    expect_reads<E>(quoted, v);
    expect_reads<E>(fmt::format("{{{}: null}}", quoted), v);
  }
  // The declaration holds exactly these variants.
  EXPECT_EQ(json::EnumCodec<E>::N, texts.size());
}

}  // namespace qv::testing
