// Records that keep the keys they do not know, from text and from parsed
// values, and write them back after their own keys.
#include "base/json/json.hpp"
#include "base/json/record_table.hpp"
#include "base/json/keep_unknown.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Tab {
  std::string id;
  bool dirty = false;
  std::optional<std::uint64_t> active;
  nlohmann::json unknown = nlohmann::json::object();
  friend bool operator==(const Tab&, const Tab&) = default;
};

}  // namespace

template <>
struct qv::json::Record<Tab> {
  using T = Tab;
  static constexpr std::string_view name = "Tab";
  static constexpr auto fields =
      std::make_tuple(required("id", &T::id), defaulted("dirty", &T::dirty), optional("active", &T::active));
};

template <>
struct qv::json::Codec<Tab> : qv::json::KeepUnknown<Tab> {};

namespace {

using namespace qv::json;

TEST(KeepUnknown, KeysTheRecordDoesNotKnowSurvive) {
  const std::string text = R"({"zeta": [1, {"b": 2, "a": null}], "id": "t1", "alpha": "x", "dirty": true})";
  auto from_text = read<Tab>(text);
  ASSERT_TRUE(from_text) << from_text.error().to_string();
  auto from_value = read_value<Tab>(nlohmann::json::parse(text));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_text, *from_value);
  EXPECT_EQ(from_text->id, "t1");
  EXPECT_TRUE(from_text->dirty);
  EXPECT_EQ(from_text->unknown, nlohmann::json::parse(R"({"alpha": "x", "zeta": [1, {"a": null, "b": 2}]})"));

  // Own keys in declaration order, then the kept ones in key order.
  EXPECT_EQ(write(*from_text), R"({"id":"t1","dirty":true,"active":null,"alpha":"x","zeta":[1,{"a":null,"b":2}]})");
  EXPECT_EQ(to_value(*from_text), nlohmann::json::parse(write(*from_text)));
  EXPECT_EQ(*read<Tab>(write(*from_text)), *from_text);

  // A list of such records keeps each record's own.
  auto list = read<std::vector<Tab>>(R"([{"id": "a", "x": 1}, {"id": "b"}])");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0].unknown, nlohmann::json::parse(R"({"x": 1})"));
  EXPECT_TRUE((*list)[1].unknown.empty());
}

TEST(KeepUnknown, RecordRulesStillHold) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"dirty": true, "other": 1})", "missing field `id`"},
      {R"({"id": "a", "dirty": true, "dirty": true})", "duplicate field `dirty`"},
      {R"({"id": "a", "active": -1})", "invalid value"},
      {R"({"id": "a", "other": [1,})", "expected value"},
      {R"("a")", "invalid type: string \"a\", expected struct Tab"},
      {R"(["a", true, 3, 4])", "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto tab = read<Tab>(c.text);
    ASSERT_FALSE(tab) << c.text;
    EXPECT_NE(tab.error().message.find(c.error), std::string::npos) << c.text << " → " << tab.error().message;
  }
  // A repeated unknown key keeps its last value; the array form keeps nothing.
  EXPECT_EQ(read<Tab>(R"({"id": "a", "k": 1, "k": 2})")->unknown, nlohmann::json::parse(R"({"k": 2})"));
  auto array = read<Tab>(R"(["a", true, 3])");
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, (Tab{"a", true, 3, nlohmann::json::object()}));
}

}  // namespace
