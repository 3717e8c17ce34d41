#include "market/change_detect.hpp"
#include "base/json/record_table.hpp"
#include "market/record_keys.hpp"

#include "base/json/json.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qv::market;
namespace json = qv::json;

// Small records declared with the shared key lists, as their owners do.
struct Ticket {
  std::string ticker;
  double qty = 0;
};
struct Defaults {
  bool play_sound = false;
  std::string wecom_webhook_url;
};

}  // namespace

template <>
struct qv::json::Record<Ticket> {
  using T = Ticket;
  static constexpr std::string_view name = "TicketPersist";
  static constexpr auto fields = std::make_tuple(required(qv::market::kTicketPersistKeys[0], &T::ticker),
                                                 required(qv::market::kTicketPersistKeys[4], &T::qty));
};

template <>
struct qv::json::Record<Defaults> {
  using T = Defaults;
  static constexpr std::string_view name = "PriceAlertDefaults";
  static constexpr auto fields = std::make_tuple(defaulted(qv::market::kPriceAlertDefaultsKeys[2], &T::play_sound),
                                                 defaulted(qv::market::kPriceAlertDefaultsKeys[7], &T::wecom_webhook_url));
};

namespace {

TEST(RecordKeys, ExactCaseSensitiveMatching) {
  struct Case {
    std::span<const std::string_view> keys;
    std::string_view key;
    std::optional<std::size_t> index;
  };
  const Case cases[] = {
      {kPriceAlertLineKeys, "symbol", 1},
      {kPriceAlertLineKeys, "Symbol", std::nullopt},
      {kPriceAlertLineKeys, "note", std::nullopt},
      {kPriceAlertLineKeys, "triggered_price", 15},
      {kPriceAlertDefaultsKeys, "wecom_webhook_url", 7},
      {kPriceAlertDefaultsKeys, "delivery", std::nullopt},
      {kTriggeredAlertRecordKeys, "triggered_at_ms", 8},
      {kBookPersistKeys, "tickets", 2},
      {kBookPersistKeys, "Tickets", std::nullopt},
      {kBookPersistKeys, "version", std::nullopt},
      {kBookPersistKeys, "next_trade_id", 14},
      {kClosedPersistKeys, "costs", 8},
      {kClosedPersistKeys, "kind", 15},
      {kTicketPersistKeys, "tick", 16},
      {kTicketPersistKeys, "ticker", 0},
      {kTicketPersistKeys, "tic", std::nullopt},
      {kOpenTradePersistKeys, "settled_pnl", 12},
      {kOpenTradePersistKeys, "hedge_side", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(key_index(c.keys, c.key), c.index);
  }
}

TEST(RecordKeys, RecordsDeclaredWithTheListsSkipUnknownKeysAndRefuseRepeats) {
  auto t = json::read<Ticket>(R"({"Qty":1,"ticker":"BTC","qty":2.5,"note":[1]})");
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(t->qty, 2.5);
  EXPECT_EQ(json::read<Ticket>(R"({"ticker":"BTC","qty":1,"qty":2})").error().message, "duplicate field `qty`");
  EXPECT_EQ(json::read<Ticket>(R"({"ticker":"BTC"})").error().message, "missing field `qty`");

  auto d = json::read<Defaults>(R"({"delivery":{"play_sound":false},"play_sound":true,"wecom_webhook_url":"u"})");
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_TRUE(d->play_sound);
  EXPECT_EQ(d->wecom_webhook_url, "u");
}

TEST(ChangeDetect, JsonValuesCompareByKindAndValue) {
  using nlohmann::json;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    json a, b;
    bool equal;
  };
  const Case cases[] = {
      {json::parse(R"({"a":[1,"x",null,true],"b":{"c":2.5}})"), json::parse(R"({"b":{"c":2.5},"a":[1,"x",null,true]})"),
       true},
      {json::parse("1"), json::parse("1.0"), false},
      {json::parse(R"({"q":1})"), json::parse(R"({"q":1.0})"), false},
      {json(1), json(1u), true},
      {json(-1), json(std::numeric_limits<std::uint64_t>::max()), false},
      {json(0.0), json(-0.0), true},
      {json(nan), json(nan), false},
      {json::parse("[1,2]"), json::parse("[2,1]"), false},
      {json::parse("[1]"), json::parse("[1,1]"), false},
      {json::parse(R"({"a":1})"), json::parse(R"({"a":1,"b":1})"), false},
      {json::parse(R"({"a":1})"), json::parse(R"({"b":1})"), false},
      {json("Main"), json("main"), false},
      {json(), json(), true},
      {json(false), json(0), false},
      {json::parse("[]"), json::parse("{}"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.dump() + " vs " + c.b.dump());
    EXPECT_EQ(json_values_equal(c.a, c.b), c.equal);
    EXPECT_EQ(json_values_equal(c.b, c.a), c.equal);
  }
  // A NaN inside a value makes it unequal to itself.
  json with_nan = {{"x", nan}};
  EXPECT_FALSE(json_values_equal(with_nan, with_nan));

  EXPECT_FALSE(optional_float_equal(std::nullopt, 0.0));
  EXPECT_TRUE(optional_float_equal(std::nullopt, std::nullopt));
  EXPECT_FALSE(optional_float_equal(nan, nan));
  EXPECT_TRUE(optional_float_equal(-0.0, 0.0));
}

}  // namespace
