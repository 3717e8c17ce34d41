#include "domain/lighter/lighter_records.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_table.hpp"
#include "testing/file_text.hpp"
#include "testing/record_golden.hpp"
#include "testing/record_sources.hpp"

namespace qv::domain {
namespace {

// The six Lighter keys of the saved state together, for the golden texts.
struct LighterKeys {
  std::vector<LighterAccountMetadata> lighter_accounts;
  LighterTradingSafety lighter_trading_safety;
  std::vector<LighterPendingCommand> lighter_pending_commands;
  std::vector<LighterRecoveryAuditEntry> lighter_recovery_audit;
  std::vector<LighterFillHistoryCache> lighter_fill_history;
  std::vector<LighterTransactionHistoryCache> lighter_transaction_history;
  bool operator==(const LighterKeys&) const = default;
};

}  // namespace
}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::LighterKeys> {
  using T = qv::domain::LighterKeys;
  static constexpr std::string_view name = "LighterKeys";
  static constexpr auto fields = std::make_tuple(
      defaulted("lighter_accounts", &T::lighter_accounts),
      defaulted("lighter_trading_safety", &T::lighter_trading_safety),
      defaulted("lighter_pending_commands", &T::lighter_pending_commands),
      defaulted("lighter_recovery_audit", &T::lighter_recovery_audit),
      defaulted("lighter_fill_history", &T::lighter_fill_history),
      defaulted("lighter_transaction_history", &T::lighter_transaction_history));
};
QV_JSON_RECORD(::qv::domain::LighterKeys);

namespace qv::domain {
namespace {

using testing::ErrorCase;
using testing::expect_reads;
using testing::read_both_equal;

constexpr std::uint64_t kLighterMax = std::numeric_limits<std::uint64_t>::max();

LighterPendingCommand lighter_command(LighterPendingCommandKind kind) {
  LighterPendingCommand c;
  c.network = LighterNetwork::Mainnet;
  c.account_index = 281;
  c.api_key_index = 3;
  c.command_id = 17;
  c.fingerprint = 0xDEADBEEFCAFEF00Dull;
  c.kind = std::move(kind);
  c.updated_at_ms = 1'700'000'000'000;
  return c;
}

LighterKeys full_keys() {
  LighterKeys k;
  k.lighter_accounts = {{LighterNetwork::Mainnet, kLighterMax, 65535}, {LighterNetwork::Testnet, 0, 0}};
  k.lighter_trading_safety = {true, 1'700'000'000'123, true, 0};
  auto create = lighter_command(LighterCreateOrder{"ETH", 0, 7, "0.50", false});
  create.phase = LighterCommandPhase::TransactionObserved;
  create.nonce = kLighterMax;
  create.tx_hash = "0xabc";
  auto modify = lighter_command(LighterModifyOrder{4294967295u, 9, 2, 1'700'000'000'000, "1.50", "3000.10", "2999"});
  modify.phase = LighterCommandPhase::Unknown;
  k.lighter_pending_commands = {create, modify, lighter_command(LighterCancelOrder{1, 2}), lighter_command(LighterCancelMarket{5}),
                                lighter_command(LighterCancelAll{})};
  k.lighter_recovery_audit = {{LighterNetwork::Mainnet, 281, 3, 18, kLighterMax, LighterCommandPhase::Signing,
                               LighterRecoveryAction::AbandonedLocalRecord, 1'700'000'000'500}};
  LighterFillHistoryEntry fill{kLighterMax, "0xfill", 12, 34, LighterTradeSide::Sell, LighterLiquidityRole::Taker,
                               "0.2500", "3000.0", "750.00", -12, 1'700'000'000'000, 1'700'000'000'050,
                               17, "ETH"};
  LighterFillHistoryEntry bare = fill;
  bare.fee_units.reset();
  bare.command_id.reset();
  bare.symbol.reset();
  k.lighter_fill_history = {{LighterNetwork::Mainnet, 281, 3, 1'700'000'000'050, {fill, bare}},
                            {LighterNetwork::Testnet, 1, 0, 0, {}}};
  LighterTransactionHistoryEntry tx{"0xtx", -4, -1, 2, 3, kLighterMax, 1'700'000'000'000, 1'700'000'000'010, 17};
  LighterTransactionHistoryEntry tx_bare = tx;
  tx_bare.sequence_index.reset();
  tx_bare.command_id.reset();
  k.lighter_transaction_history = {{LighterNetwork::Mainnet, 281, 3, 1'700'000'000'010, {tx_bare, tx}},
                                   {LighterNetwork::Testnet, 2, 1, 5, {}}};
  return k;
}

TEST(LighterRecords, GoldenForms) {
  testing::expect_golden(LighterKeys{}, "domain/lighter/testdata/lighter_default");
  testing::expect_golden(full_keys(), "domain/lighter/testdata/lighter_full");
}

TEST(LighterRecords, MissingKeysTakeTheirDefaults) {
  expect_reads<LighterTradingSafety>("{}", LighterTradingSafety{false, std::nullopt, false, 5});
  expect_reads<LighterTradingSafety>("[true]", LighterTradingSafety{true, std::nullopt, false, 5});
  expect_reads<LighterTradingSafety>(R"({"kill_switch_engaged_at_ms": 5, "cancel_on_disconnect_delay_secs": 0})",
                                     LighterTradingSafety{false, std::nullopt, false, 0});
  expect_reads<LighterAccountMetadata>(R"({"api_key_index": 3, "account_index": 12, "network": "testnet"})",
                                       LighterAccountMetadata{LighterNetwork::Testnet, 12, 3});
  expect_reads<LighterAccountMetadata>(R"({"network": {"mainnet": null}, "account_index": 1, "api_key_index": 254})",
                                       LighterAccountMetadata{LighterNetwork::Mainnet, 1, 254});

  // No phase reads "prepared"; null nonce and tx_hash read as none, and the
  // entry is then written with the phase and without either key.
  auto c = read_both_equal<LighterPendingCommand>(
      R"({"network": "mainnet", "account_index": 18446744073709551615, "api_key_index": 65535,
          "command_id": 18446744073709551615, "fingerprint": 18446744073709551615,
          "kind": {"market_id": 7, "kind": "cancel_market"}, "nonce": null, "tx_hash": null,
          "updated_at_ms": 1, "extra": {"a": [1, 2]}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->phase, LighterCommandPhase::Prepared);
  EXPECT_EQ(c->kind, LighterPendingCommandKind(LighterCancelMarket{7}));
  EXPECT_EQ(c->account_index, kLighterMax);
  EXPECT_EQ(json::write(*c),
            R"({"network":"mainnet","account_index":18446744073709551615,"api_key_index":65535,)"
            R"("command_id":18446744073709551615,"fingerprint":18446744073709551615,)"
            R"("kind":{"kind":"cancel_market","market_id":7},"phase":"prepared","updated_at_ms":1})");
  EXPECT_EQ(json::write(*c, json::Style::Pretty).find("nonce"), std::string::npos);

  // The pretty and the compact form differ only in white space.
  const auto full = lighter_command(LighterModifyOrder{1, 2, 3, 4, "1.50", "2.0", std::nullopt});
  std::string pretty = json::write(full, json::Style::Pretty);
  std::erase_if(pretty, [](char ch) { return ch == ' ' || ch == '\n'; });
  EXPECT_EQ(pretty, json::write(full));
  EXPECT_EQ(pretty.find("desired_trigger_price"), std::string::npos);

  // Empty history lists are left out and read back empty.
  const LighterFillHistoryCache fills{LighterNetwork::Testnet, 1, 2, 3, {}};
  EXPECT_EQ(json::write(fills), R"({"network":"testnet","account_index":1,"api_key_index":2,"updated_at_ms":3})");
  expect_reads<LighterFillHistoryCache>(R"({"network":"testnet","account_index":1,"api_key_index":2,
      "updated_at_ms":3,"fills":[]})", fills);
  expect_reads<LighterTransactionHistoryCache>(
      R"({"network":"testnet","account_index":1,"api_key_index":2,"updated_at_ms":3})",
      LighterTransactionHistoryCache{LighterNetwork::Testnet, 1, 2, 3, {}});
}

TEST(LighterRecords, CommandKindForms) {
  struct Case {
    const char* text;
    LighterPendingCommandKind kind;
  };
  const Case cases[] = {
      {R"({"symbol": "ETH", "kind": "create", "market_id": 0, "client_order_index": 7, "total_quantity": "0.5",
           "reduce_only": false})",
       LighterCreateOrder{"ETH", 0, 7, "0.5", false}},
      {R"({"kind": "cancel_all", "market_id": 3})", LighterCancelAll{}},
      {R"(["cancel_market", 5])", LighterCancelMarket{5}},
      {R"(["cancel_all"])", LighterCancelAll{}},
      {R"({"kind": "modify", "market_id": 1, "order_index": 2, "order_version": 3, "expected_updated_at_ms": 4,
           "desired_quantity": "not a number", "desired_price": "1.50", "desired_trigger_price": null})",
       LighterModifyOrder{1, 2, 3, 4, "not a number", "1.50", std::nullopt}},
      {R"(["modify", 1, 2, 3, 4, "5", "6"])", LighterModifyOrder{1, 2, 3, 4, "5", "6", std::nullopt}},
      {R"(["modify", 1, 2, 3, 4, "5", "6", "7"])", LighterModifyOrder{1, 2, 3, 4, "5", "6", "7"}},
      {R"(["cancel_order", 4294967295, 18446744073709551615])", LighterCancelOrder{4294967295u, kLighterMax}},
  };
  for (const Case& c : cases) {
    expect_reads<LighterPendingCommandKind>(c.text, c.kind);
  }
  // Written as the object, tag first; fields of cancel_all are dropped.
  EXPECT_EQ(json::write(LighterPendingCommandKind(LighterCancelAll{})), R"({"kind":"cancel_all"})");
  EXPECT_EQ(json::write(LighterPendingCommandKind(LighterCreateOrder{"ETH", 0, 7, "0.50", true})),
            R"({"kind":"create","symbol":"ETH","market_id":0,"client_order_index":7,"total_quantity":"0.50",)"
            R"("reduce_only":true})");
}

TEST(LighterRecords, CommandKindFailures) {
  const std::string five = "one of `create`, `modify`, `cancel_order`, `cancel_market`, `cancel_all`";
  const ErrorCase cases[] = {
      {R"(["cancel_market"])",
       "invalid length 0, expected struct variant LighterPendingCommandKind::CancelMarket with 1 element"},
      {R"(["cancel_market", 5, 6])", "invalid length 2, expected 1 element in sequence"},
      {R"(["cancel_all", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["cancel_order", 1])",
       "invalid length 1, expected struct variant LighterPendingCommandKind::CancelOrder with 2 elements"},
      {R"(["modify", 1, 2, 3, 4, "5"])",
       "invalid length 5, expected struct variant LighterPendingCommandKind::Modify with 7 elements"},
      {R"(["create", "ETH", 0, 7, "0.5", false, 1])", "invalid length 6, expected 5 elements in sequence"},
      {"[]", "missing field `kind`"},
      {R"([0])", "invalid type: integer `0`, expected variant identifier"},
      {R"({"kind": "modify", "market_id": 1, "order_index": 2, "order_version": 3, "expected_updated_at_ms": 4,
           "desired_quantity": "1", "desired_price": "2", "desired_trigger_price": 0.5})",
       "invalid type: floating point `0.5`, expected a string"},
      {R"({"kind": "modify", "market_id": 1, "order_index": 2, "order_version": 3, "expected_updated_at_ms": 4,
           "desired_quantity": "1"})",
       "missing field `desired_price`"},
      {R"({"kind": "create", "symbol": "ETH", "market_id": 0, "client_order_index": 7, "total_quantity": "1"})",
       "missing field `reduce_only`"},
      {R"({"kind": "cancel_all", "kind": "cancel_all"})", "duplicate field `kind`"},
      {R"({"market_id": 1, "order_index": 2})", "missing field `kind`"},
      {R"({"kind": "Create"})", "unknown variant `Create`, expected " + five},
      {R"({"kind": 0})", "invalid type: integer `0`, expected variant identifier"},
      {R"({"kind": "cancel_market", "market_id": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind": "cancel_market", "market_id": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind": "cancel_market", "market_id": "5"})", "invalid type: string \"5\", expected u32"},
      {R"({"kind": "cancel_market", "market_id": 5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"kind": "cancel_order", "market_id": 1})", "missing field `order_index`"},
      {R"({"kind": "cancel_order"})", "missing field `market_id`"},
      {R"({"kind": "cancel_order", "market_id": 1, "order_index": 2, "market_id": 1})", "duplicate field `market_id`"},
      {R"("create")", "invalid type: string \"create\", expected internally tagged enum LighterPendingCommandKind"},
  };
  for (auto from : testing::kBothSources) {
    for (const ErrorCase& c : cases) {
      // A parsed value keeps one of two equal keys: the duplicate cases hold only for text.
      if (from == testing::Source::Value && c.error.starts_with("duplicate")) continue;
      EXPECT_EQ(testing::error_from<LighterPendingCommandKind>(from, c.text), c.error)
          << c.text << " " << testing::source_name(from);
    }
  }
}

TEST(LighterRecords, RecordFailures) {
  const ErrorCase commands[] = {
      {R"({"account_index": 1})", "missing field `network`"},
      {R"({"network": "Mainnet"})", "unknown variant `Mainnet`, expected `testnet` or `mainnet`"},
      {R"({"network": "mainnet", "account_index": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"network": "mainnet", "account_index": 1, "api_key_index": 65536})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"network": null})", "invalid type: null, expected string or map"},
      {R"({"network":"mainnet","account_index":1,"api_key_index":1,"command_id":1,"fingerprint":1,
          "kind":{"kind":"cancel_all"},"phase":"Prepared","updated_at_ms":1})",
       "unknown variant `Prepared`, expected one of `prepared`, `signing`, `sending`, `accepted`, `unknown`, "
       "`transaction_observed`"},
      {R"({"network":"mainnet","account_index":1,"api_key_index":1,"command_id":1,"fingerprint":1,
          "kind":{"kind":"cancel_all"}})",
       "missing field `updated_at_ms`"},
      {R"(["mainnet", 1, 1, 1, 1, {"kind":"cancel_all"}, "prepared", null, null])",
       "invalid length 9, expected struct LighterPendingCommand with 10 elements"},
  };
  testing::expect_read_errors<LighterPendingCommand>(commands);

  const ErrorCase audit[] = {
      {R"({"network":"mainnet","account_index":1,"api_key_index":1,"command_id":1,"fingerprint":1,
          "action":"abandoned_local_record","occurred_at_ms":1})",
       "missing field `phase`"},
      {R"({"network":"mainnet","account_index":1,"api_key_index":1,"command_id":1,"fingerprint":1,
          "phase":"sending","occurred_at_ms":1})",
       "missing field `action`"},
      {R"({"network":"mainnet","account_index":1,"api_key_index":1,"command_id":1,"fingerprint":1,
          "phase":"sending","action":"dropped","occurred_at_ms":1})",
       "unknown variant `dropped`, expected `abandoned_local_record`"},
  };
  testing::expect_read_errors<LighterRecoveryAuditEntry>(audit);

  const ErrorCase accounts[] = {
      {R"({"network": "testnet", "account_index": 1})", "missing field `api_key_index`"},
      {R"(["testnet", 1])", "invalid length 2, expected struct LighterAccountMetadata with 3 elements"},
  };
  testing::expect_read_errors<LighterAccountMetadata>(accounts);

  const ErrorCase safety[] = {
      {R"({"cancel_on_disconnect_delay_secs": 70000})", "invalid value: integer `70000`, expected u16"},
      {"null", "invalid type: null, expected struct LighterTradingSafety"},
  };
  testing::expect_read_errors<LighterTradingSafety>(safety);

  const std::string entry_head = R"("trade_id":1,"tx_hash":"h","market_id":1,"client_order_index":1,)"
                                 R"("side":"buy","liquidity_role":"taker",)";
  const ErrorCase fills[] = {
      {"{" + entry_head + R"("quantity":0.5,"price":"1","quote_quantity":"1","exchange_time_ms":1,"received_at_ms":1})",
       "invalid type: floating point `0.5`, expected a string"},
      {R"({"trade_id":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"trade_id":1,"tx_hash":"h","market_id":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"trade_id":1,"tx_hash":"h","market_id":1,"client_order_index":1,"side":"Buy"})",
       "unknown variant `Buy`, expected `buy` or `sell`"},
      {"{" + entry_head + R"("quantity":"1","price":"1","price":"2"})", "duplicate field `price`"},
      {R"([1,"h",1,1,"buy","taker","1","1","1",null,1])",
       "invalid length 11, expected struct LighterFillHistoryEntry with 14 elements"},
  };
  for (const ErrorCase& c : fills) {
    for (auto from : testing::kBothSources) {
      if (from == testing::Source::Value && c.error.starts_with("duplicate")) continue;
      EXPECT_EQ(testing::error_from<LighterFillHistoryEntry>(from, c.text), c.error) << c.text;
    }
  }
  const ErrorCase caches[] = {
      {R"({"network":"mainnet","account_index":1,"api_key_index":1})", "missing field `updated_at_ms`"},
      {R"({"api_key_index":1})", "missing field `network`"},
      {R"({"network":"mainnet","account_index":1,"api_key_index":-1,"updated_at_ms":1})",
       "invalid value: integer `-1`, expected u16"},
      {R"({"network":"mainnet","account_index":1,"api_key_index":3.0,"updated_at_ms":1})",
       "invalid type: floating point `3.0`, expected u16"},
  };
  testing::expect_read_errors<LighterFillHistoryCache>(caches);

  const ErrorCase txs[] = {
      {R"({"tx_hash":"h","tx_type":-1,"status":0,"api_key_index":0,"nonce":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"tx_hash":"h","tx_type":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"(["h", null, 1, 1, 1, 1, 1])",
       "invalid length 7, expected struct LighterTransactionHistoryEntry with 9 elements"},
  };
  testing::expect_read_errors<LighterTransactionHistoryEntry>(txs);
}

TEST(LighterRecords, ShortArraysAndOptionalFields) {
  LighterFillHistoryEntry e{1, "h", 1, 1, LighterTradeSide::Buy, LighterLiquidityRole::Taker, "1.50", "1", "0",
                            std::nullopt, 1, 2, std::nullopt, std::nullopt};
  expect_reads<LighterFillHistoryEntry>(R"([1,"h",1,1,"buy","taker","1.50","1","0",null,1,2])", e);
  e.fee_units = -12;
  auto fee = read_both_equal<LighterFillHistoryEntry>(R"([1,"h",1,1,"buy","taker","1.50","1","0",-12,1,2])");
  ASSERT_TRUE(fee);
  EXPECT_TRUE(*fee == e);
  EXPECT_NE(json::write(e).find(R"("quantity":"1.50")"), std::string::npos);

  LighterTransactionHistoryEntry t{"h", std::nullopt, -1, 0, 0, kLighterMax, 1, 2, std::nullopt};
  expect_reads<LighterTransactionHistoryEntry>(R"(["h", null, -1, 0, 0, 18446744073709551615, 1, 2])", t);
  EXPECT_EQ(json::write(t), R"({"tx_hash":"h","tx_type":-1,"status":0,"api_key_index":0,)"
                            R"("nonce":18446744073709551615,"exchange_time_ms":1,"received_at_ms":2})");
}

TEST(LighterRecords, MutatedTextsReadBackStable) {
  testing::expect_mutations_safe<LighterKeys>(
      testing::file_text(testing::source_path("domain/lighter/testdata/lighter_full.pretty.json")), 63, 3000);
}

}  // namespace
}  // namespace qv::domain
