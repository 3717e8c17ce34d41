// Record declarations shared by the tests of the JSON record layer (not part
// of the library). They mirror the shapes of the program's records.
#pragma once

#include "base/json/json.hpp"
#include "base/json/record_table.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qv::json::test {

// A Binance-like trade event: one-letter keys, float text.
struct Trade {
  std::string e;
  std::uint64_t E = 0;
  std::string s;
  std::uint64_t t = 0;
  double p = 0;
  double q = 0;
  bool m = false;
  friend bool operator==(const Trade&, const Trade&) = default;
};

// Diff depth: levels are [price text, quantity text] pairs.
struct DepthUpdate {
  std::string e;
  std::uint64_t E = 0;
  std::string s;
  std::uint64_t U = 0;
  std::uint64_t u = 0;
  std::vector<std::pair<double, double>> b;
  std::vector<std::pair<double, double>> a;
  friend bool operator==(const DepthUpdate&, const DepthUpdate&) = default;
};

enum class Timeframe : std::uint8_t { MS100, M1, M5, H1, D1, S5 };
enum class Side : std::uint8_t { Buy, Sell };
enum class Visibility : std::uint8_t { PublicSource, PublicProtected, Private };
enum class Single : std::uint8_t { Volume };

struct TrendReversalSize {
  std::uint32_t trend_ticks = 0;
  std::uint32_t reversal_ticks = 0;
  friend bool operator==(const TrendReversalSize&, const TrendReversalSize&) = default;
};

// Basis: every variant carries a value; Range and Renko share a type.
using Basis = std::variant<Timeframe, std::uint16_t, std::int64_t, std::uint32_t, std::uint32_t, TrendReversalSize>;

struct ServerDefault {
  friend bool operator==(const ServerDefault&, const ServerDefault&) = default;
};
using PushFrequency = std::variant<ServerDefault, Timeframe>;

struct VisibleRange {
  friend bool operator==(const VisibleRange&, const VisibleRange&) = default;
};
struct Hybrid {
  float weight = 0;
  friend bool operator==(const Hybrid&, const Hybrid&) = default;
};
struct Datapoint {
  friend bool operator==(const Datapoint&, const Datapoint&) = default;
};
using ScalingKind = std::variant<VisibleRange, Hybrid, Datapoint>;

// Internally tagged by "kind".
struct Hello {
  std::uint32_t version = 0;
  std::string name;
  friend bool operator==(const Hello&, const Hello&) = default;
};
struct Bye {
  friend bool operator==(const Bye&, const Bye&) = default;
};
struct Data {
  std::uint64_t id = 0;
  std::vector<double> values;
  friend bool operator==(const Data&, const Data&) = default;
};
using ServerMsg = std::variant<Hello, Bye, Data>;

// Untagged: the text form, then a legacy object form.
struct LegacyTicker {
  std::vector<std::uint64_t> data;
  std::uint8_t len = 0;
  friend bool operator==(const LegacyTicker&, const LegacyTicker&) = default;
};
using TickerDe = std::variant<std::string, LegacyTicker>;

// Every value kind in one record.
struct Inner {
  std::int32_t x = 0;
  std::string label = "none";
  friend bool operator==(const Inner&, const Inner&) = default;
};

struct Kinds {
  bool flag = false;
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  std::size_t count = 0;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  float f32 = 0;
  double f64 = 0;
  std::string text;
  std::vector<std::uint64_t> list;
  std::map<std::string, std::int64_t> map;
  std::optional<std::uint64_t> opt;
  std::pair<std::string, double> pair;
  std::array<std::uint8_t, 4> rgba{};
  Inner inner;
  std::vector<Inner> inners;
  nlohmann::json free;
  Side side = Side::Buy;
  std::map<Timeframe, std::string> by_tf;
  double price = 0;
  friend bool operator==(const Kinds&, const Kinds&) = default;
};

// Policies: a defaulted first field, required and nullable later (array-form
// traps: a record whose first field has a default still fails at its first
// required field).
struct Policies {
  std::uint64_t id = 7;
  std::string name;
  double ratio = 0.5;
  std::optional<std::uint64_t> command_id;
  std::optional<bool> position_buy;
  std::vector<std::string> tags;
  bool visible = true;
  friend bool operator==(const Policies&, const Policies&) = default;
};

inline std::vector<std::string> default_tags() { return {"a", "b"}; }

// Tolerant fields.
struct Settings {
  std::uint64_t pane = 0;
  std::optional<Timeframe> tf;
  friend bool operator==(const Settings&, const Settings&) = default;
};

struct Dashboard {
  ScalingKind scaling;
  std::vector<Timeframe> parked;
  bool show_chase = false;
  Settings settings;
  std::optional<Side> link;
  friend bool operator==(const Dashboard&, const Dashboard&) = default;
};

inline ScalingKind fallback_scaling() { return Datapoint{}; }

// Floats under every policy, for the non-finite writing rules.
struct Floats {
  double req = 0;
  double def = 1.25;
  double def_value = 0;
  std::optional<double> opt;
  float f32 = 0;
  double text = 0;
  std::vector<double> list;
  friend bool operator==(const Floats&, const Floats&) = default;
};

struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

struct One {
  std::uint64_t v = 0;
  friend bool operator==(const One&, const One&) = default;
};

// Refuses unknown keys.
struct Span {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// Nested lists of records, for deep documents.
struct Node {
  std::string name;
  std::vector<Node> children;
  friend bool operator==(const Node&, const Node&) = default;
};

}  // namespace qv::json::test

namespace qv::json {

template <>
struct Record<test::Trade> {
  using T = test::Trade;
  static constexpr std::string_view name = "Trade";
  static constexpr auto fields =
      std::make_tuple(required("e", &T::e), required("E", &T::E), required("s", &T::s), required("t", &T::t),
                      required<FloatText>("p", &T::p), required<FloatText>("q", &T::q), defaulted("m", &T::m));
};

template <>
struct Record<test::DepthUpdate> {
  using T = test::DepthUpdate;
  using Levels = ListOf<TupleOf<FloatText, FloatText>>;
  static constexpr std::string_view name = "DepthUpdate";
  static constexpr auto fields =
      std::make_tuple(required("e", &T::e), required("E", &T::E), required("s", &T::s), required("U", &T::U),
                      required("u", &T::u), defaulted<Levels>("b", &T::b), defaulted<Levels>("a", &T::a));
};

template <>
struct Enum<test::Timeframe> {
  static constexpr std::string_view name = "Timeframe";
  static constexpr std::array<std::string_view, 6> names{"MS100", "M1", "M5", "H1", "D1", "S5"};
};

template <>
struct Enum<test::Side> {
  static constexpr std::string_view name = "Side";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};

template <>
struct Enum<test::Visibility> {
  static constexpr std::string_view name = "Visibility";
  static constexpr std::array<std::string_view, 3> names{"public_source", "public_protected", "private"};
  static constexpr std::array<Alias<test::Visibility>, 2> aliases{
      {{"public", test::Visibility::PublicSource}, {"unlisted", test::Visibility::PublicProtected}}};
};

template <>
struct Enum<test::Single> {
  static constexpr std::string_view name = "Single";
  static constexpr std::array<std::string_view, 1> names{"Volume"};
};

template <>
struct Record<test::TrendReversalSize> {
  using T = test::TrendReversalSize;
  static constexpr std::string_view name = "TrendReversalSize";
  static constexpr auto fields =
      std::make_tuple(required("trend_ticks", &T::trend_ticks), required("reversal_ticks", &T::reversal_ticks));
};

template <>
struct Variant<test::Basis> {
  static constexpr std::string_view name = "Basis";
  static constexpr auto alternatives = std::make_tuple(newtype("Time"), newtype("Tick"), newtype("Volume"),
                                                       newtype("Range"), newtype("Renko"), newtype("TrendReversal"));
};

template <>
struct Variant<test::PushFrequency> {
  static constexpr std::string_view name = "PushFrequency";
  static constexpr auto alternatives = std::make_tuple(unit("ServerDefault"), newtype("Custom"));
};

template <>
struct Record<test::Hybrid> {
  static constexpr std::string_view name = "Hybrid";
  static constexpr auto fields = std::make_tuple(required("weight", &test::Hybrid::weight));
};

template <>
struct Variant<test::ScalingKind> {
  static constexpr std::string_view name = "FootprintScalingKind";
  static constexpr auto alternatives =
      std::make_tuple(unit("VisibleRange"), struct_variant("Hybrid"), unit("Datapoint"));
};

template <>
struct Record<test::Hello> {
  using T = test::Hello;
  static constexpr std::string_view name = "Hello";
  static constexpr auto fields = std::make_tuple(required("version", &T::version), defaulted("name", &T::name));
};

template <>
struct Record<test::Data> {
  using T = test::Data;
  static constexpr std::string_view name = "Data";
  static constexpr auto fields = std::make_tuple(required("id", &T::id), defaulted("values", &T::values));
};

template <>
struct Variant<test::ServerMsg> {
  static constexpr std::string_view name = "ServerMsg";
  static constexpr std::string_view tag = "kind";
  static constexpr auto alternatives =
      std::make_tuple(struct_variant("Hello"), unit("Bye"), struct_variant("Data").alias("Payload"));
};

template <>
struct Record<test::LegacyTicker> {
  using T = test::LegacyTicker;
  static constexpr std::string_view name = "LegacyTicker";
  static constexpr auto fields = std::make_tuple(required("data", &T::data), required("len", &T::len));
};

template <>
struct Variant<test::TickerDe> {
  static constexpr std::string_view name = "TickerDe";
  static constexpr bool untagged = true;
  static constexpr auto alternatives = std::make_tuple(newtype("Text"), struct_variant("Legacy"));
};

template <>
struct Record<test::Inner> {
  using T = test::Inner;
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::make_tuple(required("x", &T::x), defaulted("label", &T::label));
};

template <>
struct Record<test::Kinds> {
  using T = test::Kinds;
  static constexpr std::string_view name = "Kinds";
  static constexpr auto fields = std::make_tuple(
      defaulted("flag", &T::flag), defaulted("u8", &T::u8), defaulted("u16", &T::u16), defaulted("u32", &T::u32),
      defaulted("u64", &T::u64), defaulted<Usize>("count", &T::count), defaulted("i32", &T::i32),
      defaulted("i64", &T::i64), defaulted("f32", &T::f32), defaulted("f64", &T::f64), defaulted("text", &T::text),
      defaulted("list", &T::list), defaulted("map", &T::map), optional("opt", &T::opt), defaulted("pair", &T::pair),
      defaulted("rgba", &T::rgba), defaulted("inner", &T::inner), defaulted("inners", &T::inners),
      defaulted("free", &T::free), defaulted("side", &T::side), defaulted("by_tf", &T::by_tf),
      defaulted<FloatText>("price", &T::price));
};

template <>
struct Record<test::Policies> {
  using T = test::Policies;
  static constexpr std::string_view name = "Policies";
  static constexpr auto fields = std::make_tuple(
      defaulted("id", &T::id), required("name", &T::name), defaulted("ratio", &T::ratio, 2.5),
      nullable("command_id", &T::command_id), optional("position_buy", &T::position_buy),
      defaulted("tags", &T::tags, &test::default_tags), defaulted("visible", &T::visible, true));
};

template <>
struct Record<test::Settings> {
  using T = test::Settings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(required("pane", &T::pane), optional("tf", &T::tf));
};

template <>
struct Record<test::Dashboard> {
  using T = test::Dashboard;
  static constexpr std::string_view name = "Dashboard";
  static constexpr auto fields = std::make_tuple(
      tolerant("scaling", &T::scaling, &test::fallback_scaling),
      tolerant("parked", &T::parked, [] { return std::vector<test::Timeframe>{}; }),
      tolerant_defaulted("show_chase", &T::show_chase, false), tolerant("settings", &T::settings, test::Settings{}),
      tolerant_defaulted<OptionalOf<>>("link", &T::link, std::optional<test::Side>{}));
};

template <>
struct Record<test::Floats> {
  using T = test::Floats;
  static constexpr std::string_view name = "Floats";
  static constexpr auto fields = std::make_tuple(
      required("req", &T::req), defaulted("def", &T::def), defaulted("def_value", &T::def_value, 3.5),
      optional("opt", &T::opt), required("f32", &T::f32), required<FloatText>("text", &T::text),
      defaulted("list", &T::list));
};

template <>
struct Record<test::Empty> {
  static constexpr std::string_view name = "Empty";
  static constexpr auto fields = std::make_tuple();
};

template <>
struct Record<test::One> {
  static constexpr std::string_view name = "One";
  static constexpr auto fields = std::make_tuple(required("v", &test::One::v));
};

template <>
struct Record<test::Span> {
  using T = test::Span;
  static constexpr std::string_view name = "Duration";
  static constexpr bool deny_unknown = true;
  static constexpr auto fields = std::make_tuple(required("secs", &T::secs), required("nanos", &T::nanos));
};

template <>
struct Record<test::Node> {
  using T = test::Node;
  static constexpr std::string_view name = "Node";
  static constexpr auto fields = std::make_tuple(required("name", &T::name), defaulted("children", &T::children));
};

}  // namespace qv::json
