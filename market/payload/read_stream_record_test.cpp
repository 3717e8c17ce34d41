#include "market/payload/read_stream_record.hpp"
#include "base/json/record_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Tick {
  std::string s;
  double c = 0;
  friend bool operator==(const Tick&, const Tick&) = default;
};

struct WrappedTick {
  Tick data;
};

}  // namespace

template <>
struct qv::json::Record<Tick> {
  using T = Tick;
  static constexpr std::string_view name = "Tick";
  static constexpr auto fields = std::make_tuple(required("s", &T::s), required<FloatText>("c", &T::c));
};

template <>
struct qv::json::Record<WrappedTick> {
  using T = WrappedTick;
  static constexpr std::string_view name = "WrappedTick";
  static constexpr auto fields = std::make_tuple(required("data", &T::data));
};

namespace qv::market {
namespace {

TEST(ReadEnvelopeOrBare, WrappedFirstThenBareWithTheBareFailure) {
  auto read = [](std::string_view text) { return read_envelope_or_bare(text, &WrappedTick::data); };
  const Tick want{"BTCUSDT", 1.5};
  EXPECT_EQ(*read(R"({"stream":"btcusdt@miniTicker","data":{"s":"BTCUSDT","c":"1.5"}})"), want);
  EXPECT_EQ(*read(R"({"data":{"c":"1.5","s":"BTCUSDT"},"stream":"x"})"), want);
  EXPECT_EQ(*read(R"({"e":"24hrMiniTicker","s":"BTCUSDT","c":"1.5"})"), want);
  // A wrapped payload with a bad record fails with the bare read's message.
  auto bad = read(R"({"stream":"x","data":{"s":"BTCUSDT","c":1.5}})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "missing field `s` at line 1 column 45");
  EXPECT_EQ(read(R"({"s":"BTCUSDT"})").error().message, "missing field `c`");
  EXPECT_EQ(read("{").error().message, "EOF while parsing an object");
  EXPECT_EQ(*read_stream_record<Tick>(R"(["ETHUSDT","2"])"), (Tick{"ETHUSDT", 2}));
}

}  // namespace
}  // namespace qv::market
