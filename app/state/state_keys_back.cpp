// Keys 28 to 40 of the root record's key table.
#include "app/state/state_key_table.hpp"

#include "app/state/display_records.hpp"
#include "domain/alerts/order_flow_alerts.hpp"
#include "domain/alerts/price_alerts.hpp"
#include "domain/layouts.hpp"
#include "domain/lighter/lighter_records.hpp"
#include "domain/paper/paper_account.hpp"

namespace qv::app::detail {

const std::array<StateKeyEntry, 13>& back_state_keys() {
  static const std::array<StateKeyEntry, 13> kKeys{{
    state_key<&State::price_alerts>("price_alerts"),
    state_key<&State::order_flow_alerts>("order_flow_alerts"),
    state_key<&State::show_perf_stats>("show_perf_stats"),
    state_key<&State::status_bar_collapsed>("status_bar_collapsed"),
    state_key<&State::trade_dock>("trade_dock"),
    state_key<&State::paper_account>("paper_account"),
    state_key<&State::paper_others, KeyOmit::WhenEmpty>("paper_others"),
    state_key<&State::lighter_accounts, KeyOmit::WhenEmpty>("lighter_accounts"),
    state_key<&State::lighter_trading_safety>("lighter_trading_safety"),
    state_key<&State::lighter_pending_commands, KeyOmit::WhenEmpty>("lighter_pending_commands"),
    state_key<&State::lighter_recovery_audit, KeyOmit::WhenEmpty>("lighter_recovery_audit"),
    state_key<&State::lighter_fill_history, KeyOmit::WhenEmpty>("lighter_fill_history"),
    state_key<&State::lighter_transaction_history, KeyOmit::WhenEmpty>("lighter_transaction_history"),
  }};
  return kKeys;
}

}  // namespace qv::app::detail
