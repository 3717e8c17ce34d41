#include "market/lighter_enums.hpp"

#include <gtest/gtest.h>

#include "market/enum_texts.hpp"
#include "testing/enum_texts.hpp"

namespace qv::market {
namespace {

using testing::expect_fails;
using testing::expect_reads;

// The case of each text is part of it: the saved history writes lower case,
// the shared snapshots capitalise.
TEST(LighterEnums, Texts) {
  testing::expect_enum_texts<LighterNetwork>({"testnet", "mainnet"});
  testing::expect_enum_texts<LiquidityRole>({"maker", "taker"});
  testing::expect_enum_texts<LighterHistorySide>({"buy", "sell"});
  testing::expect_enum_texts<LighterSide>({"Buy", "Sell"});
  testing::expect_enum_texts<LighterLiquidityRole>({"Maker", "Taker"});
  testing::expect_enum_texts<LighterRecoveryAction>({"abandoned_local_record"});
  expect_fails<LighterSide>(R"("buy")", "unknown variant `buy`, expected `Buy` or `Sell`");
  expect_fails<LighterHistorySide>(R"("Buy")", "unknown variant `Buy`, expected `buy` or `sell`");
  expect_fails<LighterNetwork>(R"("Mainnet")", "unknown variant `Mainnet`, expected `testnet` or `mainnet`");
}

TEST(LighterEnums, UnknownCodesAreKept) {
  EXPECT_EQ(json::write(LighterTradingMode{LighterTradingMode::Unified{}}), R"("Unified")");
  EXPECT_EQ(json::write(LighterTradingMode{LighterTradingMode::Unknown{0}}), R"({"Unknown":0})");
  EXPECT_EQ(json::write(LighterPositionSide{LighterPositionSide::Unknown{7}}, json::Style::Pretty),
            "{\n  \"Unknown\": 7\n}");
  EXPECT_EQ(json::write(LighterPositionSide{LighterPositionSide::Unknown{-1}}), R"({"Unknown":-1})");
  EXPECT_EQ(json::written_length(LighterMarginMode{LighterMarginMode::Unknown{-12}}), 15u);
  expect_reads<LighterMarginMode>(R"("Isolated")", LighterMarginMode{LighterMarginMode::Isolated{}});
  expect_reads<LighterMarginMode>(R"({"Cross": null})", LighterMarginMode{LighterMarginMode::Cross{}});
  expect_reads<LighterPositionSide>(R"({"Unknown": -9223372036854775808})",
                                    LighterPositionSide{LighterPositionSide::Unknown{INT64_MIN}});
  expect_reads<LighterPositionSide>(R"("Flat")", LighterPositionSide{LighterPositionSide::Flat{}});
  expect_fails<LighterPositionSide>(R"("Unknown")", "invalid type: unit variant, expected newtype variant");
  expect_fails<LighterTradingMode>(R"({"Unknown": 1.5})", "invalid type: floating point `1.5`, expected i64");
  expect_fails<LighterTradingMode>(R"("classic")",
                                   "unknown variant `classic`, expected one of `Classic`, `Unified`, `Unknown`");
}

}  // namespace
}  // namespace qv::market
