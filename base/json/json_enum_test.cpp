// Enumerations: data-less enums, externally tagged,
// internally tagged and untagged enums with payloads, from text and values.
#include "base/json/json_test_records.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::json;
using namespace qv::json::test;

// Reads from text and from the parsed value; both must agree on the result
// or on the message (the text error carries a position).
template <class T>
struct Both {
  std::expected<T, ReadError> text;
  std::expected<T, ReadError> value;
};

template <class T>
Both<T> read_both(std::string_view text) {
  auto j = nlohmann::json::parse(text);
  return {read<T>(text), read_value<T>(j)};
}

template <class T>
void expect_value(std::string_view text, const T& expect) {
  SCOPED_TRACE(text);
  auto b = read_both<T>(text);
  ASSERT_TRUE(b.text) << b.text.error().to_string();
  ASSERT_TRUE(b.value) << b.value.error().to_string();
  EXPECT_EQ(*b.text, expect);
  EXPECT_EQ(*b.value, expect);
}

template <class T>
void expect_error(std::string_view text, std::string_view message) {
  SCOPED_TRACE(text);
  auto b = read_both<T>(text);
  ASSERT_FALSE(b.text);
  ASSERT_FALSE(b.value);
  EXPECT_EQ(b.text.error().message, message);
  EXPECT_TRUE(b.text.error().position.has_value());
  EXPECT_EQ(b.value.error().message, message);
}

TEST(JsonEnum, UnitEnumerations) {
  expect_value<Timeframe>(R"("H1")", Timeframe::H1);
  expect_value<Timeframe>(R"({"S5":null})", Timeframe::S5);
  expect_value<Timeframe>(R"( { "MS100" : null } )", Timeframe::MS100);
  expect_error<Timeframe>(R"({"M1":1})", "invalid type: integer `1`, expected unit");
  expect_error<Timeframe>(R"({"M1":{}})", "invalid type: map, expected unit");
  expect_error<Timeframe>(R"("m1")", "unknown variant `m1`, expected one of `MS100`, `M1`, `M5`, `H1`, `D1`, `S5`");
  expect_error<Timeframe>(R"("")", "unknown variant ``, expected one of `MS100`, `M1`, `M5`, `H1`, `D1`, `S5`");
  expect_error<Timeframe>(R"({"M 1":null})", "unknown variant `M 1`, expected one of `MS100`, `M1`, `M5`, `H1`, `D1`, `S5`");
  expect_error<Timeframe>("{}", "invalid value: map, expected map with a single key");
  expect_error<Timeframe>(R"({"M1":null,"M5":null})", "invalid value: map, expected map with a single key");
  expect_error<Timeframe>("5", "invalid type: integer `5`, expected string or map");
  expect_error<Timeframe>("true", "invalid type: boolean `true`, expected string or map");
  expect_error<Timeframe>("null", "invalid type: null, expected string or map");
  expect_error<Timeframe>("[]", "invalid type: sequence, expected string or map");
  // Name lists: two names joined by "or", one alone.
  expect_error<Side>(R"("Buy")", "unknown variant `Buy`, expected `buy` or `sell`");
  expect_error<Single>(R"("Volumes")", "unknown variant `Volumes`, expected `Volume`");
  // Aliases read, are listed with their variant in byte order, and are never written.
  expect_value<Visibility>(R"("public")", Visibility::PublicSource);
  expect_value<Visibility>(R"({"unlisted":null})", Visibility::PublicProtected);
  expect_error<Visibility>(R"("Public")",
                           "unknown variant `Public`, expected one of `public`, `public_source`, `public_protected`, "
                           "`unlisted`, `private`");
  EXPECT_EQ(write(*read<Visibility>(R"("unlisted")")), R"("public_protected")");
  EXPECT_EQ(write(Timeframe::S5), R"("S5")");
  EXPECT_EQ(write(std::vector<Timeframe>{Timeframe::MS100, Timeframe::D1}), R"(["MS100","D1"])");
  // Positions: the unknown name, the extra key.
  EXPECT_EQ(read<Timeframe>(R"( "x")").error().to_string(),
            "unknown variant `x`, expected one of `MS100`, `M1`, `M5`, `H1`, `D1`, `S5` at line 1 column 2");
  EXPECT_EQ(read<Timeframe>(R"({"M1":null,"M5":null})").error().to_string(),
            "invalid value: map, expected map with a single key at line 1 column 12");
  // An undeclared value is a broken invariant.
  EXPECT_THROW((void)write(static_cast<Timeframe>(40)), qv::Panic);
}

TEST(JsonEnum, ExternallyTaggedPayloads) {
  expect_value<Basis>(R"({"Time":"M5"})", Basis{std::in_place_index<0>, Timeframe::M5});
  expect_value<Basis>(R"({"Tick":50})", Basis{std::in_place_index<1>, std::uint16_t{50}});
  expect_value<Basis>(R"({"Volume":-7})", Basis{std::in_place_index<2>, std::int64_t{-7}});
  expect_value<Basis>(R"({"Range":9})", Basis{std::in_place_index<3>, 9u});
  expect_value<Basis>(R"({"Renko":9})", Basis{std::in_place_index<4>, 9u});
  const Basis tr{std::in_place_index<5>, TrendReversalSize{4, 2}};
  expect_value<Basis>(R"({"TrendReversal":{"trend_ticks":4,"reversal_ticks":2}})", tr);
  expect_value<Basis>(R"({"TrendReversal":[4,2]})", tr);
  expect_error<Basis>(R"("Tick")", "invalid type: unit variant, expected newtype variant");
  expect_error<Basis>(R"({"Tick":70000})", "invalid value: integer `70000`, expected u16");
  expect_error<Basis>(R"({"Tick":"50"})", "invalid type: string \"50\", expected u16");
  expect_error<Basis>(R"({"Time":"M7"})",
                      "unknown variant `M7`, expected one of `MS100`, `M1`, `M5`, `H1`, `D1`, `S5`");
  expect_error<Basis>(R"({"TrendReversal":{"trend_ticks":4}})", "missing field `reversal_ticks`");
  expect_error<Basis>(R"({"Tick":1,"Range":2})", "invalid value: map, expected map with a single key");
  expect_error<Basis>(R"({"Hour":1})",
                      "unknown variant `Hour`, expected one of `Time`, `Tick`, `Volume`, `Range`, `Renko`, "
                      "`TrendReversal`");
  EXPECT_EQ(write(Basis{std::in_place_index<4>, 9u}), R"({"Renko":9})");
  EXPECT_EQ(write(tr), R"({"TrendReversal":{"trend_ticks":4,"reversal_ticks":2}})");

  expect_value<PushFrequency>(R"("ServerDefault")", ServerDefault{});
  expect_value<PushFrequency>(R"({"ServerDefault":null})", ServerDefault{});
  expect_value<PushFrequency>(R"({"Custom":"M1"})", Timeframe::M1);
  expect_error<PushFrequency>(R"({"ServerDefault":1})", "invalid type: integer `1`, expected unit");
  expect_error<PushFrequency>(R"("Custom")", "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(write(PushFrequency{ServerDefault{}}), R"("ServerDefault")");
  EXPECT_EQ(write(PushFrequency{Timeframe::M1}), R"({"Custom":"M1"})");

  // Struct variants take the object form only.
  expect_value<ScalingKind>(R"({"Hybrid":{"weight":0.5}})", Hybrid{0.5f});
  expect_value<ScalingKind>(R"("Datapoint")", Datapoint{});
  expect_error<ScalingKind>(R"({"Hybrid":[0.5]})", "invalid type: sequence, expected struct variant");
  expect_error<ScalingKind>(R"("Hybrid")", "invalid type: unit variant, expected struct variant");
  expect_error<ScalingKind>(R"({"Hybrid":{}})", "missing field `weight`");
  expect_error<ScalingKind>(R"({"Hybrid":null})", "invalid type: null, expected struct variant");
  EXPECT_EQ(write(ScalingKind{Hybrid{0.25f}}), R"({"Hybrid":{"weight":0.25}})");
  EXPECT_EQ(write(ScalingKind{VisibleRange{}}), R"("VisibleRange")");
}

TEST(JsonEnum, DuplicateInsideStructVariantFromTextOnly) {
  // A parsed value keeps the last of repeated keys: no duplicate there.
  auto t = read<ScalingKind>(R"({"Hybrid":{"weight":1,"weight":2}})");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().to_string(), "duplicate field `weight` at line 1 column 23");
  auto v = read_value<ScalingKind>(nlohmann::json::parse(R"({"Hybrid":{"weight":1,"weight":2}})"));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, ScalingKind{Hybrid{2.0f}});
}

TEST(JsonEnum, InternallyTagged) {
  expect_value<ServerMsg>(R"({"kind":"Hello","version":3,"name":"x"})", Hello{3, "x"});
  // The tag anywhere in the object.
  expect_value<ServerMsg>(R"({"version":3,"name":"x","kind":"Hello"})", Hello{3, "x"});
  expect_value<ServerMsg>(R"({"name":"x","kind":"Hello","version":3,"other":[1,{"kind":2}]})", Hello{3, "x"});
  expect_value<ServerMsg>(R"({"kind":"Bye"})", Bye{});
  expect_value<ServerMsg>(R"({"extra":{"a":[]},"kind":"Bye","more":1})", Bye{});
  expect_value<ServerMsg>(R"({"values":[1.5,2],"kind":"Data","id":7})", Data{7, {1.5, 2.0}});
  expect_value<ServerMsg>(R"({"kind":"Payload","id":7})", Data{7, {}});
  expect_error<ServerMsg>(R"({"version":3})", "missing field `kind`");
  expect_error<ServerMsg>("{}", "missing field `kind`");
  expect_error<ServerMsg>(R"({"kind":"Hi"})", "unknown variant `Hi`, expected one of `Hello`, `Bye`, `Data`, `Payload`");
  expect_error<ServerMsg>(R"({"kind":"Hello"})", "missing field `version`");
  expect_error<ServerMsg>(R"({"kind":5})", "invalid type: integer `5`, expected variant identifier");
  expect_error<ServerMsg>(R"({"kind":"Hello","version":"3"})", "invalid type: string \"3\", expected u32");
  expect_error<ServerMsg>(R"("Hello")", "invalid type: string \"Hello\", expected internally tagged enum ServerMsg");
  expect_error<ServerMsg>("[]", "invalid type: sequence, expected internally tagged enum ServerMsg");
  // From text a repeated tag or field is a duplicate, wherever the tag stands.
  auto dup = [](std::string_view text) { return read<ServerMsg>(text).error().to_string(); };
  EXPECT_EQ(dup(R"({"kind":"Bye","kind":"Bye"})"), "duplicate field `kind` at line 1 column 15");
  EXPECT_EQ(dup(R"({"kind":"Hello","version":1,"kind":"Hello"})"), "duplicate field `kind` at line 1 column 29");
  EXPECT_EQ(dup(R"({"version":1,"kind":"Hello","kind":"Bye"})"), "duplicate field `kind` at line 1 column 29");
  EXPECT_EQ(dup(R"({"version":1,"kind":"Hello","version":2})"), "duplicate field `version` at line 1 column 29");
  EXPECT_EQ(dup(R"({"version":1,"x":[,"kind":"Hello"})"), "expected value at line 1 column 19");
  // Written with the tag first.
  EXPECT_EQ(write(ServerMsg{Hello{3, "x"}}), R"({"kind":"Hello","version":3,"name":"x"})");
  EXPECT_EQ(write(ServerMsg{Bye{}}), R"({"kind":"Bye"})");
  EXPECT_EQ(write(ServerMsg{Data{7, {0.5}}}), R"({"kind":"Data","id":7,"values":[0.5]})");
}

TEST(JsonEnum, Untagged) {
  expect_value<TickerDe>(R"("BINANCE:BTCUSDT")", std::string("BINANCE:BTCUSDT"));
  expect_value<TickerDe>(R"({"data":[1,2],"len":7})", LegacyTicker{{1, 2}, 7});
  expect_value<TickerDe>(R"([[1,2],7])", LegacyTicker{{1, 2}, 7});
  expect_error<TickerDe>("5", "data did not match any variant of untagged enum TickerDe");
  expect_error<TickerDe>(R"({"data":[1,2],"len":700})", "data did not match any variant of untagged enum TickerDe");
  EXPECT_EQ(read<TickerDe>(R"(  {"data":[-1],"len":7})").error().to_string(),
            "data did not match any variant of untagged enum TickerDe at line 1 column 3");
  // Malformed JSON is not masked by the alternatives.
  EXPECT_EQ(read<TickerDe>(R"({"data":[1,],"len":7})").error().to_string(), "trailing comma at line 1 column 12");
  // The untagged value inside a record, followed by more members.
  EXPECT_EQ(*read<std::vector<TickerDe>>(R"(["A:B",{"data":[],"len":0},"C:D"])"),
            (std::vector<TickerDe>{std::string("A:B"), LegacyTicker{{}, 0}, std::string("C:D")}));
  // A consumed parsed value is read again for each alternative.
  nlohmann::json legacy = nlohmann::json::parse(R"({"data":[3],"len":1})");
  EXPECT_EQ(*read_value<TickerDe>(std::move(legacy)), (TickerDe{LegacyTicker{{3}, 1}}));
  EXPECT_EQ(write(TickerDe{LegacyTicker{{3}, 1}}), R"({"data":[3],"len":1})");
  EXPECT_EQ(write(TickerDe{std::string("A:B")}), R"("A:B")");
}

}  // namespace
