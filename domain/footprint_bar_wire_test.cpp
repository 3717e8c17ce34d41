#include "domain/footprint_bar_wire.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace qv::domain {
namespace {

TEST(SharedFootprintBar, CompactFormAndItsLength) {
  constexpr auto kI64Min = std::numeric_limits<std::int64_t>::min();
  constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    SharedFootprintBar bar;
    const char* text;
  };
  const Case cases[] = {
      {{0, {}}, R"({"open_ms":0,"levels":[]})"},
      {{1'700'000'000'000, {{-125, 3, 0, 0, 0}}},
       R"({"open_ms":1700000000000,"levels":[{"price_units":-125,"buy_vol":3,"sell_vol":0,"buy_count":0,"sell_count":0}]})"},
      {{kU64Max, {{kI64Min, kU64Max, kU64Max, kU32Max, kU32Max}, {0, 0, 0, 0, 0}}},
       R"({"open_ms":18446744073709551615,"levels":[{"price_units":-9223372036854775808,"buy_vol":18446744073709551615,)"
       R"("sell_vol":18446744073709551615,"buy_count":4294967295,"sell_count":4294967295},)"
       R"({"price_units":0,"buy_vol":0,"sell_vol":0,"buy_count":0,"sell_count":0}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::write(c.bar), c.text);
    EXPECT_EQ(json::written_length(c.bar), std::string_view(c.text).size());
    auto back = json::read<SharedFootprintBar>(c.text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, c.bar);
  }

  // Random bars: the counted length is the written length.
  std::mt19937_64 rng(20260318);
  for (int i = 0; i < 300; ++i) {
    SharedFootprintBar bar{rng() >> (rng() % 64), {}};
    const auto n = rng() % 12;
    for (std::uint64_t k = 0; k < n; ++k) {
      bar.levels.push_back({static_cast<std::int64_t>(rng()) >> (rng() % 64), rng() >> (rng() % 64),
                            rng() >> (rng() % 64), static_cast<std::uint32_t>(rng() >> (32 + rng() % 32)),
                            static_cast<std::uint32_t>(rng())});
    }
    const std::string text = json::write(bar);
    ASSERT_EQ(json::written_length(bar), text.size()) << text;
    ASSERT_EQ(json::written_length(bar.levels.empty() ? WireLevel{} : bar.levels[0]),
              json::write(bar.levels.empty() ? WireLevel{} : bar.levels[0]).size());
  }
}

}  // namespace
}  // namespace qv::domain
