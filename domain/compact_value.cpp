#include "domain/compact_value.hpp"

#include <cmath>

#include <fmt/format.h>

namespace qv::domain {

std::string format_compact_value(double value) {
  const char* sign = value < 0 ? "-" : "";
  const double a = std::fabs(value);
  struct Row {
    double at_least, divisor;
    int decimals;
    const char* suffix;
  };
  static constexpr Row kRows[] = {
      {1e9, 1e9, 3, "b"}, {1e6, 1e6, 2, "m"}, {1e4, 1e3, 1, "k"},    {1e3, 1e3, 2, "k"},    {100, 1, 0, ""},
      {10, 1, 1, ""},     {1, 1, 2, ""},      {0.001, 1, 3, ""},     {0.0001, 1, 4, ""},    {0.00001, 1, 5, ""},
  };
  for (const auto& row : kRows) {
    if (a >= row.at_least) return fmt::format("{}{:.{}f}{}", sign, a / row.divisor, row.decimals, row.suffix);
  }
  if (a == 0) return "0";
  if (std::isnan(value)) return "NaN";
  // Tiny values: three decimals without trailing zeros or point.
  std::string digits = fmt::format("{:.3f}", a);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  return sign + digits;
}

}  // namespace qv::domain
