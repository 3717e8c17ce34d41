// Enumerations read from parsed values: the object form holds exactly one
// member, checked before the name is looked up.
#include <cstdint>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "base/json/value.hpp"

namespace qv::json::test_enum_value {
enum class Mode : std::uint8_t { Candles, Line };
struct Auto_ {
  bool operator==(const Auto_&) const = default;
};
using Scale = std::variant<Auto_, std::uint16_t>;
}  // namespace qv::json::test_enum_value

template <>
struct qv::json::Enum<qv::json::test_enum_value::Mode> {
  static constexpr std::string_view name = "Mode";
  static constexpr std::array<std::string_view, 2> names{"Candles", "Line"};
};
template <>
struct qv::json::Variant<qv::json::test_enum_value::Scale> {
  static constexpr std::string_view name = "Scale";
  static constexpr auto alternatives = std::make_tuple(unit("Auto"), newtype("Fixed"));
};

namespace qv::json {
namespace {

using test_enum_value::Mode;
using test_enum_value::Scale;

template <class T>
std::string text_error(std::string_view text) {
  auto r = read<T>(text);
  return r ? "ok" : r.error().message;
}
template <class T>
std::string value_error(std::string_view text) {
  auto r = read_value<T>(nlohmann::json::parse(text));
  return r ? "ok" : r.error().message;
}

TEST(JsonEnumValue, ObjectFormHoldsOneMember) {
  const std::string single = "invalid value: map, expected map with a single key";
  struct Case {
    const char* text;
    std::string from_text;
    std::string from_value;
  };
  const Case modes[] = {
      {R"({"Candles": null})", "ok", "ok"},
      {"{}", single, single},
      {R"({"Bad": null, "Line": null})", "unknown variant `Bad`, expected `Candles` or `Line`", single},
      {R"({"Candles": 1, "Line": null})", "invalid type: integer `1`, expected unit", single},
      {R"({"Candles": null, "Line": null})", single, single},
  };
  for (const auto& c : modes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_error<Mode>(c.text), c.from_text);
    EXPECT_EQ(value_error<Mode>(c.text), c.from_value);
  }
  const Case scales[] = {
      {R"({"Fixed": 50})", "ok", "ok"},
      {R"({"Fixed": 70000, "Auto": null})", "invalid value: integer `70000`, expected u16", single},
      {R"({"Zoom": 1, "Auto": null})", "unknown variant `Zoom`, expected `Auto` or `Fixed`", single},
      {"{}", single, single},
  };
  for (const auto& c : scales) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_error<Scale>(c.text), c.from_text);
    EXPECT_EQ(value_error<Scale>(c.text), c.from_value);
  }
  EXPECT_EQ(*read_value<Scale>(nlohmann::json::parse(R"({"Fixed": 50})")), Scale(std::uint16_t{50}));
}

}  // namespace
}  // namespace qv::json
