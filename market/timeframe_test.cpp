#include "market/timeframe.hpp"

#include "base/json/json.hpp"
#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace qv::market {
namespace {

TEST(Timeframe, ByteOrderNamesAndLengths) {
  struct Case {
    Timeframe tf;
    unsigned byte;
    std::string_view name;
    std::uint64_t ms;
  };
  const Case cases[] = {
      {Timeframe::MS100, 0, "MS100", 100},       {Timeframe::MS1000, 4, "MS1000", 1000},
      {Timeframe::M1, 5, "M1", 60000},           {Timeframe::H12, 13, "H12", 43200000},
      {Timeframe::D1, 14, "D1", 86400000},       {Timeframe::S5, 15, "S5", 5000},
      {Timeframe::S30, 17, "S30", 30000},        {Timeframe::H8, 18, "H8", 28800000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<unsigned>(c.tf), c.byte);
    EXPECT_EQ(to_string(c.tf), c.name);
    EXPECT_EQ(to_milliseconds(c.tf), c.ms);
    EXPECT_EQ(json::write(c.tf), fmt::format("\"{}\"", c.name));
    EXPECT_EQ(json::read<Timeframe>(json::write(c.tf)), c.tf);
  }
  EXPECT_FALSE(json::read<Timeframe>("\"m1\""));
  EXPECT_FALSE(json::read<Timeframe>("5"));
  try {
    to_milliseconds(static_cast<Timeframe>(19));
    FAIL();
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "Invalid timeframe: 19");
  }
}

TEST(Timeframe, IntervalTextsOfEveryValueReadBack) {
  // By byte value: the texts follow the byte order, not the order of length.
  const std::string_view texts[] = {"100ms", "200ms", "300ms", "500ms", "1s",  "1m",  "3m",
                                    "5m",    "15m",   "30m",   "1h",    "2h",  "4h",  "12h",
                                    "1d",    "5s",    "15s",   "30s",   "8h"};
  static_assert(std::size(texts) == kTimeframeCount);
  for (std::size_t i = 0; i < kTimeframeCount; ++i) {
    const auto tf = static_cast<Timeframe>(i);
    EXPECT_EQ(interval_text(tf), texts[i]);
    EXPECT_EQ(timeframe_from_interval_text(texts[i]), tf);
  }
  for (std::string_view unknown : {"", "1M", "1D", "60s", "1 m", " 1m", "1m ", "M1", "100MS", "1w"}) {
    EXPECT_EQ(timeframe_from_interval_text(unknown), std::nullopt) << unknown;
  }
  try {
    (void)interval_text(static_cast<Timeframe>(19));
    FAIL();
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "Invalid timeframe: 19");
  }
}

TEST(Timeframe, FloorTime) {
  const std::uint64_t day = 1'700'000'000'000 - 1'700'000'000'000 % 86'400'000;  // 00:00 UTC
  const std::uint64_t minute = day + 5 * 3'600'000 + 7 * 60'000;
  const std::uint64_t t = minute + 23'456;
  EXPECT_EQ(floor_time(Timeframe::M1, t), minute);
  EXPECT_EQ(floor_time(Timeframe::MS100, t), t - 56);
  EXPECT_EQ(floor_time(Timeframe::D1, t), day);
  EXPECT_EQ(floor_time(Timeframe::H4, t), day + 4 * 3'600'000);
  EXPECT_EQ(floor_time(Timeframe::M1, minute), minute);
  EXPECT_EQ(floor_time(Timeframe::H8, 0), 0u);
}

TEST(Timeframe, IntervalMinutes) {
  EXPECT_EQ(timeframe_from_interval_minutes("480", false), Timeframe::H8);
  EXPECT_EQ(timeframe_from_interval_minutes("1440", false), Timeframe::D1);
  EXPECT_EQ(timeframe_from_interval_minutes("1", false), Timeframe::M1);
  EXPECT_EQ(timeframe_from_interval_minutes("D", true), Timeframe::D1);
  EXPECT_EQ(timeframe_from_interval_minutes("D", false), std::nullopt);
  EXPECT_EQ(timeframe_from_interval_minutes("2", true), std::nullopt);
  EXPECT_EQ(timeframe_from_interval_minutes("60 ", true), std::nullopt);
}

TEST(Timeframe, SupportedByExchange) {
  EXPECT_TRUE(supports_timeframe(Exchange::BybitSpot, Timeframe::H12));
  EXPECT_FALSE(supports_timeframe(Exchange::BybitLinear, Timeframe::H8));
  EXPECT_TRUE(supports_timeframe(Exchange::HyperliquidLinear, Timeframe::H8));
  EXPECT_TRUE(supports_timeframe(Exchange::OkexSpot, Timeframe::S5));
  EXPECT_FALSE(supports_timeframe(Exchange::OkexSpot, Timeframe::H8));
  EXPECT_TRUE(supports_timeframe(Exchange::BinanceInverse, Timeframe::MS1000));
  EXPECT_FALSE(supports_timeframe(Exchange::BinanceSpot, Timeframe::MS500));
  EXPECT_FALSE(supports_timeframe(Exchange::MexcSpot, Timeframe::M3));
  EXPECT_TRUE(supports_timeframe(Exchange::MexcSpot, Timeframe::H4));
  for (std::size_t i = 0; i < kTimeframeCount; ++i) {
    EXPECT_FALSE(supports_timeframe(Exchange::BitgetTradFi, static_cast<Timeframe>(i)));
  }
}

TEST(Timeframe, PushFrequencyAndTicksizeJson) {
  auto custom = json::read<PushFrequency>(R"({"Custom": "H8"})");
  ASSERT_TRUE(custom);
  EXPECT_EQ(*custom, PushFrequency::custom(Timeframe::H8));
  EXPECT_EQ(custom->to_byte(), 18);
  EXPECT_EQ(json::read<PushFrequency>("\"ServerDefault\""), PushFrequency::server_default());
  EXPECT_EQ(PushFrequency::server_default().to_byte(), 19);
  EXPECT_EQ(PushFrequency::from_byte(19), PushFrequency::server_default());
  EXPECT_EQ(PushFrequency::from_byte(20), std::nullopt);
  EXPECT_EQ(json::write(PushFrequency::custom(Timeframe::MS100)), R"({"Custom":"MS100"})");
  EXPECT_EQ(debug_string(PushFrequency::custom(Timeframe::MS100)), "Custom(MS100)");

  auto server = json::read<StreamTicksize>(R"({"ServerSide": 10})");
  ASSERT_TRUE(server);
  EXPECT_EQ(*server, StreamTicksize::server_side(TickMultiplier{10}));
  EXPECT_EQ(json::read<StreamTicksize>("\"Client\""), StreamTicksize::client());
  EXPECT_EQ(json::write(StreamTicksize::server_side(TickMultiplier{5})), R"({"ServerSide":5})");
  EXPECT_EQ(debug_string(StreamTicksize::server_side(TickMultiplier{5})), "ServerSide(TickMultiplier(5))");
  EXPECT_FALSE(json::read<StreamTicksize>(R"({"ServerSide": 70000})"));
  EXPECT_FALSE(json::read<PushFrequency>(R"({"Custom": "H3"})"));
}

}  // namespace
}  // namespace qv::market
