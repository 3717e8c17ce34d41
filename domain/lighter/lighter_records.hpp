// The durable records of live trading on Lighter: the configured accounts,
// the safety switches, the command journal with its recovery audit, and the
// per-account caches of fills and transactions. They travel in
// saved-state.json (lighter_accounts, lighter_trading_safety,
// lighter_pending_commands, lighter_recovery_audit, lighter_fill_history,
// lighter_transaction_history) and, for the journal, in the shared Lighter
// state.
//
//   auto cmd = json::read<LighterPendingCommand>(text);
//   if (auto* c = std::get_if<LighterCancelMarket>(&cmd->kind)) ...;
//   std::string line = json::write(*cmd);     // compact: kind tag first, nonce left out when none
//
// Every integer is exact over its width; decimal amounts are JSON strings kept
// character for character ("1.50" stays "1.50"). No secret is part of these
// records. The readers check the JSON form only: lists are trimmed and
// repaired by the live-trading runtime.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "base/json/json.hpp"
#include "market/enum_texts.hpp"

namespace qv::domain {

using market::LighterNetwork;

enum class LighterCommandPhase : std::uint8_t { Prepared, Signing, Sending, Accepted, Unknown, TransactionObserved };
enum class LighterTradeSide : std::uint8_t { Buy, Sell };
enum class LighterLiquidityRole : std::uint8_t { Maker, Taker };
enum class LighterRecoveryAction : std::uint8_t { AbandonedLocalRecord };

struct LighterAccountMetadata {
  LighterNetwork network = LighterNetwork::Testnet;
  std::uint64_t account_index = 0;
  std::uint16_t api_key_index = 0;
  bool operator==(const LighterAccountMetadata&) const = default;
};

inline constexpr std::uint16_t kDefaultCancelOnDisconnectDelaySecs = 5;

// The persisted safety switches; every key has a default. engaged_at_ms is
// written as null when none.
struct LighterTradingSafety {
  bool kill_switch_engaged = false;
  std::optional<std::uint64_t> engaged_at_ms;
  bool cancel_on_disconnect = false;
  std::uint16_t cancel_on_disconnect_delay_secs = kDefaultCancelOnDisconnectDelaySecs;
  bool operator==(const LighterTradingSafety&) const = default;
};

// The kinds of a journalled command ("kind" tag: create, modify, cancel_order,
// cancel_market, cancel_all).
struct LighterCreateOrder {
  std::string symbol;
  std::uint32_t market_id = 0;
  std::uint64_t client_order_index = 0;
  std::string total_quantity;
  bool reduce_only = false;
  bool operator==(const LighterCreateOrder&) const = default;
};
struct LighterModifyOrder {
  std::uint32_t market_id = 0;
  std::uint64_t order_index = 0;
  std::uint64_t order_version = 0;
  std::uint64_t expected_updated_at_ms = 0;
  std::string desired_quantity;
  std::string desired_price;
  std::optional<std::string> desired_trigger_price;
  bool operator==(const LighterModifyOrder&) const = default;
};
struct LighterCancelOrder {
  std::uint32_t market_id = 0;
  std::uint64_t order_index = 0;
  bool operator==(const LighterCancelOrder&) const = default;
};
struct LighterCancelMarket {
  std::uint32_t market_id = 0;
  bool operator==(const LighterCancelMarket&) const = default;
};
struct LighterCancelAll {
  bool operator==(const LighterCancelAll&) const = default;
};

// Read from an object whose "kind" member (anywhere in it) names the variant,
// or from the array [tag, fields...]; written as the object, tag first.
using LighterPendingCommandKind =
    std::variant<LighterCreateOrder, LighterModifyOrder, LighterCancelOrder, LighterCancelMarket, LighterCancelAll>;

// One entry of the command journal, written before the command is signed.
struct LighterPendingCommand {
  LighterNetwork network = LighterNetwork::Testnet;
  std::uint64_t account_index = 0;
  std::uint16_t api_key_index = 0;
  std::uint64_t command_id = 0;
  std::uint64_t fingerprint = 0;
  LighterPendingCommandKind kind{LighterCancelAll{}};
  LighterCommandPhase phase = LighterCommandPhase::Prepared;
  std::optional<std::uint64_t> nonce;     // left out when none
  std::optional<std::string> tx_hash;     // left out when none
  std::uint64_t updated_at_ms = 0;
  bool operator==(const LighterPendingCommand&) const = default;
};

// What recovery did with a journal entry; every key required.
struct LighterRecoveryAuditEntry {
  LighterNetwork network = LighterNetwork::Testnet;
  std::uint64_t account_index = 0;
  std::uint16_t api_key_index = 0;
  std::uint64_t command_id = 0;
  std::uint64_t fingerprint = 0;
  LighterCommandPhase phase = LighterCommandPhase::Prepared;
  LighterRecoveryAction action = LighterRecoveryAction::AbandonedLocalRecord;
  std::uint64_t occurred_at_ms = 0;
  bool operator==(const LighterRecoveryAuditEntry&) const = default;
};

struct LighterFillHistoryEntry {
  std::uint64_t trade_id = 0;
  std::string tx_hash;
  std::uint32_t market_id = 0;
  std::uint64_t client_order_index = 0;
  LighterTradeSide side = LighterTradeSide::Buy;
  LighterLiquidityRole liquidity_role = LighterLiquidityRole::Maker;
  std::string quantity;
  std::string price;
  std::string quote_quantity;
  std::optional<std::int64_t> fee_units;
  std::uint64_t exchange_time_ms = 0;
  std::uint64_t received_at_ms = 0;
  std::optional<std::uint64_t> command_id;
  std::optional<std::string> symbol;
  bool operator==(const LighterFillHistoryEntry&) const = default;
};

struct LighterFillHistoryCache {
  LighterNetwork network = LighterNetwork::Testnet;
  std::uint64_t account_index = 0;
  std::uint16_t api_key_index = 0;
  std::uint64_t updated_at_ms = 0;
  std::vector<LighterFillHistoryEntry> fills;  // left out when empty
  bool operator==(const LighterFillHistoryCache&) const = default;
};

struct LighterTransactionHistoryEntry {
  std::string tx_hash;
  std::optional<std::int64_t> sequence_index;
  std::int64_t tx_type = 0;
  std::int64_t status = 0;
  std::uint16_t api_key_index = 0;
  std::uint64_t nonce = 0;
  std::uint64_t exchange_time_ms = 0;
  std::uint64_t received_at_ms = 0;
  std::optional<std::uint64_t> command_id;
  bool operator==(const LighterTransactionHistoryEntry&) const = default;
};

struct LighterTransactionHistoryCache {
  LighterNetwork network = LighterNetwork::Testnet;
  std::uint64_t account_index = 0;
  std::uint16_t api_key_index = 0;
  std::uint64_t updated_at_ms = 0;
  std::vector<LighterTransactionHistoryEntry> transactions;  // left out when empty
  bool operator==(const LighterTransactionHistoryCache&) const = default;
};

// The command kind's codec: the object form through the tagged-enum reader,
// the array form [tag, fields...] here. Errors of the array form name the
// variant ("struct variant LighterPendingCommandKind::Modify with 7
// elements"), surplus elements "invalid length N, expected K elements in
// sequence".
struct LighterPendingCommandKindCodec {
  static bool read(json::Source& s, LighterPendingCommandKind& out);
  static void write(json::Writer& w, const LighterPendingCommandKind& v);
};

}  // namespace qv::domain

template <>
struct qv::json::Enum<qv::domain::LighterCommandPhase> {
  static constexpr std::string_view name = "LighterCommandPhase";
  static constexpr std::array<std::string_view, 6> names{"prepared", "signing",  "sending",
                                                         "accepted", "unknown", "transaction_observed"};
};
template <>
struct qv::json::Enum<qv::domain::LighterTradeSide> {
  static constexpr std::string_view name = "LighterTradeSide";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};
template <>
struct qv::json::Enum<qv::domain::LighterLiquidityRole> {
  static constexpr std::string_view name = "LighterLiquidityRole";
  static constexpr std::array<std::string_view, 2> names{"maker", "taker"};
};
template <>
struct qv::json::Enum<qv::domain::LighterRecoveryAction> {
  static constexpr std::string_view name = "LighterRecoveryAction";
  static constexpr std::array<std::string_view, 1> names{"abandoned_local_record"};
};

template <>
struct qv::json::Record<qv::domain::LighterAccountMetadata> {
  using T = qv::domain::LighterAccountMetadata;
  static constexpr std::string_view name = "LighterAccountMetadata";
  static constexpr auto fields = std::make_tuple(required("network", &T::network),
                                                 required("account_index", &T::account_index),
                                                 required("api_key_index", &T::api_key_index));
};

template <>
struct qv::json::Record<qv::domain::LighterTradingSafety> {
  using T = qv::domain::LighterTradingSafety;
  static constexpr std::string_view name = "LighterTradingSafety";
  static constexpr auto fields = std::make_tuple(
      defaulted("kill_switch_engaged", &T::kill_switch_engaged), optional("engaged_at_ms", &T::engaged_at_ms),
      defaulted("cancel_on_disconnect", &T::cancel_on_disconnect),
      defaulted("cancel_on_disconnect_delay_secs", &T::cancel_on_disconnect_delay_secs));
};

template <>
struct qv::json::Record<qv::domain::LighterCreateOrder> {
  using T = qv::domain::LighterCreateOrder;
  static constexpr std::string_view name = "variant LighterPendingCommandKind::Create";
  static constexpr auto fields = std::make_tuple(
      required("symbol", &T::symbol), required("market_id", &T::market_id),
      required("client_order_index", &T::client_order_index), required("total_quantity", &T::total_quantity),
      required("reduce_only", &T::reduce_only));
};
template <>
struct qv::json::Record<qv::domain::LighterModifyOrder> {
  using T = qv::domain::LighterModifyOrder;
  static constexpr std::string_view name = "variant LighterPendingCommandKind::Modify";
  static constexpr auto fields = std::make_tuple(
      required("market_id", &T::market_id), required("order_index", &T::order_index),
      required("order_version", &T::order_version), required("expected_updated_at_ms", &T::expected_updated_at_ms),
      required("desired_quantity", &T::desired_quantity), required("desired_price", &T::desired_price),
      omitted_at_default("desired_trigger_price", &T::desired_trigger_price));
};
template <>
struct qv::json::Record<qv::domain::LighterCancelOrder> {
  using T = qv::domain::LighterCancelOrder;
  static constexpr std::string_view name = "variant LighterPendingCommandKind::CancelOrder";
  static constexpr auto fields =
      std::make_tuple(required("market_id", &T::market_id), required("order_index", &T::order_index));
};
template <>
struct qv::json::Record<qv::domain::LighterCancelMarket> {
  using T = qv::domain::LighterCancelMarket;
  static constexpr std::string_view name = "variant LighterPendingCommandKind::CancelMarket";
  static constexpr auto fields = std::make_tuple(required("market_id", &T::market_id));
};

template <>
struct qv::json::Variant<qv::domain::LighterPendingCommandKind> {
  static constexpr std::string_view name = "LighterPendingCommandKind";
  static constexpr std::string_view tag = "kind";
  static constexpr auto alternatives =
      std::make_tuple(struct_variant("create"), struct_variant("modify"), struct_variant("cancel_order"),
                      struct_variant("cancel_market"), unit("cancel_all"));
};

template <>
struct qv::json::Codec<qv::domain::LighterPendingCommandKind> : qv::domain::LighterPendingCommandKindCodec {};

template <>
struct qv::json::Record<qv::domain::LighterPendingCommand> {
  using T = qv::domain::LighterPendingCommand;
  static constexpr std::string_view name = "LighterPendingCommand";
  static constexpr auto fields = std::make_tuple(
      required("network", &T::network), required("account_index", &T::account_index),
      required("api_key_index", &T::api_key_index), required("command_id", &T::command_id),
      required("fingerprint", &T::fingerprint), required("kind", &T::kind), defaulted("phase", &T::phase),
      omitted_at_default("nonce", &T::nonce), omitted_at_default("tx_hash", &T::tx_hash),
      required("updated_at_ms", &T::updated_at_ms));
};

template <>
struct qv::json::Record<qv::domain::LighterRecoveryAuditEntry> {
  using T = qv::domain::LighterRecoveryAuditEntry;
  static constexpr std::string_view name = "LighterRecoveryAuditEntry";
  static constexpr auto fields = std::make_tuple(
      required("network", &T::network), required("account_index", &T::account_index),
      required("api_key_index", &T::api_key_index), required("command_id", &T::command_id),
      required("fingerprint", &T::fingerprint), required("phase", &T::phase), required("action", &T::action),
      required("occurred_at_ms", &T::occurred_at_ms));
};

template <>
struct qv::json::Record<qv::domain::LighterFillHistoryEntry> {
  using T = qv::domain::LighterFillHistoryEntry;
  static constexpr std::string_view name = "LighterFillHistoryEntry";
  static constexpr auto fields = std::make_tuple(
      required("trade_id", &T::trade_id), required("tx_hash", &T::tx_hash), required("market_id", &T::market_id),
      required("client_order_index", &T::client_order_index), required("side", &T::side),
      required("liquidity_role", &T::liquidity_role), required("quantity", &T::quantity),
      required("price", &T::price), required("quote_quantity", &T::quote_quantity),
      omitted_at_default("fee_units", &T::fee_units), required("exchange_time_ms", &T::exchange_time_ms),
      required("received_at_ms", &T::received_at_ms), omitted_at_default("command_id", &T::command_id),
      omitted_at_default("symbol", &T::symbol));
};

template <>
struct qv::json::Record<qv::domain::LighterFillHistoryCache> {
  using T = qv::domain::LighterFillHistoryCache;
  static constexpr std::string_view name = "LighterFillHistoryCache";
  static constexpr auto fields = std::make_tuple(
      required("network", &T::network), required("account_index", &T::account_index),
      required("api_key_index", &T::api_key_index), required("updated_at_ms", &T::updated_at_ms),
      omitted_at_default("fills", &T::fills));
};

template <>
struct qv::json::Record<qv::domain::LighterTransactionHistoryEntry> {
  using T = qv::domain::LighterTransactionHistoryEntry;
  static constexpr std::string_view name = "LighterTransactionHistoryEntry";
  static constexpr auto fields = std::make_tuple(
      required("tx_hash", &T::tx_hash), omitted_at_default("sequence_index", &T::sequence_index),
      required("tx_type", &T::tx_type), required("status", &T::status),
      required("api_key_index", &T::api_key_index), required("nonce", &T::nonce),
      required("exchange_time_ms", &T::exchange_time_ms), required("received_at_ms", &T::received_at_ms),
      omitted_at_default("command_id", &T::command_id));
};

template <>
struct qv::json::Record<qv::domain::LighterTransactionHistoryCache> {
  using T = qv::domain::LighterTransactionHistoryCache;
  static constexpr std::string_view name = "LighterTransactionHistoryCache";
  static constexpr auto fields = std::make_tuple(
      required("network", &T::network), required("account_index", &T::account_index),
      required("api_key_index", &T::api_key_index), required("updated_at_ms", &T::updated_at_ms),
      omitted_at_default("transactions", &T::transactions));
};
