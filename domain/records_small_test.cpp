#include <fmt/format.h>
#include <gtest/gtest.h>

#include "domain/compact_value.hpp"

namespace qv::domain {
namespace {

TEST(CompactValue, Table) {
  const std::pair<double, const char*> cases[] = {
      {1234567, "1.23m"}, {12345, "12.3k"},   {1234, "1.23k"},    {-512.4, "-512"},      {9999, "10.00k"},
      {999.6, "1000"},    {0.000001, "0"},    {-0.000001, "-0"},  {0, "0"},              {-0.0, "0"},
      {2.5e9, "2.500b"},  {5.5, "5.50"},      {12.34, "12.3"},    {0.0123, "0.012"},     {0.00012, "0.0001"},
      {0.000012, "0.00001"}, {std::nan(""), "NaN"}, {-std::nan(""), "NaN"}, {1e12, "1000.000b"},
  };
  for (auto [v, expected] : cases) EXPECT_EQ(format_compact_value(v), expected) << v;
}

}  // namespace
}  // namespace qv::domain
