#include "app/frame/view_config_keys.hpp"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

TEST(ViewConfigKeys, EachShapeHasItsOwnVocabulary) {
  struct Case {
    std::string_view key;
    std::size_t a, b, c;
  } cases[] = {
      {"layout", 0, 0, 5},     {"studies", 1, 5, 0},    {"stream_type", 2, 2, 1},
      {"settings", 3, 3, 2},   {"indicators", 4, 5, 3}, {"link_group", 5, 4, 4},
      {"kind", 6, 1, 5},       {"Layout", 6, 5, 5},     {"", 6, 5, 5},
      {" layout", 6, 5, 5},    {"settings2", 6, 5, 5},  {"sett", 6, 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view_config_field_a(c.key), c.a) << c.key;
    EXPECT_EQ(view_config_field_b(c.key), c.b) << c.key;
    EXPECT_EQ(view_config_field_c(c.key), c.c) << c.key;
  }
}

}  // namespace
}  // namespace qv::app
