#include "market/change_detect.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace qv::market {

namespace {
bool is_integer(const nlohmann::json& v) noexcept { return v.is_number_integer(); }

bool integers_equal(const nlohmann::json& a, const nlohmann::json& b) {
  const bool a_unsigned = a.is_number_unsigned();
  const bool b_unsigned = b.is_number_unsigned();
  if (a_unsigned && b_unsigned) return a.get<std::uint64_t>() == b.get<std::uint64_t>();
  if (!a_unsigned && !b_unsigned) return a.get<std::int64_t>() == b.get<std::int64_t>();
  // One signed, one unsigned: equal only for the same non-negative value.
  const auto& s = a_unsigned ? b : a;
  const auto& u = a_unsigned ? a : b;
  const auto sv = s.get<std::int64_t>();
  return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
}
}  // namespace

bool json_values_equal(const nlohmann::json& a, const nlohmann::json& b) {
  if (is_integer(a) || is_integer(b)) return is_integer(a) && is_integer(b) && integers_equal(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case nlohmann::json::value_t::null:
      return true;
    case nlohmann::json::value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case nlohmann::json::value_t::number_float:
      return float_equal(a.get<double>(), b.get<double>());
    case nlohmann::json::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case nlohmann::json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!json_values_equal(a[i], b[i])) return false;
      }
      return true;
    }
    case nlohmann::json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        auto other = b.find(it.key());
        if (other == b.end() || !json_values_equal(it.value(), *other)) return false;
      }
      return true;
    }
    case nlohmann::json::value_t::binary:
      return a.get_binary() == b.get_binary();
    default:
      return false;
  }
}

}  // namespace qv::market
