// Lenient reading: an unreadable value becomes its fallback, the rest of the
// record is still read, and only malformed JSON fails.
#include "base/json/lenient.hpp"
#include "base/json/json.hpp"
#include "base/json/record_table.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qv::json;

enum class LinkGroup : std::uint8_t { A, B };

struct PaneRecord {
  std::optional<LinkGroup> link_group;
  std::optional<float> volume;
  std::map<std::string, std::string> streams;
  bool show_spread = false;
  std::string title;
  friend bool operator==(const PaneRecord&, const PaneRecord&) = default;
};

}  // namespace

template <>
struct qv::json::Enum<LinkGroup> {
  static constexpr std::string_view name = "LinkGroup";
  static constexpr std::array<std::string_view, 2> names{"A", "B"};
};

template <>
struct qv::json::Record<PaneRecord> {
  using T = PaneRecord;
  static constexpr std::string_view name = "PaneRecord";
  static constexpr auto fields = std::make_tuple(
      tolerant_defaulted("link_group", &T::link_group, std::optional<LinkGroup>{}),
      tolerant_defaulted("volume", &T::volume, std::optional<float>{}),
      tolerant_defaulted("streams", &T::streams, +[] { return std::map<std::string, std::string>{}; }),
      tolerant_defaulted("show_spread", &T::show_spread, false),
      tolerant_defaulted("title", &T::title, +[] { return std::string{}; }));
};

namespace {

TEST(JsonLenient, UnreadableFieldsTakeTheirDefaultsAndTheRestIsRead) {
  struct Case {
    const char* text;
    PaneRecord expect;
  };
  const Case cases[] = {
      {R"({"link_group":"B","volume":2.5,"streams":{"k":"v"},"show_spread":true,"title":"x"})",
       {LinkGroup::B, 2.5f, {{"k", "v"}}, true, "x"}},
      {R"({"link_group":7,"title":"kept"})", {std::nullopt, std::nullopt, {}, false, "kept"}},
      {R"({"volume":"3","title":"t"})", {std::nullopt, std::nullopt, {}, false, "t"}},
      {R"({"volume":3})", {std::nullopt, 3.0f, {}, false, ""}},
      {R"({"volume":-2})", {std::nullopt, -2.0f, {}, false, ""}},
      {R"({"volume":null})", {}},
      {R"({"streams":[]})", {}},
      {R"({"streams":{"a":1},"title":"t"})", {std::nullopt, std::nullopt, {}, false, "t"}},
      {R"({"show_spread":1})", {}},
      {R"({"show_spread":"true"})", {}},
      {R"({"show_spread":null})", {}},
      {R"({"title":["x"],"link_group":{"A":null}})", {LinkGroup::A, std::nullopt, {}, false, ""}},
      {R"({"link_group":"a"})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = read<PaneRecord>(c.text);
    ASSERT_TRUE(t) << t.error().to_string();
    EXPECT_EQ(*t, c.expect);
    auto v = read_value<PaneRecord>(nlohmann::json::parse(c.text));
    ASSERT_TRUE(v) << v.error().to_string();
    EXPECT_EQ(*v, c.expect);
  }
}

TEST(JsonLenient, MalformedTextStillFailsTheDocument) {
  EXPECT_EQ(read<PaneRecord>(R"({"title":"a","streams":{"k":)").error().to_string(),
            "EOF while parsing a value at line 1 column 28");
  EXPECT_EQ(read<PaneRecord>(R"({"volume":[1,}, "title":"x"})").error().to_string(),
            "expected value at line 1 column 14");
  EXPECT_FALSE(deserialize_or_default<PaneRecord>(R"({"volume":)"));
  EXPECT_FALSE(deserialize_or_default<bool>("true false"));
}

TEST(JsonLenient, WholeDocumentsFromTextAndFromValues) {
  // A readable document reads; anything readable as JSON but not as the type
  // gives the fallback.
  EXPECT_EQ(*deserialize_or_default<std::vector<int>>("[1, 2]"), (std::vector<int>{1, 2}));
  EXPECT_EQ(*deserialize_or_default<std::vector<int>>(R"([1, "2"])"), std::vector<int>{});
  EXPECT_EQ(*deserialize_or_default<int>(R"("x")", 7), 7);
  EXPECT_EQ(*deserialize_or_default<int>(R"({"a":[1,{"b":null}]})", +[] { return 9; }), 9);
  // A partly readable record is all or nothing.
  EXPECT_EQ((*deserialize_or_default<std::pair<int, int>>(R"([1, "x"])")), (std::pair<int, int>{0, 0}));

  auto value = nlohmann::json::parse(R"({"link_group":"A","show_spread":true})");
  EXPECT_EQ(deserialize_or_default<PaneRecord>(value), (PaneRecord{LinkGroup::A, {}, {}, true, ""}));
  EXPECT_EQ(deserialize_or_default<PaneRecord>(nlohmann::json(5)), PaneRecord{});
  EXPECT_EQ(deserialize_or_default<bool>(nlohmann::json(1)), false);
  EXPECT_EQ(deserialize_or_default<std::optional<float>>(nlohmann::json(-1)), std::optional<float>(-1.0f));
}

// A lenient value in the middle of a list leaves the source positioned after
// it, so the elements that follow are read normally.
TEST(JsonLenient, SourceContinuesAfterAFallback) {
  for (bool from_value : {false, true}) {
    const char* text = R"([{"x":1}, "next", 3])";
    auto check = [](auto& s) {
      ASSERT_TRUE(s.begin_array());
      bool has = false;
      ASSERT_TRUE(s.next_element(has, true));
      int first = -1;
      ASSERT_TRUE(read_or_default(s, first, 42));
      EXPECT_EQ(first, 42);
      ASSERT_TRUE(s.next_element(has, false));
      std::string second;
      ASSERT_TRUE(read_with(s, second));
      EXPECT_EQ(second, "next");
      ASSERT_TRUE(s.next_element(has, false));
      int third = 0;
      ASSERT_TRUE(read_or_default(s, third));
      EXPECT_EQ(third, 3);
    };
    if (from_value) {
      auto v = nlohmann::json::parse(text);
      ValueSource s(v);
      ASSERT_EQ(s.peek(), Kind::Array);
      check(s);
    } else {
      TextSource s(text);
      ASSERT_EQ(s.peek(), Kind::Array);
      check(s);
    }
  }
}

}  // namespace
