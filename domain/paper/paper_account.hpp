// The saved form of one paper account (`paper_account` and each element of
// `paper_others` in saved-state.json, and the accounts of the shared paper
// state): capital, legacy account-wide costs, one execution profile per asset
// class, the agent's risk policy and risk state, the strategy runner, the
// command receipts, the incident ledger, the blotter settings, the book and
// the name.
//
//   auto account = json::read<PaperAccount>(text);          // {} and [] give PaperAccount{}
//   std::string pretty = json::write(*account, json::Style::Pretty);
//   std::string rev = paper_revision(selected, others);     // SHA-256 of the compact pair
//
// Every record here is read in the object or the array form, unknown keys
// skipped, a repeated key failing; every field but those of a receipt may be
// missing and takes its default. Values are kept as read: clamping and the
// checks of the paper-trading home belong to the conversion into a running
// account. Floats are never written non-finite: a required or defaulted float
// writes its default, and null in such a field reads as the default (older
// files); an optional float that is not finite is written as null, which reads
// back as absent.
//
// The book is kept as the value it was stored as: a readable book as a
// BookPersist, an unreadable one as the value read, written back unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "domain/paper/book_persist.hpp"
#include "domain/paper/paper_enums.hpp"
#include "domain/paper/position_table_style.hpp"

namespace qv::domain {

// Per-class execution costs and lot rules; every value optional, written only
// when set (a profile with nothing set is {}).
struct PaperExecutionProfile {
  std::optional<double> commission_value;
  std::optional<double> limit_commission_value;
  std::optional<double> leverage;
  std::optional<double> spread;
  std::optional<double> slippage_bps;
  std::optional<double> lot_size;
  std::optional<double> min_lot;
  std::optional<double> lot_step;
  bool operator==(const PaperExecutionProfile&) const;
};

// Limits applied to agent and strategy entries, percentages of equity.
struct PaperAgentRiskPolicy {
  double max_opening_notional_equity_pct = 2.0;
  double max_gross_notional_equity_pct = 10.0;
  double max_stop_risk_equity_pct = 0.5;
  double min_post_trade_available_equity_pct = 50.0;
  double max_daily_loss_equity_pct = 2.0;
  double max_peak_drawdown_equity_pct = 3.0;
  std::uint32_t max_consecutive_losses = 3;
  std::uint32_t max_entries_per_hour = 6;
  bool operator==(const PaperAgentRiskPolicy&) const;
};

// The counters the policy is measured against; a set halted_at_ms is the
// latched circuit breaker.
struct PaperAgentRiskState {
  std::uint64_t day_start_ms = 0;
  double day_start_equity = 0.0;
  double peak_equity = 0.0;
  std::vector<std::uint64_t> entry_times_ms;
  std::optional<std::uint64_t> halted_at_ms;
  std::string halt_reason;
  bool operator==(const PaperAgentRiskState&) const;
};

// A free-form value that counts as absent when it is null, [] or {}: such a
// value is not written, and all three compare equal.
struct OptionalJson {
  nlohmann::json value;
  bool empty() const noexcept;
  bool operator==(const OptionalJson&) const noexcept;
};

// One entry of the account's incident ledger.
struct PaperIncident {
  std::string key;
  PaperIncidentSeverity severity = PaperIncidentSeverity::Info;
  PaperIncidentStatus status = PaperIncidentStatus::Open;
  std::uint64_t opened_at_ms = 0;
  std::uint64_t last_seen_at_ms = 0;
  std::optional<std::uint64_t> resolved_at_ms;
  std::uint32_t occurrences = 0;
  OptionalJson evidence;
  std::string automatic_action;
  std::string manual_recovery;
  bool operator==(const PaperIncident&) const;
};

inline constexpr std::string_view kRunnerStopped = "stopped";
inline constexpr std::string_view kRunnerPausedRecoveryRequired = "paused_recovery_required";

// The strategy runner attached to the account. The JSON values (parameters,
// checkpoint, outbox actions and results, decision, audit) are the runner's
// own and carried as they are.
struct PaperAgentRunner {
  bool enabled = false;
  std::string run_id;
  std::uint64_t pane_id = 0;
  std::string market;
  std::int64_t timeframe_ms = 0;
  std::string script_id;
  std::string source_hash;
  nlohmann::json params = nlohmann::json::object();
  nlohmann::json checkpoint = nlohmann::json::object();
  std::optional<std::int64_t> last_processed_bar_ms;
  std::optional<std::int64_t> outbox_bar_ms;
  std::optional<std::uint64_t> outbox_created_at_ms;
  std::optional<std::uint64_t> outbox_last_progress_at_ms;
  std::vector<nlohmann::json> outbox_actions;
  std::uint64_t outbox_next_action = 0;
  std::vector<nlohmann::json> outbox_results;
  std::string status{kRunnerStopped};
  std::string last_error;
  nlohmann::json last_decision;
  std::vector<nlohmann::json> audit;
  bool operator==(const PaperAgentRunner&) const;
};

// A runner restored from a saved account never runs on its own: an enabled
// runner is disabled, its status becomes "paused_recovery_required" and
// last_error gains the reload note (alone when it was blank; after "; "
// otherwise, the whole cut to 4096 characters). A disabled runner is left as
// it is.
void pause_runner_after_reload(PaperAgentRunner& runner);

// A completed agent command, kept so that a repeated request is answered with
// its result. Every key is required.
struct PaperAgentCommandReceipt {
  std::string key_hash;
  std::string fingerprint;
  std::string method;
  std::uint64_t completed_at_ms = 0;
  nlohmann::json result;
  bool operator==(const PaperAgentCommandReceipt&) const;
};

inline constexpr std::uint32_t kDefaultPositionColumns = 0x4FFF;  // bits 0-11 and 14

struct PaperAccount {
  double capital = 100000.0;
  std::optional<double> commission_value;
  std::optional<double> leverage;
  std::optional<double> spread;
  std::optional<double> slippage_bps;
  PaperExecutionProfile crypto_execution;
  PaperExecutionProfile metal_execution;
  PaperExecutionProfile forex_execution;
  PaperExecutionProfile index_execution;
  PaperAgentRiskPolicy agent_risk_policy;
  PaperAgentRiskState agent_risk_state;
  PaperAgentRunner agent_runner;
  std::vector<PaperAgentCommandReceipt> agent_command_receipts;
  std::vector<PaperIncident> paper_incidents;
  float blotter_height = 200.0f;
  bool blotter_collapsed = false;
  std::uint32_t position_columns = kDefaultPositionColumns;
  PositionTableStyle position_table_style;
  std::optional<StoredBook> book;  // none: no saved book
  std::string name;
  // Floats compare with NaN equal to NaN.
  bool operator==(const PaperAccount&) const;
};

// A copy of `style` whose header font size is 14 when it was not finite, then
// clamped to 10..20.
PositionTableStyle font_size_sanitized(const PositionTableStyle& style);

// Appends "[", the compact text of each account in order (comma separated)
// and "]" to `out`.
void paper_account_list_to_json(std::string& out, std::span<const PaperAccount> accounts);

// The revision of the paper state: the SHA-256, 64 lowercase hex digits, of
// the compact text of [selected, [others...]].
std::string paper_revision(const PaperAccount& selected, std::span<const PaperAccount> others);

}  // namespace qv::domain

namespace qv::domain {
// The account's book: any well-formed value; one that is not a readable book
// is kept as read (logged under "PaperAccount.book") and written back as is.
struct PaperBookCodec {
  static bool read(json::Source& s, StoredBook& out);
  static void write(json::Writer& w, const StoredBook& v);
};
}  // namespace qv::domain

template <>
struct qv::json::Codec<qv::domain::OptionalJson> {
  static bool read(Source& s, qv::domain::OptionalJson& out) { return read_free(s, out.value); }
  static void write(Writer& w, const qv::domain::OptionalJson& v) { write_free(w, v.value); }
};

template <>
struct qv::json::Record<qv::domain::PaperExecutionProfile> {
  using T = qv::domain::PaperExecutionProfile;
  static constexpr std::string_view name = "PaperExecutionProfile";
  static constexpr auto fields = std::make_tuple(
      omitted_at_default("commission_value", &T::commission_value),
      omitted_at_default("limit_commission_value", &T::limit_commission_value),
      omitted_at_default("leverage", &T::leverage), omitted_at_default("spread", &T::spread),
      omitted_at_default("slippage_bps", &T::slippage_bps), omitted_at_default("lot_size", &T::lot_size),
      omitted_at_default("min_lot", &T::min_lot), omitted_at_default("lot_step", &T::lot_step));
};

template <>
struct qv::json::Record<qv::domain::PaperAgentRiskPolicy> {
  using T = qv::domain::PaperAgentRiskPolicy;
  static constexpr std::string_view name = "PaperAgentRiskPolicy";
  static constexpr auto fields =
      std::make_tuple(defaulted("max_opening_notional_equity_pct", &T::max_opening_notional_equity_pct),
                      defaulted("max_gross_notional_equity_pct", &T::max_gross_notional_equity_pct),
                      defaulted("max_stop_risk_equity_pct", &T::max_stop_risk_equity_pct),
                      defaulted("min_post_trade_available_equity_pct", &T::min_post_trade_available_equity_pct),
                      defaulted("max_daily_loss_equity_pct", &T::max_daily_loss_equity_pct),
                      defaulted("max_peak_drawdown_equity_pct", &T::max_peak_drawdown_equity_pct),
                      defaulted("max_consecutive_losses", &T::max_consecutive_losses),
                      defaulted("max_entries_per_hour", &T::max_entries_per_hour));
};

template <>
struct qv::json::Record<qv::domain::PaperAgentRiskState> {
  using T = qv::domain::PaperAgentRiskState;
  static constexpr std::string_view name = "PaperAgentRiskState";
  static constexpr auto fields = std::make_tuple(
      defaulted("day_start_ms", &T::day_start_ms), defaulted("day_start_equity", &T::day_start_equity),
      defaulted("peak_equity", &T::peak_equity), omitted_at_default("entry_times_ms", &T::entry_times_ms),
      omitted_at_default("halted_at_ms", &T::halted_at_ms), omitted_at_default("halt_reason", &T::halt_reason));
};

template <>
struct qv::json::Record<qv::domain::PaperIncident> {
  using T = qv::domain::PaperIncident;
  static constexpr std::string_view name = "PaperIncident";
  static constexpr auto fields = std::make_tuple(
      defaulted("key", &T::key), defaulted("severity", &T::severity), defaulted("status", &T::status),
      defaulted("opened_at_ms", &T::opened_at_ms), defaulted("last_seen_at_ms", &T::last_seen_at_ms),
      omitted_at_default("resolved_at_ms", &T::resolved_at_ms), defaulted("occurrences", &T::occurrences),
      omitted_at_default("evidence", &T::evidence), omitted_at_default("automatic_action", &T::automatic_action),
      omitted_at_default("manual_recovery", &T::manual_recovery));
};

template <>
struct qv::json::Record<qv::domain::PaperAgentRunner> {
  using T = qv::domain::PaperAgentRunner;
  static constexpr std::string_view name = "PaperAgentRunner";
  static constexpr auto fields = std::make_tuple(
      defaulted("enabled", &T::enabled), defaulted("run_id", &T::run_id), defaulted("pane_id", &T::pane_id),
      defaulted("market", &T::market), defaulted("timeframe_ms", &T::timeframe_ms),
      defaulted("script_id", &T::script_id), defaulted("source_hash", &T::source_hash),
      defaulted("params", &T::params), defaulted("checkpoint", &T::checkpoint),
      omitted_at_default("last_processed_bar_ms", &T::last_processed_bar_ms),
      omitted_at_default("outbox_bar_ms", &T::outbox_bar_ms),
      omitted_at_default("outbox_created_at_ms", &T::outbox_created_at_ms),
      omitted_at_default("outbox_last_progress_at_ms", &T::outbox_last_progress_at_ms),
      omitted_at_default("outbox_actions", &T::outbox_actions),
      omitted_at_default("outbox_next_action", &T::outbox_next_action),
      omitted_at_default("outbox_results", &T::outbox_results), defaulted("status", &T::status),
      defaulted("last_error", &T::last_error), defaulted("last_decision", &T::last_decision),
      omitted_at_default("audit", &T::audit));
};

template <>
struct qv::json::Record<qv::domain::PaperAgentCommandReceipt> {
  using T = qv::domain::PaperAgentCommandReceipt;
  static constexpr std::string_view name = "PaperAgentCommandReceipt";
  static constexpr auto fields =
      std::make_tuple(required("key_hash", &T::key_hash), required("fingerprint", &T::fingerprint),
                      required("method", &T::method), required("completed_at_ms", &T::completed_at_ms),
                      required("result", &T::result));
};

template <>
struct qv::json::Record<qv::domain::PaperAccount> {
  using T = qv::domain::PaperAccount;
  static constexpr std::string_view name = "PaperAccount";
  static constexpr auto fields = std::make_tuple(
      defaulted("capital", &T::capital), omitted_at_default("commission_value", &T::commission_value),
      omitted_at_default("leverage", &T::leverage), omitted_at_default("spread", &T::spread),
      omitted_at_default("slippage_bps", &T::slippage_bps), defaulted("crypto_execution", &T::crypto_execution),
      defaulted("metal_execution", &T::metal_execution), defaulted("forex_execution", &T::forex_execution),
      defaulted("index_execution", &T::index_execution), defaulted("agent_risk_policy", &T::agent_risk_policy),
      defaulted("agent_risk_state", &T::agent_risk_state), defaulted("agent_runner", &T::agent_runner),
      omitted_at_default("agent_command_receipts", &T::agent_command_receipts),
      omitted_at_default("paper_incidents", &T::paper_incidents), defaulted("blotter_height", &T::blotter_height),
      defaulted("blotter_collapsed", &T::blotter_collapsed), defaulted("position_columns", &T::position_columns),
      defaulted("position_table_style", &T::position_table_style), omitted_at_default<OptionalOf<qv::domain::PaperBookCodec>>("book", &T::book),
      omitted_at_default("name", &T::name));
};
